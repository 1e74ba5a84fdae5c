// The driver on the real USB stack with the virtual controller plugged in: settings
// push, touches, refusals by fault, unplug and replug, proven by the platform's counts.
#include <ce/scheduler.h>
#include <ce/clock.h>
#include <ce/trace.h>
#include <ce/usb_host.h>

#include <device/touch_controller.h>

#include <atomic>
#include <memory>

#include "device_thread.h"
#include "driver_fixture.h"

namespace driver_test {
namespace {

constexpr uint32_t kIdleMs = 20000;

class IntegrationTest : public ::testing::Test {
 protected:
  // Runs one plug and unplug before any baseline is taken. Otherwise the first test would count
  // the stack's lasting threads and objects as leaks of the driver.
  static void SetUpTestSuite() {
    // The stack starts what it keeps for the whole run at its first plug.
    DriverImage image(ArmBuild7643());
    plugAndPull(1, 1);
  }
  static void plugAndPull(uint16_t vendor, uint16_t product) {
    ce::device::ControllerConfig config;
    config.vendor = vendor;
    config.product = product;
    std::string error;
    const int id = ce::usb::plug(ce::device::TouchController::create(config, error));
    // Plugging is handled asynchronously, so each step waits for the stack to settle before the
    // next one starts.
    ce::usb::waitIdle(kIdleMs);
    ce::usb::unplug(id);
    ce::usb::waitIdle(kIdleMs);
  }

  // The baseline is taken before the image loads, so whatever loading or attaching leaves behind
  // shows up in the deltas.
  void SetUp() override {
    ce::trace::clear();
    live_ = std::make_unique<LiveBaseline>();
    image_ = std::make_unique<DriverImage>(ArmBuild7643());
    ASSERT_NE(image_->module(), nullptr);
  }
  void TearDown() override {
    // A test stopped early by a failed ASSERT may leave its device plugged. It has to go before
    // the image is released, since the driver's code would still be serving it.
    if (id_ != 0) unplug();
    // The driver never used a handle the stack no longer knew.
    EXPECT_EQ(live_->delta("usb-unknown-handles"), 0);
    image_.reset();
  }

  // Plugs a 7643/1 controller with these faults; true when the driver accepted it.
  bool plug(const ce::device::Faults& faults = {}) {
    ce::device::ControllerConfig config;
    config.faults = faults;
    std::string error;
    controller_ = ce::device::TouchController::create(config, error);
    EXPECT_NE(controller_, nullptr) << error;
    id_ = ce::usb::plug(controller_);
    // Acceptance is only meaningful once the stack is idle, because the attach runs after plug()
    // has returned.
    EXPECT_TRUE(ce::usb::waitIdle(kIdleMs));
    return ce::usb::accepted(id_);
  }
  void unplug() {
    ce::usb::unplug(id_);
    // Zero means nothing is plugged, which keeps TearDown from unplugging a second time.
    id_ = 0;
    EXPECT_TRUE(ce::usb::waitIdle(kIdleMs));
  }
  void expectNothingLeft() {
    // Threads may still be winding down when the stack is idle, so their count is polled. The
    // other objects are checked once afterwards, as a running thread could still hold some.
    EXPECT_TRUE(Eventually([&] { return live_->delta("threads") == 0; }));
    for (const char* name : {"events", "pipes", "transfers", "stream-devices"})
      EXPECT_EQ(live_->delta(name), 0) << name;
  }
  // SET_REPORT lines of the usb trace, in order.
  static std::vector<std::string> commandLines() {
    std::vector<std::string> lines;
    for (const std::string& line : TraceLines("usb"))
      if (line.rfind("setup=21 09", 0) == 0) lines.push_back(line);
    return lines;
  }

  std::unique_ptr<LiveBaseline> live_;
  std::unique_ptr<DriverImage> image_;
  std::shared_ptr<ce::device::TouchController> controller_;
  int id_ = 0;
};

// Follows one device through its whole life and checks the settings at both ends: the frames on
// the wire, and the values the controller holds afterwards.
TEST_F(IntegrationTest, AttachPushesSettingsTouchesAndUnplugLeavesNothing) {
  ASSERT_TRUE(plug());
  const std::vector<std::string> sent = commandLines();
  ASSERT_EQ(sent.size(), 4u);
  const char* frames[] = {
      "01 0A 01 53 50 33 33 30 30 30 30 0D", "01 0A 01 53 50 34 33 30 30 30 30 0D",
      "01 0A 01 53 50 34 35 30 30 30 32 0D", "01 0A 01 53 50 33 38 30 30 30 31 0D"};
  for (int i = 0; i < 4; ++i)
    EXPECT_EQ(sent[i], std::string("setup=21 09 00 00 00 00 0C 00 data=") + frames[i]);
  EXPECT_GE(FindTrace("usb", "setup=A1 01 00 00 00 00 0C 00 data=01 03 01 30 0D"), 0);
  EXPECT_EQ(controller_->parameter(0x45), 2);
  EXPECT_EQ(controller_->parameter(0x38), 1);
  EXPECT_EQ(live_->delta("stream-devices"), 1);

  controller_->penDown(320, 240);
  // Reports travel through the driver's own thread, so the pointer events are polled for. 0x8003
  // is an absolute move with the left button going down (0x8000 + 2 + 1), and 0x8005 the same move
  // with the button going up (0x8000 + 4 + 1).
  EXPECT_TRUE(Eventually([] { return FindTrace("pointer", "mouse_event 0x8003 ") >= 0; }));
  controller_->penUp();
  EXPECT_TRUE(Eventually([] { return FindTrace("pointer", "mouse_event 0x8005 ") >= 0; }));

  unplug();
  expectNothingLeft();
  const size_t pointerLines = TraceLines("pointer").size();
  // Gives a report thread that outlived the unplug time to betray itself by adding a pointer line.
  ce::sched::sleep(200);
  EXPECT_EQ(TraceLines("pointer").size(), pointerLines);
}

// The unplug ends the pending transfer with an error, which ends the report thread; the
// pointer's button must not stay pressed for the next tap to release.
TEST_F(IntegrationTest, UnplugWithThePenDownLetsGoOfTheButtonWhereItWas) {
  ASSERT_TRUE(plug());
  controller_->penDown(320, 240);
  ASSERT_TRUE(Eventually([] { return FindTrace("pointer", "mouse_event 0x8003 ") >= 0; }));
  unplug();
  const std::vector<std::string> pointer = TraceLines("pointer");
  // After the last report's pair, in contact, only the release at its position.
  const std::string down = "mouse_event 0x8003 ";
  // Starts one past the last valid index, so the check after the loop fails if no press was
  // traced.
  size_t lastDown = pointer.size();
  for (size_t i = 0; i < pointer.size(); ++i)
    if (pointer[i].rfind(down, 0) == 0) lastDown = i;
  ASSERT_LT(lastDown, pointer.size());
  ASSERT_EQ(pointer.size(), lastDown + 2) << pointer.back();
  EXPECT_EQ(pointer.back(), "mouse_event 0x8004 " + pointer[lastDown].substr(down.size()));
  expectNothingLeft();
  ce::sched::sleep(200);
  EXPECT_EQ(TraceLines("pointer").size(), pointer.size());
}

// A held pen at 1,000 reports a second: each report costs the host two thread switches, to
// the USB stack's completion and to the driver's report thread. The controller's timer, the
// stack's pulls of the endpoint and the window system's input go on where the processor is.
TEST_F(IntegrationTest, AReportOfTheStreamCostsTwoHandOvers) {
  if (ce::sched::clockKind() != ce::sched::ClockKind::virtualTime)
    GTEST_SKIP() << "hand-overs are the virtual processor's";
  ce::device::Faults faults;
  faults.rateHz = 1000;
  ASSERT_TRUE(plug(faults));
  controller_->penDown(320, 240);
  ce::sched::sleep(20);  // the press and the stream's start
  ce::trace::clear();
  const uint64_t before = ce::sched::handOvers();
  ce::sched::sleep(200);
  const uint64_t handOvers = ce::sched::handOvers() - before;
  const size_t reports = TraceLines("pointer").size() / 2;
  controller_->penUp();
  EXPECT_GE(reports, 199u);
  // And one for this thread's own wake at the end.
  EXPECT_LE(handOvers, 2 * reports + 1);
}

TEST_F(IntegrationTest, ReplugStartsANewInstanceAndPushesAgain) {
  ASSERT_TRUE(plug());
  unplug();
  ASSERT_TRUE(plug());
  EXPECT_GE(FindTrace("debug", "TAVRIN: Had UTPCUSB instance 2  "), 0);
  // The trace isn't cleared between plugs, so this is four settings for each of the two attaches.
  EXPECT_EQ(commandLines().size(), 8u);
  unplug();
  expectNothingLeft();
}

TEST_F(IntegrationTest, ControllerThatNeverAcknowledgesCostsFourExchangesPerSetting) {
  ce::device::Faults faults;
  faults.noAck = true;
  ASSERT_TRUE(plug(faults));
  // Four settings times four attempts make 16 writes, each followed by one read. The attach is
  // accepted all the same, so a silent controller costs time but not the device.
  EXPECT_EQ(commandLines().size(), 16u);
  size_t reads = 0;
  for (const std::string& line : TraceLines("usb")) reads += line.rfind("setup=A1 01", 0) == 0;
  EXPECT_EQ(reads, 16u);
}

TEST_F(IntegrationTest, StackThatIssuesNoTransferFailsEverySendAndEndsThePump) {
  ce::device::Faults faults;
  faults.noTransfer = true;
  // The result is left unchecked on purpose of the test's subject: what counts is the 16 failed
  // sends, four settings with four attempts each, and the report thread giving up.
  plug(faults);
  size_t failures = 0;
  for (const std::string& line : TraceLines("debug")) failures += line == "Vendor Transfer Fail";
  EXPECT_EQ(failures, 16u);
  EXPECT_TRUE(Eventually(
      [] { return FindTrace("debug", "TAVRIN::IssueInterruptTransfer Error!!!") >= 0; }));
}

TEST_F(IntegrationTest, InstallRegistersTheDriverFileUnderItsClientKey) {
  // The key must exist and is removed first, so the value found below can only come from the
  // install call.
  ASSERT_EQ(RegDeleteKeyW(HKEY_LOCAL_MACHINE, ArmBuild7643().keyPath), ERROR_SUCCESS);
  using InstallFn = BOOL (*)(LPCWSTR);
  InstallFn install = image_->exported<InstallFn>("USBInstallDriver");
  ASSERT_NE(install, nullptr);
  EXPECT_TRUE(install(ArmBuild7643().cePath));
  HKEY key = nullptr;
  ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, ArmBuild7643().keyPath, 0, KEY_READ, &key),
            ERROR_SUCCESS);
  WCHAR dll[MAX_PATH] = {};
  // The registry counts this size in bytes, not characters. The buffer starts zeroed, so the text
  // compared below is terminated.
  DWORD size = sizeof(dll);
  DWORD type = 0;
  EXPECT_EQ(RegQueryValueExW(key, u"DLL", nullptr, &type, reinterpret_cast<BYTE*>(dll), &size),
            ERROR_SUCCESS);
  RegCloseKey(key);
  EXPECT_EQ(std::u16string(dll), ArmBuild7643().cePath);
}

TEST_F(IntegrationTest, UnplugWhileAClientExchangesEndsAndLeavesNothing) {
  ASSERT_TRUE(plug());
  auto ioControl = image_->exported<IoControlFn>("UTP_IOControl");
  // Incremented on the client's thread and read by the polling below, hence atomic.
  std::atomic<int> exchanges{0};
  DeviceAsync<DWORD> client([&] {
    BYTE command[] = {0x01, 0x06, 0x01, 0x47, 0x50, 0x33, 0x38, 0x0D};
    for (;;) {
      BYTE reply[10];
      DWORD bytes = 0;
      // The loop's only way out. The error is read right after the failing call, before another
      // call can replace it.
      if (!ioControl(1, 13, command, sizeof(command), reply, 1, &bytes)) return GetLastError();
      // The result is ignored because the unplug may fall between the two calls; the next send
      // then fails and ends the loop.
      ioControl(1, 14, nullptr, 0, reply, sizeof(reply), &bytes);
      ++exchanges;
    }
  });
  // Waits until exchanges are flowing, so the unplug hits a busy client and not one that has yet
  // to start.
  ASSERT_TRUE(Eventually([&] { return exchanges > 3; }));
  unplug();
  ASSERT_TRUE(client.ready(10000));
  EXPECT_EQ(client.get(), static_cast<DWORD>(ERROR_DEV_NOT_EXIST));
  expectNothingLeft();
}

// accepted speaks of the attach alone: a device may be accepted and still have its report thread
// end, at the first transfer or at the first report.
struct FaultCase {
  const char* name;
  std::function<void(ce::device::Faults&)> fault;
  bool accepted;
  const char* message;  // expected debug line, or null
};

class FaultTest : public IntegrationTest, public ::testing::WithParamInterface<FaultCase> {};

TEST_P(FaultTest, FaultyControllerIsRefusedOrEndsThePump) {
  ce::device::Faults faults;
  GetParam().fault(faults);
  EXPECT_EQ(plug(faults), GetParam().accepted);
  if (GetParam().message != nullptr) {
    EXPECT_GE(FindTrace("debug", GetParam().message), 0);
  }
  if (GetParam().accepted) {
    controller_->penDown(100, 100);
    ce::sched::sleep(100);
    controller_->penUp();
    // The device is still plugged here, so the thread must have ended because of the fault and not
    // because of an unplug.
    EXPECT_TRUE(Eventually([&] { return live_->delta("threads") == 0; }));
    // No report from a faulty controller may reach the pointer, not even one that looks partly
    // valid.
    EXPECT_TRUE(TraceLines("pointer").empty());
    unplug();
  } else {
    // Tells TearDown there is nothing to unplug, as the driver never took the device.
    id_ = 0;
  }
  expectNothingLeft();
}

// Each case's name becomes part of the test's name, so it must be unique and made of letters and
// digits. A null message means that no particular debug line is expected.
INSTANTIATE_TEST_SUITE_P(
    Faults, FaultTest,
    ::testing::Values(
        FaultCase{"NoEndpoints", [](ce::device::Faults& f) { f.noEndpoints = true; }, false,
                  "!TAVRIN: DeviceAttach - missing descriptor information!"},
        FaultCase{"AltSetting", [](ce::device::Faults& f) { f.altSetting = true; }, false,
                  "!TAVRIN:DeviceAttach Skipping alternate interface"},
        FaultCase{"BulkEndpoint", [](ce::device::Faults& f) { f.bulkEndpoint = true; }, false,
                  nullptr},
        FaultCase{"MaxPacket4", [](ce::device::Faults& f) { f.maxPacket = 4; }, true, nullptr},
        FaultCase{"ReportId1", [](ce::device::Faults& f) { f.reportId = 1; }, true, nullptr},
        FaultCase{"ReportLength5", [](ce::device::Faults& f) { f.reportLength = 5; }, true,
                  nullptr},
        FaultCase{"ReportLength8", [](ce::device::Faults& f) { f.reportLength = 8; }, true,
                  nullptr}),
    [](const ::testing::TestParamInfo<FaultCase>& info) { return info.param.name; });

}  // namespace
}  // namespace driver_test
