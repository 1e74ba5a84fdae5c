// The command channel: HID SET_REPORT carrying a CommandReport, HID GET_REPORT fetching
// a ReplyReport, and the "SP" exchange with its four attempts.
#include <string.h>

#include "usb_services.h"
#include "utp_commands.h"
#include "utpcusb.h"

#define TAVRIN_HID_SET_REPORT_TYPE 0x21  // host to device, class, interface
#define TAVRIN_HID_SET_REPORT 0x09
#define TAVRIN_HID_GET_REPORT_TYPE 0xA1  // device to host, class, interface
#define TAVRIN_HID_GET_REPORT 0x01

#define TAVRIN_SET_PARAMETER_ATTEMPTS 4
#define TAVRIN_SET_PARAMETER_WAIT_MS 50
#define TAVRIN_SET_PARAMETER_CAPACITY 10

namespace {
// Closes the transfer of the previous exchange.
void CloseCommandTransfer(UTPCUSB& instance) {
  if (instance.commandTransfer != NULL) {
    instance.usbFuncs->lpCloseTransfer(instance.commandTransfer);
    instance.commandTransfer = NULL;
  }
}
}  // namespace

BOOL UTPCUSB::SendCommandReport(const BYTE* report, DWORD length) {
  if (commandEvent == NULL || !EventModify(commandEvent, EVENT_RESET)) return FALSE;
  CloseCommandTransfer(*this);
  USB_DEVICE_REQUEST setup = {};
  setup.bmRequestType = TAVRIN_HID_SET_REPORT_TYPE;
  setup.bRequest = TAVRIN_HID_SET_REPORT;
  setup.wLength = static_cast<USHORT>(length);
  // The stack only reads an OUT transfer's buffer.
  commandTransfer = usbFuncs->lpIssueVendorTransfer(usbDevice, OnCommandTransferComplete, this,
                                                    TAVRIN_COMMAND_TRANSFER_FLAGS, &setup,
                                                    const_cast<BYTE*>(report), 0);
  if (commandTransfer == NULL) {
    NKDbgPrintfW(TEXT("Vendor Transfer Fail\r\n"));
    return FALSE;
  }
  WaitForSingleObject(commandEvent, INFINITE);
  return TRUE;
}

DWORD UTPCUSB::ReceiveReplyReport(BYTE* destination, DWORD capacity) {
  if (commandEvent == NULL || !EventModify(commandEvent, EVENT_RESET)) return 0;
  CloseCommandTransfer(*this);
  ReplyReport reply = {};
  USB_DEVICE_REQUEST setup = {};
  setup.bmRequestType = TAVRIN_HID_GET_REPORT_TYPE;
  setup.bRequest = TAVRIN_HID_GET_REPORT;
  setup.wLength = UTP_REPLY_REPORT_SIZE;
  commandTransfer = usbFuncs->lpIssueVendorTransfer(usbDevice, OnCommandTransferComplete, this,
                                                    TAVRIN_REPLY_TRANSFER_FLAGS, &setup, &reply, 0);
  if (commandTransfer == NULL) return 0;
  WaitForSingleObject(commandEvent, INFINITE);
  if (reply.reportId != UTP_REPORT_ID_COMMAND) return 0;
  DWORD n = reply.length;
  if (n > capacity) n = capacity;
  if (n > UTP_REPLY_PAYLOAD_MAX) n = UTP_REPLY_PAYLOAD_MAX;
  if (n == 0) return 0;
  memcpy(destination, reply.payload, n);
  return n;
}

BOOL UTPCUSB::SetParameter(BYTE index, WORD value) {
  CommandReport report;
  const DWORD length = BuildSetParameterReport(report, index, value);
  for (int attempt = 0; attempt < TAVRIN_SET_PARAMETER_ATTEMPTS; ++attempt) {
    // The command and the read of its reply belong together: the reply is read only while
    // the channel is still this exchange's.
    if (!channelGate.AcquireWithTransfer()) return FALSE;
    SendCommandReport(reinterpret_cast<const BYTE*>(&report), length);
    channelGate.UnlockTransfer();
    BYTE reply[TAVRIN_SET_PARAMETER_CAPACITY] = {};
    Sleep(TAVRIN_SET_PARAMETER_WAIT_MS);
    DWORD n = 0;
    if (channelGate.LockTransferAsOwner()) {
      n = ReceiveReplyReport(reply, sizeof(reply));
      channelGate.Release();
      channelGate.UnlockTransfer();
    }
    if (IsAcknowledgement(reply, n)) return TRUE;
  }
  return FALSE;
}

DWORD CALLBACK OnCommandTransferComplete(LPVOID instance) {
  UTPCUSB* self = static_cast<UTPCUSB*>(instance);
  if (self->commandEvent != NULL) EventModify(self->commandEvent, EVENT_SET);
  return 0;
}
