// The scenario parser on any text: a refusal names the file and line.
#include <cstdlib>
#include <string_view>

#include "script/scenario_parser.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  ce::scenario::Script script;
  std::string error;
  if (!ce::scenario::parse(text, "fuzz.cesim", script, error) &&
      !error.starts_with("fuzz.cesim:")) {
    std::abort();
  }
  return 0;
}
