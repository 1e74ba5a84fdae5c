// Turns the descriptor bytes read at enumeration into the records a client driver sees
// through GetDeviceInfo, in the device's memory (see kernel/device_memory.h). Whatever the device
// sent, nothing is read outside those bytes: a truncated or odd descriptor ends the walk and leaves
// the lists it would have filled missing (null), never half-filled.
#pragma once
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include <usbdi.h>

#include "kernel/device_memory.h"

namespace ce::usb {

class DeviceRecord {
 public:
  DeviceRecord() = default;
  DeviceRecord(const DeviceRecord&) = delete;
  DeviceRecord& operator=(const DeviceRecord&) = delete;

  const USB_DEVICE& device() const { return device_; }

  static void* operator new(size_t bytes) { return ce::kernel::deviceAllocate(bytes); }
  static void operator delete(void* block, size_t bytes) { ce::kernel::deviceFree(block, bytes); }

 private:
  friend std::unique_ptr<DeviceRecord> parseDescriptors(std::span<const uint8_t>,
                                                        std::span<const uint8_t>);
  USB_DEVICE device_{};
  USB_CONFIGURATION config_{};
  template <class T>
  using DeviceVector = std::vector<T, ce::kernel::DeviceAllocator<T>>;
  DeviceVector<USB_INTERFACE> interfaces_;
  // One endpoint list per interface entry, kept apart so the pointers stay put.
  DeviceVector<DeviceVector<USB_ENDPOINT>> endpoints_;
};

// `deviceDescriptor`: the answer to GET_DESCRIPTOR(device); `configuration`: the answer to
// GET_DESCRIPTOR(configuration) with wTotalLength bytes (empty when it could not be read).
// Only the first configuration is read, and it becomes the active one when it is sound.
std::unique_ptr<DeviceRecord> parseDescriptors(std::span<const uint8_t> deviceDescriptor,
                                               std::span<const uint8_t> configuration);

}  // namespace ce::usb
