#include "lines/hex_text.h"

#include <ce/hex_text.h>

namespace ce::cesim {

std::string hexColour(uint32_t rgb) {
  const uint8_t bytes[] = {static_cast<uint8_t>(rgb >> 16), static_cast<uint8_t>(rgb >> 8),
                           static_cast<uint8_t>(rgb)};
  return ce::text::hexBytes(bytes, "");
}

}  // namespace ce::cesim
