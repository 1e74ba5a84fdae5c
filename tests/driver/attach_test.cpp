// Attach, its refusals, teardown, the detach notification and the attach counter.
#include <cstdio>

#include "driver_fixture.h"
#include "utp_control_codes.h"

namespace driver_test {
namespace {

// Attaches the driver to a fake USB stack and judges it by its debug trace, the calls the stack
// recorded and the counts of live resources. The usual path is the instance line, device
// activation, then the client functions and the pipe, with refusals possible along the way. A
// refusal or a detach must release what was taken, and a later attach shows whether it did.
// Fixture subclasses select another driver build; AttachRefusalTest breaks one part of the fake
// device per case.
std::string Low32Hex(const void* pointer) {
  char text[16];
  std::snprintf(text, sizeof(text), "%X",
                static_cast<unsigned>(reinterpret_cast<uintptr_t>(pointer)));
  return text;
}

const char* kKey = "\\Drivers\\USB\\LoadClients\\7643_1\\Default\\Default\\UTPSTRM";

using AttachTest = DriverTest;

TEST_F(AttachTest, AcceptedDevicePrintsItsLinesInOrder) {
  BOOL accepted = FALSE;
  ASSERT_TRUE(attach(&accepted));
  EXPECT_TRUE(accepted);
  const std::vector<std::string> debug = TraceLines("debug");
  ASSERT_GE(debug.size(), 3u);
  EXPECT_EQ(debug[0], "TAVRIN: Had UTPCUSB instance 1  " + Low32Hex(&usb.usbInterface) + "...");
  EXPECT_EQ(debug[1], std::string("TAVRIN: ActivateDevice(") + kKey + ")");
  EXPECT_EQ(debug.back(), "TAVRIN: Had UTPCUSB instance " + Low32Hex(usb.funcs()) + "...");
  // SET_FEATURE, selector 1 at index 0, not waited for.
  const std::vector<FeatureRecord> features = usb.features();
  ASSERT_EQ(features.size(), 1u);
  EXPECT_EQ(features[0].flags, 0x1100u);
  EXPECT_EQ(features[0].selector, 1);
  EXPECT_EQ(features[0].index, 0);
  EXPECT_FALSE(features[0].withRoutine);
  EXPECT_TRUE(usb.notificationRegistered());
  EXPECT_EQ(liveDelta("stream-devices"), 1);
  EXPECT_EQ(liveDelta("threads"), 1);
  EXPECT_EQ(usb.openPipes(), 1);
}

TEST_F(AttachTest, StreamDeviceIsOpenedByItsName) {
  ASSERT_TRUE(attach());
  HANDLE device =
      CreateFileW(u"UTP1:", GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(device, INVALID_HANDLE_VALUE);
  // Filled with a value other than the expected 2, so an answer that writes nothing is noticed.
  BYTE out = 0xEE;
  DWORD bytes = 0;
  EXPECT_TRUE(DeviceIoControl(device, UTP_CODE_GET_HID_MODE, nullptr, 0, &out, 1, &bytes, nullptr));
  EXPECT_EQ(out, 2);
  EXPECT_EQ(bytes, 1u);
  // The handle is closed before the detach, so the failed open below is due to the device being
  // gone.
  CloseHandle(device);
  ASSERT_TRUE(detach());
  EXPECT_EQ(CreateFileW(u"UTP1:", GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr),
            INVALID_HANDLE_VALUE);
}

TEST_F(AttachTest, DetachTearsEverythingDown) {
  ASSERT_TRUE(attach());
  ASSERT_TRUE(usb.waitInterruptsIssued(1));
  // The teardown wakes the waiting report thread, which ends at once: no time-out.
  const DWORD detachStart = GetTickCount();
  EXPECT_TRUE(detach());
  EXPECT_LT(GetTickCount() - detachStart, 1000u);
  expectNothingLeft();
  // The USB stack's objects go last, the command transfer, the report transfer, then the
  // pipe: by then the stream device and both events are gone.
  const std::vector<CloseRecord> closes = usb.closes();
  ASSERT_GE(closes.size(), 3u);
  const CloseRecord* last = &closes[closes.size() - 3];
  const char* order[] = {"control", "interrupt", "pipe"};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(last[i].what, order[i]) << i;
    EXPECT_EQ(last[i].streamDevices, liveBefore("stream-devices")) << order[i];
    EXPECT_EQ(last[i].events, liveBefore("events")) << order[i];
  }
  // The instance pointer is cleared: the stream entry has nothing to serve.
  const IoResult r = ioctl(UTP_CODE_GET_ROTATION, {}, 1);
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.error, static_cast<DWORD>(ERROR_DEV_NOT_EXIST));
}

TEST_F(AttachTest, OtherNotificationCodesChangeNothing) {
  ASSERT_TRUE(attach());
  ASSERT_TRUE(usb.waitInterruptsIssued(1));
  // Code 1, which is USB_CLOSE_DEVICE on Windows CE, is left out since it is the one that
  // detaches.
  for (DWORD code : {0u, 2u, 3u, 0xFFFFFFFFu}) EXPECT_FALSE(usb.notify(code)) << code;
  EXPECT_EQ(liveDelta("stream-devices"), 1);
  EXPECT_EQ(liveDelta("threads"), 1);
  EXPECT_EQ(usb.openPipes(), 1);
  EXPECT_TRUE(ioctl(UTP_CODE_GET_ROTATION, {}, 1).ok);
}

TEST_F(AttachTest, CounterCountsEveryAttachAlsoAfterUnplug) {
  ASSERT_TRUE(attach());
  ASSERT_TRUE(detach());
  ASSERT_TRUE(attach());
  // The count goes on over the detach: the second attach is instance 2 although no other instance
  // is alive.
  EXPECT_GE(FindTrace("debug", "TAVRIN: Had UTPCUSB instance 2  "), 0);
  // The replug pushed the settings again.
  EXPECT_EQ(usb.commandsSent().size(), 8u);
}

TEST_F(AttachTest, SecondControllerIsDeclinedAndTheFirstKept) {
  ASSERT_TRUE(attach());
  ASSERT_TRUE(usb.waitInterruptsIssued(1));
  const size_t controls = usb.controls().size();
  const size_t features = usb.features().size();
  BOOL accepted = TRUE;
  EXPECT_FALSE(attach(&accepted));
  EXPECT_FALSE(accepted);
  EXPECT_EQ(TraceLines("debug").back(),
            "TAVRIN: Had UTPCUSB instance 2  " + Low32Hex(&usb.usbInterface) + "...");
  EXPECT_EQ(liveDelta("stream-devices"), 1);
  EXPECT_EQ(liveDelta("threads"), 1);
  EXPECT_EQ(usb.controls().size(), controls);
  EXPECT_EQ(usb.features().size(), features);
  EXPECT_EQ(usb.interruptsIssued(), 1u);
  EXPECT_EQ(usb.openPipes(), 1);
  // The first device still works.
  ASSERT_TRUE(ioctl(UTP_CODE_SEND_COMMAND, Hex("01 03 01 52 0D"), 1).ok);
  usb.completeInterrupt(Hex("02 01 00 01 00 02"));
  EXPECT_TRUE(usb.waitInterruptsIssued(2));
  EXPECT_EQ(TraceLines("pointer").size(), 2u);
}

struct RefusalCase {
  const char* name;
  // Runs on the fake before the attach, so the driver meets the fault on its first look at the
  // device.
  std::function<void(FakeUsb&)> breakIt;
  const char* message;  // null: the refusal prints nothing of its own
};

class AttachRefusalTest : public DriverTest, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(AttachRefusalTest, RefusedDeviceLeavesNothingBehind) {
  GetParam().breakIt(usb);
  // Marks where the trace stood before this attach, so the search below finds only new lines.
  const int before = static_cast<int>(TraceLines("debug").size());
  BOOL accepted = TRUE;
  EXPECT_FALSE(attach(&accepted));
  EXPECT_FALSE(accepted);
  const std::vector<std::string> debug = TraceLines("debug");
  // In each of these cases the driver gets as far as the line naming the client functions; its
  // position is the base for counting what follows.
  const int stacked =
      FindTrace("debug", "TAVRIN: Had UTPCUSB instance " + Low32Hex(usb.funcs()) + "...", before);
  ASSERT_GE(stacked, 0);
  if (GetParam().message != nullptr) {
    // Exactly one line may follow: the index is from zero, so a total of stacked + 2 means the
    // base line and the message.
    ASSERT_EQ(static_cast<int>(debug.size()), stacked + 2);
    EXPECT_EQ(debug.back(), GetParam().message);
  } else {
    EXPECT_EQ(static_cast<int>(debug.size()), stacked + 1);
  }
  EXPECT_FALSE(usb.notificationRegistered());
  expectNothingLeft();
}

INSTANTIATE_TEST_SUITE_P(
    Devices, AttachRefusalTest,
    ::testing::Values(
        RefusalCase{"NoDeviceInfo", [](FakeUsb& u) { u.noDeviceInfo = true; },
                    "!TAVRIN: Error in GetDeviceInfo()"},
        RefusalCase{"NoActiveConfig", [](FakeUsb& u) { u.usbDevice.lpActiveConfig = nullptr; },
                    "!TAVRIN: DeviceAttach - missing descriptor information!"},
        RefusalCase{"NoInterface", [](FakeUsb& u) { u.config.lpInterfaces = nullptr; },
                    "!TAVRIN: DeviceAttach - missing descriptor information!"},
        RefusalCase{"NoEndpointList", [](FakeUsb& u) { u.usbInterface.lpEndpoints = nullptr; },
                    "!TAVRIN: DeviceAttach - missing descriptor information!"},
        // The list is there, but the interface says it holds no endpoint.
        RefusalCase{"NoEndpoints", [](FakeUsb& u) { u.usbInterface.Descriptor.bNumEndpoints = 0; },
                    "!TAVRIN: DeviceAttach - missing descriptor information!"},
        RefusalCase{"AlternateSetting",
                    [](FakeUsb& u) { u.usbInterface.Descriptor.bAlternateSetting = 1; },
                    "!TAVRIN:DeviceAttach Skipping alternate interface"},
        RefusalCase{"BulkEndpoint",
                    [](FakeUsb& u) { u.endpoint.Descriptor.bmAttributes = USB_ENDPOINT_TYPE_BULK; },
                    nullptr},
        RefusalCase{"PipeFails", [](FakeUsb& u) { u.pipeFails = true; },
                    "TAVRIN: Error opening interrupt pipe"}),
    [](const ::testing::TestParamInfo<RefusalCase>& info) { return info.param.name; });

// If the refusal kept the instance, this attach would be declined as a second controller.
TEST_F(AttachTest, RefusedDeviceCanBeTakenLater) {
  usb.noDeviceInfo = true;
  ASSERT_FALSE(attach());
  usb.noDeviceInfo = false;
  EXPECT_TRUE(attach());
}

TEST_F(AttachTest, ActivationFailureIsRefusedBeforeTheStackIsUsed) {
  ASSERT_EQ(RegDeleteKeyW(HKEY_LOCAL_MACHINE, keyPath().c_str()), ERROR_SUCCESS);
  BOOL accepted = TRUE;
  EXPECT_FALSE(attach(&accepted));
  EXPECT_FALSE(accepted);
  const std::vector<std::string> debug = TraceLines("debug");
  ASSERT_EQ(debug.size(), 4u);
  EXPECT_EQ(debug[1], std::string("TAVRIN: ActivateDevice(") + kKey + ")");
  EXPECT_EQ(debug[2], std::string("TAVRIN: Error on ActivateDevice(") + kKey + ")");
  EXPECT_EQ(debug[3], "VAvade Initial Error, Exit Now");
  EXPECT_TRUE(usb.controls().empty());
  EXPECT_TRUE(usb.features().empty());
  expectNothingLeft();
}

class X86AttachTest : public DriverTest {
 protected:
  DriverBuild build() override { return X86Build7643(); }
};

TEST_F(X86AttachTest, X86BuildPrintsNoActivationTrace) {
  ASSERT_TRUE(attach());
  EXPECT_EQ(FindTrace("debug", "ActivateDevice"), -1);
  // The detach must come first: with an instance alive, the next attach would be declined before
  // it reaches the activation.
  ASSERT_TRUE(detach());
  ASSERT_EQ(RegDeleteKeyW(HKEY_LOCAL_MACHINE, keyPath().c_str()), ERROR_SUCCESS);
  EXPECT_FALSE(attach());
  const std::vector<std::string> debug = TraceLines("debug");
  ASSERT_GE(debug.size(), 2u);
  // This build prints the error with another prefix and without the line that announces the
  // activation.
  EXPECT_EQ(debug[debug.size() - 2], std::string("VAVADE: Error on ActivateDevice(") + kKey + ")");
  EXPECT_EQ(debug.back(), "VAvade Initial Error, Exit Now");
}

class Build7165Test : public DriverTest {
 protected:
  DriverBuild build() override { return X86Build7165(); }
};

TEST_F(Build7165Test, SecondIdentityUsesItsOwnKeyAndIndex) {
  ASSERT_TRUE(attach());
  HANDLE device = CreateFileW(u"UTP2:", GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  EXPECT_NE(device, INVALID_HANDLE_VALUE);
  if (device != INVALID_HANDLE_VALUE) CloseHandle(device);
  // Set while the device is attached and looked for only after a replug, since the attach is what
  // pushes the settings.
  setDword(u"Rotation", 3);
  ASSERT_TRUE(detach());
  ASSERT_TRUE(attach());
  // Commands 0 to 3 belong to the first attach and 4 to 7 to the second, so 5 is the second
  // setting of the second push: "SP430003", parameter 43 with the value 3.
  EXPECT_EQ(HexText(usb.commandsSent()[5]), "01 0A 01 53 50 34 33 30 30 30 33 0D");
}

TEST_F(AttachTest, LibraryEntryAlwaysSucceeds) {
  using DllMainFn = BOOL (*)(HANDLE, DWORD, LPVOID);
  // Looked up by name, so the test also fails if the entry is not exported.
  DllMainFn entry = exported<DllMainFn>("DllMain");
  ASSERT_NE(entry, nullptr);
  for (DWORD reason :
       {DLL_PROCESS_ATTACH, DLL_THREAD_ATTACH, DLL_THREAD_DETACH, DLL_PROCESS_DETACH})
    EXPECT_TRUE(entry(module_, reason, nullptr)) << reason;
}

}  // namespace
}  // namespace driver_test
