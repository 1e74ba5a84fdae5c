/*
 * Makes a usbmon capture of two controllers' traffic from one seeded random stream, together with
 * what a decoder should find in its frames. A transfer is built whole, its submit and complete
 * sharing an id, and is then written as two records that other transfers' records may separate. At
 * most four are in flight: one control and one interrupt transfer per device. An expectation
 * travels with its record and gets its frame number only when emit() appends the record, so
 * records must enter the capture through emit().
 */
#include "random_traffic.h"

#include <cstdio>
#include <map>
#include <optional>
#include <random>

namespace wstest {
namespace {

constexpr uint8_t kEnumerated = 2;  // plugged with its device descriptor in the capture
constexpr uint8_t kUnnamed = 3;     // known only by what it is sent
constexpr uint8_t kInterruptIn = 0x81;

// Only SP and GP carry hex digits after the letters. command() repeats the count of six when it
// picks one.
const char* const kVerbs[] = {"SP", "GP", "CR", "R", "PD", "PL"};

// The buffer holds seven digits and the terminator; callers ask for two or four. Value 10 in two
// digits gives "0A".
std::string hexDigits(unsigned value, int digits) {
  char text[8];
  std::snprintf(text, sizeof(text), "%0*X", digits, value);
  return text;
}

// 01, N, SOH, body, CR.
std::vector<uint8_t> commandReport(const std::string& body) {
  // The length byte counts the SOH, the body and the CR, but not itself or the report ID: "GP0A"
  // gives N = 6 in a report of 8 bytes.
  std::vector<uint8_t> r = {0x01, static_cast<uint8_t>(body.size() + 2), 0x01};
  r.insert(r.end(), body.begin(), body.end());
  r.push_back(0x0D);
  return r;
}

// An empty expectation means the frame is written but nothing is claimed about it, as for the
// submit of an interrupt transfer.
struct Transfer {
  UsbmonRecord submit, complete;
  std::optional<FrameExpectation> submitExpectation, completeExpectation;
};

// Serves one run, since run() moves the collected traffic out. The order of random draws is part
// of the result: one draw added or moved changes what the same seed gives from there on.
class Generator {
 public:
  explicit Generator(uint32_t seed) : random_(seed) {}

  RandomTraffic run(int transfers) {
    enumerate(kEnumerated);
    emitTransfer(command(kUnnamed, true));  // the command that shows the second controller
    std::map<std::pair<uint8_t, bool>, Transfer> pending;  // by device and interrupt or not
    for (int made = 0; made < transfers;) {
      const uint8_t device = chance(50) ? kEnumerated : kUnnamed;
      const bool interrupt = chance(30);
      // A busy slot is completed instead of getting a second transfer, and that turn does not
      // count in `made`. With 3000 transfers the capture has 2 + 2 + 6000 = 6004 records.
      auto it = pending.find({device, interrupt});
      if (it != pending.end()) {
        emit(it->second.complete, it->second.completeExpectation);
        pending.erase(it);
        continue;
      }
      Transfer t = interrupt ? touch(device) : chance(50) ? command(device, false) : read(device);
      emit(t.submit, t.submitExpectation);
      pending[{device, interrupt}] = std::move(t);
      ++made;
    }
    // Transfers still in flight are completed in key order, so no submit is left without its
    // complete.
    for (auto& [key, t] : pending) emit(t.complete, t.completeExpectation);
    return std::move(out_);
  }

 private:
  // Gives 0 to n - 1; n must be at least 1.
  int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(random_); }
  bool chance(int percent) { return pick(100) < percent; }
  uint8_t byte() { return static_cast<uint8_t>(pick(256)); }
  std::vector<uint8_t> bytes(int count) {
    std::vector<uint8_t> b;
    for (int i = 0; i < count; ++i) b.push_back(byte());
    return b;
  }

  // Reads nextId_ without advancing it, so a submit and a complete made in a row share the id; the
  // caller increments it once both exist. -115 is Linux's EINPROGRESS, the status of a submission.
  UsbmonRecord record(uint8_t device, uint8_t transfer, uint8_t endpoint, char type) {
    UsbmonRecord r;
    r.id = nextId_;
    r.type = type;
    r.transfer = transfer;
    r.endpoint = endpoint;
    r.device = device;
    r.bus = 1;
    r.status = type == 'S' ? -115 : 0;
    return r;
  }

  void emit(UsbmonRecord r, const std::optional<FrameExpectation>& expectation) {
    // At least one microsecond passes between records, so the time stamps strictly rise in capture
    // order.
    time_ += 1 + pick(20000);
    r.seconds = time_ / 1000000;
    r.microseconds = static_cast<int32_t>(time_ % 1000000);
    out_.capture.records.push_back(r);
    if (!expectation) return;
    FrameExpectation e = *expectation;
    // Taken after the push, so the first record is frame 1, as tshark numbers them.
    e.frame = static_cast<int>(out_.capture.records.size());
    out_.expectations.push_back(e);
  }

  void emitTransfer(const Transfer& t) {
    emit(t.submit, t.submitExpectation);
    emit(t.complete, t.completeExpectation);
  }

  // GET_DESCRIPTOR (device) with vendor 7643 and product 1.
  void enumerate(uint8_t device) {
    UsbmonRecord submit = record(device, 2, 0x80, 'S');
    submit.hasSetup = true;
    submit.setup = {0x80, 0x06, 0x00, 0x01, 0x00, 0x00, 0x12, 0x00};
    submit.length = 18;
    UsbmonRecord complete = record(device, 2, 0x80, 'C');
    // The vendor sits at bytes 8 and 9, low byte first: DB 1D is 0x1DDB, or 7643. The product
    // follows as 01 00.
    complete.data = {0x12, 0x01, 0x10, 0x01, 0x00, 0x00, 0x00, 0x08, 0xDB,
                     0x1D, 0x01, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01};
    complete.length = 18;
    ++nextId_;
    emit(submit, std::nullopt);
    emit(complete, std::nullopt);
  }

  Transfer control(uint8_t device, bool in, std::array<uint8_t, 8> setup) {
    Transfer t;
    t.submit = record(device, 2, in ? 0x80 : 0x00, 'S');
    t.submit.hasSetup = true;
    t.submit.setup = setup;
    t.submit.length = setup[6] | (setup[7] << 8);
    t.complete = record(device, 2, in ? 0x80 : 0x00, 'C');
    ++nextId_;
    FrameExpectation decoded;
    // Both frames start with the weakest claim; command() replaces the one for its submit.
    t.submitExpectation = t.completeExpectation = decoded;
    if (chance(4)) t.complete.status = chance(50) ? -32 : -71;  // stalled, no answer
    return t;
  }

  // A SET_REPORT with a command of the vocabulary, broken in one known way, or random bytes.
  Transfer command(uint8_t device, bool clean) {
    FrameExpectation e;
    e.kind = FrameExpectation::command;
    e.letters = kVerbs[pick(6)];
    std::string body = e.letters;
    if (e.letters == "SP" || e.letters == "GP") {
      e.index = pick(256);
      body += hexDigits(static_cast<unsigned>(e.index), 2);
    }
    if (e.letters == "SP") {
      e.value = pick(65536);
      body += hexDigits(static_cast<unsigned>(e.value), 4);
    }
    std::vector<uint8_t> report = commandReport(body);
    // breakCommand() may leave the report valid, so on average fewer than half of these commands
    // end up malformed.
    if (!clean && chance(50)) breakCommand(report, e);
    // A random wValue leaves the expectation alone: the command must decode the same whatever
    // report the setup packet names.
    const uint16_t wValue = !clean && chance(5) ? static_cast<uint16_t>(pick(65536)) : 0;
    // wLength is the size after any breakage, so a report cut short still agrees with its setup
    // packet.
    Transfer t = control(
        device, false,
        {0x21, 0x09, static_cast<uint8_t>(wValue), static_cast<uint8_t>(wValue >> 8), 0x00, 0x00,
         static_cast<uint8_t>(report.size()), static_cast<uint8_t>(report.size() >> 8)});
    // control() may have drawn a failure; the introducing command must succeed.
    if (clean) t.complete.status = 0;
    t.submit.data = report;
    t.submitExpectation = e;
    return t;
  }

  // Changes the report and its expectation together. Leaving the switch by break marks the command
  // malformed; returning from inside it keeps the kind that `e` holds at that point.
  void breakCommand(std::vector<uint8_t>& r, FrameExpectation& e) {
    const bool hasDigits = e.letters == "SP" || e.letters == "GP";
    switch (pick(9)) {
      case 0:
        r[0] = static_cast<uint8_t>(2 + pick(254));
        e.why = "report ID";
        break;
      case 1:
        // Adds 1 to 30, which modulo 256 cannot give the right length again: 6 becomes 7 to 36.
        r[1] = static_cast<uint8_t>((r[1] + 1 + pick(30)) % 256);
        e.why = "length byte";
        break;
      case 2:
        r[2] = static_cast<uint8_t>(2 + pick(254));
        e.why = "SOH";
        break;
      case 3:
        r.back() = static_cast<uint8_t>(0x0E + pick(200));
        e.why = "CR";
        break;
      case 4:
        if (!hasDigits) return;
        // The digits run from byte 5 to the one before the CR: bytes 5 and 6 of an 8-byte GP
        // report, 5 to 10 of a 12-byte SP report.
        r[5 + static_cast<size_t>(pick(static_cast<int>(r.size()) - 6))] =
            static_cast<uint8_t>("GHXZ!g*~ "[pick(9)]);
        e.why = "hex digit";
        break;
      case 5:
        // The list leaves out C, G, P, R and S, the first letters of the known commands, so the
        // result cannot be another valid one.
        r[3] = static_cast<uint8_t>("ABEFHIJKMNOQTUVWXYZ"[pick(19)]);
        e.why = "unknown letters";
        break;
      case 6:
        // The new size is 0 to size - 1, so at least the CR is lost and the report may be empty.
        r.resize(static_cast<size_t>(pick(static_cast<int>(r.size()))));
        e.why = "cut short";
        break;
      case 7: {
        // A lower-case digit: still the command, with a note.
        if (!hasDigits) return;
        const size_t at = 5;  // the first index digit
        r[at] = static_cast<uint8_t>('a' + pick(6));
        // The index is read back because the digit's value changed too: "0A" with its first digit
        // made 'c' is 0xCA, or 202.
        e.index = std::stoi(std::string(r.begin() + 5, r.begin() + 7), nullptr, 16);
        return;
      }
      default:
        r = bytes(pick(20));
        // Random bytes could form anything, even a valid command, so the expectation falls back to
        // `decoded`.
        e = FrameExpectation{};
        e.why = "random bytes";
        return;
    }
    e.kind = FrameExpectation::malformedCommand;
  }

  // A GET_REPORT and one of the replies a controller could give, or random bytes.
  Transfer read(uint8_t device) {
    Transfer t = control(device, true, {0xA1, 0x01, 0x00, 0x00, 0x00, 0x00, 0x0C, 0x00});
    // A failed transfer brings no data, so there is no reply to make.
    if (t.complete.status != 0) return t;
    std::vector<uint8_t> reply(12, 0);
    switch (pick(7)) {
      case 0:  // acknowledgement
        reply[0] = 0x01, reply[1] = 3, reply[2] = 0x01, reply[3] = '0', reply[4] = 0x0D;
        break;
      case 1:  // a value, its digits sometimes not digits
        reply[0] = 0x01, reply[1] = 6, reply[2] = 0x01, reply[7] = 0x0D;
        for (int i = 3; i < 7; ++i)
          reply[static_cast<size_t>(i)] =
              static_cast<uint8_t>(chance(90) ? "0123456789ABCDEFabcdef"[pick(22)] : byte());
        break;
      case 2:  // nothing to say
        break;
      case 3: {  // raw samples: sync bytes and data bytes
        // At most 10 samples, which with the two leading bytes fill the 12-byte report exactly.
        const int count = pick(11);
        reply[0] = 0x01, reply[1] = static_cast<uint8_t>(count);
        for (int i = 0; i < count; ++i)
          reply[static_cast<size_t>(2 + i)] =
              static_cast<uint8_t>(chance(25) ? 0x80 | (chance(70) ? 0x40 : 0) : pick(128));
        break;
      }
      case 4:  // a length byte beyond the report
        reply = bytes(12);
        // Gives 11 to 255, while only 10 bytes follow the length byte in a 12-byte report.
        reply[0] = 0x01, reply[1] = static_cast<uint8_t>(11 + pick(245));
        break;
      case 5:  // a short or long transfer
        reply = bytes(pick(17));
        if (!reply.empty() && chance(50)) reply[0] = 0x01;
        break;
      default:
        reply = bytes(12);
    }
    t.complete.data = reply;
    t.complete.length = static_cast<uint32_t>(reply.size());
    return t;
  }

  // An interrupt IN transfer and the report it brings: a touch report, or one the driver
  // drops for its length or report ID.
  Transfer touch(uint8_t device) {
    Transfer t;
    t.submit = record(device, 1, kInterruptIn, 'S');
    t.submit.length = 8;
    t.submit.interval = 10;
    t.complete = record(device, 1, kInterruptIn, 'C');
    t.complete.interval = 10;
    ++nextId_;
    FrameExpectation e;
    const int x = pick(65536), y = pick(65536), status = pick(8);
    std::vector<uint8_t> report = {static_cast<uint8_t>(chance(50) ? 2 : 3),
                                   static_cast<uint8_t>(status),
                                   static_cast<uint8_t>(x),
                                   static_cast<uint8_t>(x >> 8),
                                   static_cast<uint8_t>(y),
                                   static_cast<uint8_t>(y >> 8)};
    switch (pick(5)) {
      case 0:
        // Gives 1 to 10 bytes, zero-filled past the sixth. Six is the accepted length, so it is
        // turned into seven to keep the report one that is dropped.
        report.resize(static_cast<size_t>(1 + pick(10)));
        if (report.size() == 6) report.push_back(0);
        e.kind = FrameExpectation::droppedTouch;
        e.why = "length";
        break;
      case 1:
        // Gives 0, 1 or 4 to 255, never the touch report IDs 2 and 3.
        report[0] = static_cast<uint8_t>(chance(50) ? pick(2) : 4 + pick(252));
        e.kind = FrameExpectation::droppedTouch;
        e.why = "report ID";
        break;
      default:
        e.kind = FrameExpectation::touch;
        // Of the eight statuses drawn, 0, 4, 6 and 7 count as no contact.
        e.contact = status == 1 || status == 2 || status == 3 || status == 5;
        e.x = x;
        e.y = y;
    }
    t.complete.data = report;
    t.complete.length = static_cast<uint32_t>(report.size());
    t.completeExpectation = e;
    return t;
  }

  std::mt19937 random_;
  RandomTraffic out_;
  uint64_t nextId_ = 1;
  int64_t time_ = 1'000'000;
};

}  // namespace

// The same arguments repeat the traffic with the same standard library; another library may map
// the engine's numbers to ranges differently.
RandomTraffic randomTraffic(uint32_t seed, int transfers) {
  return Generator(seed).run(transfers);
}

}  // namespace wstest
