// The image's programs and libraries, as a user of the device would look for them.
#include <ce/image.h>

#include <algorithm>

#include "kernel/image_files.h"
#include "kernel/wide_text.h"

namespace ce::image {

ImageFiles filesEndingIn(const std::filesystem::path& base, std::u16string_view extension) {
  namespace fs = std::filesystem;
  ImageFiles result;
  std::vector<std::u16string>& found = result.cePaths;
  std::error_code ec;
  // An error in the walk ends the loop; the files found until then are kept and returned along
  // with the error.
  for (fs::recursive_directory_iterator it(base, fs::directory_options::skip_permission_denied, ec),
       end;
       !ec && it != end; it.increment(ec)) {
    std::error_code typeError;
    // A separate error code, so an entry whose type cannot be read is skipped without ending the
    // walk.
    if (!it->is_regular_file(typeError)) continue;
    const std::u16string name = ce::text::fromUtf8(it->path().filename().string());
    // A file named just ".exe" is not a match, and the length test also keeps the subtraction
    // below from wrapping.
    if (name.size() <= extension.size() ||
        !ce::text::equalFolded(std::u16string_view(name).substr(name.size() - extension.size()),
                               extension))
      continue;
    std::u16string cePath;
    // Setup/Norvik.exe below base becomes "\Setup\Norvik.exe".
    for (const fs::path& part : it->path().lexically_relative(base))
      cePath += u"\\" + ce::text::fromUtf8(part.string());
    found.push_back(std::move(cePath));
  }
  if (ec) result.error = base.string() + ": " + ec.message();
  std::sort(found.begin(), found.end(), [](const std::u16string& a, const std::u16string& b) {
    const int folded = ce::text::compareFolded(a, b);
    // Names differing only in case fall back to exact order, so the result does not depend on
    // directory order.
    return folded != 0 ? folded < 0 : a < b;
  });
  return result;
}

std::vector<std::u16string> programs() {
  return filesEndingIn(root(), u".exe").cePaths;
}

std::vector<std::u16string> libraries() {
  return filesEndingIn(root(), u".dll").cePaths;
}

}  // namespace ce::image
