// The image folder is the device's file system root; modules are host shared objects
// named as on the device. CE path "\Storage Card\Setup\Norvik.exe" is
// IMAGE/Storage Card/Setup/Norvik.exe.
#pragma once
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <windows.h>

namespace ce::image {

void setRoot(const std::filesystem::path& root);
std::filesystem::path root();

// Host path of a CE path (case of existing entries matched case-insensitively).
std::filesystem::path hostPath(std::u16string_view cePath);

// Every program (*.exe) and every library (*.dll) in the image's folders and their
// subfolders, as CE paths ("\Storage Card\Setup\Norvik.exe"), sorted regardless of case.
std::vector<std::u16string> programs();
std::vector<std::u16string> libraries();

// A module built into the platform ("USBD.DLL"): its exports by name.
void registerBuiltin(std::u16string_view name, std::map<std::string, void*> exports);

// The raw .res bytes embedded in a loaded module (empty when it has none).
std::span<const uint8_t> resources(HMODULE module);

// Load a host shared object directly as a module (tests load their own modules this way).
HMODULE loadHostModule(const std::filesystem::path& hostFile, std::u16string_view cePath);

// Start a program of the image: load a fresh copy of the module (fresh program-wide
// state, as a new process), call its exported WinMain(hInstance, 0, u"", SW_SHOW) on a
// thread of its own. Returns false with a message when the module or WinMain is missing.
struct Program {
  uint32_t id = 0;
};
bool runProgram(std::u16string_view cePath, Program& program, std::string& error);
bool programRunning(const Program& program);
// Wait (device ms) for the program to end; returns false on time-out.
bool waitProgram(const Program& program, uint32_t deviceMs, int& exitCode);
// Called back when a program's WinMain returns.
void onProgramExit(std::function<void(uint32_t id, int exitCode)> callback);

}  // namespace ce::image
