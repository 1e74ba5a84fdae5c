// Message boxes: the text laid out inside the screen, wrapped where a line would not fit.
#include <ce/windows_host.h>

#include <string>

#include "device_thread.h"
#include "gwes_fixture.h"

namespace {

class MessageBoxTest : public GwesTest {
 protected:
  // The window rectangle of a box showing `text`, which is then closed with OK.
  RECT boxFor(const std::u16string& text) {
    DeviceAsync<int> shown([&] { return MessageBoxW(nullptr, text.c_str(), u"Box", MB_OK); });
    RECT r{};
    EXPECT_TRUE(waitFor([] { return ce::windows::messageBoxText().has_value(); }));
    EXPECT_TRUE(GetWindowRect(FindWindowW(nullptr, u"Box"), &r));
    std::string error;
    EXPECT_TRUE(ce::windows::pressKey("Enter", error)) << error;
    EXPECT_TRUE(shown.ready(5000));
    return r;
  }
};

int height(const RECT& r) {
  return r.bottom - r.top;
}

TEST_F(MessageBoxTest, LongTextWrapsInsideTheScreen) {
  const RECT one = boxFor(u"Short.");
  std::u16string sentence;
  for (int i = 0; i < 12; ++i) sentence += u"A sentence that goes on. ";
  const RECT wrapped = boxFor(sentence);
  EXPECT_GE(wrapped.left, 0);
  EXPECT_LE(wrapped.right, GetSystemMetrics(SM_CXSCREEN));
  EXPECT_GT(height(wrapped), height(one));
  const RECT breaks = boxFor(u"Short.\nShort.");
  EXPECT_GT(height(breaks), height(one));
  EXPECT_EQ(breaks.right - breaks.left, one.right - one.left);
}

}  // namespace
