// The console's standard input, read by a host thread of its own one line at a time, so
// that reading never holds up the device: each line is posted to an input queue and the next is
// read once the device has taken it. A line may be as long as a whole scenario may be; a
// longer one is handed over as soon as it is, with only its start, and the rest of it is
// skipped, so the memory stays bounded whatever comes in (a device file, a line without end).
#pragma once
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

#include <ce/input_queue.h>

namespace ce::cesim {

struct ConsoleLine {
  std::string text;  // without its end of line; of a line too long its start only
  bool tooLong = false;
  bool end = false;  // the end of the input: no line
};

class ConsoleInput {
 public:
  ConsoleInput(std::FILE* input, ce::sched::InputQueue& queue);
  ~ConsoleInput();
  ConsoleInput(const ConsoleInput&) = delete;
  ConsoleInput& operator=(const ConsoleInput&) = delete;

  // The device thread, once the queue delivered the input `tag`: its line.
  ConsoleLine take(uint64_t tag);

  struct Shared;

 private:
  std::shared_ptr<Shared> shared_;
};

}  // namespace ce::cesim
