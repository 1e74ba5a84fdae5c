/*
 * Copies descriptor bytes into USB structures held by one DeviceRecord and links them by pointer.
 * The walk first gathers interfaces and endpoints in two parallel vectors, and the pointers are
 * set only afterwards, when neither vector grows any more. They point into the record itself, so
 * they last only as long as it does.
 */
#include "usb/descriptor_parser.h"

#include <algorithm>
#include <cstring>

namespace ce::usb {
namespace {

constexpr size_t kInterfaceLength = sizeof(USB_INTERFACE_DESCRIPTOR);
constexpr size_t kEndpointLength = sizeof(USB_ENDPOINT_DESCRIPTOR);
constexpr size_t kConfigLength = sizeof(USB_CONFIGURATION_DESCRIPTOR);

// Input shorter than T leaves the remaining fields zero; longer input is cut to T's size.
template <typename T>
T copyPrefix(std::span<const uint8_t> bytes) {
  T value{};
  std::memcpy(&value, bytes.data(), std::min(bytes.size(), sizeof(T)));
  return value;
}

}  // namespace

std::unique_ptr<DeviceRecord> parseDescriptors(std::span<const uint8_t> deviceDescriptor,
                                               std::span<const uint8_t> configuration) {
  auto record = std::make_unique<DeviceRecord>();
  record->device_.dwCount = sizeof(USB_DEVICE);
  record->device_.Descriptor = copyPrefix<USB_DEVICE_DESCRIPTOR>(deviceDescriptor);

  // The size is tested first, since the other tests index the bytes. On failure the record still
  // carries the device descriptor, with its configuration pointers null.
  if (configuration.size() < kConfigLength || configuration[0] < kConfigLength ||
      configuration[1] != USB_CONFIGURATION_DESCRIPTOR_TYPE)
    return record;
  USB_CONFIGURATION& config = record->config_;
  config.dwCount = sizeof(USB_CONFIGURATION);
  config.Descriptor = copyPrefix<USB_CONFIGURATION_DESCRIPTOR>(configuration);

  // Walk the descriptors that follow; stop at the first one that does not fit.
  const size_t end = std::min<size_t>(configuration.size(), config.Descriptor.wTotalLength);
  auto& interfaces = record->interfaces_;
  auto& endpoints = record->endpoints_;
  // Starts after the configuration descriptor by the length it states, which may exceed the
  // structure's size. Two bytes must remain for the length and type read below.
  for (size_t offset = configuration[0]; offset + 2 <= end;) {
    const size_t length = configuration[offset];
    const uint8_t type = configuration[offset + 1];
    // A length of 0 would never advance the walk.
    if (length < 2 || offset + length > end) break;
    const auto bytes = configuration.subspan(offset, length);
    if (type == USB_INTERFACE_DESCRIPTOR_TYPE) {
      if (length < kInterfaceLength) break;
      USB_INTERFACE entry{};
      entry.dwCount = sizeof(USB_INTERFACE);
      entry.Descriptor = copyPrefix<USB_INTERFACE_DESCRIPTOR>(bytes);
      interfaces.push_back(entry);
      // Added along with the interface so that both vectors share an index; the last list then
      // belongs to the interface seen last.
      endpoints.emplace_back();
    } else if (type == USB_ENDPOINT_DESCRIPTOR_TYPE && length >= kEndpointLength &&
               !interfaces.empty()) {
      USB_ENDPOINT entry{};
      entry.dwCount = sizeof(USB_ENDPOINT);
      entry.Descriptor = copyPrefix<USB_ENDPOINT_DESCRIPTOR>(bytes);
      endpoints.back().push_back(entry);
    }
    // Other descriptor types, and endpoints that are too short or precede any interface, are
    // stepped over by their length.
    offset += length;
  }

  // An interface gets its endpoint list only when every endpoint it declares arrived;
  // endpoints beyond the declared number are not its own.
  for (size_t i = 0; i < interfaces.size(); ++i) {
    const size_t declared = interfaces[i].Descriptor.bNumEndpoints;
    // With 2 declared, 1 arrived leaves the pointer null, while 3 arrived are cut to 2.
    if (declared != 0 && endpoints[i].size() >= declared) {
      endpoints[i].resize(declared);
      interfaces[i].lpEndpoints = endpoints[i].data();
    }
  }
  // Counts the interface descriptors found, so alternate settings of one interface count
  // separately.
  config.dwNumInterfaces = static_cast<DWORD>(interfaces.size());
  config.lpInterfaces = interfaces.empty() ? nullptr : interfaces.data();
  record->device_.lpConfigs = &config;
  record->device_.lpActiveConfig = &config;
  return record;
}

}  // namespace ce::usb
