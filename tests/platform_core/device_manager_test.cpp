/*
 * Drives a test stream driver through its life: a registry key names its DLL, prefix and index,
 * ActivateDevice loads it and calls its Init, CreateFileW opens it by name, and reads, writes and
 * control calls go through that handle until it is closed and the device deactivated. The driver
 * notes its calls in a log that lives in its own module, and the tests compare it with return
 * values, last errors and live counts. The log can be read only while the module is loaded, so the
 * fixture holds a reference of its own.
 */
#include <ce/clock.h>
#include <ce/image.h>
#include <ce/live_counts.h>
#include <gtest/gtest.h>

#include <array>

#include "registry_helpers.h"
#include "test_driver_log.h"
#include "thread_helpers.h"

namespace {

constexpr const char16_t* kKey = u"Drivers\\Test\\TSTSTRM";

class DeviceManager : public RegistryTest {
 protected:
  void SetUp() override {
    RegistryTest::SetUp();
    ce::image::setRoot(PLATFORM_CORE_IMAGE);
    writeKey(kKey, u"TST", 3);
    // Keep the driver loaded for the whole test so its log can be read.
    driver_ = LoadLibraryW(kTestDriverPath);
    ASSERT_NE(driver_, nullptr);
    // Cleared after the load, so the counts start at zero and leave out the attach that this load
    // caused.
    log_ = testDriverLog(driver_);
    *log_ = {};
  }
  void TearDown() override {
    FreeLibrary(driver_);
    RegistryTest::TearDown();
  }

  static void writeKey(const char16_t* path, const char16_t* prefix, DWORD index) {
    HKEY key = createKey(path);
    setText(key, u"DLL", kTestDriverPath);
    setText(key, u"Prefix", prefix);
    if (index != kNoIndex) setDword(key, u"Index", index);
    RegCloseKey(key);
  }

  static constexpr DWORD kNoIndex = 0xFFFFFFFF;
  HMODULE driver_ = nullptr;
  DriverLog* log_ = nullptr;
};

TEST_F(DeviceManager, ActivationNamesTheDeviceFromPrefixAndIndex) {
  int64_t devices = ce::live::count("stream-devices");
  HANDLE active = ActivateDevice(kKey, 0x77);
  ASSERT_NE(active, nullptr);
  // The handle must survive being cut to 32 bits, for code that keeps it in a DWORD.
  EXPECT_EQ(reinterpret_cast<uintptr_t>(active),
            static_cast<DWORD>(reinterpret_cast<uintptr_t>(active)));
  EXPECT_EQ(log_->initCalls, 1);
  EXPECT_EQ(log_->initArgument, 0x77u);
  EXPECT_EQ(log_->attachCalls, 0);  // the module was already loaded: the same one is used
  EXPECT_EQ(ce::live::count("stream-devices"), devices + 1);

  // The lower-case name must find TST3:, so device names match without regard to case.
  HANDLE file =
      CreateFileW(u"tst3:", GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  EXPECT_EQ(log_->openDeviceContext, kTestDeviceContext);
  EXPECT_EQ(log_->openAccess, static_cast<DWORD>(GENERIC_READ | GENERIC_WRITE));
  EXPECT_TRUE(CloseHandle(file));
  EXPECT_EQ(log_->closeCalls, 1);
  // Two contexts are in play: the device's goes to Open and Deinit, while Close gets the one that
  // belongs to the open handle.
  EXPECT_EQ(log_->closeContext, kTestOpenContext);

  ASSERT_TRUE(DeactivateDevice(active));
  EXPECT_EQ(log_->deinitCalls, 1);
  EXPECT_EQ(log_->deinitContext, kTestDeviceContext);
  EXPECT_EQ(ce::live::count("stream-devices"), devices);
  EXPECT_FALSE(DeactivateDevice(active));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
}

TEST_F(DeviceManager, DeviceIoControlHandsTheCallersBuffersToTheDriver) {
  HANDLE active = ActivateDevice(kKey, 0);
  HANDLE file = CreateFileW(u"TST3:", 0, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  std::array<BYTE, 3> in = {1, 2, 3};
  std::array<BYTE, 5> out = {0xEE, 0xEE, 0xEE, 0xEE, 0xEE};
  DWORD returned = 99;
  ASSERT_TRUE(DeviceIoControl(file, 1, in.data(), 3, out.data(), 5, &returned, nullptr));
  EXPECT_EQ(log_->ioOpenContext, kTestOpenContext);
  EXPECT_EQ(log_->ioCode, 1u);
  // Addresses are compared, not contents: the driver has to see the caller's own buffers rather
  // than copies.
  EXPECT_EQ(log_->ioIn, in.data());
  EXPECT_EQ(log_->ioInLength, 3u);
  EXPECT_EQ(log_->ioOut, out.data());
  EXPECT_EQ(log_->ioOutLength, 5u);
  EXPECT_EQ(log_->ioActual, &returned);
  EXPECT_EQ(returned, 3u);
  // Control code 1 reverses its input: 1, 2, 3 becomes 3, 2, 1. The last two bytes keep their 0xEE
  // fill, which shows that nothing was written past the three reported.
  EXPECT_EQ(out, (std::array<BYTE, 5>{3, 2, 1, 0xEE, 0xEE}));

  SetLastError(0);
  EXPECT_FALSE(DeviceIoControl(file, 2, nullptr, 0, nullptr, 0, &returned, nullptr));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);

  BYTE data[4] = {};
  DWORD read = 0;
  ASSERT_TRUE(ReadFile(file, data, 4, &read, nullptr));
  EXPECT_EQ(read, 4u);
  EXPECT_EQ(data[3], 0xA5);
  EXPECT_FALSE(WriteFile(file, data, 4, &read, nullptr));
  EXPECT_EQ(GetLastError(), ERROR_NOT_SUPPORTED);
  CloseHandle(file);
  DeactivateDevice(active);
}

TEST_F(DeviceManager, AHandleUsedAfterDeactivationFailsCleanly) {
  int64_t handles = ce::live::count("device-handles");
  HANDLE active = ActivateDevice(kKey, 0);
  HANDLE file = CreateFileW(u"TST3:", 0, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  EXPECT_EQ(ce::live::count("device-handles"), handles + 1);
  ASSERT_TRUE(DeactivateDevice(active));

  BYTE in = 7;
  BYTE out = 0;
  // 99 is a marker: the refused call must leave the caller's count alone.
  DWORD returned = 99;
  SetLastError(0);
  EXPECT_FALSE(DeviceIoControl(file, 1, &in, 1, &out, 1, &returned, nullptr));
  EXPECT_EQ(GetLastError(), ERROR_DEV_NOT_EXIST);
  EXPECT_EQ(returned, 99u);
  // The refusal comes before the driver's code is reached.
  EXPECT_EQ(log_->ioControlCalls, 0);
  DWORD read;
  EXPECT_FALSE(ReadFile(file, &out, 1, &read, nullptr));
  EXPECT_EQ(GetLastError(), ERROR_DEV_NOT_EXIST);
  EXPECT_EQ(CreateFileW(u"TST3:", 0, 0, nullptr, OPEN_EXISTING, 0, nullptr), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), ERROR_DEV_NOT_EXIST);

  // The file handle outlives its device and still has to be closed once. That frees it without a
  // call to the driver's Close, and a second close fails.
  EXPECT_TRUE(CloseHandle(file));
  EXPECT_EQ(log_->closeCalls, 0);
  EXPECT_EQ(ce::live::count("device-handles"), handles);
  EXPECT_FALSE(CloseHandle(file));
}

TEST_F(DeviceManager, DeactivationDoesNotWaitForACallInFlightButKeepsTheModuleLoaded) {
  ce::clock::setSpeed(100);
  // From here until the module is loaded again log_ must not be read, as the log goes away with
  // the module.
  FreeLibrary(driver_);  // only the device holds the module now
  HANDLE entered = CreateEventW(nullptr, TRUE, FALSE, kTestEnteredEvent);
  HANDLE release = CreateEventW(nullptr, TRUE, FALSE, kTestReleaseEvent);
  HANDLE active = ActivateDevice(kKey, 0);
  HANDLE file = CreateFileW(u"TST3:", 0, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  HANDLE caller = startThread([=] {
    return static_cast<DWORD>(DeviceIoControl(file, 3, nullptr, 0, nullptr, 0, nullptr, nullptr));
  });
  // Control code 3 signals this event from inside the driver and then blocks until release is set,
  // so the call is surely in flight from here on.
  ASSERT_EQ(WaitForSingleObject(entered, kNoHang), WAIT_OBJECT_0);

  HANDLE deactivator = startThread([=] { return static_cast<DWORD>(DeactivateDevice(active)); });
  EXPECT_EQ(WaitForSingleObject(deactivator, kNoHang), WAIT_OBJECT_0);
  // A zero time-out only looks: the call is still running although the deactivation has returned,
  // and that call is what keeps the module loaded.
  EXPECT_EQ(WaitForSingleObject(caller, 0), WAIT_TIMEOUT);
  EXPECT_NE(GetModuleHandleW(u"TSTDRV.dll"), nullptr);

  SetEvent(release);
  ASSERT_EQ(WaitForSingleObject(caller, kNoHang), WAIT_OBJECT_0);
  DWORD result = 0;
  GetExitCodeThread(caller, &result);
  EXPECT_EQ(result, static_cast<DWORD>(TRUE));
  // The last call has left the driver and the device is gone, so nothing holds the module any
  // more.
  EXPECT_EQ(GetModuleHandleW(u"TSTDRV.dll"), nullptr);

  for (HANDLE h : {caller, deactivator, file, entered, release}) CloseHandle(h);
  // TearDown frees driver_, so the reference given up above has to be taken again.
  driver_ = LoadLibraryW(kTestDriverPath);
  ce::clock::setSpeed(1);
}

TEST_F(DeviceManager, ANameInUseIsNotActivatedTwice) {
  // A different key with the same prefix and index asks for the same name, TST3:.
  writeKey(u"Drivers\\Test\\Second", u"TST", 3);
  HANDLE active = ActivateDevice(kKey, 0);
  ASSERT_NE(active, nullptr);
  SetLastError(0);
  EXPECT_EQ(ActivateDevice(u"Drivers\\Test\\Second", 0), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
  EXPECT_EQ(log_->initCalls, 1);
  DeactivateDevice(active);
  HANDLE again = ActivateDevice(u"Drivers\\Test\\Second", 0);
  EXPECT_NE(again, nullptr);
  DeactivateDevice(again);
}

TEST_F(DeviceManager, WithoutAnIndexTheFirstFreeOneIsTaken) {
  writeKey(u"Drivers\\Test\\NoIndex", u"TST", kNoIndex);
  HANDLE active = ActivateDevice(u"Drivers\\Test\\NoIndex", 0);
  ASSERT_NE(active, nullptr);
  // With no other device active the first free index is 1, not 0.
  HANDLE file = CreateFileW(u"TST1:", 0, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  EXPECT_NE(file, INVALID_HANDLE_VALUE);
  CloseHandle(file);
  DeactivateDevice(active);
}

TEST_F(DeviceManager, ActivationFailuresSetTheReason) {
  writeKey(u"Drivers\\Test\\NoDriver", u"TST", 4);
  // Replaces the DLL path that writeKey stored. Prefix and index stay valid, so the missing module
  // is the only thing wrong with this key.
  HKEY key = createKey(u"Drivers\\Test\\NoDriver");
  setText(key, u"DLL", u"\\Drivers\\Missing.dll");
  RegCloseKey(key);
  writeKey(u"Drivers\\Test\\WrongPrefix", u"ABC", 5);
  writeKey(u"Drivers\\Test\\LongPrefix", u"TSTX", 6);
  writeKey(u"Drivers\\Test\\BigIndex", u"TST", 10);
  struct Case {
    const char16_t* key;
    DWORD clientInfo;
    DWORD error;
  };
  // Each row breaks one thing. The four-letter prefix and the two-digit index are bad parameters,
  // and the key in the last row is good: there it is the client info that makes the driver's Init
  // refuse.
  const Case cases[] = {
      {u"Drivers\\Test\\Absent", 0, ERROR_FILE_NOT_FOUND},
      {u"Drivers\\Test\\NoDriver", 0, ERROR_MOD_NOT_FOUND},
      {u"Drivers\\Test\\WrongPrefix", 0, ERROR_PROC_NOT_FOUND},
      {u"Drivers\\Test\\LongPrefix", 0, ERROR_INVALID_PARAMETER},
      {u"Drivers\\Test\\BigIndex", 0, ERROR_INVALID_PARAMETER},
      {kKey, kTestRefusedClientInfo, ERROR_GEN_FAILURE},
  };
  int64_t devices = ce::live::count("stream-devices");
  for (const Case& c : cases) {
    SetLastError(0);
    EXPECT_EQ(ActivateDevice(c.key, c.clientInfo), nullptr);
    EXPECT_EQ(GetLastError(), c.error);
  }
  EXPECT_EQ(ce::live::count("stream-devices"), devices);
  // The refused Init left the name free.
  HANDLE active = ActivateDevice(kKey, 0);
  EXPECT_NE(active, nullptr);
  DeactivateDevice(active);
}

TEST_F(DeviceManager, CreateFileNeedsAnActiveDeviceName) {
  HANDLE active = ActivateDevice(kKey, 0);
  struct Case {
    const char16_t* name;
    DWORD error;
  };
  // The colon decides how a name is read: TST3 without it is looked up as a file, while TST4: is a
  // device name with no device behind it, hence the different errors.
  const Case cases[] = {
      {u"TST3", ERROR_FILE_NOT_FOUND},
      {u"TST4:", ERROR_DEV_NOT_EXIST},
      {u"\\Storage Card\\file.txt", ERROR_FILE_NOT_FOUND},
      {u"", ERROR_FILE_NOT_FOUND},
  };
  for (const Case& c : cases) {
    SetLastError(0);
    EXPECT_EQ(CreateFileW(c.name, 0, 0, nullptr, OPEN_EXISTING, 0, nullptr), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), c.error);
  }
  // None of these names may reach the driver, although TST3: is active all the while.
  EXPECT_EQ(log_->openCalls, 0);
  DeactivateDevice(active);
}

}  // namespace
