/*
 * Wraps the UTP1: device in open, close and a checked control call, and builds command reports as
 * byte vectors. open() and close() may be repeated without effect.
 */
#include "stream_client.h"

#include "utp_commands.h"

namespace campaign {

bool StreamClient::open() {
  if (isOpen()) return true;
  handle_ =
      CreateFileW(u"UTP1:", GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  openError_ = isOpen() ? 0 : GetLastError();
  return isOpen();
}

void StreamClient::close() {
  if (!isOpen()) return;
  CloseHandle(handle_);
  handle_ = INVALID_HANDLE_VALUE;
}

IoResult StreamClient::call(DWORD code, const Bytes& in, DWORD outLen) {
  IoResult result;
  Bytes input = in;
  // The filler and kBytesUntouched let a caller tell what the call wrote from what it left alone.
  result.out.assign(outLen, 0xEE);
  result.bytes = kBytesUntouched;
  // Clears any earlier error, so result.error does not carry it over.
  SetLastError(0);
  result.ok = DeviceIoControl(
      handle_, code, input.empty() ? nullptr : input.data(), static_cast<DWORD>(input.size()),
      result.out.empty() ? nullptr : result.out.data(), outLen, &result.bytes, nullptr);
  result.error = GetLastError();
  return result;
}

namespace {
Bytes ReportBytes(const CommandReport& report, DWORD length) {
  const BYTE* bytes = reinterpret_cast<const BYTE*>(&report);
  return Bytes(bytes, bytes + length);
}
}  // namespace

Bytes GetParameterCommand(BYTE index) {
  CommandReport report;
  // The builder fills the report and returns its length, both before ReportBytes copies that many
  // bytes.
  return ReportBytes(report, BuildGetParameterReport(report, index));
}

Bytes SetParameterCommand(BYTE index, WORD value) {
  CommandReport report;
  return ReportBytes(report, BuildSetParameterReport(report, index, value));
}

}  // namespace campaign
