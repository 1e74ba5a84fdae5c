// Tests that stand in for calls the driver makes: its debug output, to see each line
// exactly as printed (terminator included); the allocation of its instance, to make it
// fail; and the opening of the client key, to refuse it after the device manager has
// read it. This executable exports them, so they take the platform's place.
#include <dlfcn.h>

#include <cstdarg>
#include <mutex>
#include <new>

#include "driver_fixture.h"
#include "utpcusb.h"

namespace {
std::mutex gDebugMutex;
std::vector<std::u16string> gDebugLines;
std::atomic<bool> gFailInstanceAllocation{false};
// Opens of the client key still allowed before they are refused; -1: never refused.
std::atomic<int> gClientKeyOpensAllowed{-1};

std::vector<std::u16string> DebugLines() {
  std::lock_guard hold(gDebugMutex);
  return gDebugLines;
}
}  // namespace

extern "C" void NKDbgPrintfW(LPCWSTR format, ...) {
  WCHAR text[1024];
  va_list args;
  va_start(args, format);
  wvsprintfW(text, format, args);
  va_end(args);
  std::lock_guard hold(gDebugMutex);
  gDebugLines.emplace_back(text);
}

extern "C" LONG WINAPI RegOpenKeyExW(HKEY hKey, LPCWSTR lpSubKey, DWORD ulOptions,
                                     REGSAM samDesired, PHKEY phkResult) {
  using OpenFn = LONG (*)(HKEY, LPCWSTR, DWORD, REGSAM, PHKEY);
  static const OpenFn platformOpen = reinterpret_cast<OpenFn>(dlsym(RTLD_NEXT, "RegOpenKeyExW"));
  if (lpSubKey != nullptr && std::u16string_view(lpSubKey).ends_with(u"UTPSTRM")) {
    int allowed = gClientKeyOpensAllowed.load();
    while (allowed >= 0 && !gClientKeyOpensAllowed.compare_exchange_weak(allowed, allowed - 1)) {
    }
    if (allowed == 0) return ERROR_ACCESS_DENIED;
  }
  return platformOpen(hKey, lpSubKey, ulOptions, samDesired, phkResult);
}

void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  if (size == sizeof(UTPCUSB) && gFailInstanceAllocation.exchange(false)) return nullptr;
  // From the plain operator new, so that the driver's delete matches it.
  return ::operator new(size);
}

namespace driver_test {
namespace {

class InterposedTest : public DriverTest {
 protected:
  void SetUp() override {
    DriverTest::SetUp();
    std::lock_guard hold(gDebugMutex);
    gDebugLines.clear();
  }
};

std::u16string Utf16(const std::string& text) {
  return std::u16string(text.begin(), text.end());
}

TEST_F(InterposedTest, EveryDebugLineEndsInCarriageReturnLineFeed) {
  ASSERT_TRUE(attach());
  ASSERT_TRUE(usb.waitInterruptsIssued(1));
  usb.statusFails = true;
  usb.completeInterrupt(Hex("02 01 00 01 00 02"));
  ASSERT_TRUE(Eventually([&] { return liveDelta("threads") == 0; }));
  usb.vendorFails = true;
  ioctl(13, Hex("01 03 01 52 0D"), 1);
  ASSERT_TRUE(detach());
  usb.vendorFails = false;
  usb.noDeviceInfo = true;
  EXPECT_FALSE(attach());

  const std::vector<std::u16string> lines = DebugLines();
  ASSERT_GE(lines.size(), 8u);
  char interfaceHex[16];
  std::snprintf(interfaceHex, sizeof(interfaceHex), "%X",
                static_cast<unsigned>(reinterpret_cast<uintptr_t>(&usb.usbInterface)));
  EXPECT_EQ(lines[0],
            Utf16(std::string("TAVRIN: Had UTPCUSB instance 1  ") + interfaceHex + "...\r\n"));
  for (const std::u16string& line : lines) {
    ASSERT_GE(line.size(), 2u);
    EXPECT_EQ(line.substr(line.size() - 2), u"\r\n");
    EXPECT_EQ(line.find_first_of(u"\r\n"), line.size() - 2);
  }
  EXPECT_EQ(std::count(lines.begin(), lines.end(), u"Vendor Transfer Fail\r\n"), 1);
  EXPECT_EQ(lines.back(), u"!TAVRIN: Error in GetDeviceInfo()\r\n");
}

TEST_F(InterposedTest, InstanceThatCannotBeAllocatedRefusesTheDevice) {
  gFailInstanceAllocation = true;
  BOOL accepted = TRUE;
  EXPECT_FALSE(attach(&accepted));
  EXPECT_FALSE(accepted);
  const std::vector<std::u16string> lines = DebugLines();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[1], u"TAVRIN: Can't create a new UTPCUSB instance...\r\n");
  EXPECT_EQ(liveDelta("stream-devices"), 0);
  EXPECT_TRUE(usb.controls().empty());
  // Nothing was kept: the next attach is served.
  EXPECT_TRUE(attach(&accepted));
  EXPECT_TRUE(accepted);
}

TEST_F(InterposedTest, SettingsKeyThatCannotBeOpenedIsSkipped) {
  // The device manager's open succeeds, the driver's own is refused.
  gClientKeyOpensAllowed = 1;
  BOOL accepted = FALSE;
  EXPECT_TRUE(attach(&accepted));
  gClientKeyOpensAllowed = -1;
  EXPECT_TRUE(accepted);
  EXPECT_TRUE(usb.commandsSent().empty());
  // The settings keep their values from creation.
  EXPECT_EQ(ioctl(7, {}, 1).out, Bytes{0});
  EXPECT_EQ(ioctl(25, {}, 1).out, Bytes{0});
}

}  // namespace
}  // namespace driver_test
