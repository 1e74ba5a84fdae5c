/*
 * Does exact arithmetic on numbers stored as vectors of 16-bit digits. Addition and multiplication
 * first gather column sums that may exceed a digit, then call carry() to bring them back to normal
 * form. Comparison and printing depend on that form: no leading zeros, and zero as an empty
 * vector.
 */
#include "exact_natural.h"

#include <algorithm>
#include <iomanip>

namespace gdi_test {

namespace {
constexpr int kDigitBits = 16;
constexpr uint64_t kDigitMask = (uint64_t{1} << kDigitBits) - 1;
}  // namespace

// 0x12345 becomes the digits 0x2345, 0x1; zero adds none.
Natural::Natural(uint64_t value) {
  for (; value != 0; value >>= kDigitBits) digits_.push_back(value & kDigitMask);
}

// A single column of 0x1FFFF becomes 0xFFFF with a new digit 1 above it.
void Natural::carry() {
  uint64_t pending = 0;
  for (uint64_t& digit : digits_) {
    pending += digit;
    digit = pending & kDigitMask;
    pending >>= kDigitBits;
  }
  for (; pending != 0; pending >>= kDigitBits) digits_.push_back(pending & kDigitMask);
  while (!digits_.empty() && digits_.back() == 0) digits_.pop_back();
}

Natural operator+(const Natural& a, const Natural& b) {
  Natural sum;
  sum.digits_.assign(std::max(a.digits_.size(), b.digits_.size()), 0);
  for (size_t i = 0; i < a.digits_.size(); ++i) sum.digits_[i] += a.digits_[i];
  for (size_t i = 0; i < b.digits_.size(); ++i) sum.digits_[i] += b.digits_[i];
  sum.carry();
  return sum;
}

Natural operator*(const Natural& a, const Natural& b) {
  Natural product;
  // Enough columns for every i + j. If a factor is zero they all stay 0, and carry() removes them.
  product.digits_.assign(a.digits_.size() + b.digits_.size(), 0);
  for (size_t i = 0; i < a.digits_.size(); ++i)
    for (size_t j = 0; j < b.digits_.size(); ++j)
      product.digits_[i + j] += a.digits_[i] * b.digits_[j];
  product.carry();
  return product;
}

std::strong_ordering operator<=>(const Natural& a, const Natural& b) {
  // The longer number is the larger only because leading zeros are gone.
  if (a.digits_.size() != b.digits_.size()) return a.digits_.size() <=> b.digits_.size();
  return std::lexicographical_compare_three_way(a.digits_.rbegin(), a.digits_.rend(),
                                                b.digits_.rbegin(), b.digits_.rend());
}

void PrintTo(const Natural& n, std::ostream* out) {
  *out << "0x" << std::hex << std::setfill('0');
  if (n.digits_.empty()) *out << '0';
  // Lower digits are filled to four places, so 0x1, 0x5 prints as 0x10005.
  for (auto digit = n.digits_.rbegin(); digit != n.digits_.rend(); ++digit)
    *out << std::setw(digit == n.digits_.rbegin() ? 1 : 4) << *digit;
  *out << std::dec;
}

}  // namespace gdi_test
