/*
 * Checks the registry calls against the in-memory registry: how names match, what create, query,
 * enumerate and delete return, and which keys are refused. Tests build keys with the helpers, act
 * on them through the Win32 functions and look at the result through a second handle or the text
 * export. Each starts from an empty registry, which the fixture sees to. Registry calls return
 * their error code directly, so the last error plays no part here.
 */
#include <gtest/gtest.h>

#include <ce/live_counts.h>

#include "registry_helpers.h"

namespace {

using Registry = RegistryTest;

TEST_F(Registry, NamesMatchInAnyCaseWithOrWithoutLeadingBackslash) {
  HKEY created = createKey(u"Drivers\\USB\\LoadClients\\7643_1\\Default\\Default\\UTPSTRM");
  ASSERT_NE(created, nullptr);
  ASSERT_EQ(setDword(created, u"Rotation", 3), ERROR_SUCCESS);
  RegCloseKey(created);

  HKEY opened;
  // The path differs from the one created in case and by the backslash in front, yet has to reach
  // the same key.
  ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE,
                          u"\\drivers\\usb\\LOADCLIENTS\\7643_1\\default\\DEFAULT\\utpstrm", 0,
                          KEY_READ, &opened),
            ERROR_SUCCESS);
  DWORD type = 0;
  EXPECT_EQ(queryBytes(opened, u"ROTATION", &type), (std::vector<uint8_t>{3, 0, 0, 0}));
  EXPECT_EQ(type, static_cast<DWORD>(REG_DWORD));
  RegCloseKey(opened);
}

TEST_F(Registry, CreateMakesIntermediateKeysAndReportsTheDisposition) {
  HKEY key;
  DWORD disposition = 0;
  ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"A\\B\\C", 0, nullptr, 0, 0, nullptr, &key,
                            &disposition),
            ERROR_SUCCESS);
  EXPECT_EQ(disposition, static_cast<DWORD>(REG_CREATED_NEW_KEY));
  RegCloseKey(key);
  // The same path in another case opens the key instead of making a second one, which the
  // disposition tells apart.
  ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"a\\b\\c", 0, nullptr, 0, 0, nullptr, &key,
                            &disposition),
            ERROR_SUCCESS);
  EXPECT_EQ(disposition, static_cast<DWORD>(REG_OPENED_EXISTING_KEY));
  RegCloseKey(key);
  ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"A\\B", 0, 0, &key), ERROR_SUCCESS);
  RegCloseKey(key);
  EXPECT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"A\\X", 0, 0, &key), ERROR_FILE_NOT_FOUND);
  // A failed open overwrites the handle of the earlier open with null.
  EXPECT_EQ(key, nullptr);
}

TEST_F(Registry, StringsKeepTheByteLengthTheCallerGave) {
  HKEY key = createKey(u"Strings");
  const char16_t text[16] = u"TAVRIN1.dll";  // padded with NULs after the terminator
  const auto* bytes = reinterpret_cast<const BYTE*>(text);
  // The text has 11 characters, so 22 bytes leave out the terminator, 24 include it and 30 take in
  // some padding. 7 bytes end in the middle of a character and 0 store nothing. All stay within
  // the array's 32 bytes.
  for (DWORD length : {0u, 7u, 22u, 24u, 30u}) {
    ASSERT_EQ(RegSetValueExW(key, u"DLL", 0, REG_SZ, bytes, length), ERROR_SUCCESS);
    EXPECT_EQ(queryBytes(key, u"DLL"), std::vector<uint8_t>(bytes, bytes + length));
  }
  RegCloseKey(key);
}

TEST_F(Registry, AShortBufferGetsMoreDataAndTheSizeNeeded) {
  HKEY key = createKey(u"Sizes");
  ASSERT_EQ(setText(key, u"Prefix", u"UTP"), ERROR_SUCCESS);
  BYTE buffer[8] = {0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE};
  // Half of the 8 bytes that "UTP" and its terminator take up. The call replaces it with the size
  // needed and still reports the type.
  DWORD size = 4;
  DWORD type = 0;
  EXPECT_EQ(RegQueryValueExW(key, u"Prefix", nullptr, &type, buffer, &size), ERROR_MORE_DATA);
  EXPECT_EQ(size, 8u);
  EXPECT_EQ(type, static_cast<DWORD>(REG_SZ));
  size = 0;
  // Without a buffer the call succeeds and gives the size, which the next query then uses as its
  // capacity.
  EXPECT_EQ(RegQueryValueExW(key, u"Prefix", nullptr, nullptr, nullptr, &size), ERROR_SUCCESS);
  EXPECT_EQ(size, 8u);
  EXPECT_EQ(RegQueryValueExW(key, u"Prefix", nullptr, nullptr, buffer, &size), ERROR_SUCCESS);
  EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(buffer)), u"UTP");
  EXPECT_EQ(RegQueryValueExW(key, u"Missing", nullptr, nullptr, buffer, &size),
            ERROR_FILE_NOT_FOUND);
  RegCloseKey(key);
}

TEST_F(Registry, DeleteRemovesKeysAndValues) {
  HKEY parent = createKey(u"Drivers\\USB\\LoadClients\\7643_1");
  HKEY leaf = createKey(u"Drivers\\USB\\LoadClients\\7643_1\\Default");
  setDword(leaf, u"Index", 1);
  EXPECT_EQ(RegDeleteValueW(leaf, u"index"), ERROR_SUCCESS);
  EXPECT_EQ(RegDeleteValueW(leaf, u"index"), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(RegDeleteKeyW(parent, u"DEFAULT"), ERROR_SUCCESS);
  EXPECT_EQ(RegDeleteKeyW(parent, u"DEFAULT"), ERROR_FILE_NOT_FOUND);
  // A handle to the deleted key fails from now on.
  EXPECT_EQ(setDword(leaf, u"Index", 1), ERROR_KEY_DELETED);
  // The key is gone but the handle is still open and has to be closed.
  EXPECT_EQ(RegCloseKey(leaf), ERROR_SUCCESS);
  EXPECT_EQ(RegDeleteKeyW(HKEY_LOCAL_MACHINE, u"\\Drivers\\USB\\LoadClients\\7643_1"),
            ERROR_SUCCESS);
  RegCloseKey(parent);
}

// As on the device: a key goes with every subkey and value below it; its siblings stay.
TEST_F(Registry, DeleteTakesTheSubkeysWithTheKey) {
  HKEY client = createKey(u"Drivers\\USB\\LoadClients\\7643_1\\Default\\Default\\UTPSTRM");
  setDword(client, u"Index", 1);
  // Lies below client, so the branch has open handles at two depths when it is deleted from above.
  HKEY stray = createKey(u"Drivers\\USB\\LoadClients\\7643_1\\Default\\Default\\UTPSTRM\\Stray");
  setDword(stray, u"Left", 1);
  HKEY sibling = createKey(u"Drivers\\USB\\LoadClients\\7165_5480");
  setDword(sibling, u"Kept", 2);

  EXPECT_EQ(RegDeleteKeyW(HKEY_LOCAL_MACHINE, u"Drivers\\USB\\LoadClients\\7643_1"), ERROR_SUCCESS);
  HKEY opened;
  for (const char16_t* gone :
       {u"Drivers\\USB\\LoadClients\\7643_1",
        u"Drivers\\USB\\LoadClients\\7643_1\\Default\\Default\\UTPSTRM",
        u"Drivers\\USB\\LoadClients\\7643_1\\Default\\Default\\UTPSTRM\\Stray"}) {
    EXPECT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, gone, 0, 0, &opened), ERROR_FILE_NOT_FOUND);
  }
  // Handles to keys anywhere in the deleted branch fail.
  EXPECT_EQ(setDword(client, u"Index", 1), ERROR_KEY_DELETED);
  EXPECT_EQ(setDword(stray, u"Left", 1), ERROR_KEY_DELETED);
  EXPECT_EQ(setDword(sibling, u"Kept", 2), ERROR_SUCCESS);
  // The export lists the keys by path, so a subkey left behind without its parent would show up
  // here.
  EXPECT_EQ(ce::registry::exportText().find("7643_1"), std::string::npos)
      << ce::registry::exportText();
  for (HKEY key : {client, stray, sibling}) RegCloseKey(key);
}

// As on the device: a key name has at most 255 characters and a key lies at most 512 levels
// below its root, counted from the root whatever key the path starts at.
TEST_F(Registry, KeysBeyondTheLimitsAreRefusedAndNothingIsCreated) {
  const std::u16string longestName(255, u'n');
  // Both paths sit exactly on a limit: a name of 255 characters, and 512 levels.
  for (const std::u16string& path : {u"Drivers\\" + longestName, deepPath(512)}) {
    HKEY key = createKey(path.c_str());
    EXPECT_NE(key, nullptr);
    RegCloseKey(key);
  }
  // Level 500 exists because creating the 512-level path above made the keys on the way.
  HKEY level500 = nullptr;
  ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, deepPath(500).c_str(), 0, 0, &level500),
            ERROR_SUCCESS);
  HKEY level512 = nullptr;
  // 500 + 12 = 512, the deepest level allowed.
  ASSERT_EQ(RegCreateKeyExW(level500, deepPath(12, u'j').c_str(), 0, nullptr, 0, 0, nullptr,
                            &level512, nullptr),
            ERROR_SUCCESS);
  RegCloseKey(level512);

  struct Case {
    HKEY base;
    std::u16string path;
  };
  // Each case is one step or more too far: a name of 256 characters in the middle of a path, 1 +
  // 512 levels, 2000 levels, and 500 + 13 levels from a key that is itself within the limit.
  const Case cases[] = {
      {HKEY_LOCAL_MACHINE, u"Drivers\\" + longestName + u"x\\Below"},
      {HKEY_LOCAL_MACHINE, u"Fresh\\" + deepPath(512)},
      {HKEY_LOCAL_MACHINE, deepPath(2000)},
      {level500, deepPath(13, u'j')},
  };
  const std::string before = ce::registry::exportText();
  const int64_t openKeys = ce::live::count("registry-keys");
  for (const Case& c : cases) {
    // Prints the path's length, since the path itself can run to thousands of characters.
    SCOPED_TRACE(c.path.size());
    HKEY key = reinterpret_cast<HKEY>(0x1234);
    EXPECT_EQ(RegCreateKeyExW(c.base, c.path.c_str(), 0, nullptr, 0, 0, nullptr, &key, nullptr),
              ERROR_INVALID_PARAMETER);
    EXPECT_EQ(key, nullptr);
    EXPECT_EQ(ce::live::count("registry-keys"), openKeys);
    // Shows that the path is checked before the first key is made; otherwise Fresh would be left
    // behind.
    EXPECT_EQ(ce::registry::exportText(), before);
  }
  RegCloseKey(level500);
}

TEST_F(Registry, ClosedAndForeignKeysAreInvalid) {
  HKEY key = createKey(u"Closed");
  ASSERT_EQ(RegCloseKey(key), ERROR_SUCCESS);
  EXPECT_EQ(RegCloseKey(key), ERROR_INVALID_HANDLE);
  EXPECT_EQ(setDword(key, u"x", 1), ERROR_INVALID_HANDLE);
  // An open handle of another kind, so the refusal cannot come from the value being unknown. It is
  // still an event afterwards and is closed as one.
  HKEY event = reinterpret_cast<HKEY>(CreateEventW(nullptr, FALSE, FALSE, nullptr));
  EXPECT_EQ(setDword(event, u"x", 1), ERROR_INVALID_HANDLE);
  EXPECT_EQ(RegCloseKey(event), ERROR_INVALID_HANDLE);
  CloseHandle(reinterpret_cast<HANDLE>(event));
  EXPECT_EQ(setDword(reinterpret_cast<HKEY>(0x4444), u"x", 1), ERROR_INVALID_HANDLE);
}

TEST_F(Registry, EnumerationListsSubkeysAndValues) {
  HKEY key = createKey(u"Enum");
  // Made in the opposite order to the one expected: subkeys are listed by name, so Alpha comes at
  // index 0.
  RegCloseKey(createKey(u"Enum\\beta"));
  RegCloseKey(createKey(u"Enum\\Alpha"));
  setDword(key, u"One", 1);
  setText(key, u"Two", u"2");

  WCHAR name[32];
  DWORD length = 32;
  ASSERT_EQ(RegEnumKeyExW(key, 0, name, &length, nullptr, nullptr, nullptr, nullptr),
            ERROR_SUCCESS);
  EXPECT_EQ(std::u16string(name), u"Alpha");
  EXPECT_EQ(length, 5u);
  // "beta" needs five units with its terminator, so a capacity of four is one too small.
  length = 4;
  EXPECT_EQ(RegEnumKeyExW(key, 1, name, &length, nullptr, nullptr, nullptr, nullptr),
            ERROR_MORE_DATA);
  length = 32;
  EXPECT_EQ(RegEnumKeyExW(key, 2, name, &length, nullptr, nullptr, nullptr, nullptr),
            ERROR_NO_MORE_ITEMS);

  DWORD type = 0;
  BYTE data[16];
  DWORD size = sizeof data;
  length = 32;
  // Values are listed in the order they were set, which puts Two at index 1. Its size of 4 bytes
  // is one character and the terminator.
  ASSERT_EQ(RegEnumValueW(key, 1, name, &length, nullptr, &type, data, &size), ERROR_SUCCESS);
  EXPECT_EQ(std::u16string(name), u"Two");
  EXPECT_EQ(type, static_cast<DWORD>(REG_SZ));
  EXPECT_EQ(size, 4u);
  length = 32;
  EXPECT_EQ(RegEnumValueW(key, 2, name, &length, nullptr, nullptr, nullptr, nullptr),
            ERROR_NO_MORE_ITEMS);
  RegCloseKey(key);
}

TEST_F(Registry, ARefusedKeyCannotBeCreatedOrOpened) {
  RegCloseKey(createKey(u"Drivers\\Refused"));
  // The key already exists, so the refusal has to cover opening as well as creating.
  ce::registry::refuseKey(u"\\DRIVERS\\refused");
  HKEY key;
  EXPECT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Drivers\\Refused", 0, 0, &key),
            ERROR_ACCESS_DENIED);
  HKEY drivers;
  ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Drivers", 0, 0, &drivers), ERROR_SUCCESS);
  // The refusal goes by the full path: reaching the key by a relative name from its parent is
  // refused as well.
  EXPECT_EQ(RegCreateKeyExW(drivers, u"Refused", 0, nullptr, 0, 0, nullptr, &key, nullptr),
            ERROR_ACCESS_DENIED);
  RegCloseKey(drivers);
  // An empty path lifts the refusal, and the key is still there to open.
  ce::registry::refuseKey(u"");
  EXPECT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Drivers\\Refused", 0, 0, &key), ERROR_SUCCESS);
  RegCloseKey(key);
}

}  // namespace
