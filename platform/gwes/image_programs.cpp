#include "gwes/image_programs.h"

#include <algorithm>

#include "kernel/wide_text.h"

namespace ce::gwes {

namespace {

struct Found {
  std::vector<std::u16string> parts;  // folders from the root, then the file name
  std::u16string cePath;
};

bool isProgram(const std::filesystem::path& file) {
  return ce::text::equalFolded(ce::text::fromUtf8(file.extension().string()), u".exe");
}

Found found(const std::filesystem::path& relative) {
  Found f;
  for (const auto& part : relative) {
    f.parts.push_back(ce::text::fromUtf8(part.string()));
    f.cePath += u'\\';
    f.cePath += f.parts.back();
  }
  return f;
}

// The last `count` parts of the path, joined as on the device.
std::u16string tail(const Found& f, size_t count) {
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
    if (same.size() == 1 || count >= deepest || allDifferent(labels)) return labels;
  }
}

}  // namespace

ImagePrograms findImagePrograms(const std::filesystem::path& root) {
  ImagePrograms result;
  std::vector<Found> all;
  std::error_code ec;
  std::filesystem::recursive_directory_iterator it(root, ec), end;
  for (; !ec && it != end; it.increment(ec)) {
    std::error_code typeError;
    if (it->is_regular_file(typeError) && isProgram(it->path()))
      all.push_back(found(it->path().lexically_relative(root)));
  }
  if (ec) result.error = root.string() + ": " + ec.message();
  std::sort(all.begin(), all.end(), [](const Found& a, const Found& b) {
    if (int c = ce::text::compareFolded(a.parts.back(), b.parts.back())) return c < 0;
    if (int c = ce::text::compareFolded(a.cePath, b.cePath)) return c < 0;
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
