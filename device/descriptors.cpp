#include "device/descriptors.h"

namespace ce::device {
namespace {

uint8_t lo(unsigned value) {
  return static_cast<uint8_t>(value & 0xFF);
}
uint8_t hi(unsigned value) {
  return static_cast<uint8_t>((value >> 8) & 0xFF);
}

// Vendor-defined: feature report 1 (the command channel), input report 2 (touches).
const std::vector<uint8_t> kReportDescriptor = {
    0x06, 0x00, 0xFF,  // usage page (vendor defined)
    0x09, 0x01,        // usage 1
    0xA1, 0x01,        // collection (application)
    0x85, 0x01,        //   report ID 1
    0x09, 0x02,        //   usage 2
    0x15, 0x00,        //   logical minimum 0
    0x26, 0xFF, 0x00,  //   logical maximum 255
    0x75, 0x08,        //   report size 8
    0x95, 0x0B,        //   report count 11
    0xB1, 0x02,        //   feature (data, variable, absolute)
    0x85, 0x02,        //   report ID 2
    0x09, 0x03,        //   usage 3
    0x95, 0x05,        //   report count 5
    0x81, 0x02,        //   input (data, variable, absolute)
    0xC0,              // end collection
};

}  // namespace

Descriptors buildDescriptors(uint16_t vendor, uint16_t product, const Faults& faults) {
  Descriptors d;
  d.report = kReportDescriptor;
  d.device = {18,         0x01,        lo(0x0110),  hi(0x0110), 0,          0, 0, 8, lo(vendor),
              hi(vendor), lo(product), hi(product), lo(0x0100), hi(0x0100), 0, 0, 0, 1};
  d.hid = {9,
           0x21,
           lo(0x0110),
           hi(0x0110),
           0,
           1,
           0x22,
           lo(unsigned(d.report.size())),
           hi(unsigned(d.report.size()))};

  const uint8_t endpoints = faults.noEndpoints ? 0 : 1;
  std::vector<uint8_t> body = {9, 0x04, 0, uint8_t(faults.altSetting ? 1 : 0), endpoints, 0x03,
                               0, 0,    0};
  body.insert(body.end(), d.hid.begin(), d.hid.end());
  if (endpoints) {
    const uint8_t type = faults.bulkEndpoint ? 0x02 : 0x03;
    body.insert(body.end(), {7, 0x05, kInterruptEndpoint, type, lo(faults.maxPacket),
                             hi(faults.maxPacket), 10});
  }
  const unsigned total = 9 + unsigned(body.size());
  d.configuration = {9, 0x02, lo(total), hi(total), 1, 1, 0, 0x80, 50};
  d.configuration.insert(d.configuration.end(), body.begin(), body.end());
  return d;
}

}  // namespace ce::device
