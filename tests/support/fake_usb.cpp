#include "fake_usb.h"

#include <ce/hex_text.h>
#include <ce/live_counts.h>

#include <chrono>
#include <cstring>
#include <stdexcept>
#include <string>

namespace driver_test {
namespace {

FakeUsb* gCurrent = nullptr;
int gDeviceToken = 0;
int gPipeToken = 0;

constexpr uint32_t kBoundedWaitMs = 10000;  // device time; only a fault reaches it

LPCUSB_DEVICE GetDeviceInfoThunk(USB_HANDLE) {
  return gCurrent->getDeviceInfo();
}
USB_PIPE OpenPipeThunk(USB_HANDLE, LPCUSB_ENDPOINT_DESCRIPTOR) {
  return gCurrent->openPipe();
}
BOOL ClosePipeThunk(USB_PIPE pipe) {
  return gCurrent->closePipe(pipe);
}
USB_TRANSFER IssueVendorThunk(USB_HANDLE, LPTRANSFER_NOTIFY_ROUTINE routine, LPVOID parameter,
                              DWORD flags, LPCUSB_DEVICE_REQUEST setup, LPVOID buffer, ULONG) {
  return gCurrent->issueVendor(routine, parameter, flags, setup, buffer);
}
USB_TRANSFER IssueInterruptThunk(USB_PIPE, LPTRANSFER_NOTIFY_ROUTINE routine, LPVOID parameter,
                                 DWORD flags, DWORD length, LPVOID buffer, ULONG) {
  return gCurrent->issueInterrupt(routine, parameter, flags, length, buffer);
}
BOOL IsCompleteThunk(USB_TRANSFER transfer) {
  return gCurrent->isComplete(transfer);
}
BOOL StatusThunk(USB_TRANSFER transfer, LPDWORD bytes, LPDWORD error) {
  return gCurrent->status(transfer, bytes, error);
}
BOOL CloseTransferThunk(USB_TRANSFER transfer) {
  return gCurrent->closeTransfer(transfer);
}
USB_TRANSFER SetFeatureThunk(USB_HANDLE, LPTRANSFER_NOTIFY_ROUTINE routine, LPVOID parameter,
                             DWORD flags, WORD selector, UCHAR index) {
  return gCurrent->setFeature(routine, parameter, flags, selector, index);
}
BOOL RegisterNotificationThunk(USB_HANDLE, LPDEVICE_NOTIFY_ROUTINE routine, LPVOID parameter) {
  return gCurrent->registerNotification(routine, parameter);
}

}  // namespace

Bytes AcknowledgeEverything(const Bytes&) {
  return Hex("01 03 01 30 0D");
}
Bytes NeverAnswer(const Bytes&) {
  return Bytes(12, 0);
}

Bytes Hex(const char* text) {
  Bytes bytes;
  unsigned value = 0;
  int used = 0;
  while (std::sscanf(text, " %2x%n", &value, &used) == 1) {
    bytes.push_back(static_cast<uint8_t>(value));
    text += used;
  }
  return bytes;
}

std::string HexText(const Bytes& bytes) {
  return ce::text::hexBytes(bytes, " ");
}

FakeUsb::FakeUsb() {
  if (gCurrent != nullptr) throw std::logic_error("one FakeUsb at a time");
  gCurrent = this;
  funcs_.dwCount = sizeof(funcs_);
  funcs_.lpGetDeviceInfo = GetDeviceInfoThunk;
  funcs_.lpOpenPipe = OpenPipeThunk;
  funcs_.lpClosePipe = ClosePipeThunk;
  funcs_.lpIssueVendorTransfer = IssueVendorThunk;
  funcs_.lpIssueInterruptTransfer = IssueInterruptThunk;
  funcs_.lpIsTransferComplete = IsCompleteThunk;
  funcs_.lpGetTransferStatus = StatusThunk;
  funcs_.lpCloseTransfer = CloseTransferThunk;
  funcs_.lpSetFeature = SetFeatureThunk;
  funcs_.lpRegisterNotificationRoutine = RegisterNotificationThunk;

  endpoint.dwCount = sizeof(endpoint);
  endpoint.Descriptor = {7, USB_ENDPOINT_DESCRIPTOR_TYPE, 0x81, USB_ENDPOINT_TYPE_INTERRUPT, 8, 10};
  usbInterface.dwCount = sizeof(usbInterface);
  usbInterface.Descriptor = {9, USB_INTERFACE_DESCRIPTOR_TYPE, 0, 0, 1, 3, 0, 0, 0};
  usbInterface.lpEndpoints = &endpoint;
  config.dwCount = sizeof(config);
  config.Descriptor = {9, USB_CONFIGURATION_DESCRIPTOR_TYPE, 34, 1, 1, 0, 0x80, 50};
  config.dwNumInterfaces = 1;
  config.lpInterfaces = &usbInterface;
  usbDevice.dwCount = sizeof(usbDevice);
  usbDevice.lpConfigs = &config;
  usbDevice.lpActiveConfig = &config;
}

FakeUsb::~FakeUsb() {
  // The late ends first: they use the fake.
  for (HANDLE thread : lateEnds_) {
    WaitForSingleObject(thread, INFINITE);
    CloseHandle(thread);
  }
  gCurrent = nullptr;
}

DWORD WINAPI FakeUsb::EndLate(LPVOID parameter) {
  std::unique_ptr<LateEnd> late(static_cast<LateEnd*>(parameter));
  Sleep(late->afterMs);
  {
    std::lock_guard hold(late->usb->mutex_);
    // A transfer closed meanwhile has no buffer any more.
    if (late->transfer->closed) return 0;
    if (late->length != 0) {
      std::memset(late->buffer, 0, late->length);
      std::memcpy(late->buffer, late->data.data(), late->data.size());
    }
    late->transfer->complete = true;
  }
  late->routine(late->parameter);
  return 0;
}

USB_HANDLE FakeUsb::device() const {
  return &gDeviceToken;
}

std::vector<ControlRecord> FakeUsb::controls() {
  std::lock_guard hold(mutex_);
  return controls_;
}

std::vector<Bytes> FakeUsb::commandsSent() {
  std::vector<Bytes> sent;
  for (const ControlRecord& c : controls())
    if (c.setup[0] == 0x21) sent.push_back(c.data);
  return sent;
}

size_t FakeUsb::replyRequests() {
  size_t count = 0;
  for (const ControlRecord& c : controls())
    if (c.setup[0] == 0xA1) ++count;
  return count;
}

size_t FakeUsb::interruptsIssued() {
  std::lock_guard hold(mutex_);
  return interruptsIssued_;
}

DWORD FakeUsb::lastInterruptLength() {
  std::lock_guard hold(mutex_);
  return lastInterruptLength_;
}

DWORD FakeUsb::lastInterruptFlags() {
  std::lock_guard hold(mutex_);
  return lastInterruptFlags_;
}

USB_TRANSFER FakeUsb::lastInterruptTransfer() {
  std::lock_guard hold(mutex_);
  return lastInterrupt_;
}

void FakeUsb::completeInterrupt(const Bytes& data) {
  if (!tryCompleteInterrupt(data)) throw std::logic_error("no interrupt transfer pending");
}

bool FakeUsb::tryCompleteInterrupt(const Bytes& data) {
  // What reaches the buffer, as a stack that reports what it wrote.
  const DWORD bytes = std::min<DWORD>(static_cast<DWORD>(data.size()), lastInterruptLength());
  return tryEndInterrupt(data, bytes, USB_NO_ERROR);
}

bool FakeUsb::tryEndInterrupt(const Bytes& data, DWORD bytes, DWORD error) {
  Transfer* transfer = nullptr;
  {
    std::lock_guard hold(mutex_);
    transfer = pendingInterrupt_;
    if (transfer == nullptr) return false;
    pendingInterrupt_ = nullptr;
    const DWORD count = std::min<DWORD>(static_cast<DWORD>(data.size()), transfer->length);
    std::memcpy(transfer->buffer, data.data(), count);
    transfer->bytes = bytes;
    transfer->error = error;
    transfer->complete = true;
  }
  transfer->routine(transfer->parameter);
  return true;
}

bool FakeUsb::wakeWithoutEnding() {
  Transfer* transfer = nullptr;
  {
    std::lock_guard hold(mutex_);
    transfer = pendingInterrupt_;
    if (transfer == nullptr) return false;
  }
  transfer->routine(transfer->parameter);
  return true;
}

bool FakeUsb::waitInterruptsIssued(size_t count) {
  std::unique_lock hold(mutex_);
  return changed_.waitFor(hold, kBoundedWaitMs, {"interrupt transfers"},
                          [&] { return interruptsIssued_ >= count; });
}

std::vector<FeatureRecord> FakeUsb::features() {
  std::lock_guard hold(mutex_);
  return features_;
}

int FakeUsb::lastInterruptPriority() {
  std::lock_guard hold(mutex_);
  return lastInterruptPriority_;
}

bool FakeUsb::notificationRegistered() {
  std::lock_guard hold(mutex_);
  return notifyRoutine_ != nullptr;
}

BOOL FakeUsb::notify(DWORD code) {
  LPDEVICE_NOTIFY_ROUTINE routine;
  LPVOID parameter;
  {
    std::lock_guard hold(mutex_);
    routine = notifyRoutine_;
    parameter = notifyParameter_;
  }
  if (routine == nullptr) throw std::logic_error("no notification routine");
  return routine(parameter, code, nullptr, nullptr, nullptr, nullptr);
}

int FakeUsb::openPipes() {
  std::lock_guard hold(mutex_);
  return openPipes_;
}

int FakeUsb::controlsClosedBeforeTheirEnd() {
  std::lock_guard hold(mutex_);
  return controlsClosedEarly_;
}

int FakeUsb::doubleCloses() {
  std::lock_guard hold(mutex_);
  return doubleCloses_;
}

void FakeUsb::forgetCalls() {
  std::lock_guard hold(mutex_);
  controls_.clear();
  features_.clear();
  closes_.clear();
}

std::vector<CloseRecord> FakeUsb::closes() {
  std::lock_guard hold(mutex_);
  return closes_;
}

void FakeUsb::noteClose(const char* what) {
  closes_.push_back({what, ce::live::count("stream-devices"), ce::live::count("events")});
}

int FakeUsb::openTransfers() {
  std::lock_guard hold(mutex_);
  int open = 0;
  for (const auto& t : transfers_) open += t->closed ? 0 : 1;
  return open;
}

LPCUSB_DEVICE FakeUsb::getDeviceInfo() {
  return noDeviceInfo ? nullptr : &usbDevice;
}

USB_PIPE FakeUsb::openPipe() {
  if (pipeFails) return nullptr;
  std::lock_guard hold(mutex_);
  ++openPipes_;
  return &gPipeToken;
}

BOOL FakeUsb::closePipe(USB_PIPE) {
  std::lock_guard hold(mutex_);
  noteClose("pipe");
  --openPipes_;
  return TRUE;
}

FakeUsb::Transfer* FakeUsb::newTransfer(const char* kind) {
  // Closed transfers are reused, so a long run keeps a handful and allocates nothing.
  for (auto& t : transfers_) {
    if (t->closed) {
      *t = Transfer{};
      t->kind = kind;
      return t.get();
    }
  }
  transfers_.push_back(std::make_unique<Transfer>());
  transfers_.back()->kind = kind;
  return transfers_.back().get();
}

USB_TRANSFER FakeUsb::issueVendor(LPTRANSFER_NOTIFY_ROUTINE routine, LPVOID parameter, DWORD flags,
                                  LPCUSB_DEVICE_REQUEST setup, LPVOID buffer) {
  ControlRecord record{};
  std::memcpy(record.setup.data(), setup, 8);
  record.flags = flags;
  record.issuedAtUs = ce::sched::nowUs();
  const bool in = (setup->bmRequestType & 0x80) != 0;
  Bytes lastCommand;
  Controller answer;
  {
    std::lock_guard hold(mutex_);
    if (vendorFails) {
      controls_.push_back(record);
      return nullptr;
    }
    lastCommand = lastCommand_;
    answer = controller;
  }
  if (in) {
    // The controller may block (a test holding a transfer in flight): no lock held.
    Bytes reply = answer(lastCommand);
    reply.resize(std::min<size_t>(reply.size(), setup->wLength));
    // The whole length asked for is the stack's to fill: a driver's buffer shorter than
    // its request shows under the sanitizers.
    std::memset(buffer, 0, setup->wLength);
    std::memcpy(buffer, reply.data(), reply.size());
    record.data = reply;
  } else {
    const uint8_t* bytes = static_cast<const uint8_t*>(buffer);
    record.data.assign(bytes, bytes + setup->wLength);
  }
  Transfer* transfer;
  {
    std::lock_guard hold(mutex_);
    if (!in) lastCommand_ = record.data;
    controls_.push_back(record);
    transfer = newTransfer("control");
    transfer->bytes = static_cast<DWORD>(record.data.size());
    transfer->complete = controlEndsAfterMs == 0;
  }
  if (controlEndsAfterMs == 0) {
    // A control transfer ends before the stack returns it here; the routine still runs.
    routine(parameter);
    return transfer;
  }
  // It ends later, on a thread of the stack: an IN transfer's data arrives only then.
  auto* late = new LateEnd{this,
                           transfer,
                           routine,
                           parameter,
                           buffer,
                           in ? record.data : Bytes(),
                           in ? setup->wLength : WORD{0},
                           controlEndsAfterMs};
  HANDLE thread = CreateThread(nullptr, 0, EndLate, late, 0, nullptr);
  if (thread == nullptr) throw std::runtime_error("no thread for a late end");
  std::lock_guard hold(mutex_);
  lateEnds_.push_back(thread);
  return transfer;
}

USB_TRANSFER FakeUsb::issueInterrupt(LPTRANSFER_NOTIFY_ROUTINE routine, LPVOID parameter,
                                     DWORD flags, DWORD length, LPVOID buffer) {
  const int priority = GetThreadPriority(GetCurrentThread());
  std::lock_guard hold(mutex_);
  ++interruptsIssued_;
  lastInterruptPriority_ = priority;
  lastInterruptLength_ = length;
  lastInterruptFlags_ = flags;
  changed_.notifyAll();
  if (interruptFails) return nullptr;
  Transfer* transfer = newTransfer("interrupt");
  transfer->routine = routine;
  transfer->parameter = parameter;
  transfer->buffer = buffer;
  transfer->length = length;
  pendingInterrupt_ = transfer;
  lastInterrupt_ = transfer;
  return transfer;
}

BOOL FakeUsb::isComplete(USB_TRANSFER transfer) {
  std::lock_guard hold(mutex_);
  return static_cast<Transfer*>(transfer)->complete;
}

BOOL FakeUsb::status(USB_TRANSFER transfer, LPDWORD bytes, LPDWORD error) {
  if (duringStatus) duringStatus();
  std::lock_guard hold(mutex_);
  if (statusFails) return FALSE;
  *bytes = static_cast<Transfer*>(transfer)->bytes;
  *error = static_cast<Transfer*>(transfer)->error;
  return TRUE;
}

BOOL FakeUsb::closeTransfer(USB_TRANSFER transfer) {
  std::lock_guard hold(mutex_);
  Transfer* t = static_cast<Transfer*>(transfer);
  noteClose(t->kind);
  if (t->closed) ++doubleCloses_;
  if (!t->closed && !t->complete && std::string(t->kind) == "control") ++controlsClosedEarly_;
  t->closed = true;
  if (pendingInterrupt_ == t) pendingInterrupt_ = nullptr;
  return TRUE;
}

USB_TRANSFER FakeUsb::setFeature(LPTRANSFER_NOTIFY_ROUTINE routine, LPVOID parameter, DWORD flags,
                                 WORD selector, UCHAR index) {
  std::lock_guard hold(mutex_);
  features_.push_back({flags, selector, index, routine != nullptr || parameter != nullptr});
  Transfer* transfer = newTransfer("feature");
  transfer->complete = true;
  return transfer;
}

BOOL FakeUsb::registerNotification(LPDEVICE_NOTIFY_ROUTINE routine, LPVOID parameter) {
  std::lock_guard hold(mutex_);
  notifyRoutine_ = routine;
  notifyParameter_ = parameter;
  return TRUE;
}

}  // namespace driver_test
