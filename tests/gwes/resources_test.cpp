// The .res loader: the parser on the test program's .res and on damaged copies of it,
// the version block, dialog templates, and look-up in a loaded module.
#include <fstream>
#include <iterator>

#include <ce/image.h>
#include <ce/resources_host.h>

#include "gwes/dialog_template.h"
#include "gwes_fixture.h"
#include "test_program_ids.h"

namespace {

using ce::resources::Entry;

// A file that cannot be opened gives an empty vector, not an error; the parser then refuses it as
// empty.
std::vector<uint8_t> readFile(const char* path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// `type` is an integer resource type such as RT_DIALOG.
const Entry* findEntry(const ce::resources::Parsed& parsed, LPCWSTR type, uint16_t name) {
  // Integer resource types are small numbers cast to string pointers. They must not be read as
  // text, so the number is taken back out of the low word.
  const uint16_t typeNumber = LOWORD(type);
  for (const Entry& e : parsed.entries)
    if (!e.type.isString && e.type.number == typeNumber && !e.name.isString &&
        e.name.number == name)
      return &e;
  // A found entry is returned as a pointer into parsed.entries, so it is valid only while the
  // caller keeps that Parsed object alive and unchanged.
  return nullptr;
}

// Writes the value low byte first, as .res files store it: 0x7FFFFFFF becomes FF FF FF 7F. The
// caller makes sure that four bytes exist at the position.
void putU32(std::vector<uint8_t>& bytes, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

class ResourcesTest : public GwesTest {
 protected:
  std::vector<uint8_t> res = readFile(GWES_TEST_RES);
};

TEST_F(ResourcesTest, TheTestProgramsResourcesParse) {
  auto parsed = ce::resources::parse(res);
  ASSERT_EQ(parsed.error, "");
  EXPECT_NE(findEntry(parsed, RT_DIALOG, IDD_TEST), nullptr);
  EXPECT_NE(findEntry(parsed, RT_ACCELERATOR, IDR_ACCEL), nullptr);
  EXPECT_NE(findEntry(parsed, RT_BITMAP, IDB_PICTURE), nullptr);
  EXPECT_NE(findEntry(parsed, RT_GROUP_ICON, IDI_APP), nullptr);
  ASSERT_NE(findEntry(parsed, RT_VERSION, 1), nullptr);
  EXPECT_EQ(findEntry(parsed, RT_BITMAP, IDB_PICTURE)->data.size(), 630u - 14u)
      << "a bitmap resource is the file without its file header";
}

// Every cut either ends between entries, giving the entries before it, or is refused.
TEST_F(ResourcesTest, TruncatedFilesAreRefusedAndNeverReadPastTheEnd) {
  auto whole = ce::resources::parse(res);
  for (size_t cut = 0; cut < res.size(); ++cut) {
    // A copy of exactly the cut length, so that the bytes after the cut are not there to be read
    // by mistake.
    std::vector<uint8_t> part(res.begin(), res.begin() + cut);
    auto parsed = ce::resources::parse(part);
    // Refusal is all or nothing: with an error set, even entries that were complete before the cut
    // are not handed out.
    if (!parsed.error.empty()) {
      EXPECT_TRUE(parsed.entries.empty());
      continue;
    }
    ASSERT_LE(parsed.entries.size(), whole.entries.size()) << cut;
    for (size_t i = 0; i < parsed.entries.size(); ++i)
      EXPECT_EQ(parsed.entries[i].offset, whole.entries[i].offset) << cut;
    const auto& last = parsed.entries;
    // Entry data points into the parsed buffer, so subtracting the buffer's start gives its
    // offset. With no entries, the end is that of the 32-byte null entry which opens a .res file.
    size_t end =
        last.empty() ? 32 : last.back().data.data() - part.data() + last.back().data.size();
    // Entries are aligned to four bytes, so up to three bytes of padding may follow the data. If
    // data ends at 101, cuts at 101 to 104 pass. A cut before the end would wrap around to a huge
    // unsigned number and fail as well.
    EXPECT_LE(cut - end, 3u) << "accepted only at an entry boundary, cut " << cut;
  }
}

TEST_F(ResourcesTest, DamagedHeadersAreRefusedWithTheReason) {
  // An entry starts with its data size, followed four bytes later by its header size; the cases
  // below overwrite these two fields of the first entry.
  auto first = ce::resources::parse(res).entries.front().offset;
  struct Case {
    const char* what;
    std::function<void(std::vector<uint8_t>&)> damage;
    const char* message;
  };
  // The sizes are chosen around the limits: 4 is less than the two size fields themselves take,
  // and 0xFFFFFFF0 would wrap if it were added to an offset in 32 bits. Erasing 32 bytes removes
  // the null entry, so the file begins with a real one.
  std::vector<Case> cases{
      {"data size", [&](auto& b) { putU32(b, first, 0x7FFFFFFF); }, "runs past the end"},
      {"header size", [&](auto& b) { putU32(b, first + 4, 4); }, "does not fit"},
      {"huge header", [&](auto& b) { putU32(b, first + 4, 0xFFFFFFF0); }, "does not fit"},
      {"no null entry", [&](auto& b) { b.erase(b.begin(), b.begin() + 32); }, "null entry"},
      {"empty", [&](auto& b) { b.clear(); }, "empty"},
  };
  for (const Case& c : cases) {
    // Damage is done to a fresh copy, so that one case does not carry over into the next.
    auto bytes = res;
    c.damage(bytes);
    auto parsed = ce::resources::parse(bytes);
    EXPECT_NE(parsed.error.find(c.message), std::string::npos) << c.what << ": " << parsed.error;
    EXPECT_TRUE(parsed.entries.empty()) << c.what;
  }
}

TEST_F(ResourcesTest, VersionBlockGivesVersionsAndStrings) {
  auto parsed = ce::resources::parse(res);
  const Entry* e = findEntry(parsed, RT_VERSION, 1);
  ASSERT_NE(e, nullptr);
  std::string error;
  auto info = ce::resources::parseVersionInfo(e->data, error);
  ASSERT_TRUE(info) << error;
  EXPECT_EQ(info->fileVersion, (std::array<uint16_t, 4>{1, 2, 3, 4}));
  EXPECT_EQ(info->productVersion, (std::array<uint16_t, 4>{5, 6, 7, 8}));
  ASSERT_EQ(info->strings.size(), 1u);
  EXPECT_EQ(info->strings[0].key, u"040904E4");
  EXPECT_EQ(info->value(u"InternalName"), u"GwesTest.exe");
  EXPECT_EQ(info->value(u"OriginalFilename"), u"GwesTest.exe");
  // The same pair as the string table's key 040904E4, read as one number: the language 0409 is
  // stored first and lands in the low word, the code page 04E4 in the high word.
  EXPECT_EQ(info->translations, (std::vector<uint32_t>{0x04E40409}));
  // A shortened block may be accepted or refused, so the result is not looked at; the parser
  // merely has to return for every length.
  for (size_t cut = 0; cut < e->data.size(); ++cut) {
    std::vector<uint8_t> part(e->data.begin(), e->data.begin() + cut);
    ce::resources::parseVersionInfo(part, error);
  }
}

TEST_F(ResourcesTest, DialogTemplateFromTheResources) {
  auto parsed = ce::resources::parse(res);
  const Entry* e = findEntry(parsed, RT_DIALOG, IDD_TEST);
  ASSERT_NE(e, nullptr);
  std::string error;
  auto t = ce::gwes::parseDialogTemplate(e->data, error);
  ASSERT_TRUE(t) << error;
  EXPECT_TRUE(t->extended);
  EXPECT_EQ(t->title, u"Gwes Test");
  EXPECT_EQ(t->pointSize, 8);
  EXPECT_EQ(t->fontName, u"System");
  EXPECT_EQ(t->exStyle & WS_EX_CAPTIONOKBTN, static_cast<DWORD>(WS_EX_CAPTIONOKBTN));
  EXPECT_EQ(t->cx, 120);
  ASSERT_EQ(t->items.size(), 5u);
  EXPECT_EQ(t->items[0].id, static_cast<DWORD>(IDC_PRESS));
  EXPECT_FALSE(t->items[0].cls.isString);
  // Predefined control classes are stored as numbers: 0x0080 is the button and 0x0082, further
  // down, the static control.
  EXPECT_EQ(t->items[0].cls.number, 0x0080);
  EXPECT_EQ(t->items[0].text.text, u"Press");
  EXPECT_EQ(t->items[3].cls.number, 0x0082);
  EXPECT_EQ(t->items[4].style & SS_TYPEMASK, static_cast<DWORD>(SS_BITMAP));
  // For a bitmap control the text field holds the number of the bitmap resource in place of a
  // string.
  EXPECT_FALSE(t->items[4].text.isString);
  EXPECT_EQ(t->items[4].text.number, IDB_PICTURE);
  // Cuts that remove four bytes or fewer are left out; from five missing bytes on, the template
  // has to be refused.
  for (size_t cut = 0; cut + 4 < e->data.size(); ++cut) {
    std::vector<uint8_t> part(e->data.begin(), e->data.begin() + cut);
    EXPECT_FALSE(ce::gwes::parseDialogTemplate(part, error)) << cut;
  }
}

TEST_F(ResourcesTest, ModuleLookUpIconsAndBitmaps) {
  HMODULE module = ce::image::loadHostModule(GWES_TEST_PROGRAM, u"\\GwesTest.exe");
  ASSERT_NE(module, nullptr);
  HRSRC dialog = FindResourceW(module, MAKEINTRESOURCEW(IDD_TEST), RT_DIALOG);
  ASSERT_NE(dialog, nullptr);
  HGLOBAL data = LoadResource(module, dialog);
  ASSERT_NE(LockResource(data), nullptr);
  EXPECT_GT(SizeofResource(module, dialog), 60u);
  // The two failures differ: dialogs exist but none is numbered 999, while the module has no menus
  // at all. GetLastError is read straight after each call, before another call can replace the
  // code.
  EXPECT_EQ(FindResourceW(module, MAKEINTRESOURCEW(999), RT_DIALOG), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_RESOURCE_NAME_NOT_FOUND));
  EXPECT_EQ(FindResourceW(module, MAKEINTRESOURCEW(1), RT_MENU), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_RESOURCE_TYPE_NOT_FOUND));
  // A name of "#" and decimal digits stands for the number, so this finds IDD_TEST.
  EXPECT_NE(FindResourceW(module, u"#100", RT_DIALOG), nullptr);

  HBITMAP bitmap = LoadBitmapW(module, MAKEINTRESOURCEW(IDB_PICTURE));
  ASSERT_NE(bitmap, nullptr);
  BITMAP bm{};
  ASSERT_TRUE(GetObjectW(bitmap, sizeof(bm), &bm));
  EXPECT_EQ(bm.bmWidth, 16);
  EXPECT_EQ(bm.bmHeight, 12);
  DeleteObject(bitmap);
  HICON icon = LoadIconW(module, MAKEINTRESOURCEW(IDI_APP));
  EXPECT_NE(icon, nullptr);
  EXPECT_TRUE(DestroyIcon(icon));
  // The first call ended the icon, so its handle must be refused now.
  EXPECT_FALSE(DestroyIcon(icon));
  std::string error;
  auto info = ce::resources::versionInfo(module, error);
  ASSERT_TRUE(info) << error;
  EXPECT_EQ(info->fileVersion[3], 4);
}

}  // namespace
