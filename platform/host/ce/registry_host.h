// Host side of the registry: the hive file and test hooks.
#pragma once
#include <filesystem>
#include <string>
#include <string_view>

namespace ce::registry {

// Load a hive in the .reg text format. On a malformed file returns false and sets
// `error` to "<path>:<line>: <what is wrong>"; the registry and the file stay unchanged.
bool load(const std::filesystem::path& file, std::string& error);

// Persist every change to this file from now on (atomically: temporary file, fsync, rename).
// An empty path stops persisting. Temporary files that writers killed in the middle of a
// save left beside the file are removed.
void persistTo(const std::filesystem::path& file);

// Merge a fragment in the .reg text format without its first line, as an image build merges
// one into the image's registry: its keys are created where missing, its values set over
// those of the same name. On a malformed file returns false with `error` as load gives it,
// and the registry stays unchanged.
bool merge(const std::filesystem::path& file, std::string& error);
bool save(const std::filesystem::path& file, std::string& error);

// The whole registry in .reg text, and a reset to empty (tests).
std::string exportText();
void clear();

// What the registry's limits (a key name of at most 255 characters, a key at most 512
// levels below its root) find wrong with this key path under a root, as "the key is 600
// levels deep; at most 512 are allowed"; empty when nothing is.
std::string keyPathProblem(std::u16string_view path);

// Test hook: creating or opening this key (path under HKEY_LOCAL_MACHINE, any case,
// leading backslash optional) fails with ERROR_ACCESS_DENIED. Empty clears it.
void refuseKey(std::u16string_view keyPath);

}  // namespace ce::registry
