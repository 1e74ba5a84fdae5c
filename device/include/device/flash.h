// The controller's flash: its 256 parameters, kept as a small text file per device
// identity in the state folder ("flash-7643_1.txt"), one "II VVVV" line (hexadecimal) per
// parameter, '#' starting a comment. Saving is atomic: temporary file, fsync, rename.
#pragma once
#include <array>
#include <cstdint>
#include <filesystem>
#include <string>

namespace ce::device {

using Parameters = std::array<uint16_t, 256>;

std::filesystem::path flashFile(const std::filesystem::path& folder, uint16_t vendor,
                                uint16_t product);

// A missing file is a blank flash (all zero). A malformed one: false with
// "<file>:<line>: <what is wrong>", a folder in its place "<file>: is a folder, not a flash
// file"; `parameters` unchanged, the file or folder left as it is.
bool loadFlash(const std::filesystem::path& file, Parameters& parameters, std::string& error);
bool saveFlash(const std::filesystem::path& file, const Parameters& parameters, std::string& error);

}  // namespace ce::device
