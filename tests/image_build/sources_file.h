// The build tool's `sources` file of a deliverable held against its sources.cmake: both must
// name the same source files, and the driver's the same .def. The resource script is the
// build tool's alone (the CMake builds name it beside the program), so it is only required
// to lie in the folder.
#pragma once
#include <filesystem>
#include <string>
#include <vector>

namespace image_build {

// The files the `sources` file in `folder` names in SOURCES (with its continued lines) and
// DEFFILE, and those its sources.cmake names as ${CMAKE_CURRENT_LIST_DIR}/FILE, each found
// to differ: "attach.cpp: in sources.cmake, not in sources". Empty when they agree.
std::vector<std::string> sourcesFileDifferences(const std::filesystem::path& folder);

}  // namespace image_build
