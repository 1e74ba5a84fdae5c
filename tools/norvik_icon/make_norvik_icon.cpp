// Build tool: writes the utility's icon (Norvik.ico), a calibration target on a panel,
// as 48, 32 and 16 pixel images of 32 bits with alpha, drawn with 4 x 4 supersampling.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <vector>

namespace {

struct Rgba {
  double r, g, b, a;
};

// Paint `top` over `base` with coverage `c` (0..1).
Rgba over(Rgba base, Rgba top, double c) {
  double a = top.a * c;
  double outA = a + base.a * (1 - a);
  if (outA <= 0) return {0, 0, 0, 0};
  auto mix = [&](double t, double b) { return (t * a + b * base.a * (1 - a)) / outA; };
  return {mix(top.r, base.r), mix(top.g, base.g), mix(top.b, base.b), outA};
}

// Signed distance to a rounded rectangle centred at 0.5, 0.5 (unit square coordinates).
double roundedBox(double x, double y, double halfW, double halfH, double radius) {
  double qx = std::abs(x - 0.5) - halfW + radius;
  double qy = std::abs(y - 0.5) - halfH + radius;
  double outside = std::hypot(std::max(qx, 0.0), std::max(qy, 0.0));
  return outside + std::min(std::max(qx, qy), 0.0) - radius;
}

// The colour of one sample point of the icon, in unit square coordinates.
Rgba sample(double x, double y) {
  Rgba px{0, 0, 0, 0};
  const Rgba bezel{0.17, 0.20, 0.25, 1};
  const Rgba screenTop{0.10, 0.42, 0.30, 1};
  const Rgba screenBottom{0.02, 0.22, 0.12, 1};
  const Rgba white{1, 1, 1, 1};
  const Rgba red{0.90, 0.12, 0.10, 1};
  const Rgba green{0.15, 0.95, 0.30, 1};

  if (roundedBox(x, y, 0.47, 0.47, 0.12) <= 0) px = over(px, bezel, 1);
  if (roundedBox(x, y, 0.39, 0.39, 0.05) <= 0) {
    double t = (y - 0.11) / 0.78;
    Rgba screen{screenTop.r + (screenBottom.r - screenTop.r) * t,
                screenTop.g + (screenBottom.g - screenTop.g) * t,
                screenTop.b + (screenBottom.b - screenTop.b) * t, 1};
    px = over(px, screen, 1);
    // Faint calibration grid on the screen.
    for (double line : {0.25, 0.75}) {
      if (std::abs(x - line) < 0.008 || std::abs(y - line) < 0.008) px = over(px, white, 0.35);
    }
  }
  double r = std::hypot(x - 0.5, y - 0.5);
  if (r < 0.27) px = over(px, red, 1);
  if (r < 0.20) px = over(px, white, 1);
  if (r < 0.13) px = over(px, red, 1);
  if (r < 0.055) px = over(px, green, 1);
  bool onCross = (std::abs(x - 0.5) < 0.022 && std::abs(y - 0.5) < 0.34) ||
                 (std::abs(y - 0.5) < 0.022 && std::abs(x - 0.5) < 0.34);
  if (onCross) px = over(px, white, 0.95);
  return px;
}

void put16(std::vector<uint8_t>& out, uint16_t v) {
  out.push_back(v & 0xFF);
  out.push_back(v >> 8);
}
void put32(std::vector<uint8_t>& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back((v >> (8 * i)) & 0xFF);
}

// One icon image: BITMAPINFOHEADER, BGRA rows bottom-up, 1-bit AND mask.
std::vector<uint8_t> image(int size) {
  std::vector<uint8_t> out;
  put32(out, 40);
  put32(out, size);
  put32(out, size * 2);
  put16(out, 1);
  put16(out, 32);
  put32(out, 0);
  put32(out, 0);
  put32(out, 0);
  put32(out, 0);
  put32(out, 0);
  put32(out, 0);
  const int ss = 4;
  std::vector<bool> opaque(size * size);
  for (int row = size - 1; row >= 0; --row) {
    for (int col = 0; col < size; ++col) {
      double r = 0, g = 0, b = 0, a = 0;
      for (int sy = 0; sy < ss; ++sy) {
        for (int sx = 0; sx < ss; ++sx) {
          Rgba s = sample((col + (sx + 0.5) / ss) / size, (row + (sy + 0.5) / ss) / size);
          r += s.r * s.a;
          g += s.g * s.a;
          b += s.b * s.a;
          a += s.a;
        }
      }
      auto byte = [](double v) {
        return static_cast<uint8_t>(std::lround(std::clamp(v, 0.0, 1.0) * 255));
      };
      double n = ss * ss;
      double alpha = a / n;
      out.push_back(byte(a > 0 ? b / a : 0));
      out.push_back(byte(a > 0 ? g / a : 0));
      out.push_back(byte(a > 0 ? r / a : 0));
      out.push_back(byte(alpha));
      opaque[row * size + col] = alpha > 0.5;
    }
  }
  int maskStride = ((size + 31) / 32) * 4;
  for (int row = size - 1; row >= 0; --row) {
    std::vector<uint8_t> line(maskStride, 0);
    for (int col = 0; col < size; ++col) {
      if (!opaque[row * size + col]) line[col / 8] |= 0x80 >> (col % 8);
    }
    out.insert(out.end(), line.begin(), line.end());
  }
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_norvik_icon OUT.ico\n");
    return 2;
  }
  const int sizes[] = {48, 32, 16};
  std::vector<std::vector<uint8_t>> images;
  for (int s : sizes) images.push_back(image(s));

  std::vector<uint8_t> file;
  put16(file, 0);
  put16(file, 1);
  put16(file, static_cast<uint16_t>(images.size()));
  uint32_t offset = 6 + 16 * static_cast<uint32_t>(images.size());
  for (size_t i = 0; i < images.size(); ++i) {
    file.push_back(static_cast<uint8_t>(sizes[i]));
    file.push_back(static_cast<uint8_t>(sizes[i]));
    file.push_back(0);
    file.push_back(0);
    put16(file, 1);
    put16(file, 32);
    put32(file, static_cast<uint32_t>(images[i].size()));
    put32(file, offset);
    offset += static_cast<uint32_t>(images[i].size());
  }
  for (const auto& img : images) file.insert(file.end(), img.begin(), img.end());

  std::ofstream out(argv[1], std::ios::binary);
  out.write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
  if (!out) {
    std::fprintf(stderr, "make_norvik_icon: cannot write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
