// A picture beside a report: its name, and its PNG and SVG files drawn by one function.
#pragma once
#include <cairo.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace ce::cesim {

// The report's stem, a dash and what the picture shows, without an extension: report.md
// and "accuracy-1" give report-accuracy-1, so two reports in one folder keep their own.
std::string pictureName(const std::filesystem::path& report, const std::string& what);

// Draws `draw` on a white picture of width x height twice, into `<base>.png` and
// `<base>.svg`; nullopt when both were written, else "cannot write <file>" and why.
std::optional<std::string> writePicture(const std::filesystem::path& base, int width, int height,
                                        const std::function<void(cairo_t*)>& draw);

}  // namespace ce::cesim
