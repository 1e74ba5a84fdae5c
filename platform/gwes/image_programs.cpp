/*
 * Turns the .exe files found under a folder into a list of programs, each with a label no longer
 * than its namesakes require. Every device path is split into parts, the list is sorted so that
 * equal file names lie next to each other, and each run of equal names is then labelled as a
 * group. The grouping looks only at neighbours, so it depends on the sort. A read error is passed
 * on beside whatever was found.
 */
#include "gwes/image_programs.h"

#include <algorithm>

#include "kernel/image_files.h"
#include "kernel/wide_text.h"

namespace ce::gwes {

namespace {

struct Found {
  std::vector<std::u16string> parts;  // folders from the root, then the file name
  std::u16string cePath;
};

// Starts at index 1 to step over the leading backslash: "\A\b.exe" gives {"A", "b.exe"}.
Found found(const std::u16string& cePath) {
  Found f{{}, cePath};
  for (size_t at = 1; at <= cePath.size();) {
    size_t end = cePath.find(u'\\', at);
    if (end == std::u16string::npos) end = cePath.size();
    f.parts.push_back(cePath.substr(at, end - at));
    at = end + 1;
  }
  return f;
}

// The last `count` parts of the path, joined as on the device.
std::u16string tail(const Found& f, size_t count) {
  // A count beyond the depth is cut to it, giving the whole path without its leading backslash.
  size_t first = f.parts.size() - std::min(count, f.parts.size());
  std::u16string s;
  for (size_t i = first; i < f.parts.size(); ++i) {
    if (!s.empty()) s += u'\\';
    s += f.parts[i];
  }
  return s;
}

bool allDifferent(const std::vector<std::u16string>& labels) {
  for (size_t i = 0; i < labels.size(); ++i)
    for (size_t j = i + 1; j < labels.size(); ++j)
      if (ce::text::equalFolded(labels[i], labels[j])) return false;
  return true;
}

// Labels for programs of one name: one more folder each round until they differ.
std::vector<std::u16string> labelsOf(const std::vector<Found>& same) {
  size_t deepest = 0;
  for (const Found& f : same) deepest = std::max(deepest, f.parts.size());
  std::vector<std::u16string> labels;
  for (size_t count = 1;; ++count) {
    labels.clear();
    for (const Found& f : same) labels.push_back(tail(f, count));
    // Once the count reaches the deepest path, another folder changes no label, so the loop ends
    // there even if two labels are still equal.
    if (same.size() == 1 || count >= deepest || allDifferent(labels)) return labels;
  }
}

}  // namespace

ImagePrograms findImagePrograms(const std::filesystem::path& root) {
  ce::image::ImageFiles files = ce::image::filesEndingIn(root, u".exe");
  ImagePrograms result;
  result.error = files.error;
  std::vector<Found> all;
  for (const std::u16string& cePath : files.cePaths) all.push_back(found(cePath));
  std::sort(all.begin(), all.end(), [](const Found& a, const Found& b) {
    if (int c = ce::text::compareFolded(a.parts.back(), b.parts.back())) return c < 0;
    if (int c = ce::text::compareFolded(a.cePath, b.cePath)) return c < 0;
    // Gives paths that differ only in case a fixed order.
    return a.cePath < b.cePath;
  });
  for (size_t first = 0; first < all.size();) {
    size_t last = first + 1;
    while (last < all.size() &&
           ce::text::equalFolded(all[last].parts.back(), all[first].parts.back()))
      ++last;
    std::vector<Found> same(all.begin() + first, all.begin() + last);
    std::vector<std::u16string> labels = labelsOf(same);
    for (size_t i = 0; i < same.size(); ++i)
      result.programs.push_back(ImageProgram{labels[i], same[i].cePath});
    first = last;
  }
  return result;
}

}  // namespace ce::gwes
