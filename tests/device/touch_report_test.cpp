// Touch reports on the interrupt endpoint and raw packets in the replies, paced on the
// device clock.
#include <ce/scheduler.h>
#include <ce/clock.h>
#include <device/linearization.h>
#include <device/raw_packet.h>

#include "controller_fixture.h"

namespace devicetest {
namespace {

using ce::device::TouchController;

// Runs a real controller against a collecting port and lets the pen calls and sleeps drive its
// sampling. In normal mode a touch leaves through interrupt endpoint 0x81 as reports; after the
// "CR" command it leaves as five-byte packets inside the command replies. Tests call start()
// first, move the pen, then collect until the packet or report without contact, which marks the
// end of a touch. The ideal profile has no noise, so expected positions can be computed exactly
// from the panel model.
class TouchReportTest : public ::testing::Test {
 protected:
  void TearDown() override {
    if (controller) controller->disconnected();
    port.attach(nullptr);
  }

  // Returns void because ASSERT_NE can only be used in such functions.
  void start(ce::device::ControllerConfig config) {
    std::string error;
    controller = TouchController::create(config, error);
    ASSERT_NE(controller, nullptr) << error;
    // The port is given its controller before the controller is given the port, so a notification
    // sent on connecting already has a controller behind it.
    port.attach(controller.get());
    controller->connected(&port);
  }

  std::vector<Bytes> reportsUntilLift() { return port.reportsUntilLift(); }

  // Raw bytes from the replies until a packet without contact has come.
  Bytes rawBytesUntilLift() {
    Bytes bytes;
    // Bounds the wait: only empty replies sleep, so the loop gives up after about ten seconds at
    // most.
    for (int polls = 0; polls < 2000; ++polls) {
      const Bytes reply = readReply(*controller);
      if (reply[0] == 0x01) {
        EXPECT_LE(reply[1], 10);
        // Byte 1 counts the raw bytes and byte 2 is the first of them; the rest of the reply is
        // not part of the stream.
        bytes.insert(bytes.end(), reply.begin() + 2, reply.begin() + 2 + reply[1]);
        // A packet starts with 0xC0 in contact and 0x80 without, and its other four bytes keep bit
        // 7 clear. Finding 0x80 five bytes from the end therefore means a complete lift packet,
        // even if it was split over two replies.
        if (bytes.size() >= 5 && bytes[bytes.size() - 5] == 0x80) return bytes;
      } else {
        ce::sched::sleep(5);
      }
    }
    ADD_FAILURE() << "no lift packet";
    return bytes;
  }

  CollectingPort port;
  std::shared_ptr<TouchController> controller;
};

// Undoes the nominal map for one axis. For reading 2060 with offset 180 and span 3700 the fraction
// is 0.5081, and the coordinate is 2081.
uint16_t expectedCoordinate(double reading, double offset, double span) {
  return ce::device::reportCoordinate((reading - offset) / span);
}

TEST_F(TouchReportTest, PenDownSendsReportsAndTheLiftOneWithoutContact) {
  start(idealConfig());
  controller->penDown(320, 240);
  ce::sched::sleep(30);
  controller->penUp();
  const auto reports = reportsUntilLift();
  ASSERT_GE(reports.size(), 2u);
  const auto reading = ce::device::panelReading(320.5 / 640, 240.5 / 480, 0);
  const uint16_t x = expectedCoordinate(ce::device::toRawResolution(reading.x), 180, 3700);
  const uint16_t y = expectedCoordinate(ce::device::toRawResolution(reading.y), 200, 3650);
  for (size_t i = 0; i < reports.size(); ++i) {
    const Bytes& report = reports[i];
    ASSERT_EQ(report.size(), 6u);
    EXPECT_EQ(report[0], 2);
    // Only the last report is without contact; it still repeats the position, as the next two
    // checks require.
    EXPECT_EQ(report[1], i + 1 < reports.size() ? 1 : 0);
    // Coordinates are sent low byte first.
    EXPECT_EQ(report[2] | report[3] << 8, x);
    EXPECT_EQ(report[4] | report[5] << 8, y);
  }
}

TEST_F(TouchReportTest, CalibratedTableMovesTheReports) {
  start(idealConfig());
  // A table that reads the nominal map's corners as a screen half the size.
  for (int e = 0; e < 25; ++e) {
    // Point 12, the centre of the table, is read at a quarter of the width and height. A pen at
    // that spot must then be reported at the middle of the screen.
    const double u = ce::device::gridLine(e % 5) / 2, v = ce::device::gridLine(4 - e / 5) / 2;
    const auto reading = ce::device::panelReading(u, v, 0);
    char command[16];
    // The highest index is 49, or 31 in hexadecimal, so two digits suffice and the command has
    // eight characters.
    std::snprintf(command, sizeof(command), "SP%02X%04X", 2 * e, unsigned(std::lround(reading.x)));
    sendCommand(*controller, commandReport(command));
    std::snprintf(command, sizeof(command), "SP%02X%04X", 2 * e + 1,
                  unsigned(std::lround(reading.y)));
    sendCommand(*controller, commandReport(command));
  }
  controller->penDown(160, 120);  // a quarter of the screen: the table's centre
  controller->penUp();
  const auto reports = reportsUntilLift();
  ASSERT_GE(reports.size(), 2u);
  // The pen is at the pixel's centre, half a pixel past the quarter. Doubled by the table, that
  // adds 2 * 0.5 / 640 * 4096 = 6.4 in x and 2 * 0.5 / 480 * 4096 = 8.5 in y; the tolerance covers
  // rounding.
  EXPECT_NEAR(reports[0][2] | reports[0][3] << 8, 2048 + 6, 8);
  EXPECT_NEAR(reports[0][4] | reports[0][5] << 8, 2048 + 8, 10);
}

TEST_F(TouchReportTest, AQuickTapStillSendsOneContactReport) {
  start(idealConfig());
  controller->penDown(10, 10);
  // The pen lifts at once, with no sleep for a sample in between, yet the contact must not be
  // lost.
  controller->penUp();
  const auto reports = reportsUntilLift();
  ASSERT_EQ(reports.size(), 2u);
  EXPECT_EQ(reports[0][1], 1);
  EXPECT_EQ(reports[1][1], 0);
}

TEST_F(TouchReportTest, UnfetchedContactReportsAreReplacedButTheLiftIsKept) {
  struct SilentPort : ce::usb::Port {
    // Ignores the notice, so nothing is fetched during the touch and reports have to wait in the
    // controller.
    void interruptReady(uint8_t) override {}
  } silent;
  std::string error;
  controller = TouchController::create(idealConfig(), error);
  controller->connected(&silent);
  controller->penDown(10, 10);
  ce::sched::sleep(60);
  controller->penMove(600, 400);
  ce::sched::sleep(60);
  controller->penUp();
  ce::sched::sleep(30);
  std::vector<Bytes> reports;
  while (auto packet = controller->interruptIn(0x81)) reports.push_back(packet->data);
  ASSERT_EQ(reports.size(), 2u);
  EXPECT_EQ(reports[0][1], 1);
  // Column 600 is about 94 percent of the width, while the first position at column 10 would give
  // less than 100.
  EXPECT_GT(reports[0][2] | reports[0][3] << 8, 3000);  // the newest position
  EXPECT_EQ(reports[1][1], 0);
}

TEST_F(TouchReportTest, ReportFaultsShapeTheReport) {
  auto config = idealConfig();
  // Faults belong to the configuration, so they must be set before start() creates the controller.
  config.faults.reportLength = 8;
  config.faults.reportId = 3;
  start(config);
  controller->penDown(100, 100);
  controller->penUp();
  const auto reports = reportsUntilLift();
  ASSERT_FALSE(reports.empty());
  EXPECT_EQ(reports[0].size(), 8u);
  EXPECT_EQ(reports[0][0], 3);
  // A report has six bytes of content, so the added ones are filled with zero.
  EXPECT_EQ(reports[0][6], 0);
}

TEST_F(TouchReportTest, RateLimitsTheReportsPerSecond) {
  for (int rate : {20, 100}) {
    SCOPED_TRACE(rate);
    auto config = idealConfig();
    config.faults.rateHz = rate;
    start(config);
    // Taken before penDown(), so the measured time covers at least the whole touch and the upper
    // limit cannot come out too tight.
    const double begin = ce::clock::nowMsPrecise();
    controller->penDown(200, 200);
    ce::sched::sleep(400);
    controller->penUp();
    const double held = ce::clock::nowMsPrecise() - begin;
    const auto reports = reportsUntilLift();
    const double contacts = double(reports.size()) - 1;
    // At 20 per second, a touch of 400 ms allows 8 reports, plus 2 for the first contact and for
    // timing at the ends.
    EXPECT_LE(contacts, held * rate / 1000 + 2);
    EXPECT_GE(contacts, 2);
    // Each round needs a fresh controller with its own rate; the old one is disconnected before
    // the port lets go of it, as in TearDown().
    controller->disconnected();
    port.attach(nullptr);
    controller.reset();
  }
}

TEST_F(TouchReportTest, RawModeStreamsPacketsInTheRepliesInsteadOfReports) {
  start(idealConfig());
  sendCommand(*controller, commandReport("CR"));
  // Must be read before the touch: its three bytes would otherwise enter the collected stream and
  // shift the packets.
  EXPECT_EQ(readReply(*controller)[0], 0x01);  // the acknowledgement first
  controller->penDown(320, 240);
  ce::sched::sleep(50);
  controller->penUp();
  const Bytes bytes = rawBytesUntilLift();
  EXPECT_FALSE(controller->interruptIn(0x81).has_value());
  ASSERT_GE(bytes.size(), 10u);
  ASSERT_EQ(bytes.size() % 5, 0u);
  const auto reading = ce::device::panelReading(320.5 / 640, 240.5 / 480, 0);
  const auto contact = ce::device::encodeRawPacket(true, ce::device::toRawResolution(reading.x),
                                                   ce::device::toRawResolution(reading.y));
  // The condition stops before the last five bytes, which are the lift packet checked below.
  for (size_t at = 0; at + 5 < bytes.size(); at += 5)
    EXPECT_EQ(Bytes(bytes.begin() + at, bytes.begin() + at + 5),
              Bytes(contact.begin(), contact.end()));
  EXPECT_EQ(bytes[bytes.size() - 5], 0x80);
}

TEST_F(TouchReportTest, ACommandReplyGoesBeforeRawBytes) {
  start(idealConfig());
  sendCommand(*controller, commandReport("CR"));
  controller->penDown(320, 240);
  ce::sched::sleep(50);
  sendCommand(*controller, commandReport("GP38"));
  // The acknowledgement of "CR" was left unread, yet this first read already returns the answer to
  // "GP38", the newer command.
  const Bytes reply = readReply(*controller);
  EXPECT_EQ(Bytes(reply.begin(), reply.begin() + 8),
            (Bytes{0x01, 0x06, 0x01, '0', '0', '0', '0', 0x0D}));
  // Both top bits are set only in the first byte of a contact packet, so the stream goes on at a
  // packet boundary.
  EXPECT_EQ(readReply(*controller)[2] & 0xC0, 0xC0);  // then the raw stream resumes
  controller->penUp();
}

TEST_F(TouchReportTest, RawBytesAreBoundedAndStartOnAPacket) {
  start(idealConfig());
  sendCommand(*controller, commandReport("CR"));
  readReply(*controller);
  controller->penDown(320, 240);
  ce::sched::sleep(1000);  // about 100 packets, far more than the queue holds
  controller->penUp();
  ce::sched::sleep(50);
  Bytes bytes;
  // Reads until a reply comes without data, which empties the queue.
  for (Bytes reply = readReply(*controller); reply[0] == 0x01; reply = readReply(*controller))
    bytes.insert(bytes.end(), reply.begin() + 2, reply.begin() + 2 + reply[1]);
  EXPECT_LE(bytes.size(), 256u);
  ASSERT_FALSE(bytes.empty());
  // Bit 7 marks the first byte of a packet, so an overfull queue must drop whole packets; a cut
  // inside one would leave the reader out of step.
  EXPECT_EQ(bytes[0] & 0x80, 0x80);
}

}  // namespace
}  // namespace devicetest
