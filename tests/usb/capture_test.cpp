// A capture of the controller's traffic, read back by tshark.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <sstream>

#include <ce/clock.h>
#include <ce/usb_host.h>
#include <device/touch_controller.h>

#include "usb_fixture.h"

namespace usbtest {
namespace {

// Returns all that the command writes to its standard output. The exit status is dropped, so a
// command that fails shows only as missing output, as does a pipe that cannot be opened.
std::string run(const std::string& command) {
  std::string output;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return output;
  char buffer[4096];
  size_t n = 0;
  while ((n = fread(buffer, 1, sizeof(buffer), pipe)) > 0) output.append(buffer, n);
  pclose(pipe);
  return output;
}

class CaptureTest : public UsbTest {
 protected:
  void SetUp() override {
    UsbTest::SetUp();
    // The process id and the test's name keep the folders of tests running side by side apart.
    folder = std::filesystem::temp_directory_path() /
             ("usb-capture-" + std::to_string(::getpid()) + "-" +
              ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(folder);
  }
  void TearDown() override {
    UsbTest::TearDown();
    std::string error;
    ce::usb::stopCapture(error);  // a test that failed may leave its capture running
    // The folder goes last, after the capture that may still write into it has been stopped.
    std::filesystem::remove_all(folder);
  }
  std::filesystem::path folder;
};

TEST_F(CaptureTest, TsharkDecodesControlAndInterruptTransfers) {
  if (std::string(TSHARK_PATH).empty()) GTEST_SKIP() << "tshark is not installed";
  const auto file = folder / "usb.pcap";
  std::string error;
  // The capture starts before the plug, so that the enumeration requests looked for below are in
  // the file.
  ASSERT_TRUE(ce::usb::startCapture(file, error)) << error;

  ce::device::ControllerConfig config;
  config.panel = *ce::device::panelProfile("ideal");
  auto controller = ce::device::TouchController::create(config, error);
  ASSERT_NE(controller, nullptr) << error;
  plugged.push_back(ce::usb::plug(controller));
  // The client is attached on a stack thread, so funcs() is looked at only once the stack is idle.
  ASSERT_TRUE(ce::usb::waitIdle(20000));
  ASSERT_NE(funcs(), nullptr);

  uint8_t spCommand[12] = {0x01, 0x0A, 0x01, 0x53, 0x50, 0x33, 0x38, 0x30, 0x30, 0x30, 0x31, 0x0D};
  uint8_t replyBytes[12] = {};
  // The HID class requests SET_REPORT (0x21, 0x09) and GET_REPORT (0xA1, 0x01). Their wLength of
  // 12 is the size of the two buffers above, which must outlive the transfers.
  USB_DEVICE_REQUEST send = {0x21, 0x09, 0, 0, 12}, receive = {0xA1, 0x01, 0, 0, 12};
  Completion sentDone, receivedDone, touched;
  USB_TRANSFER a =
      funcs()->lpIssueVendorTransfer(device(), onComplete, &sentDone, 0x200, &send, spCommand, 0);
  // Each transfer is awaited before the next is issued; this is what puts every completion right
  // after its submit in the capture.
  ASSERT_TRUE(sentDone.wait());
  USB_TRANSFER b = funcs()->lpIssueVendorTransfer(device(), onComplete, &receivedDone, 0x2280,
                                                  &receive, replyBytes, 0);
  ASSERT_TRUE(receivedDone.wait());
  EXPECT_EQ(replyBytes[0], 0x01);

  LPCUSB_DEVICE info = funcs()->lpGetDeviceInfo(device());
  USB_PIPE pipe = funcs()->lpOpenPipe(
      device(), &info->lpActiveConfig->lpInterfaces[0].lpEndpoints[0].Descriptor);
  uint8_t report[8] = {};
  USB_TRANSFER c =
      funcs()->lpIssueInterruptTransfer(pipe, onComplete, &touched, 0x380, 8, report, 0);
  // The interrupt transfer is already pending here, so the report of this touch is what completes
  // it.
  controller->penDown(320, 240);
  ASSERT_TRUE(touched.wait());
  controller->penUp();
  for (USB_TRANSFER t : {a, b, c}) funcs()->lpCloseTransfer(t);
  funcs()->lpClosePipe(pipe);
  unplugAll();
  // tshark may read the file only after this: writing is finished, and its errors reported, when
  // the capture stops.
  ASSERT_TRUE(ce::usb::stopCapture(error)) << error;

  // One row per record: the fields below, tab-separated.
  static const char* const kFields[] = {
      "usb.urb_type",      "usb.urb_id",         "usb.transfer_type",     "usb.endpoint_address",
      "usb.bmRequestType", "usb.setup.bRequest", "usbhid.setup.bRequest", "usb.data_fragment",
      "usbhid.data",       "usb.data_len",       "usb.request_in"};
  // Column numbers into a row. Their order must match kFields, so a field added to one needs its
  // place in the other.
  enum {
    kType,
    kId,
    kTransfer,
    kEndpoint,
    kRequestType,
    kStandard,
    kHid,
    kOut,
    kIn,
    kLength,
    kRequestIn
  };
  std::string command = std::string(TSHARK_PATH) + " -r '" + file.string() + "' -T fields";
  for (const char* field : kFields) command += std::string(" -e ") + field;
  std::vector<std::vector<std::string>> rows;
  std::istringstream lines(run(command + " 2>/dev/null"));
  for (std::string line; std::getline(lines, line);) {
    std::vector<std::string> row;
    std::istringstream cells(line);
    for (std::string cell; std::getline(cells, cell, '\t');) row.push_back(cell);
    // getline gives no cell for an empty field at the end of a line, so a row can come out short.
    // Padding it to eleven cells makes every index of the enum valid.
    row.resize(std::size(kFields));
    rows.push_back(row);
  }
  // Four enumeration requests, the two reports and the touch make seven transfers, and with a
  // submit and a completion for each, 14 records.
  ASSERT_GE(rows.size(), 14u);

  // Every submit has its completion, with the same id, right after it here.
  std::map<std::string, int> submits, completes;
  for (const auto& row : rows) (row[kType] == "'S'" ? submits : completes)[row[kId]]++;
  EXPECT_EQ(submits, completes);
  // This holds only if no id is used twice: 14 rows must give 7 different ids. A reused id would
  // still pass the comparison above, but leave fewer entries than half the rows.
  EXPECT_EQ(submits.size(), rows.size() / 2);

  // Gives the first matching row, or null. The pointer leads into rows, which must not grow while
  // it is in use.
  const auto find = [&](auto predicate) -> const std::vector<std::string>* {
    for (const auto& row : rows)
      if (predicate(row)) return &row;
    return nullptr;
  };
  const auto completion = [&](const std::vector<std::string>& submit) {
    // The position comes from the row's address, so submit must be an element of rows itself and
    // not a copy. The row at index 4 is frame 5, and its completion carries "5" in kRequestIn.
    const auto index = &submit - rows.data() + 1;  // frame numbers count from 1
    return find([&](const auto& row) { return row[kRequestIn] == std::to_string(index); });
  };

  // Enumeration: GET_DESCRIPTOR and SET_CONFIGURATION.
  EXPECT_NE(find([](const auto& r) { return r[kRequestType] == "0x80" && r[kStandard] == "6"; }),
            nullptr);
  // All cells are compared as text, so the form matters: the standard request is "9" here, while
  // the HID column below has "0x09".
  EXPECT_NE(find([](const auto& r) { return r[kRequestType] == "0x00" && r[kStandard] == "9"; }),
            nullptr);

  // The HID dissector names SET_REPORT with its data, and GET_REPORT with its 12 bytes.
  const auto* setReport = find([](const auto& r) { return r[kHid] == "0x09"; });
  ASSERT_NE(setReport, nullptr);
  EXPECT_EQ((*setReport)[kRequestType], "0x21");
  EXPECT_EQ((*setReport)[kTransfer], "0x02");
  EXPECT_EQ((*setReport)[kEndpoint], "0x00");
  EXPECT_EQ((*setReport)[kOut], "010a0153503338303030310d");
  const auto* getReport = find([](const auto& r) { return r[kHid] == "0x01"; });
  ASSERT_NE(getReport, nullptr);
  EXPECT_EQ((*getReport)[kRequestType], "0xa1");
  // Endpoint 0 with the direction bit 0x80 set, as the data goes to the host.
  EXPECT_EQ((*getReport)[kEndpoint], "0x80");
  // Data sent by the device exists only once the transfer is done, so its length is taken from the
  // completion.
  const auto* reply = completion(*getReport);
  ASSERT_NE(reply, nullptr);
  EXPECT_EQ((*reply)[kLength], "12");

  // The touch report on the interrupt endpoint.
  const auto* touch = find([](const auto& r) {
    return r[kType] == "'C'" && r[kTransfer] == "0x01" && r[kEndpoint] == "0x81";
  });
  ASSERT_NE(touch, nullptr);
  // The client asked for up to 8 bytes, and the report has 6: a short packet ends the transfer.
  EXPECT_EQ((*touch)[kLength], "6");
  std::string sent;
  for (int i = 0; i < 6; ++i) {
    // Two hex digits and the terminating zero.
    char digits[3];
    std::snprintf(digits, sizeof(digits), "%02x", report[i]);
    sent += digits;
  }
  EXPECT_EQ((*touch)[kIn], sent);  // what the client received is what was captured
  EXPECT_EQ((*touch)[kIn].substr(0, 4), "0201");
}

TEST_F(CaptureTest, ACaptureThatCannotBeWrittenEndsWithAnErrorNamingTheFile) {
  if (!USB_CAPTURE_BUILT) GTEST_SKIP() << "this build has no USB capture";
  std::string error;
  // Nothing but the file's header: it is written at the end, and fails there.
  ASSERT_TRUE(ce::usb::startCapture("/dev/full", error)) << error;
  // Opening /dev/full succeeds and every write to it fails for lack of space, which is why the
  // start passes and the stop has to report the error.
  EXPECT_FALSE(ce::usb::stopCapture(error));
  // rfind from position 0 tests for a prefix, so the message may go on after it.
  EXPECT_EQ(error.rfind("cannot write the capture /dev/full: No space left on device", 0), 0u)
      << error;

  // Records from the plug on: writing stops at the first that fails.
  ASSERT_TRUE(ce::usb::startCapture("/dev/full", error)) << error;
  plugFake();
  unplugAll();
  EXPECT_FALSE(ce::usb::stopCapture(error));
  EXPECT_EQ(error.rfind("cannot write the capture /dev/full: No space left on device", 0), 0u)
      << error;

  // The next capture starts clean.
  const auto file = folder / "usb.pcap";
  ASSERT_TRUE(ce::usb::startCapture(file, error)) << error;
  plugFake();
  unplugAll();
  EXPECT_TRUE(ce::usb::stopCapture(error)) << error;
  // A pcap file's global header takes 24 bytes; anything beyond it means that records were
  // written.
  EXPECT_GT(std::filesystem::file_size(file), 24u);
}

}  // namespace
}  // namespace usbtest
