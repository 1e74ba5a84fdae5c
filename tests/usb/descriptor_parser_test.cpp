// The descriptor parser never reads outside what the device sent; odd descriptors give
// missing lists instead.
#include <gtest/gtest.h>

#include "usb/descriptor_parser.h"
#include "usb_fixture.h"

namespace usbtest {
namespace {

using Bytes = std::vector<uint8_t>;

// The pointer returned leads into the record, so the caller's keep must stay alive as long as the
// configuration is used. It is null when the parser accepts no configuration.
const USB_CONFIGURATION* parse(const Bytes& configuration,
                               std::unique_ptr<ce::usb::DeviceRecord>& keep) {
  keep = ce::usb::parseDescriptors(deviceDescriptor(), configuration);
  return keep->device().lpActiveConfig;
}

// The total is stored low byte first and is not checked against what follows, so a test can
// declare more or less than it sends.
Bytes configHeader(uint16_t total, uint8_t interfaces = 1) {
  return {9, 0x02, uint8_t(total), uint8_t(total >> 8), interfaces, 1, 0, 0x80, 50};
}

Bytes join(std::initializer_list<Bytes> parts) {
  Bytes all;
  for (const Bytes& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

// The endpoints argument is only the declared number; the descriptors themselves are joined on
// separately. Class 3 is HID.
Bytes interfaceDescriptor(uint8_t alternate, uint8_t endpoints) {
  return {9, 0x04, 0, alternate, endpoints, 3, 0, 0, 0};
}
// Type 3 is an interrupt endpoint and 2 a bulk one; the packet size is 8 bytes.
Bytes endpointDescriptor(uint8_t address, uint8_t type = 3) {
  return {7, 0x05, address, type, 8, 0, 10};
}

TEST(DescriptorParserTest, SoundDescriptorsGiveTheWholeTree) {
  std::unique_ptr<ce::usb::DeviceRecord> record;
  const USB_CONFIGURATION* config = parse(hidConfiguration(64), record);
  EXPECT_EQ(record->device().Descriptor.idVendor, 7643);
  EXPECT_EQ(record->device().Descriptor.bMaxPacketSize0, 8);
  ASSERT_NE(config, nullptr);
  EXPECT_EQ(record->device().lpConfigs, config);
  EXPECT_EQ(config->Descriptor.wTotalLength, 34);
  ASSERT_EQ(config->dwNumInterfaces, 1u);
  const USB_INTERFACE& interface = config->lpInterfaces[0];
  EXPECT_EQ(interface.Descriptor.bInterfaceClass, 3);
  ASSERT_NE(interface.lpEndpoints, nullptr);
  EXPECT_EQ(interface.lpEndpoints[0].Descriptor.bEndpointAddress, 0x81);
  EXPECT_EQ(interface.lpEndpoints[0].Descriptor.bmAttributes, 3);
  EXPECT_EQ(interface.lpEndpoints[0].Descriptor.wMaxPacketSize, 64);
  EXPECT_EQ(interface.lpEndpoints[0].Descriptor.bInterval, 10);
}

TEST(DescriptorParserTest, AlternateSettingsAreEntriesInDescriptorOrder) {
  // 41 is 9 + 9 + 7 + 9 + 7. Both settings have interface number 0 and the header declares one
  // interface, yet dwNumInterfaces is 2, because it counts the entries of the list.
  const Bytes bytes = join({configHeader(41), interfaceDescriptor(0, 1), endpointDescriptor(0x81),
                            interfaceDescriptor(1, 1), endpointDescriptor(0x82, 2)});
  std::unique_ptr<ce::usb::DeviceRecord> record;
  const USB_CONFIGURATION* config = parse(bytes, record);
  ASSERT_NE(config, nullptr);
  ASSERT_EQ(config->dwNumInterfaces, 2u);
  EXPECT_EQ(config->lpInterfaces[0].Descriptor.bAlternateSetting, 0);
  EXPECT_EQ(config->lpInterfaces[1].Descriptor.bAlternateSetting, 1);
  EXPECT_EQ(config->lpInterfaces[1].lpEndpoints[0].Descriptor.bEndpointAddress, 0x82);
}

// Descriptor sets that must not give a configuration at all.
TEST(DescriptorParserTest, UnsoundConfigurationGivesNoActiveConfiguration) {
  const Bytes cases[] = {
      {},
      {9, 0x02, 34, 0},                     // shorter than a configuration descriptor
      {9, 0x04, 9, 0, 1, 1, 0, 0x80, 50},   // not a configuration
      {8, 0x02, 34, 0, 1, 1, 0, 0x80, 50},  // bLength too small
  };
  for (const Bytes& bytes : cases) {
    std::unique_ptr<ce::usb::DeviceRecord> record;
    EXPECT_EQ(parse(bytes, record), nullptr);
    // The record exists even without a configuration, so its device part can still be read.
    EXPECT_EQ(record->device().lpConfigs, nullptr);
  }
}

// Odd sets that give a configuration whose first interface has no endpoint list, or no
// interface at all: {bytes, interfaces expected}.
TEST(DescriptorParserTest, OddDescriptorsGiveMissingLists) {
  // The totals are sums of 9 for a header or an interface and 7 for an endpoint: 18 is a header
  // and an interface, 25 has one endpoint more. With two endpoints declared and one sent, the list
  // is missing altogether rather than short. A zero bLength has to stop the walk, since it would
  // never move on. In the last case the endpoint comes before any interface, and the interface has
  // 7 bytes instead of 9, so neither is listed.
  const std::pair<Bytes, DWORD> cases[] = {
      {configHeader(34), 0},                                     // header only, truncated
      {join({configHeader(18), interfaceDescriptor(0, 0)}), 1},  // no endpoints declared
      {join({configHeader(18), interfaceDescriptor(0, 1)}), 1},  // declared, none follows
      {join({configHeader(25), interfaceDescriptor(0, 2), endpointDescriptor(0x81)}), 1},
      {join({configHeader(34), interfaceDescriptor(0, 1), Bytes{0, 0x05, 0x81, 3, 8, 0, 10}}),
       1},  // zero bLength stops
      {join({configHeader(25), interfaceDescriptor(0, 1), Bytes{9, 0x05, 0x81, 3, 8, 0, 10}}),
       1},  // runs past the end
      {join({configHeader(18), interfaceDescriptor(0, 1), endpointDescriptor(0x81)}), 1},
      // wTotalLength cuts it
      {join({configHeader(23), endpointDescriptor(0x81), Bytes{7, 0x04, 0, 0, 1, 3, 0}}), 0},
      // short interface
  };
  int n = 0;
  for (const auto& [bytes, interfaces] : cases) {
    // The number shown on a failure is the index of the case, from 0.
    SCOPED_TRACE(n++);
    std::unique_ptr<ce::usb::DeviceRecord> record;
    const USB_CONFIGURATION* config = parse(bytes, record);
    ASSERT_NE(config, nullptr);
    EXPECT_EQ(config->dwNumInterfaces, interfaces);
    // No interfaces means a null list, not a pointer to an empty one; clients can rely on the
    // pointer alone.
    if (interfaces == 0) {
      EXPECT_EQ(config->lpInterfaces, nullptr);
    } else {
      ASSERT_NE(config->lpInterfaces, nullptr);
      EXPECT_EQ(config->lpInterfaces[0].lpEndpoints, nullptr);
    }
  }
}

TEST(DescriptorParserTest, ExtraEndpointsBeyondTheDeclaredNumberAreNotListed) {
  // 32 is 9 + 9 + 7 + 7, so the second endpoint lies inside the total and only the declared number
  // keeps it out.
  const Bytes bytes = join({configHeader(32), interfaceDescriptor(0, 1), endpointDescriptor(0x81),
                            endpointDescriptor(0x82)});
  std::unique_ptr<ce::usb::DeviceRecord> record;
  const USB_CONFIGURATION* config = parse(bytes, record);
  ASSERT_NE(config, nullptr);
  ASSERT_NE(config->lpInterfaces[0].lpEndpoints, nullptr);
  // A client that loops up to bNumEndpoints thus stays within the list.
  EXPECT_EQ(config->lpInterfaces[0].Descriptor.bNumEndpoints, 1);
  EXPECT_EQ(config->lpInterfaces[0].lpEndpoints[0].Descriptor.bEndpointAddress, 0x81);
}

TEST(DescriptorParserTest, TruncatedDeviceDescriptorLeavesTheRestZero) {
  // bLength says 18, but only 9 bytes are there, ending in the middle of idVendor. Its low byte
  // 0xDB is kept and the missing high byte reads as zero, giving 0x00DB.
  const Bytes device = {18, 0x01, 0x10, 0x01, 0, 0, 0, 8, 0xDB};
  auto record = ce::usb::parseDescriptors(device, {});
  EXPECT_EQ(record->device().Descriptor.bMaxPacketSize0, 8);
  EXPECT_EQ(record->device().Descriptor.idVendor, 0xDB);
  EXPECT_EQ(record->device().Descriptor.idProduct, 0);
  EXPECT_EQ(record->device().lpActiveConfig, nullptr);
}

}  // namespace
}  // namespace usbtest
