// The exact product of two unsigned 64-bit numbers, to compare products that 64 bits
// cannot hold on every target, 32-bit ones included.
#pragma once
#include <compare>
#include <cstdint>

namespace ce::gdi {

struct WideProduct {
  uint64_t high;
  uint64_t low;
  // Member order makes the comparison that of the 128-bit numbers.
  friend constexpr auto operator<=>(const WideProduct&, const WideProduct&) = default;
};

// Long multiplication on 32-bit halves: no partial sum exceeds 64 bits.
constexpr WideProduct multiplyWide(uint64_t a, uint64_t b) {
  constexpr uint64_t kHalf = 0xFFFFFFFF;
  const uint64_t a0 = a & kHalf, a1 = a >> 32, b0 = b & kHalf, b1 = b >> 32;
  const uint64_t p00 = a0 * b0, p01 = a0 * b1, p10 = a1 * b0, p11 = a1 * b1;
  const uint64_t middle = (p00 >> 32) + (p01 & kHalf) + (p10 & kHalf);
  return {p11 + (p01 >> 32) + (p10 >> 32) + (middle >> 32), (middle << 32) | (p00 & kHalf)};
}

}  // namespace ce::gdi
