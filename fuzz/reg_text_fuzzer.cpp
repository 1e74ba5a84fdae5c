// The hive's .reg parser on any text. What it accepts must write back to text that parses
// to the same registry.
#include <cstdlib>
#include <string_view>

#include "registry/reg_text.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  ce::registry::Roots roots = ce::registry::emptyRoots();
  std::string error;
  if (!ce::registry::parseRegText(text, "fuzz.reg", roots, error)) {
    if (!error.starts_with("fuzz.reg:")) std::abort();
    return 0;
  }
  const std::string written = ce::registry::toRegText(roots);
  ce::registry::Roots again = ce::registry::emptyRoots();
  if (!ce::registry::parseRegText(written, "written.reg", again, error)) std::abort();
  if (ce::registry::toRegText(again) != written) std::abort();
  return 0;
}
