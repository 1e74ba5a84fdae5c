// The campaign's one source of chance: a seeded generator with the draws it needs.
#pragma once
#include <cstdint>
#include <initializer_list>
#include <random>
#include <vector>

namespace hostile {

class RandomSource {
 public:
  explicit RandomSource(uint64_t seed) : engine_(seed) {}

  // A whole number in [low, high].
  int between(int low, int high) { return std::uniform_int_distribution<int>(low, high)(engine_); }
  bool percent(int chance) { return between(0, 99) < chance; }
  uint8_t byte() { return static_cast<uint8_t>(between(0, 255)); }
  std::vector<uint8_t> bytes(size_t count) {
    std::vector<uint8_t> result(count);
    for (uint8_t& b : result) b = byte();
    return result;
  }
  template <typename T>
  T oneOf(std::initializer_list<T> choices) {
    return *(choices.begin() + between(0, static_cast<int>(choices.size()) - 1));
  }
  // An index into `weights`, each chosen in proportion to its weight.
  size_t weighted(std::initializer_list<int> weights) {
    int total = 0;
    for (int w : weights) total += w;
    int draw = between(0, total - 1);
    size_t index = 0;
    for (int w : weights) {
      if (draw < w) return index;
      draw -= w;
      ++index;
    }
    return weights.size() - 1;
  }

 private:
  std::mt19937_64 engine_;
};

}  // namespace hostile
