// Captures in the Linux usbmon layout, read and written without libpcap: records with the
// 64-byte header of LINKTYPE_USB_LINUX_MMAPPED (220, what cesim and today's libpcap write)
// or the 48-byte header of LINKTYPE_USB_LINUX (189, the older interface).
#pragma once
#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace wstest {

constexpr uint32_t kUsbLinux = 189;
constexpr uint32_t kUsbLinuxMmapped = 220;

struct UsbmonRecord {
  uint64_t id = 0;
  char type = 'S';       // 'S' submit, 'C' complete
  uint8_t transfer = 2;  // 1 interrupt, 2 control
  uint8_t endpoint = 0;  // with 0x80 for IN
  uint8_t device = 0;
  uint16_t bus = 1;
  bool hasSetup = false;  // control submits
  std::array<uint8_t, 8> setup{};
  int32_t status = 0;   // 0, -115 (in progress) on a submit, or a negative errno
  uint32_t length = 0;  // requested on a submit, transferred on a complete
  std::vector<uint8_t> data;
  int64_t seconds = 0;
  int32_t microseconds = 0;
  int32_t interval = 0;
};

struct UsbmonCapture {
  uint32_t linkType = kUsbLinuxMmapped;
  std::vector<UsbmonRecord> records;
};

// False with `error` naming the file and what is wrong with it.
bool readUsbmonCapture(const std::filesystem::path& file, UsbmonCapture& capture,
                       std::string& error);
bool writeUsbmonCapture(const std::filesystem::path& file, const UsbmonCapture& capture,
                        std::string& error);

}  // namespace wstest
