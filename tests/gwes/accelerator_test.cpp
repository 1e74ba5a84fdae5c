// TranslateAcceleratorW on the test program's table: Alt+F4 as a virtual key, Alt+/ as a
// character, each only with exactly its modifiers.
#include <vector>

#include <ce/image.h>

#include "gwes/keyboard.h"
#include "gwes_fixture.h"
#include "test_program_ids.h"

namespace {

// The whole wParam of the last WM_COMMAND, command id in the low word and notification code in the
// high one. The test zeroes it before each case, so zero afterwards means that no command arrived.
UINT gCommand;

LRESULT CALLBACK CommandProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_COMMAND) gCommand = LOWORD(wParam) | (HIWORD(wParam) << 16);
  return DefWindowProcW(hwnd, message, wParam, lParam);
}

struct KeyCase {
  const char* name;
  UINT message;
  WPARAM key;
  LPARAM modifiers;
  UINT command;  // 0: not translated
};

class AcceleratorTest : public GwesTest {};

TEST_F(AcceleratorTest, MatchKeyAndModifiersExactly) {
  HMODULE module = ce::image::loadHostModule(GWES_TEST_PROGRAM, u"\\GwesTest.exe");
  ASSERT_NE(module, nullptr);
  HACCEL table = LoadAcceleratorsW(module, MAKEINTRESOURCEW(IDR_ACCEL));
  ASSERT_NE(table, nullptr);
  registerClass(u"GwesCommand", CommandProc);
  HWND w = CreateWindowExW(0, u"GwesCommand", u"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                           nullptr, nullptr);
  using ce::gwes::kAltDownBit, ce::gwes::kShiftDownBit, ce::gwes::kControlDownBit;
  // The untranslated cases each differ from a table entry in one respect: a modifier missing or
  // added, a key released instead of pressed, or another character.
  std::vector<KeyCase> cases{
      {"Alt+F4", WM_SYSKEYDOWN, VK_F4, kAltDownBit, IDM_CLOSE},
      {"F4", WM_KEYDOWN, VK_F4, 0, 0},
      {"Alt+Shift+F4", WM_SYSKEYDOWN, VK_F4, kAltDownBit | kShiftDownBit, 0},
      {"Ctrl+Alt+F4", WM_SYSKEYDOWN, VK_F4, kAltDownBit | kControlDownBit, 0},
      {"Alt+F4 released", WM_SYSKEYUP, VK_F4, kAltDownBit, 0},
      {"Alt+/", WM_SYSCHAR, u'/', kAltDownBit, IDM_SLASH},
      {"/", WM_CHAR, u'/', 0, 0},
      {"Alt+? (a different character)", WM_SYSCHAR, u'?', kAltDownBit, 0},
  };
  for (const KeyCase& c : cases) {
    gCommand = 0;
    // The message is built by hand and never queued. Its modifiers travel as bits of lParam,
    // beside a repeat count of 1.
    MSG msg{w, c.message, c.key, 1 | c.modifiers, 0, {}};
    EXPECT_EQ(TranslateAcceleratorW(w, table, &msg), c.command ? 1 : 0) << c.name;
    // A command from an accelerator has 1 in its high word, where a menu's has 0, so Alt+F4 must
    // give IDM_CLOSE + 0x10000.
    EXPECT_EQ(gCommand, c.command ? (c.command | (1u << 16)) : 0u) << c.name;
  }
  EXPECT_TRUE(DestroyAcceleratorTable(table));
  EXPECT_FALSE(DestroyAcceleratorTable(table));
  DestroyWindow(w);
}

}  // namespace
