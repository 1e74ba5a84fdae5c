// The stream device's control codes. Every buffer comes from the caller: a null
// pointer with a length counts as no buffer, nothing is touched past the lengths given,
// and multi-byte outputs are stored byte by byte.
#include <stdlib.h>
#include <string.h>

#include "settings.h"
#include "utp_commands.h"
#include "utp_control_codes.h"
#include "utpcusb.h"

#define TAVRIN_HID_MODE_MAX 3
#define TAVRIN_HID_MODE_FALLBACK 2
// One valid flag, then x and y of four bytes each: 1 + 4 + 4 = 9.
#define TAVRIN_CAPTURED_POINT_SIZE 9

namespace {
DWORD Usable(const void* buffer, DWORD length) {
  return buffer != NULL ? length : 0;
}

void SetBytesReturned(PDWORD actualOut, DWORD count) {
  if (actualOut != NULL) *actualOut = count;
}

BOOL Fail(PDWORD actualOut) {
  SetBytesReturned(actualOut, 0);
  return FALSE;
}

BOOL Succeed(PDWORD actualOut, DWORD count) {
  SetBytesReturned(actualOut, count);
  return TRUE;
}

BOOL ReturnByte(BYTE value, BYTE* out, DWORD outLen, PDWORD actualOut) {
  if (outLen < 1) return Fail(actualOut);
  out[0] = value;
  return Succeed(actualOut, 1);
}

// A call that waited for its turn on the channel while the device went away fails as
// one arriving after it does.
BOOL DeviceGone() {
  SetLastError(ERROR_DEV_NOT_EXIST);
  return FALSE;
}

// Works on an output at any alignment. 0x12345678 is stored as 78 56 34 12, and a negative
// coordinate keeps its two's complement form.
void StoreLittleEndian32(BYTE* out, DWORD value) {
  for (int i = 0; i < 4; ++i) out[i] = static_cast<BYTE>(value >> (8 * i));
}
}  // namespace

BOOL UTPCUSB::SetSetting(SharedValue& setting, LPCWSTR valueName, BYTE value, BYTE* out,
                         DWORD outLen, PDWORD actualOut) {
  setting.Write(value);
  if (!WriteSettingValue(valueName, value)) return Fail(actualOut);
  return ReturnByte(1, out, outLen, actualOut);
}

BOOL UTPCUSB::ClearQueue(BYTE* out, DWORD outLen, PDWORD actualOut) {
  if (outLen < 1) return Fail(actualOut);
  EnterCriticalSection(&lock);
  while (queueHead != NULL) {
    UTPQueueNode* node = queueHead;
    if (node == queueTail) {
      queueHead = NULL;
      queueTail = NULL;
    } else {
      queueHead = node->next;
    }
    free(node);
  }
  queueCount.Write(0);
  LeaveCriticalSection(&lock);
  return ReturnByte(1, out, outLen, actualOut);
}

BOOL UTPCUSB::IoControl(DWORD code, const BYTE* in, DWORD inLen, BYTE* out, DWORD outLen,
                        PDWORD actualOut) {
  inLen = Usable(in, inLen);
  outLen = Usable(out, outLen);
  switch (code) {
    case UTP_CODE_RESERVED:
      return Fail(actualOut);

    case UTP_CODE_SET_ROTATION:
      if (inLen < 1) return Fail(actualOut);
      return SetSetting(Rotation, TAVRIN_VALUE_ROTATION, in[0], out, outLen, actualOut);
    case UTP_CODE_SET_REPORT_MODE:
      if (inLen < 1) return Fail(actualOut);
      return SetSetting(ReportMode, TAVRIN_VALUE_REPORT_MODE, in[0], out, outLen, actualOut);
    case UTP_CODE_SET_HID_MODE:
      if (inLen < 1) return Fail(actualOut);
      return SetSetting(HIDMode, TAVRIN_VALUE_HID_MODE,
                        in[0] > TAVRIN_HID_MODE_MAX ? TAVRIN_HID_MODE_FALLBACK : in[0], out, outLen,
                        actualOut);

    case UTP_CODE_GET_ROTATION:
      return ReturnByte(static_cast<BYTE>(Rotation.Read()), out, outLen, actualOut);
    case UTP_CODE_GET_REPORT_MODE:
      return ReturnByte(static_cast<BYTE>(ReportMode.Read()), out, outLen, actualOut);
    case UTP_CODE_GET_HID_MODE:
      return ReturnByte(static_cast<BYTE>(HIDMode.Read()), out, outLen, actualOut);

    case UTP_CODE_SEND_COMMAND:
      // Without an output buffer nothing is sent: the caller could not be told anything.
      if (inLen < 1 || inLen > UTP_COMMAND_REPORT_MAX || outLen < 1) return Fail(actualOut);
      // The channel stays with this thread until it reads the reply (code 14).
      if (!channelGate.AcquireWithTransfer()) return DeviceGone();
      SendCommandReport(in, inLen);
      channelGate.UnlockTransfer();
      return ReturnByte(1, out, outLen, actualOut);
    case UTP_CODE_READ_REPLY: {
      if (outLen < 1) return Fail(actualOut);
      if (!channelGate.LockTransferAsOwner() && !channelGate.AcquireWithTransfer())
        return DeviceGone();
      const DWORD n = ReceiveReplyReport(out, outLen);
      channelGate.Release();
      channelGate.UnlockTransfer();
      return Succeed(actualOut, n);
    }

    case UTP_CODE_GET_QUEUE_COUNT:
      if (outLen < 4) return Fail(actualOut);
      StoreLittleEndian32(out, static_cast<DWORD>(queueCount.Read()));
      return Succeed(actualOut, 4);
    case UTP_CODE_CLEAR_QUEUE:
      return ClearQueue(out, outLen, actualOut);

    case UTP_CODE_GET_CAPTURED_POINT:
      if (outLen < TAVRIN_CAPTURED_POINT_SIZE) return Fail(actualOut);
      memset(out, 0, TAVRIN_CAPTURED_POINT_SIZE);
      {
        const LONG index = capturePointIndex.Read();
        if (captureValid.Read() == 1 && index < UTP_CAPTURE_POINTS) {
          out[0] = 1;
          StoreLittleEndian32(out + 1, static_cast<DWORD>(capturePoints[index].x.Read()));
          StoreLittleEndian32(out + 5, static_cast<DWORD>(capturePoints[index].y.Read()));
        }
      }
      return Succeed(actualOut, TAVRIN_CAPTURED_POINT_SIZE);
    case UTP_CODE_START_CAPTURE:
      // The table has nine entries; an index past them changes nothing.
      if (inLen < 2 || in[1] >= UTP_CAPTURE_POINTS) return Fail(actualOut);
      captureParam.Write(in[0]);
      capturePointIndex.Write(in[1]);
      captureValid.Write(0);
      captureDone.Write(0);
      captureArmed.Write(1);
      capturePoints[in[1]].x.Write(0);
      capturePoints[in[1]].y.Write(0);
      return Succeed(actualOut, 0);
    case UTP_CODE_IS_CAPTURE_DONE:
      return ReturnByte(captureDone.Read() == 1 ? 1 : 0, out, outLen, actualOut);

    default:
      SetLastError(ERROR_INVALID_PARAMETER);
      return FALSE;
  }
}
