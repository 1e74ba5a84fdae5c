// A program's view of the driver: CreateFileW on "UTP1:" and DeviceIoControl on the handle,
// as the utility reaches it, with every call's outcome kept for checking.
#pragma once
#include <windows.h>

#include <vector>

namespace campaign {

using Bytes = std::vector<BYTE>;

struct IoResult {
  BOOL ok = FALSE;
  DWORD bytes = 0;  // kBytesUntouched when the call left the count alone
  DWORD error = 0;  // last error after the call, 0 before it
  Bytes out;        // the whole output buffer after the call
};

constexpr DWORD kBytesUntouched = 0xDEADBEEF;

class StreamClient {
 public:
  StreamClient() = default;
  ~StreamClient() { close(); }
  StreamClient(const StreamClient&) = delete;
  StreamClient& operator=(const StreamClient&) = delete;

  // Opens "UTP1:"; false (with the last error kept in openError()) while it does not exist.
  bool open();
  void close();
  bool isOpen() const { return handle_ != INVALID_HANDLE_VALUE; }
  DWORD openError() const { return openError_; }

  // `out` is outLen bytes of 0xEE before the call; no buffer at all when outLen is 0.
  IoResult call(DWORD code, const Bytes& in, DWORD outLen);

 private:
  HANDLE handle_ = INVALID_HANDLE_VALUE;
  DWORD openError_ = 0;
};

// Complete CommandReports of the two parameter commands.
Bytes GetParameterCommand(BYTE index);
Bytes SetParameterCommand(BYTE index, WORD value);

}  // namespace campaign
