// RegisterDriverKeys against the platform's registry.
#include <gtest/gtest.h>

#include <ce/live_counts.h>
#include <ce/registry_host.h>

#include <filesystem>
#include <string>

#include "driver_keys.h"
#include "registry_probe.h"

namespace installer_test {
namespace {

constexpr char16_t kSetupFolder[] = u"\\Storage Card\\Setup";

class RegisterDriverKeysTest : public ::testing::Test {
 protected:
  void SetUp() override { ce::registry::clear(); }
  void TearDown() override {
    ce::registry::refuseKey(u"");
    ce::registry::clear();
  }

  bool install(const std::u16string& folder) {
    HKEY hKey = nullptr;
    bool result = RegisterDriverKeys(folder.c_str(), hKey);
    EXPECT_EQ(hKey, nullptr) << "the handle outlived its key";
    return result;
  }
};

struct Row {
  const char16_t* key;
  const char16_t* dll;
  DWORD index;
};

const Row kRows[] = {
    {kRow1Key, u"\\Storage Card\\Setup\\1\\TAVRIN1.dll", 1},
    {kRow2Key, u"\\Storage Card\\Setup\\2\\TAVRIN2.dll", 2},
};

// The seven values in order, with their types, byte lengths and data.
void expectDefaults(const Row& row) {
  SCOPED_TRACE(std::string(row.key, row.key + std::char_traits<char16_t>::length(row.key)));
  std::vector<RegValue> values = valuesOf(row.key);
  ASSERT_EQ(values.size(), 7u);
  struct Expected {
    const char16_t* name;
    DWORD type;
    size_t bytes;
  };
  const size_t dllBytes = (std::char_traits<char16_t>::length(row.dll) + 1) * 2;
  const Expected expected[] = {
      {u"DLL", REG_SZ, dllBytes},     {u"Prefix", REG_SZ, 8},        {u"Index", REG_DWORD, 4},
      {u"Rotation", REG_DWORD, 4},    {u"ReportMode", REG_DWORD, 4}, {u"HIDMode", REG_DWORD, 4},
      {u"EnableRight", REG_DWORD, 4},
  };
  for (size_t i = 0; i < values.size(); ++i) {
    EXPECT_EQ(values[i].name, expected[i].name);
    EXPECT_EQ(values[i].type, expected[i].type) << i;
    EXPECT_EQ(values[i].data.size(), expected[i].bytes) << i;
  }
  EXPECT_EQ(values[0].text(), row.dll);
  EXPECT_EQ(values[0].data.back(), 0) << "DLL without its terminating NUL";
  EXPECT_EQ(values[1].text(), u"UTP");
  EXPECT_EQ(values[2].dword(), row.index);
  EXPECT_EQ(values[3].dword(), 0u);
  EXPECT_EQ(values[4].dword(), 0u);
  EXPECT_EQ(values[5].dword(), 2u);
  EXPECT_EQ(values[6].dword(), 1u);
}

TEST_F(RegisterDriverKeysTest, WritesBothRowsUnderDecimalIds) {
  EXPECT_TRUE(install(kSetupFolder));
  for (const Row& row : kRows) expectDefaults(row);
  EXPECT_FALSE(keyExists(u"Drivers\\USB\\LoadClients\\1DDB_0001\\Default\\Default\\UTPSTRM"));
  EXPECT_FALSE(keyExists(u"Drivers\\USB\\LoadClients\\1BFD_1568\\Default\\Default\\UTPSTRM"));
}

TEST_F(RegisterDriverKeysTest, SecondInstallBringsBackEveryDefault) {
  ASSERT_TRUE(install(kSetupFolder));
  // What the driver writes back through its control codes, and a stray value.
  setDword(kRow1Key, u"Rotation", 3);
  setDword(kRow1Key, u"HIDMode", 0);
  setDword(kRow2Key, u"ReportMode", 1);
  setDword(kRow2Key, u"Stale", 7);

  EXPECT_TRUE(install(kSetupFolder));
  for (const Row& row : kRows) expectDefaults(row);
}

// Deleting first takes whatever lies below the client key with it, so the key comes back
// with exactly the seven values in their order.
TEST_F(RegisterDriverKeysTest, InstallRemovesSubkeysAndStrayValuesOfAnOldKey) {
  HKEY stray = nullptr;
  const std::u16string strayKey = std::u16string(kRow1Key) + u"\\Stray";
  ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, strayKey.c_str(), 0, nullptr, 0, 0, nullptr, &stray,
                            nullptr),
            ERROR_SUCCESS);
  RegCloseKey(stray);
  setDword(strayKey.c_str(), u"Left", 1);
  setDword(kRow1Key, u"EnableRight", 0);
  setDword(kRow1Key, u"Index", 9);

  EXPECT_TRUE(install(kSetupFolder));
  EXPECT_FALSE(keyExists(strayKey.c_str()));
  for (const Row& row : kRows) expectDefaults(row);
}

// A refused creation fails the install, but the other row is still written in full.
TEST_F(RegisterDriverKeysTest, RefusedRowFailsAndTheOtherIsStillWritten) {
  for (size_t refused = 0; refused < 2; ++refused) {
    SCOPED_TRACE(refused);
    ce::registry::clear();
    ce::registry::refuseKey(kRows[refused].key);
    EXPECT_FALSE(install(kSetupFolder));
    ce::registry::refuseKey(u"");
    EXPECT_FALSE(keyExists(kRows[refused].key));
    expectDefaults(kRows[1 - refused]);
  }
}

TEST_F(RegisterDriverKeysTest, RowTwoIsWrittenAfterRowOneWasRefusedOverAnOldKey) {
  ASSERT_TRUE(install(kSetupFolder));
  setDword(kRow2Key, u"Rotation", 2);
  ce::registry::refuseKey(kRow1Key);
  EXPECT_FALSE(install(kSetupFolder));
  ce::registry::refuseKey(u"");
  expectDefaults(kRows[1]);
}

// Old keys with a subkey below them, and a hive that cannot be saved: the keys are deleted
// with their subkeys, cannot be created again, and the install does not claim success.
TEST_F(RegisterDriverKeysTest, OldKeysOverAnUnsavableHiveFailTheInstall) {
  for (const Row& row : kRows) {
    HKEY child = nullptr;
    std::u16string path = std::u16string(row.key) + u"\\Pinned";
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, nullptr, 0, 0, nullptr, &child,
                              nullptr),
              ERROR_SUCCESS);
    RegCloseKey(child);
  }
  ce::registry::persistTo(std::filesystem::path(::testing::TempDir()) / "missing-folder" /
                          "registry.reg");
  EXPECT_FALSE(install(kSetupFolder));
  ce::registry::persistTo({});
  for (const Row& row : kRows) EXPECT_FALSE(keyExists(row.key));
}

// With a hive that cannot be saved neither key can be created: the install fails, and
// every key handle it was given is closed.
TEST_F(RegisterDriverKeysTest, AHiveThatCannotBeSavedFailsAndLeavesNoKeyOpen) {
  const int64_t openKeys = ce::live::count("registry-keys");
  ce::registry::persistTo(std::filesystem::path(::testing::TempDir()) / "missing-folder" /
                          "registry.reg");
  EXPECT_FALSE(install(kSetupFolder));
  ce::registry::persistTo({});
  EXPECT_EQ(ce::live::count("registry-keys"), openKeys);
  for (const Row& row : kRows) EXPECT_FALSE(keyExists(row.key));
}

// The driver path "<folder>\1\TAVRIN1.dll" must fit 259 characters and a NUL.
TEST_F(RegisterDriverKeysTest, FolderUpToTheLongestDriverPathIsWritten) {
  const size_t suffix = std::char_traits<char16_t>::length(u"\\1\\TAVRIN1.dll");
  std::u16string folder = u"\\" + std::u16string(259 - suffix - 1, u'a');
  ASSERT_TRUE(install(folder));
  EXPECT_EQ(valuesOf(kRow1Key).at(0).text().size(), 259u);
  EXPECT_EQ(valuesOf(kRow2Key).at(0).text(), folder + u"\\2\\TAVRIN2.dll");
}

TEST_F(RegisterDriverKeysTest, FolderTooLongWritesNothing) {
  ASSERT_TRUE(install(kSetupFolder));
  setDword(kRow1Key, u"Rotation", 3);

  const size_t suffix = std::char_traits<char16_t>::length(u"\\1\\TAVRIN1.dll");
  for (size_t length : {260 - suffix, size_t{300}, size_t{4000}}) {
    SCOPED_TRACE(length);
    EXPECT_FALSE(install(u"\\" + std::u16string(length - 1, u'a')));
    // Not even deleted: the keys of the earlier install stay as they were.
    EXPECT_EQ(valuesOf(kRow1Key).at(3).dword(), 3u);
    EXPECT_EQ(valuesOf(kRow2Key).at(0).text(), kRows[1].dll);
  }
}

TEST_F(RegisterDriverKeysTest, NoFolderWritesNothing) {
  HKEY hKey = nullptr;
  EXPECT_FALSE(RegisterDriverKeys(nullptr, hKey));
  EXPECT_FALSE(keyExists(kRow1Key));
  EXPECT_FALSE(keyExists(kRow2Key));
}

TEST_F(RegisterDriverKeysTest, RootFolderGivesDriverPathsAtTheRoot) {
  ASSERT_TRUE(install(u""));
  EXPECT_EQ(valuesOf(kRow1Key).at(0).text(), u"\\1\\TAVRIN1.dll");
  EXPECT_EQ(valuesOf(kRow2Key).at(0).text(), u"\\2\\TAVRIN2.dll");
}

}  // namespace
}  // namespace installer_test
