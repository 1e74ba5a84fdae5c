// USBInstallDriver against a stand-in USBD.DLL that records what it is given. Its own
// executable: the stand-in replaces the platform's USBD.DLL for the whole process.
#include <windows.h>

#include <ce/image.h>
#include <gtest/gtest.h>
#include <usbdi.h>

#include <array>
#include <cstring>
#include <map>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// What the two stubs saw and what they must answer. Both succeed unless a test says otherwise. The
// vectors filled by the settings stub grow together, so index 0 in each of them describes the same
// call; ids belongs to the other stub.
struct Recorded {
  BOOL idResult = TRUE;
  BOOL settingsResult = TRUE;
  std::vector<std::u16string> ids;
  std::vector<std::u16string> files;
  std::vector<std::u16string> settingsIds;
  std::vector<bool> reservedNull;
  std::vector<std::array<DWORD, 10>> settings;
} gUsbd;

BOOL RegisterClientDriverIDStub(LPCWSTR id) {
  // The text is copied, so it can be compared after the driver's own string is gone. The call is
  // recorded even when the stub is set to fail.
  gUsbd.ids.push_back(id);
  return gUsbd.idResult;
}

BOOL RegisterClientSettingsStub(LPCWSTR file, LPCWSTR id, LPCWSTR reserved,
                                LPCUSB_DRIVER_SETTINGS settings) {
  gUsbd.files.push_back(file);
  gUsbd.settingsIds.push_back(id);
  gUsbd.reservedNull.push_back(reserved == nullptr);
  std::array<DWORD, 10> fields;
  // The structure is compared as ten plain DWORDs, 40 bytes in all. If its size ever differed, the
  // copy below would be wrong, so the build stops instead.
  static_assert(sizeof(USB_DRIVER_SETTINGS) == sizeof(fields));
  std::memcpy(fields.data(), settings, sizeof(fields));
  gUsbd.settings.push_back(fields);
  return gUsbd.settingsResult;
}

using InstallFn = BOOL (*)(LPCWSTR);

class InstallTest : public ::testing::Test {
 protected:
  void SetUp() override {
    gUsbd = Recorded{};
    registerStub(true);
  }
  // Passing false leaves the settings export out, so the driver finds only the ID registration.
  // This has to run before load() for the module to meet the chosen set.
  void registerStub(bool withSettings) {
    std::map<std::string, void*> exports = {
        {"RegisterClientDriverID", reinterpret_cast<void*>(&RegisterClientDriverIDStub)}};
    if (withSettings)
      exports["RegisterClientSettings"] = reinterpret_cast<void*>(&RegisterClientSettingsStub);
    ce::image::registerBuiltin(u"USBD.DLL", exports);
  }
  // Returns null both when the module doesn't load and when it lacks the export, so the tests
  // check the pointer before calling it.
  InstallFn load(const char* hostFile, const char16_t* cePath) {
    HMODULE module = ce::image::loadHostModule(hostFile, cePath);
    if (module == nullptr) return nullptr;
    return reinterpret_cast<InstallFn>(
        reinterpret_cast<void (*)()>(GetProcAddressW(module, u"USBInstallDriver")));
  }
};

TEST_F(InstallTest, InstallRegistersTheBuildsIdentity) {
  // The first and third cases share vendor and product but differ in file and path: the identity
  // comes from the build, the registered path from the argument.
  struct Case {
    const char* file;
    const char16_t* cePath;
    DWORD vendor;
    DWORD product;
  } cases[] = {{TAVRIN1_ARM_FILE, u"\\Storage Card\\Setup\\1\\TAVRIN1.dll", 7643, 1},
               {TAVRIN2_X86_FILE, u"\\Storage Card\\Setup\\2\\TAVRIN2.dll", 7165, 5480},
               {TAVRIN1_X86_FILE, u"\\x86\\TAVRIN1.dll", 7643, 1}};
  for (const Case& c : cases) {
    // Without a fresh record the second pass would find two IDs and fail the size checks.
    gUsbd = Recorded{};
    InstallFn install = load(c.file, c.cePath);
    ASSERT_NE(install, nullptr) << c.file;
    EXPECT_TRUE(install(c.cePath));
    ASSERT_EQ(gUsbd.ids.size(), 1u);
    EXPECT_EQ(gUsbd.ids[0], u"UTPSTRM");
    ASSERT_EQ(gUsbd.files.size(), 1u);
    EXPECT_EQ(gUsbd.files[0], c.cePath);
    EXPECT_EQ(gUsbd.settingsIds[0], u"UTPSTRM");
    EXPECT_TRUE(gUsbd.reservedNull[0]);
    // The first field is the structure's own size, then come vendor and product; the remaining
    // seven hold 0xFFFFFFFF, the value that leaves a field out of the match.
    const std::array<DWORD, 10> expected = {40,         c.vendor,   c.product,  0xFFFFFFFF,
                                            0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF,
                                            0xFFFFFFFF, 0xFFFFFFFF};
    EXPECT_EQ(gUsbd.settings[0], expected) << c.file;
  }
}

TEST_F(InstallTest, InstallReturnsTheStacksResult) {
  InstallFn install = load(TAVRIN1_ARM_FILE, u"\\Storage Card\\Setup\\1\\TAVRIN1.dll");
  ASSERT_NE(install, nullptr);
  gUsbd.settingsResult = FALSE;
  EXPECT_FALSE(install(u"\\Storage Card\\Setup\\1\\TAVRIN1.dll"));
  // One call only: a failure is passed on, not retried.
  EXPECT_EQ(gUsbd.settings.size(), 1u);
}

TEST_F(InstallTest, FailedIdRegistrationSkipsTheSettings) {
  InstallFn install = load(TAVRIN1_ARM_FILE, u"\\Storage Card\\Setup\\1\\TAVRIN1.dll");
  ASSERT_NE(install, nullptr);
  gUsbd.idResult = FALSE;
  EXPECT_FALSE(install(u"\\Storage Card\\Setup\\1\\TAVRIN1.dll"));
  EXPECT_EQ(gUsbd.ids.size(), 1u);
  // The ID comes first, and its failure ends the install before the settings are offered.
  EXPECT_TRUE(gUsbd.settings.empty());
}

TEST_F(InstallTest, MissingExportFailsBeforeAnyCall) {
  registerStub(false);
  InstallFn install = load(TAVRIN1_ARM_FILE, u"\\Storage Card\\Setup\\1\\TAVRIN1.dll");
  ASSERT_NE(install, nullptr);
  EXPECT_FALSE(install(u"\\Storage Card\\Setup\\1\\TAVRIN1.dll"));
  // An empty list shows that both exports are looked up before the first is called, so nothing is
  // left half registered.
  EXPECT_TRUE(gUsbd.ids.empty());
}

}  // namespace
