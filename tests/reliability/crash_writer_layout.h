// What the crash writer writes, shared with the test that checks it: write n puts the
// record of n into the hive value and the parameters of n into the flash, then reports n
// (4 bytes, host order) on standard output.
#pragma once
#include <windows.h>

#include <array>
#include <cstdint>

#include "device/flash.h"

namespace reliability {

inline constexpr const WCHAR* kKeyPath =
    u"Drivers\\USB\\LoadClients\\7643_1\\Default\\Default\\UTPSTRM";
inline constexpr const WCHAR* kValueName = u"Writes";
inline constexpr const char* kHiveName = "registry.reg";
inline constexpr const char* kFlashName = "flash-7643_1.txt";

// Large enough that a write takes a while, so kills land inside it too.
using Record = std::array<uint8_t, 1024>;

inline Record RecordOf(uint32_t n) {
  Record r{};
  for (size_t i = 0; i < r.size(); ++i) r[i] = static_cast<uint8_t>((n >> (8 * (i % 4))) + i / 4);
  return r;
}

inline ce::device::Parameters ParametersOf(uint32_t n) {
  ce::device::Parameters p{};
  p[0] = static_cast<uint16_t>(n);
  p[1] = static_cast<uint16_t>(n >> 16);
  for (size_t i = 2; i < p.size(); ++i) p[i] = static_cast<uint16_t>(n * 7 + i);
  return p;
}

}  // namespace reliability
