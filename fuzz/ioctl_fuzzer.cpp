// UTP_IOControl with any codes, any lengths and buffers (null or not), the controller's
// reply any 12 bytes. Buffers are exactly as long as the lengths given, so a touch past
// them is caught; the count of bytes returned never exceeds the output length.
#include <cstdlib>

#include "fuzz_input.h"
#include "fuzzed_instance.h"
#include "settings.h"
#include "stream_interface.h"
#include "utp_reports.h"

namespace {

constexpr DWORD kUntouched = 0xDEADBEEF;

// The client key the settings are written to, so the setting codes get that far.
void CreateClientKey() {
  HKEY key = nullptr;
  RegCreateKeyExW(HKEY_LOCAL_MACHINE,
                  u"Drivers\\USB\\LoadClients\\7643_1\\Default\\Default\\UTPSTRM", 0, nullptr, 0, 0,
                  nullptr, &key, nullptr);
  if (key != nullptr) RegCloseKey(key);
}

// One call: its code, lengths, which pointers are null, the reply and the input bytes.
void CallOnce(fuzz::Input& input) {
  // Mostly the codes the driver knows, sometimes anything.
  const uint8_t codeByte = input.byte();
  const DWORD code = (codeByte & 0x80) != 0 ? input.u32() : codeByte % 32;
  const DWORD inLen = input.byte();
  const DWORD outLen = input.byte();
  const uint8_t nulls = input.byte();
  fuzz::replyWith(input.bytes(UTP_REPLY_REPORT_SIZE));
  std::vector<uint8_t> in = input.bytes((nulls & 1) != 0 ? 0 : inLen);
  std::vector<uint8_t> out((nulls & 2) != 0 ? 0 : outLen, 0xEE);
  DWORD actual = kUntouched;

  UTP_IOControl(1, code, in.empty() ? nullptr : in.data(), inLen,
                out.empty() ? nullptr : out.data(), outLen, (nulls & 4) != 0 ? nullptr : &actual);

  if (actual != kUntouched && actual > out.size()) std::abort();
}

}  // namespace

// A sequence of calls, so that one call meets the state another left (a capture started,
// a command sent and its reply not yet read).
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool ready = (CreateClientKey(), fuzz::fuzzedInstance(), true);
  (void)ready;
  fuzz::Input input(data, size);
  do {
    CallOnce(input);
  } while (!input.rest().empty());
  fuzz::forgetOutput();
  return 0;
}
