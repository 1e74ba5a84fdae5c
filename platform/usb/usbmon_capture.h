// USB traffic to a pcap file in the Linux usbmon layout (LINKTYPE_USB_LINUX_MMAPPED,
// 64-byte headers): a submit and a complete record per transfer, sharing one id.
#pragma once
#include <array>
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace ce::usb {

enum class TransferType : uint8_t { isochronous = 0, interrupt = 1, control = 2, bulk = 3 };

struct UsbmonEvent {
  uint64_t id = 0;
  char type = 'S';  // 'S' submit, 'C' complete
  TransferType transferType = TransferType::control;
  uint8_t endpoint = 0;  // number with the direction bit 0x80 for IN
  uint8_t device = 0;
  uint16_t bus = 1;
  std::optional<std::array<uint8_t, 8>> setup;  // control submits only
  int32_t status = 0;                           // 0 or a negative errno
  uint32_t urbLength = 0;                       // requested (submit) or actual (complete)
  std::span<const uint8_t> data;                // the data this record carries
  int32_t interval = 0;
  double deviceMs = 0;
};

// Status values as usbmon records them.
constexpr int32_t kUsbmonInProgress = -115;  // -EINPROGRESS, every submit
constexpr int32_t kUsbmonStall = -32;        // -EPIPE
constexpr int32_t kUsbmonNoDevice = -19;     // -ENODEV
constexpr int32_t kUsbmonCancelled = -2;     // -ENOENT, unlinked by its owner
constexpr int32_t kUsbmonProtocol = -71;     // -EPROTO, no answer

class UsbmonCapture {
 public:
  ~UsbmonCapture();
  bool open(const std::filesystem::path& file, std::string& error);
  // Ends the capture. False with a message naming the file when part of it could not be
  // written (a full disk): writing stopped at the first record that failed.
  bool close(std::string& error);
  bool isOpen() const;
  // Thread-safe; flushed at once so the file is readable while the device runs.
  void write(const UsbmonEvent& event);

 private:
  // Keeps the first failure to write; `missing` tells what the file lacks because of it.
  void failed(int error, const std::string& missing);

  mutable std::mutex mutex_;
  // Whether dumper_ is set, for isOpen() without the lock: the stack asks before each record
  // it would make. Changed under the lock; write() looks at dumper_ itself.
  std::atomic<bool> open_{false};
  void* pcap_ = nullptr;    // pcap_t
  void* dumper_ = nullptr;  // pcap_dumper_t
  std::filesystem::path file_;
  std::string failure_;          // empty while every write succeeded
  std::vector<uint8_t> record_;  // the one being written, its room kept for the next
};

// The device's one capture. It stands apart from the stack: starting it starts none of the
// stack's threads, so a run with a capture is the run without it.
UsbmonCapture& deviceCapture();

}  // namespace ce::usb
