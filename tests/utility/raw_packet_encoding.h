// Raw-mode packets as the controller sends them, for feeding the utility.
#pragma once
#include <vector>

#include <windows.h>

// The five bytes of a packet carrying readings x and y (even, 0..4094).
inline std::vector<BYTE> RawPacketBytes(bool contact, int x, int y) {
  auto axis = [](int reading, BYTE* out) {
    int v = reading / 2 - 1024;
    int magnitude = v < 0 ? v + 1024 : v;
    out[0] = static_cast<BYTE>((magnitude & 0x0F) << 3);
    out[1] = static_cast<BYTE>((v < 0 ? 0x40 : 0) | ((magnitude >> 4) & 0x3F));
  };
  std::vector<BYTE> bytes(5);
  bytes[0] = static_cast<BYTE>(0x80 | (contact ? 0x40 : 0));
  axis(x, &bytes[1]);
  axis(y, &bytes[3]);
  return bytes;
}

inline void Append(std::vector<BYTE>& to, const std::vector<BYTE>& bytes) {
  to.insert(to.end(), bytes.begin(), bytes.end());
}
