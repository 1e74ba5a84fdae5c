// Ordane's resources as the platform loads them from the module.
#include <gtest/gtest.h>

#include <ce/image.h>

#include <cstring>

#include "resource.h"
#include "resource_reader.h"

namespace installer_test {
namespace {

// The module is loaded once, before the first test, and its handle is kept in a static member, so
// the tests all read the same loaded image.
class OrdaneResourcesTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    module_ = ce::image::loadHostModule(ORDANE_MODULE_FILE, u"\\Storage Card\\Setup\\Ordane.exe");
  }
  static HMODULE module_;
};
HMODULE OrdaneResourcesTest::module_ = nullptr;

TEST_F(OrdaneResourcesTest, DialogTemplateHasItsExactLayout) {
  ASSERT_NE(module_, nullptr);
  DialogTemplate dialog = parseDialog(resourceBytes(module_, RT_DIALOG, IDD_INSTALLER_DIALOG));
  EXPECT_EQ(dialog.style, 0x90C800C8u);
  EXPECT_EQ(dialog.exStyle, 0x80040000u);
  EXPECT_EQ(dialog.x, 0);
  EXPECT_EQ(dialog.y, 0);
  EXPECT_EQ(dialog.cx, 153);
  EXPECT_EQ(dialog.cy, 138);
  EXPECT_EQ(dialog.caption, u"Ordane");
  EXPECT_EQ(dialog.pointSize, 8);
  EXPECT_EQ(dialog.font, u"MS Shell Dlg");

  struct Expected {
    WORD id;
    const char16_t* className;
    short x, y, cx, cy;
    DWORD style;
  };
  // Rows follow the order of the items in the template, because the loop below compares them by
  // index. Five items share the id 0xFFFF, so an id could not serve as the key.
  const Expected expected[] = {
      {IDC_INSTALL, u"BUTTON", 45, 119, 58, 18, 0x50010000},
      {0xFFFF, u"STATIC", 0, 1, 153, 58, 0x5000000E},
      {0xFFFF, u"STATIC", 8, 65, 119, 12, 0x50020000},
      {0xFFFF, u"STATIC", 8, 77, 111, 12, 0x50020000},
      {0xFFFF, u"STATIC", 8, 89, 84, 12, 0x50020000},
      {0xFFFF, u"STATIC", 13, 101, 131, 12, 0x50020000},
  };
  // The loop below indexes this table by the dialog's own item count, so a longer dialog has to
  // stop the test here.
  ASSERT_EQ(dialog.items.size(), std::size(expected));
  for (size_t i = 0; i < dialog.items.size(); ++i) {
    SCOPED_TRACE(i);
    const DialogItem& item = dialog.items[i];
    EXPECT_EQ(item.id, expected[i].id);
    EXPECT_EQ(item.className, expected[i].className);
    EXPECT_EQ(item.x, expected[i].x);
    EXPECT_EQ(item.y, expected[i].y);
    EXPECT_EQ(item.cx, expected[i].cx);
    EXPECT_EQ(item.cy, expected[i].cy);
    EXPECT_EQ(item.style, expected[i].style);
    EXPECT_EQ(item.exStyle, 0u);
    EXPECT_FALSE(item.text.empty());
  }
  EXPECT_EQ(dialog.items[0].text, u"Install");
  EXPECT_EQ(dialog.items[1].text, u"#133");
}

TEST_F(OrdaneResourcesTest, BannerIs230By94At24Bits) {
  std::span<const uint8_t> bitmap = resourceBytes(module_, RT_BITMAP, IDB_BANNER);
  // The header copy below reads 40 bytes, so a missing resource, which comes back as an empty
  // span, must end the test first.
  ASSERT_GE(bitmap.size(), 40u);
  BITMAPINFOHEADER header;
  std::memcpy(&header, bitmap.data(), sizeof(header));
  EXPECT_EQ(header.biWidth, 230);
  EXPECT_EQ(header.biHeight, 94);
  EXPECT_EQ(header.biBitCount, 24);
  // Bitmap rows are padded to a multiple of 4 bytes: 230 * 3 = 690, plus 2 makes 692. With 94 rows
  // and the 40-byte header that is 65088 bytes.
  EXPECT_EQ(bitmap.size(), 40u + (230 * 3 + 2) * 94);
}

// The icon group lists five square images at 32 bits, largest first.
TEST_F(OrdaneResourcesTest, IconHoldsFiveSizesAt32Bits) {
  std::span<const uint8_t> group = resourceBytes(module_, RT_GROUP_ICON, IDR_MAINFRAME);
  ASSERT_GE(group.size(), 6u);
  auto u16At = [&](size_t offset) {
    return static_cast<int>(group[offset] | group[offset + 1] << 8);
  };
  ASSERT_EQ(u16At(4), 5);
  // A 6-byte header holds the image count at offset 4 and 14 bytes follow for each image, so five
  // images take 76 bytes. The loop reads entries unchecked and relies on this.
  ASSERT_EQ(group.size(), 6u + 5 * 14);
  const int sizes[] = {64, 48, 32, 24, 16};
  for (int i = 0; i < 5; ++i) {
    size_t entry = 6 + 14 * i;
    EXPECT_EQ(group[entry], sizes[i]);
    EXPECT_EQ(group[entry + 1], sizes[i]);
    EXPECT_EQ(u16At(entry + 6), 32) << sizes[i];
    // The WORD at offset 12 of an entry is the id of the RT_ICON resource that holds the image
    // itself.
    std::span<const uint8_t> image =
        resourceBytes(module_, RT_ICON, static_cast<WORD>(u16At(entry + 12)));
    ASSERT_GE(image.size(), 40u);
    BITMAPINFOHEADER header;
    std::memcpy(&header, image.data(), sizeof(header));
    EXPECT_EQ(header.biWidth, sizes[i]);
    // An icon's header counts the colour rows and the mask rows together, so the 64-pixel image
    // states a height of 128.
    EXPECT_EQ(header.biHeight, 2 * sizes[i]);
    EXPECT_EQ(header.biBitCount, 32);
  }
  EXPECT_NE(LoadIconW(module_, MAKEINTRESOURCEW(IDR_MAINFRAME)), nullptr);
}

TEST_F(OrdaneResourcesTest, VersionBlockNamesTheProgram) {
  VersionInfo version = parseVersion(resourceBytes(module_, RT_VERSION, 1));
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(version.file[i], i == 0 || i == 3 ? 1 : 0);
    EXPECT_EQ(version.product[i], version.file[i]);
  }
  EXPECT_EQ(version.translation, (std::vector<uint16_t>{0x0409, 1252}));
  // The block name is the translation pair in hexadecimal: 0x0409, then 1252 as 04E4.
  const auto& strings = version.strings[u"040904E4"];
  EXPECT_EQ(strings.at(u"InternalName"), u"Ordane.exe");
  EXPECT_EQ(strings.at(u"OriginalFilename"), u"Ordane.exe");
  EXPECT_EQ(strings.at(u"ProductName"), u"Ordane");
  EXPECT_EQ(strings.at(u"FileVersion"), u"1.0.0.1");
  EXPECT_FALSE(strings.at(u"CompanyName").empty());
  EXPECT_FALSE(strings.at(u"FileDescription").empty());
}

}  // namespace
}  // namespace installer_test
