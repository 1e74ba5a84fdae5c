#include "descriptor_records.h"

#include <algorithm>
#include <cstring>

#include "device_memory.h"

namespace pe_host {
namespace {

template <typename T>
T copyPrefix(const uint8_t* bytes, size_t length) {
  T value;
  std::memset(&value, 0, sizeof value);
  std::memcpy(&value, bytes, std::min(length, sizeof(T)));
  return value;
}

template <typename T>
T* allocate(size_t count) {
  return static_cast<T*>(deviceAllocate(sizeof(T) * std::max<size_t>(count, 1)));
}

}  // namespace

LPCUSB_DEVICE buildDeviceRecord(const std::vector<uint8_t>& deviceDescriptor,
                                const std::vector<uint8_t>& configuration) {
  USB_DEVICE* device = allocate<USB_DEVICE>(1);
  device->dwCount = sizeof(USB_DEVICE);
  device->Descriptor =
      copyPrefix<USB_DEVICE_DESCRIPTOR>(deviceDescriptor.data(), deviceDescriptor.size());
  const size_t configLength = sizeof(USB_CONFIGURATION_DESCRIPTOR);
  if (configuration.size() < configLength || configuration[0] < configLength ||
      configuration[1] != USB_CONFIGURATION_DESCRIPTOR_TYPE)
    return device;
  USB_CONFIGURATION* config = allocate<USB_CONFIGURATION>(1);
  config->dwCount = sizeof(USB_CONFIGURATION);
  config->Descriptor =
      copyPrefix<USB_CONFIGURATION_DESCRIPTOR>(configuration.data(), configuration.size());

  std::vector<USB_INTERFACE> interfaces;
  std::vector<std::vector<USB_ENDPOINT>> endpoints;
  const size_t end = std::min<size_t>(configuration.size(), config->Descriptor.wTotalLength);
  for (size_t offset = configuration[0]; offset + 2 <= end;) {
    const size_t length = configuration[offset];
    const uint8_t type = configuration[offset + 1];
    if (length < 2 || offset + length > end) break;
    const uint8_t* bytes = &configuration[offset];
    if (type == USB_INTERFACE_DESCRIPTOR_TYPE) {
      if (length < sizeof(USB_INTERFACE_DESCRIPTOR)) break;
      USB_INTERFACE entry;
      std::memset(&entry, 0, sizeof entry);
      entry.dwCount = sizeof(USB_INTERFACE);
      entry.Descriptor = copyPrefix<USB_INTERFACE_DESCRIPTOR>(bytes, length);
      interfaces.push_back(entry);
      endpoints.emplace_back();
    } else if (type == USB_ENDPOINT_DESCRIPTOR_TYPE && length >= sizeof(USB_ENDPOINT_DESCRIPTOR) &&
               !interfaces.empty()) {
      USB_ENDPOINT entry;
      std::memset(&entry, 0, sizeof entry);
      entry.dwCount = sizeof(USB_ENDPOINT);
      entry.Descriptor = copyPrefix<USB_ENDPOINT_DESCRIPTOR>(bytes, length);
      endpoints.back().push_back(entry);
    }
    offset += length;
  }
  USB_INTERFACE* placed = interfaces.empty() ? nullptr : allocate<USB_INTERFACE>(interfaces.size());
  for (size_t i = 0; i < interfaces.size(); ++i) {
    placed[i] = interfaces[i];
    const size_t declared = interfaces[i].Descriptor.bNumEndpoints;
    if (declared == 0 || endpoints[i].size() < declared) continue;
    USB_ENDPOINT* list = allocate<USB_ENDPOINT>(declared);
    std::copy(endpoints[i].begin(), endpoints[i].begin() + static_cast<long>(declared), list);
    placed[i].lpEndpoints = list;
  }
  config->dwNumInterfaces = static_cast<DWORD>(interfaces.size());
  config->lpInterfaces = placed;
  device->lpConfigs = config;
  device->lpActiveConfig = config;
  return device;
}

}  // namespace pe_host
