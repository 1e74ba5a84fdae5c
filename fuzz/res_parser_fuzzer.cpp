// The .res parser and the version block parser on any bytes: every entry's data lies
// inside the bytes given.
#include <cstdlib>

#include <ce/resources_host.h>

namespace {
constexpr uint16_t kVersionType = 16;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::span<const uint8_t> bytes(data, size);
  ce::resources::Parsed parsed = ce::resources::parse(bytes);
  if (!parsed.error.empty() && !parsed.entries.empty()) std::abort();
  for (const ce::resources::Entry& entry : parsed.entries) {
    if (entry.data.data() < data || entry.data.data() + entry.data.size() > data + size) {
      std::abort();
    }
    std::string error;
    if (!entry.type.isString && entry.type.number == kVersionType) {
      ce::resources::parseVersionInfo(entry.data, error);
    }
  }
  std::string error;
  ce::resources::parseVersionInfo(bytes, error);
  return 0;
}
