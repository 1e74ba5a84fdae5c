// Desktop keys as the device's virtual-key codes.
#pragma once
#include <cstdint>
#include <optional>

namespace ce::cesim {

// An SDL key code as a virtual-key code, nullopt for keys the device has no use for.
std::optional<uint8_t> virtualKeyOfSdlKey(int32_t sdlKey);

}  // namespace ce::cesim
