// USBD.DLL: client registration writes the LoadClients key the stack looks up at plug.
#include <gtest/gtest.h>

#include <ce/registry_host.h>
#include <usbdi.h>
#include <windows.h>

namespace {

class RegistrationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Without this, a key left by an earlier test could satisfy a later check.
    ce::registry::clear();
    HMODULE usbd = LoadLibraryW(u"USBD.DLL");
    ASSERT_NE(usbd, nullptr);
    registerId = reinterpret_cast<LPREGISTER_CLIENT_DRIVER_ID>(
        reinterpret_cast<void*>(GetProcAddressW(usbd, u"RegisterClientDriverID")));
    registerSettings = reinterpret_cast<LPREGISTER_CLIENT_SETTINGS>(
        reinterpret_cast<void*>(GetProcAddressW(usbd, u"RegisterClientSettings")));
    ASSERT_NE(registerId, nullptr);
    ASSERT_NE(registerSettings, nullptr);
  }

  // Reads the DLL value under a key of HKEY_LOCAL_MACHINE. A missing key and a missing or
  // non-string value give different markers, so a failed comparison shows which of them it was.
  static std::u16string dllValue(const std::u16string& path) {
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
      return u"<no key>";
    WCHAR value[MAX_PATH] = {};
    // The size offered is one character less than the buffer, so the last element stays zero and
    // the text is terminated even if the stored value is not.
    DWORD type = 0, bytes = sizeof(value) - sizeof(WCHAR);
    const LONG result =
        RegQueryValueExW(key, u"DLL", nullptr, &type, reinterpret_cast<LPBYTE>(value), &bytes);
    // Closed before the result is looked at, so that the failing path releases the key too.
    RegCloseKey(key);
    if (result != ERROR_SUCCESS || type != REG_SZ) return u"<no value>";
    return value;
  }

  LPREGISTER_CLIENT_DRIVER_ID registerId = nullptr;
  LPREGISTER_CLIENT_SETTINGS registerSettings = nullptr;
};

constexpr DWORD kAny = USB_NO_INFO;

TEST_F(RegistrationTest, SettingsNameTheKeyPath) {
  // The three levels of the path come from vendor and product, from the device's class fields and
  // from the interface's class fields. A group wholly kAny becomes Default, and a kAny after a
  // given value is left out: class 3 alone gives "3", class 3 with subclass 0 gives "3_0". Zero is
  // a value and not a wildcard, so device class 0 gives "0".
  struct Case {
    USB_DRIVER_SETTINGS settings;
    const char16_t* key;
  } cases[] = {
      {{40, 7643, 1, kAny, kAny, kAny, kAny, kAny, kAny, kAny},
       u"Drivers\\USB\\LoadClients\\7643_1\\Default\\Default\\UTPSTRM"},
      {{40, 7165, 5480, 0x100, kAny, kAny, kAny, kAny, kAny, kAny},
       u"Drivers\\USB\\LoadClients\\7165_5480\\Default\\Default\\UTPSTRM"},
      {{40, 7643, 1, kAny, 0, kAny, kAny, 3, 0, kAny},
       u"Drivers\\USB\\LoadClients\\7643_1\\0\\3_0\\UTPSTRM"},
      {{40, kAny, kAny, kAny, kAny, kAny, kAny, 3, kAny, kAny},
       u"Drivers\\USB\\LoadClients\\Default\\Default\\3\\UTPSTRM"},
  };
  ASSERT_TRUE(registerId(u"UTPSTRM"));
  for (const Case& c : cases) {
    // Each case must write its own key. This also removes whatever registerId left in the
    // registry, so registerSettings has to work without it.
    ce::registry::clear();
    EXPECT_TRUE(registerSettings(u"\\Storage Card\\Setup\\1\\TAVRIN1.dll", u"UTPSTRM", nullptr,
                                 &c.settings));
    EXPECT_EQ(dllValue(c.key), u"\\Storage Card\\Setup\\1\\TAVRIN1.dll");
  }
}

TEST_F(RegistrationTest, BadArgumentsAreRefused) {
  const USB_DRIVER_SETTINGS good = {40, 7643, 1, kAny, kAny, kAny, kAny, kAny, kAny, kAny};
  USB_DRIVER_SETTINGS shortRecord = good;
  // The record has ten DWORDs, 40 bytes; 36 is one field short.
  shortRecord.dwCount = 36;
  EXPECT_FALSE(registerSettings(u"\\a.dll", u"UTPSTRM", nullptr, &shortRecord));
  EXPECT_FALSE(registerSettings(nullptr, u"UTPSTRM", nullptr, &good));
  EXPECT_FALSE(registerSettings(u"\\a.dll", nullptr, nullptr, &good));
  EXPECT_FALSE(registerSettings(u"\\a.dll", u"UTPSTRM", nullptr, nullptr));
  EXPECT_FALSE(registerId(nullptr));
  // A refused call must not leave a key behind, as the stack would find it at the next plug.
  EXPECT_EQ(dllValue(u"Drivers\\USB\\LoadClients\\7643_1\\Default\\Default\\UTPSTRM"), u"<no key>");
}

TEST_F(RegistrationTest, RefusedKeyFailsTheRegistration) {
  const USB_DRIVER_SETTINGS good = {40, 7643, 1, kAny, kAny, kAny, kAny, kAny, kAny, kAny};
  // This is the path that these settings map to, so the refusal hits the very key the registration
  // has to create.
  ce::registry::refuseKey(u"Drivers\\USB\\LoadClients\\7643_1\\Default\\Default\\UTPSTRM");
  EXPECT_FALSE(registerSettings(u"\\a.dll", u"UTPSTRM", nullptr, &good));
  ce::registry::refuseKey(u"");
}

}  // namespace
