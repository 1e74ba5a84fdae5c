/*
 * Checks how the registry is written to its text form, read back and kept in a file. Tests fill
 * the registry through the Win32 calls, then compare exportText() before and after a save, a clear
 * and a load, or compare the file itself with the export. Once persistTo() has named a file, a
 * later change is written to it before the call returns, so the tests read the file straight after
 * the change. The registry and the persist target are process-wide; the fixture resets both
 * between tests.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

#include <ce/live_counts.h>

#include "registry_helpers.h"
#include "temp_folder.h"

namespace {

using Hive = RegistryTest;

// Binary mode keeps the bytes as they are in the file. A file that cannot be opened gives an empty
// string, the same as an empty file.
std::string readAll(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Replaces what the file held. The temporary stream is closed at the end of the statement, so the
// text can be read back as soon as this returns.
void writeAll(const std::filesystem::path& file, const std::string& text) {
  std::ofstream(file, std::ios::binary) << text;
}

std::string deepUtf8(size_t levels) {
  const std::u16string path = deepPath(levels);  // ASCII only
  return std::string(path.begin(), path.end());
}

// A registry with every kind of value the text form has to carry.
void fillRegistry() {
  HKEY key = createKey(u"Drivers\\USB\\LoadClients\\7643_1\\Default\\Default\\UTPSTRM");
  setText(key, u"DLL", u"\\Storage Card\\Setup\\1\\TAVRIN1.dll");
  setText(key, u"Prefix", u"UTP");
  setDword(key, u"Index", 1);
  // Name and text both need escapes for quotes and backslashes, and the last letter leaves ASCII:
  // U+00E9 becomes the two UTF-8 bytes C3 A9 in the export.
  setText(key, u"Quote \"and\" slash\\", u"say \"hi\" \\o/ \u00e9");
  setBytes(key, u"Odd", REG_SZ, {'U', 0, 'T', 0, 'P'});           // no terminator, odd length
  setBytes(key, u"Inner", REG_SZ, {'a', 0, 0, 0, 'b', 0, 0, 0});  // a NUL inside
  setBytes(key, u"Lines", REG_SZ, {'a', 0, '\n', 0, 0, 0});
  setBytes(key, u"Table", REG_BINARY, {0x01, 0x02, 0xFE, 0xFF});
  setBytes(key, u"Empty", REG_BINARY, {});
  // Two bytes are too few for the dword: form, yet the type and the length have to come back
  // unchanged.
  setBytes(key, u"Short", REG_DWORD, {1, 2});
  setBytes(key, u"Multi", REG_MULTI_SZ, {'a', 0, 0, 0, 0, 0});
  // The empty name is the key's default value, which the text form writes as @ instead of a quoted
  // name.
  setDword(key, u"", 7);
  RegCloseKey(key);
  // A key without values still needs its own header line, or it would be lost on loading.
  RegCloseKey(createKey(u"Empty\\Leaf"));
  HKEY user;
  RegCreateKeyExW(HKEY_CURRENT_USER, u"Settings", 0, nullptr, 0, 0, nullptr, &user, nullptr);
  setDword(user, u"x", 0xA);
  RegCloseKey(user);
}

TEST_F(Hive, SaveAndLoadGiveBackTheSameRegistry) {
  TempFolder folder;
  fillRegistry();
  std::string exported = ce::registry::exportText();
  std::string error;
  ASSERT_TRUE(ce::registry::save(folder.path() / "registry.reg", error)) << error;
  EXPECT_EQ(readAll(folder.path() / "registry.reg"), exported);

  // Without the clear, a load that did nothing would still pass the comparison below.
  ce::registry::clear();
  ASSERT_TRUE(ce::registry::load(folder.path() / "registry.reg", error)) << error;
  EXPECT_EQ(ce::registry::exportText(), exported);

  // Equal exports would not show a loss that the export itself causes, so the two oddest values
  // are also read through the API.
  HKEY key;
  ASSERT_EQ(
      RegOpenKeyExW(HKEY_LOCAL_MACHINE,
                    u"Drivers\\USB\\LoadClients\\7643_1\\Default\\Default\\UTPSTRM", 0, 0, &key),
      ERROR_SUCCESS);
  DWORD type = 0;
  EXPECT_EQ(queryBytes(key, u"Odd", &type), (std::vector<uint8_t>{'U', 0, 'T', 0, 'P'}));
  EXPECT_EQ(type, static_cast<DWORD>(REG_SZ));
  EXPECT_EQ(queryBytes(key, u"Short", &type), (std::vector<uint8_t>{1, 2}));
  EXPECT_EQ(type, static_cast<DWORD>(REG_DWORD));
  RegCloseKey(key);
}

TEST_F(Hive, TheTextFormIsTheRegistryEditors) {
  fillRegistry();
  std::string text = ce::registry::exportText();
  EXPECT_TRUE(text.starts_with("Windows Registry Editor Version 5.00\n"));
  // Each fragment is searched for on its own, so their order is not checked. The closing line feed
  // in each makes sure that nothing follows it on its line. In hex(1) and hex(7) the number is the
  // value type, REG_SZ and REG_MULTI_SZ; plain hex is REG_BINARY.
  for (const char* line : {
           "[HKEY_LOCAL_MACHINE\\Drivers\\USB\\LoadClients\\7643_1\\Default\\Default\\UTPSTRM]\n",
           "\"DLL\"=\"\\\\Storage Card\\\\Setup\\\\1\\\\TAVRIN1.dll\"\n",
           "\"Index\"=dword:00000001\n",
           "\"Quote \\\"and\\\" slash\\\\\"=\"say \\\"hi\\\" \\\\o/ \xC3\xA9\"\n",
           "\"Odd\"=hex(1):55,00,54,00,50\n",
           "\"Table\"=hex:01,02,fe,ff\n",
           "\"Empty\"=hex:\n",
           "\"Multi\"=hex(7):61,00,00,00,00,00\n",
           "@=dword:00000007\n",
           "[HKEY_LOCAL_MACHINE\\Empty\\Leaf]\n",
           "[HKEY_CURRENT_USER\\Settings]\n",
       }) {
    EXPECT_NE(text.find(line), std::string::npos) << line;
  }
}

// Value names in the registry's order, through RegEnumValueW.
std::vector<std::u16string> valueNames(HKEY key) {
  std::vector<std::u16string> names;
  WCHAR name[64];
  // The first failure ends the list, whatever its cause: a name too long for the buffer would cut
  // it short just as the end of the values does.
  for (DWORD i = 0;; ++i) {
    // The call takes the buffer size here and puts the name's length in its place, so it has to be
    // set again on each pass.
    DWORD length = 64;
    if (RegEnumValueW(key, i, name, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
      return names;
    names.emplace_back(name, length);
  }
}

// Values stay where they were first set, whatever is set, deleted or loaded after them.
TEST_F(Hive, ValuesKeepThePlaceWhereTheyWereFirstSet) {
  TempFolder folder;
  HKEY key = createKey(u"Ordered");
  for (const char16_t* name : {u"Charlie", u"Alpha", u"Bravo", u"Delta"}) setDword(key, name, 1);
  // Setting a value under another case replaces its data but neither its place nor its spelling:
  // the list below still says Alpha.
  setDword(key, u"ALPHA", 2);
  ASSERT_EQ(RegDeleteValueW(key, u"charlie"), ERROR_SUCCESS);
  // Deleting gives up the place. Charlie, Alpha, Bravo, Delta becomes Alpha, Bravo, Delta, and the
  // new Charlie goes to the end.
  setDword(key, u"Charlie", 3);
  const std::vector<std::u16string> order = {u"Alpha", u"Bravo", u"Delta", u"Charlie"};
  EXPECT_EQ(valueNames(key), order);
  EXPECT_EQ(queryBytes(key, u"alpha"), (std::vector<uint8_t>{2, 0, 0, 0}));
  EXPECT_EQ(queryBytes(key, u"DELTA"), (std::vector<uint8_t>{1, 0, 0, 0}));
  EXPECT_EQ(queryBytes(key, u"Charlie"), (std::vector<uint8_t>{3, 0, 0, 0}));
  RegCloseKey(key);

  std::string error;
  ASSERT_TRUE(ce::registry::save(folder.path() / "registry.reg", error)) << error;
  ce::registry::clear();
  ASSERT_TRUE(ce::registry::load(folder.path() / "registry.reg", error)) << error;
  ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Ordered", 0, 0, &key), ERROR_SUCCESS);
  EXPECT_EQ(valueNames(key), order);
  RegCloseKey(key);
}

// A hive put together by hand: keys in any order, a key named twice, a value set twice in
// another case. Keys come out in the order of their names, values where first named.
TEST_F(Hive, AHiveInAnyOrderLoadsAsTheRegistryKeepsIt) {
  TempFolder folder;
  writeAll(folder.path() / "any.reg",
           "Windows Registry Editor Version 5.00\n"
           "[HKEY_LOCAL_MACHINE\\Set\\c]\n\"One\"=dword:00000001\n"
           "[HKEY_LOCAL_MACHINE\\Set\\A\\Deep]\n"
           "[HKEY_LOCAL_MACHINE\\set\\B]\n"
           "[HKEY_LOCAL_MACHINE\\SET\\C]\n\"Two\"=dword:00000002\n\"ONE\"=dword:00000003\n");
  std::string error;
  ASSERT_TRUE(ce::registry::load(folder.path() / "any.reg", error)) << error;
  // Set is listed although no line names it alone, and keys keep their first spelling: Set and c,
  // not SET and C. For values the later line wins in data and spelling but not in place: One=1
  // followed by ONE=3 comes out as ONE=3, still ahead of Two.
  EXPECT_EQ(ce::registry::exportText(),
            "Windows Registry Editor Version 5.00\n"
            "\n[HKEY_LOCAL_MACHINE\\Set]\n"
            "\n[HKEY_LOCAL_MACHINE\\Set\\A]\n"
            "\n[HKEY_LOCAL_MACHINE\\Set\\A\\Deep]\n"
            "\n[HKEY_LOCAL_MACHINE\\Set\\B]\n"
            "\n[HKEY_LOCAL_MACHINE\\Set\\c]\n\"ONE\"=dword:00000003\n\"Two\"=dword:00000002\n");
}

TEST_F(Hive, AMalformedHiveIsRefusedWithItsLineAndChangesNothing) {
  // A file text, the line the error must name and a piece of the message it must contain.
  struct Case {
    std::string text;
    int line;
    const char* what;
  };
  const std::string head = "Windows Registry Editor Version 5.00\n\n[HKEY_LOCAL_MACHINE\\A]\n";
  const Case cases[] = {
      {"", 1, "first line"},
      {"Windows Registry Edi", 1, "first line"},
      {head + "\"DLL\"=\"\\\\Storage Ca", 4, "unterminated"},
      {head + "\"Index\"=dword:0000", 4, "8 hex digits"},
      {head + "\"Table\"=hex:01,0", 4, "two hex digits"},
      {head + "\"Table\"=hex:01,", 4, "two hex digits"},
      {head + "\"Table\"=hex:01,\\\n", 4, "end of file"},
      {head + "\"Na", 4, "unterminated"},
      {head + "\"Name\"", 4, "'='"},
      {head + "\"Name\"=", 4, "unknown value format"},
      {head + "\"Name\"=hex(1", 4, "hex(type)"},
      {head + "\"Bad\"=\"a\\qb\"\n", 4, "escape"},
      {head + "[HKEY_LOCAL_MACHINE\\B", 4, "']'"},
      {head + "[HKEY_NOWHERE\\B]\n", 4, "unknown root"},
      {head + "[HKEY_LOCAL_MACHINE\\\\B]\n", 4, "empty key name"},
      {head + "junk\n", 4, "unexpected text"},
      {"Windows Registry Editor Version 5.00\n\"x\"=dword:00000001\n", 2, "before the first key"},
      {head + "[HKEY_LOCAL_MACHINE\\" + deepUtf8(513) + "]\n", 4,
       "the key is 513 levels deep; at most 512 are allowed"},
      {head + "[HKEY_LOCAL_MACHINE\\" + deepUtf8(2000) + "]\n\"x\"=dword:00000001\n", 4,
       "the key is 2000 levels deep"},
      {head + "[HKEY_LOCAL_MACHINE\\A\\" + std::string(256, 'n') + "]\n", 4,
       "the key name at level 2 is 256 characters long; at most 255 are allowed"},
  };
  TempFolder folder;
  // Gives the registry something to lose, so a load that cleared it before parsing would be
  // noticed.
  HKEY key = createKey(u"Kept");
  setDword(key, u"Value", 5);
  RegCloseKey(key);
  std::string before = ce::registry::exportText();
  for (const Case& c : cases) {
    std::filesystem::path file = folder.path() / "bad.reg";
    writeAll(file, c.text);
    std::string error;
    EXPECT_FALSE(ce::registry::load(file, error)) << c.text;
    // Errors start with the file and the line, as in "bad.reg:4: " after the folder's path.
    std::string where = file.string() + ":" + std::to_string(c.line) + ": ";
    EXPECT_TRUE(error.starts_with(where)) << error << " for " << c.text;
    EXPECT_NE(error.find(c.what), std::string::npos) << error;
    EXPECT_EQ(readAll(file), c.text);
    EXPECT_EQ(ce::registry::exportText(), before);
  }
}

// The deepest key with the longest name is saved and loaded back whole.
TEST_F(Hive, KeysAtTheLimitsSaveAndLoadBack) {
  TempFolder folder;
  // 511 levels of one letter plus one name of 255 characters make level 512, so both limits are
  // met at once.
  const std::u16string deepest = deepPath(511) + u"\\" + std::u16string(255, u'n');
  HKEY key = createKey(deepest.c_str());
  ASSERT_NE(key, nullptr);
  ASSERT_EQ(setDword(key, u"Index", 1), ERROR_SUCCESS);
  RegCloseKey(key);
  const std::string exported = ce::registry::exportText();
  std::string error;
  ASSERT_TRUE(ce::registry::save(folder.path() / "registry.reg", error)) << error;
  ce::registry::clear();
  ASSERT_TRUE(ce::registry::load(folder.path() / "registry.reg", error)) << error;
  EXPECT_EQ(ce::registry::exportText(), exported);
  ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, deepest.c_str(), 0, 0, &key), ERROR_SUCCESS);
  EXPECT_EQ(queryBytes(key, u"Index"), (std::vector<uint8_t>{1, 0, 0, 0}));
  RegCloseKey(key);
}

TEST_F(Hive, AFolderOrAPipeInPlaceOfTheHiveIsRefused) {
  TempFolder folder;
  HKEY key = createKey(u"Kept");
  RegCloseKey(key);
  const std::string before = ce::registry::exportText();
  const std::filesystem::path hive = folder.path() / "registry.reg";
  const std::filesystem::path pipe = folder.path() / "pipe.reg";
  std::filesystem::create_directory(hive);
  // Opening a pipe for reading normally blocks until a writer comes, and none does here. The load
  // has to look at the kind of file before it opens it, or the test would hang.
  ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
  std::string error;
  EXPECT_FALSE(ce::registry::load(hive, error));
  EXPECT_EQ(error, hive.string() + ": is a folder, not a registry file");
  // The string still holds the first message; the exact comparison below needs the call to replace
  // it, not add to it.
  EXPECT_FALSE(ce::registry::load(pipe, error));
  EXPECT_EQ(error, pipe.string() + ": is a special file, not a registry file");
  EXPECT_EQ(ce::registry::exportText(), before);
}

TEST_F(Hive, AMalformedHiveLeavesAPersistedFileUntouched) {
  TempFolder folder;
  std::filesystem::path file = folder.path() / "registry.reg";
  // Set before the key is made, so the file follows the changes below and holds Kept by the time
  // it is read.
  ce::registry::persistTo(file);
  HKEY key = createKey(u"Kept");
  setDword(key, u"Value", 5);
  RegCloseKey(key);
  std::string saved = readAll(file);
  // The last line ends in dword:00000005 and a line feed. Taking six bytes off leaves dword:000,
  // too few digits to parse.
  std::string text = saved.substr(0, saved.size() - 6);  // cut inside the last line
  writeAll(folder.path() / "cut.reg", text);
  std::string error;
  EXPECT_FALSE(ce::registry::load(folder.path() / "cut.reg", error));
  // A refused load must not write the persisted file, even though it read from another one.
  EXPECT_EQ(readAll(file), saved);
  EXPECT_EQ(readAll(folder.path() / "cut.reg"), text);
}

TEST_F(Hive, EveryChangeReplacesThePersistedFileAtomically) {
  TempFolder folder;
  std::filesystem::path file = folder.path() / "registry.reg";
  ce::registry::persistTo(file);
  HKEY key = createKey(u"Persisted");
  // Creating the key has already written the file, so there is an inode number to compare with.
  struct stat first {};
  ASSERT_EQ(stat(file.c_str(), &first), 0);

  ASSERT_EQ(setDword(key, u"Rotation", 2), ERROR_SUCCESS);
  struct stat second {};
  ASSERT_EQ(stat(file.c_str(), &second), 0);
  // A new file renamed over the old one, not the old one rewritten in place.
  EXPECT_NE(first.st_ino, second.st_ino);
  EXPECT_EQ(readAll(file), ce::registry::exportText());

  // Deleting a value and deleting a key count as changes too, and the file has to match right
  // after each.
  ASSERT_EQ(RegDeleteValueW(key, u"Rotation"), ERROR_SUCCESS);
  EXPECT_EQ(readAll(file), ce::registry::exportText());
  RegCloseKey(key);
  ASSERT_EQ(RegDeleteKeyW(HKEY_LOCAL_MACHINE, u"Persisted"), ERROR_SUCCESS);
  EXPECT_EQ(readAll(file), ce::registry::exportText());
  // The temporaries used for the renames must be gone, so the folder holds the one file and
  // nothing else.
  std::vector<std::filesystem::path> left;
  for (const auto& entry : std::filesystem::directory_iterator(folder.path())) {
    left.push_back(entry.path().filename());
  }
  EXPECT_EQ(left, std::vector<std::filesystem::path>{"registry.reg"});
}

TEST_F(Hive, PersistingRemovesTemporariesOfKilledWritersOnly) {
  TempFolder folder;
  std::filesystem::path file = folder.path() / "registry.reg";
  // No process has a number above the kernel's limit; the parent of the test is alive.
  long pidMax = 0;
  std::ifstream("/proc/sys/kernel/pid_max") >> pidMax;
  ASSERT_GT(pidMax, 0);
  // A temporary's name carries the target's file name and the number of the process writing it.
  // The three files differ in one respect each from what may be removed: dead fits in both, live
  // belongs to a running process, and foreign to another target.
  const std::string dead = ".registry.reg.tmp-" + std::to_string(pidMax + 1) + "-0";
  const std::string live = ".registry.reg.tmp-" + std::to_string(getppid()) + "-0";
  const std::string foreign = ".other.reg.tmp-" + std::to_string(pidMax + 1) + "-0";
  for (const auto& name : {dead, live, foreign}) writeAll(folder.path() / name, "cut");

  ce::registry::persistTo(file);
  EXPECT_FALSE(std::filesystem::exists(folder.path() / dead));
  EXPECT_TRUE(std::filesystem::exists(folder.path() / live));
  EXPECT_TRUE(std::filesystem::exists(folder.path() / foreign));
}

TEST_F(Hive, AChangeThatCannotBePersistedIsReported) {
  TempFolder folder;
  HKEY key = createKey(u"Unsaved");
  // The folder does not exist, so saving fails. The key is made before this call, which leaves the
  // value as the first change that has to be saved.
  ce::registry::persistTo(folder.path() / "missing-folder" / "registry.reg");
  EXPECT_EQ(setDword(key, u"x", 1), ERROR_CANTWRITE);
  RegCloseKey(key);
}

// A creation that cannot be saved hands back no handle and leaves the registry as it was,
// with the keys it would have made in between too; opening an existing key needs no save.
TEST_F(Hive, ACreationThatCannotBeSavedLeavesNoKeyAndNoHandle) {
  TempFolder folder;
  RegCloseKey(createKey(u"Drivers\\USB"));
  const std::string before = ce::registry::exportText();
  const int64_t openKeys = ce::live::count("registry-keys");
  ce::registry::persistTo(folder.path() / "missing-folder" / "registry.reg");
  // The first path needs one new key, the second needs two below the existing USB. A rollback that
  // removed just the last key would leave LoadClients in the export.
  for (const char16_t* path : {u"Unsaved", u"Drivers\\USB\\LoadClients\\7643_1"}) {
    // Odd starting values show what a failed call writes: the handle is set to null, the
    // disposition is left alone.
    HKEY key = reinterpret_cast<HKEY>(0x1234);
    DWORD disposition = 0xEEEE;
    EXPECT_EQ(
        RegCreateKeyExW(HKEY_LOCAL_MACHINE, path, 0, nullptr, 0, 0, nullptr, &key, &disposition),
        ERROR_CANTWRITE);
    EXPECT_EQ(key, nullptr);
    EXPECT_EQ(disposition, 0xEEEEu);
    EXPECT_EQ(ce::live::count("registry-keys"), openKeys);
    EXPECT_EQ(ce::registry::exportText(), before);
  }
  // The path is still one that cannot be saved to. Opening succeeds because the key exists, in
  // another case, and nothing changes.
  HKEY existing = nullptr;
  EXPECT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"drivers\\usb", 0, nullptr, 0, 0, nullptr,
                            &existing, nullptr),
            ERROR_SUCCESS);
  EXPECT_EQ(ce::live::count("registry-keys"), openKeys + 1);
  EXPECT_EQ(RegCloseKey(existing), ERROR_SUCCESS);
  EXPECT_EQ(ce::live::count("registry-keys"), openKeys);
}

}  // namespace
