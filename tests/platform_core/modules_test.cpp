/*
 * Checks loading modules from an image folder and from built-in tables, looking up their exports
 * and turning device paths into host paths. Loads of one module share a handle and are counted, so
 * the tests pair each successful LoadLibraryW with a FreeLibrary. The image root must be set
 * before a path is resolved, which the fixture does before each test.
 */
#include <ce/image.h>
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "test_driver_log.h"

namespace {

class Modules : public ::testing::Test {
 protected:
  void SetUp() override { ce::image::setRoot(PLATFORM_CORE_IMAGE); }
};

std::u16string fileNameOf(HMODULE module) {
  WCHAR path[MAX_PATH];
  DWORD n = GetModuleFileNameW(module, path, MAX_PATH);
  // The returned count sets the length, so a failed call, which returns 0, gives an empty string.
  return std::u16string(path, n);
}

TEST_F(Modules, LoadingTheSamePathTwiceGivesTheSameModule) {
  HMODULE first = LoadLibraryW(kTestDriverPath);
  ASSERT_NE(first, nullptr);
  // Second reference, in another case. The count then goes 2, 1, 2, 1, 0 through the frees and the
  // reload below; since it does not reach 0 before the end, the driver is attached once.
  HMODULE second = LoadLibraryW(u"\\DRIVERS\\tstdrv.DLL");
  EXPECT_EQ(second, first);
  DriverLog* log = testDriverLog(first);
  ASSERT_NE(log, nullptr);
  EXPECT_EQ(log->attachCalls, 1);
  EXPECT_EQ(fileNameOf(first), kTestDriverPath);
  EXPECT_EQ(GetModuleHandleW(u"tstdrv.dll"), first);
  EXPECT_TRUE(FreeLibrary(second));
  EXPECT_EQ(LoadLibraryW(kTestDriverPath), first);
  EXPECT_EQ(log->attachCalls, 1);
  EXPECT_TRUE(FreeLibrary(first));
  EXPECT_TRUE(FreeLibrary(first));
  // The last free unloaded it: the handle is gone.
  EXPECT_FALSE(FreeLibrary(first));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
}

TEST_F(Modules, GetProcAddressFindsOnlyTheModulesOwnExports) {
  HMODULE driver = LoadLibraryW(kTestDriverPath);
  ASSERT_NE(driver, nullptr);
  EXPECT_NE(GetProcAddressW(driver, u"TST_IOControl"), nullptr);
  SetLastError(0);
  EXPECT_EQ(GetProcAddressW(driver, u"TST_Missing"), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_PROC_NOT_FOUND);
  // Exported by the platform library the module links, not by the module.
  EXPECT_EQ(GetProcAddressW(driver, u"CreateEventW"), nullptr);
  EXPECT_EQ(GetProcAddressW(driver, u"TST_I\u00D6Control"), nullptr);
  FreeLibrary(driver);
}

TEST_F(Modules, AMissingModuleFailsWithModNotFound) {
  SetLastError(0);
  EXPECT_EQ(LoadLibraryW(u"\\Drivers\\NOPE.dll"), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_MOD_NOT_FOUND);
  EXPECT_EQ(GetModuleHandleW(u"NOPE.dll"), nullptr);
  EXPECT_EQ(GetProcAddressW(reinterpret_cast<HMODULE>(0x77), u"x"), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
}

int builtinAnswer() {
  return 42;
}

TEST_F(Modules, BuiltinModulesAreFoundByNameInAnyCase) {
  ce::image::registerBuiltin(u"TESTB.DLL", {{"Answer", reinterpret_cast<void*>(builtinAnswer)}});
  HMODULE plain = LoadLibraryW(u"testb.dll");
  ASSERT_NE(plain, nullptr);
  // A built-in is found by its file name even when the path names a folder.
  EXPECT_EQ(LoadLibraryW(u"\\Windows\\TestB.Dll"), plain);
  FARPROC answer = GetProcAddressW(plain, u"Answer");
  ASSERT_NE(answer, nullptr);
  EXPECT_EQ(reinterpret_cast<int (*)()>(reinterpret_cast<void (*)()>(answer))(), 42);
  EXPECT_EQ(GetProcAddressW(plain, u"Other"), nullptr);
  EXPECT_TRUE(ce::image::resources(plain).empty());
  EXPECT_TRUE(FreeLibrary(plain));
  EXPECT_TRUE(FreeLibrary(plain));
}

TEST_F(Modules, HostPathsMatchExistingEntriesInAnyCase) {
  EXPECT_EQ(ce::image::hostPath(u"\\drivers\\TSTDRV.DLL"),
            std::filesystem::path(PLATFORM_CORE_IMAGE) / "Drivers" / "TSTDRV.dll");
  // Parent steps at the root are dropped, so the result stays inside the image folder.
  EXPECT_EQ(ce::image::hostPath(u"\\..\\..\\Drivers\\New.dll"),
            std::filesystem::path(PLATFORM_CORE_IMAGE) / "Drivers" / "New.dll");
}

TEST_F(Modules, GetModuleFileNameTruncatesToTheBuffer) {
  HMODULE driver = LoadLibraryW(kTestDriverPath);
  WCHAR small[5];
  // Five units hold four characters and the terminator. The return value is the buffer size, 5,
  // not the four characters copied.
  EXPECT_EQ(GetModuleFileNameW(driver, small, 5), 5u);
  EXPECT_EQ(std::u16string(small), u"\\Dri");
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
  FreeLibrary(driver);
}

}  // namespace
