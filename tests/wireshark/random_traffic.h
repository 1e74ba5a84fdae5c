// Random traffic on the controller's endpoints for the fuzz pass: command reports, reply
// reports and touch reports, well formed or broken in one known way or random bytes, on
// two controllers (one enumerated with its vendor and product ID, one known only by its
// first command), the two interleaved. Each frame comes with what the dissector must make
// of it where that is known in advance.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "usbmon_file.h"

namespace wstest {

struct FrameExpectation {
  enum Kind {
    decoded,           // the controller's frame: decoded, nothing more known
    command,           // a command of the vocabulary, with its letters, index and value
    malformedCommand,  // broken in `why`: malformed
    touch,             // a touch report the driver takes: status, x, y
    droppedTouch,      // a report the driver drops
  };
  int frame = 0;
  Kind kind = decoded;
  std::string letters;
  int index = -1;
  int value = -1;
  bool contact = false;
  int x = -1;
  int y = -1;
  std::string why;  // what is broken, or what is random
};

struct RandomTraffic {
  UsbmonCapture capture;
  std::vector<FrameExpectation> expectations;  // one per frame of the controllers' exchanges
};

RandomTraffic randomTraffic(uint32_t seed, int transfers);

}  // namespace wstest
