// Writing canvases as the resource compiler's input files.
#pragma once
#include <string>
#include <vector>

#include "canvas.h"

namespace art {

// A 24-bit bottom-up .bmp; transparent parts come out black.
bool writeBmp24(const std::string& file, const Canvas& canvas);

// An .ico holding every canvas (square, at most 255 px) as a 32-bit image with alpha.
bool writeIco32(const std::string& file, const std::vector<Canvas>& images);

}  // namespace art
