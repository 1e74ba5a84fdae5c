// The platform's live object counts around one plug and unplug: what is still alive
// afterwards that was not before.
#pragma once
#include <cstdint>
#include <map>
#include <string>

namespace campaign {

class LiveObjects {
 public:
  LiveObjects();
  // "threads 1, pipes 1" for every watched count above its value at construction; empty when
  // nothing is left. Waits (bounded) for threads, which leave the count just after they end.
  std::string leftOver() const;
  // How far a count is above its value at construction, now.
  int64_t above(const char* name) const;

 private:
  std::map<std::string, int64_t> baseline_;
};

}  // namespace campaign
