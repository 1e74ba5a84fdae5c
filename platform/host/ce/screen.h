// The device's one framebuffer: 32-bit pixels 0x00RRGGBB, row by row from the top.
#pragma once
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace ce::screen {

void init(int width, int height);  // default 640 x 480, cleared to black
int width();
int height();

uint32_t pixel(int x, int y);      // 0x00RRGGBB
std::vector<uint32_t> snapshot();  // every pixel, under the screen's lock
uint64_t generation();             // grows with every change (for the desktop window)

// False with why (the system's reason, without the file's name) when it cannot be written.
bool writePng(const std::filesystem::path& file, std::string& error);

}  // namespace ce::screen
