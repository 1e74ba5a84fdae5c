// Which headers the deliverables include: those of the platform, and of the C runtime only
// <string.h>, <stdlib.h> and <new> (for std::nothrow), as every CE compiler has them. A
// header of our own is included in quotes and lies in a deliverable's folder.
#pragma once
#include <filesystem>
#include <string>
#include <vector>

namespace image_build {

// The folders of the deliverables under `root` (driver/, shared/, utility/, installer/ and
// the class library's include/), each without its subfolders, which hold host tools.
std::vector<std::filesystem::path> deliverableFolders(const std::filesystem::path& root);

// The folders of the platform's headers under `root`: platform/include and the class
// library's include/.
std::vector<std::filesystem::path> platformHeaderFolders(const std::filesystem::path& root);

// "file:line: <header> ..." for every include of a .cpp, .h or .rc file in `folders` that is
// none of the allowed ones; empty when all are.
std::vector<std::string> disallowedIncludes(const std::vector<std::filesystem::path>& folders,
                                            const std::vector<std::filesystem::path>& platform);

}  // namespace image_build
