// The image's programs and libraries, as a user of the device would look for them.
#include <ce/image.h>

#include <algorithm>

#include "kernel/wide_text.h"

namespace ce::image {
namespace {

// Every regular file under the root whose name ends in `extension` (".exe"), regardless of
// case, as the CE path "\Folder\Name.exe".
std::vector<std::u16string> filesEndingIn(std::u16string_view extension) {
  namespace fs = std::filesystem;
  const fs::path base = root();
  std::vector<std::u16string> found;
  std::error_code ec;
  for (fs::recursive_directory_iterator it(base, fs::directory_options::skip_permission_denied, ec),
       end;
       !ec && it != end; it.increment(ec)) {
    std::error_code typeError;
    if (!it->is_regular_file(typeError)) continue;
    const std::u16string name = ce::text::fromUtf8(it->path().filename().string());
    if (name.size() <= extension.size() ||
        !ce::text::equalFolded(std::u16string_view(name).substr(name.size() - extension.size()),
                               extension))
      continue;
    std::u16string cePath;
    for (const fs::path& part : it->path().lexically_relative(base))
      cePath += u"\\" + ce::text::fromUtf8(part.string());
    found.push_back(std::move(cePath));
  }
  std::sort(found.begin(), found.end(), [](const std::u16string& a, const std::u16string& b) {
    const int folded = ce::text::compareFolded(a, b);
    return folded != 0 ? folded < 0 : a < b;
  });
  return found;
}

}  // namespace

std::vector<std::u16string> programs() {
  return filesEndingIn(u".exe");
}

std::vector<std::u16string> libraries() {
  return filesEndingIn(u".dll");
}

}  // namespace ce::image
