// Resampling 0xAARRGGBB images: each target pixel averages the source pixels under it,
// weighted by alpha, so edges of icons do not darken.
#pragma once
#include <cstdint>
#include <vector>

namespace ce::gdi {

std::vector<uint32_t> scaleArgb(const std::vector<uint32_t>& source, int sourceWidth,
                                int sourceHeight, int width, int height);

}  // namespace ce::gdi
