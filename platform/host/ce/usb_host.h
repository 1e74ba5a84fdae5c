// Host side of the USB stack: device models plug into it, and it records captures.
#pragma once
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace ce::usb {

struct Setup {
  uint8_t bmRequestType = 0;
  uint8_t bRequest = 0;
  uint16_t wValue = 0;
  uint16_t wIndex = 0;
  uint16_t wLength = 0;
};

enum class Status { ok, stall, noResponse };

struct Packet {
  Status status = Status::ok;
  std::vector<uint8_t> data;
};

class Port;

// A USB device model. The stack calls it from its own threads; a model guards its state.
class Device {
 public:
  virtual ~Device() = default;

  // Every control transfer on the default pipe, the stack's enumeration included
  // (GET_DESCRIPTOR, SET_CONFIGURATION). For an OUT request `data` holds the data stage;
  // for an IN request the model fills `data` (the stack cuts it to wLength).
  virtual Status control(const Setup& setup, std::vector<uint8_t>& data) = 0;

  // The next interrupt IN packet of endpoint `address`, when the model has one ready.
  // The stack calls this when a transfer is pending and the model said ready (or on issue),
  // on whichever host thread has the processor then: it must not block.
  virtual std::optional<Packet> interruptIn(uint8_t address) = 0;

  // The stack hands the model its port at plug time and takes it back at unplug.
  virtual void connected(Port* /*port*/) {}
  virtual void disconnected() {}

  // Fault: the stack issues no transfer to this device (asked once, at plug).
  virtual bool refusesTransfers() const { return false; }
};

// One control transfer on a model, as a stack carries it: `carried` becomes what the transfer
// carries back to its issuer, `outData` itself for an OUT request, the model's reply for an
// IN one (nothing when it failed), at most wLength bytes.
inline Status controlTransfer(Device& model, const Setup& setup, bool in,
                              const std::vector<uint8_t>& outData, std::vector<uint8_t>& carried) {
  carried = outData;
  const Status status = model.control(setup, carried);
  if (!in)
    carried = outData;
  else if (status != Status::ok)
    carried.clear();
  if (carried.size() > setup.wLength) carried.resize(setup.wLength);
  return status;
}

// What a model may tell the stack.
class Port {
 public:
  virtual ~Port() = default;
  // A packet of this interrupt endpoint is ready; the stack pulls it with interruptIn.
  // Any thread may call it; it only queues the pull, so the model may even hold its own
  // lock. A packet pulled while no transfer waits is kept for the next one.
  virtual void interruptReady(uint8_t address) = 0;
};

// Plug a device into the stack. Enumeration (GET_DESCRIPTOR, SET_CONFIGURATION), the
// client lookup under HKLM\Drivers\USB\LoadClients\<vid>_<pid>\Default\Default\<client>,
// LoadLibrary of its DLL and USBDeviceAttach all run on a stack thread. Returns an id.
int plug(std::shared_ptr<Device> device);

// Pull it out: pending transfers complete with an error, the notification routine gets
// USB_CLOSE_DEVICE; returns when the notification has run (or the device had no client).
// An attach still running is waited for first. Pipes and transfers the client never
// closes stay counted ("pipes", "transfers") until it closes them; a transfer is the
// client's until it closes it, also one that has ended. A call with a handle the stack
// does not know, that device's handle among them once the unplug has finished, fails and
// adds one to "usb-unknown-handles".
void unplug(int id);

// Until the stack's threads have nothing queued (enumeration, attach, completions);
// false after `deviceMs` of device time.
bool waitIdle(uint32_t deviceMs);

// Whether the client driver accepted the device (after waitIdle).
bool accepted(int id);

// What the stack made of a plugged device's client driver, for messages.
enum class ClientState {
  lookingUp,  // enumerated, the attach has not run yet
  noKey,      // no client key for its IDs
  notLoaded,  // the client key's DLL did not load
  noAttach,   // the DLL exports no USBDeviceAttach
  refused,    // USBDeviceAttach did not accept the device
  attached,
};
struct PluggedDevice {
  uint16_t vendor = 0;
  uint16_t product = 0;
  ClientState client = ClientState::lookingUp;
  // The key its client key was looked for under: Drivers\USB\LoadClients\7643_1\Default\Default.
  std::u16string lookedUnder;
  std::u16string dll;  // the client key's DLL, once one was found
};
// Every device plugged and enumerated, not unplugged, in the order plugged.
std::vector<PluggedDevice> pluggedDevices();

// Capture every transfer to a pcap file in the Linux usbmon format. Stopping says, naming the
// file, when part of the capture could not be written.
bool startCapture(const std::filesystem::path& file, std::string& error);
bool stopCapture(std::string& error);

}  // namespace ce::usb
