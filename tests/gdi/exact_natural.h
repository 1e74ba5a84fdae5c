// Natural numbers of any size, for references that no fixed-width integer could hold.
#pragma once
#include <compare>
#include <cstdint>
#include <ostream>
#include <vector>

namespace gdi_test {

class Natural {
 public:
  Natural(uint64_t value);  // implicit, so that formulas read as written

  friend Natural operator+(const Natural& a, const Natural& b);
  friend Natural operator*(const Natural& a, const Natural& b);
  friend std::strong_ordering operator<=>(const Natural& a, const Natural& b);
  friend bool operator==(const Natural& a, const Natural& b) = default;
  friend void PrintTo(const Natural& n, std::ostream* out);  // in hexadecimal

 private:
  Natural() = default;
  void carry();  // brings every digit below the base, then drops leading zeros

  // Base 2^16, least significant first: the product of two digits fits in 32 bits, and
  // the sums of a long multiplication fit in 64.
  std::vector<uint64_t> digits_;
};

}  // namespace gdi_test
