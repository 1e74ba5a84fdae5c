// Bounds-checked little-endian reads over a byte span: every read says whether it fit.
#pragma once
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace ce::resources {

class ByteReader {
 public:
  explicit ByteReader(std::span<const uint8_t> bytes, size_t pos = 0) : bytes_(bytes), pos_(pos) {}

  size_t pos() const { return pos_; }
  size_t remaining() const { return pos_ <= bytes_.size() ? bytes_.size() - pos_ : 0; }
  bool seek(size_t pos) {
    if (pos > bytes_.size()) return false;
    pos_ = pos;
    return true;
  }
  bool skip(size_t n) { return n <= remaining() && seek(pos_ + n); }
  // Align the position to a multiple of `n` counted from `base`.
  bool align(size_t n, size_t base = 0) {
    size_t rel = pos_ - base;
    return skip((n - rel % n) % n);
  }

  bool u8(uint8_t& v) {
    if (remaining() < 1) return false;
    v = bytes_[pos_++];
    return true;
  }
  bool u16(uint16_t& v) {
    if (remaining() < 2) return false;
    v = static_cast<uint16_t>(bytes_[pos_] | bytes_[pos_ + 1] << 8);
    pos_ += 2;
    return true;
  }
  bool u32(uint32_t& v) {
    uint16_t lo, hi;
    if (remaining() < 4 || !u16(lo) || !u16(hi)) return false;
    v = lo | static_cast<uint32_t>(hi) << 16;
    return true;
  }
  bool i16(int16_t& v) {
    uint16_t u;
    if (!u16(u)) return false;
    v = static_cast<int16_t>(u);
    return true;
  }
  // A NUL-terminated UTF-16 string; false when the end comes first.
  bool string(std::u16string& s) {
    s.clear();
    for (;;) {
      uint16_t c;
      if (!u16(c)) return false;
      if (c == 0) return true;
      s.push_back(static_cast<char16_t>(c));
    }
  }

 private:
  std::span<const uint8_t> bytes_;
  size_t pos_;
};

}  // namespace ce::resources
