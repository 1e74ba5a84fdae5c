// The controller's descriptors: a device with one configuration of one HID interface
// (class 3, subclass 0, protocol 0) with a HID descriptor and one interrupt IN endpoint
// 0x81 (wMaxPacketSize 8, bInterval 10), as the faults leave them.
#pragma once
#include <cstdint>
#include <vector>

#include "device/faults.h"

namespace ce::device {

struct Descriptors {
  std::vector<uint8_t> device;
  std::vector<uint8_t> configuration;  // with its interface, HID and endpoint descriptors
  std::vector<uint8_t> hid;
  std::vector<uint8_t> report;  // the HID report descriptor
};

constexpr uint8_t kInterruptEndpoint = 0x81;

Descriptors buildDescriptors(uint16_t vendor, uint16_t product, const Faults& faults);

}  // namespace ce::device
