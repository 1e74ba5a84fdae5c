/*
 * Draws a whole controller from one seed: descriptor bytes built from interface shapes, the temper
 * of its replies and its interrupt script. RandomProfile passes a single RandomSource through the
 * helpers, so adding, removing or moving a draw changes what the later ones give for the same
 * seed. Judge reads the shapes and not the bytes, so its verdict is used only when nothing was
 * spoiled and no descriptor read may stall.
 */
#include "hostile_profile.h"

#include <usbdi.h>

#include "random_source.h"
#include "utp_reports.h"

namespace hostile {
namespace {

constexpr uint16_t kVendor = 7643;
constexpr uint16_t kProduct = 1;
constexpr uint8_t kJunkDescriptorType = 0x24;  // class-specific: nobody's business

struct EndpointShape {
  uint8_t address;
  uint8_t attributes;
  uint16_t maxPacket;
};

// declaredEndpoints is kept apart from endpoints.size() so that the interface descriptor can claim
// more or fewer endpoints than follow it.
struct InterfaceShape {
  uint8_t alternate;
  uint8_t declaredEndpoints;
  bool hid;
  std::vector<EndpointShape> endpoints;
};

// Low byte first, as USB wants: 7643 is 0x1DDB and becomes DB 1D.
void AppendWord(std::vector<uint8_t>& bytes, uint16_t value) {
  bytes.push_back(static_cast<uint8_t>(value & 0xFF));
  bytes.push_back(static_cast<uint8_t>(value >> 8));
}

// The parts must add up to the 18 in the first byte: 8 here, two words, then 6 more.
std::vector<uint8_t> DeviceDescriptor() {
  std::vector<uint8_t> d = {18, USB_DEVICE_DESCRIPTOR_TYPE, 0x10, 0x01, 0, 0, 0, 8};
  AppendWord(d, kVendor);
  AppendWord(d, kProduct);
  d.insert(d.end(), {0x00, 0x01, 0, 0, 0, 1});
  return d;
}

EndpointShape RandomEndpoint(RandomSource& random, bool first) {
  EndpointShape e{};
  // The first endpoint is interrupt in 75% of draws outright and in a quarter of the rest, about
  // 81% together, so that many devices can still be accepted.
  const uint8_t type =
      first && random.percent(75)
          ? USB_ENDPOINT_TYPE_INTERRUPT
          : random.oneOf<uint8_t>({USB_ENDPOINT_TYPE_CONTROL, USB_ENDPOINT_TYPE_ISOCHRONOUS,
                                   USB_ENDPOINT_TYPE_BULK, USB_ENDPOINT_TYPE_INTERRUPT});
  // The mask 0xFC spares the two type bits, so the extra bits never change the type that Judge
  // sees.
  e.attributes = static_cast<uint8_t>(type | (random.percent(10) ? random.byte() & 0xFC : 0));
  e.address = static_cast<uint8_t>((random.percent(85) ? 0x80 : 0) | random.between(0, 15));
  // 8 stands three times in the list to make it three times as likely as any other entry.
  e.maxPacket = random.percent(80)
                    ? random.oneOf<uint16_t>({0, 1, 4, 5, 6, 7, 8, 8, 8, 16, 64, 512, 1023, 1024})
                    : static_cast<uint16_t>(random.between(0, 1024));
  return e;
}

InterfaceShape RandomInterface(RandomSource& random, bool first) {
  InterfaceShape shape{};
  shape.alternate =
      static_cast<uint8_t>(random.percent(first ? 10 : 40) ? random.between(1, 3) : 0);
  // The index drawn is the count itself: 62 in 100 interfaces get one endpoint, 8 get none.
  const int count = static_cast<int>(random.weighted({8, 62, 20, 10}));
  for (int i = 0; i < count; ++i)
    shape.endpoints.push_back(RandomEndpoint(random, first && i == 0));
  shape.declaredEndpoints =
      static_cast<uint8_t>(random.percent(80) ? count : random.oneOf<int>({0, 1, 2, 3, 4, 255}));
  shape.hid = random.percent(70);
  return shape;
}

// Lays the shapes out in the order a parser walks them: interface, optional HID descriptor, then
// endpoints. The total length is known only at the end, so bytes 2 and 3 start as zero.
std::vector<uint8_t> ConfigurationBytes(RandomSource& random,
                                        const std::vector<InterfaceShape>& interfaces) {
  std::vector<uint8_t> c = {9,
                            USB_CONFIGURATION_DESCRIPTOR_TYPE,
                            0,
                            0,
                            static_cast<uint8_t>(interfaces.size()),
                            1,
                            0,
                            0x80,
                            50};
  for (size_t i = 0; i < interfaces.size(); ++i) {
    const InterfaceShape& s = interfaces[i];
    c.insert(c.end(), {9, USB_INTERFACE_DESCRIPTOR_TYPE, static_cast<uint8_t>(i), s.alternate,
                       s.declaredEndpoints, 3, 0, 0, 0});
    if (s.hid) c.insert(c.end(), {9, USB_HID_DESCRIPTOR_TYPE, 0x10, 0x01, 0, 1, 0x22, 40, 0});
    for (const EndpointShape& e : s.endpoints) {
      // A parser has to step over this one by its length byte to find the endpoint behind it.
      if (random.percent(8)) c.insert(c.end(), {3, kJunkDescriptorType, random.byte()});
      c.insert(c.end(), {7, USB_ENDPOINT_DESCRIPTOR_TYPE, e.address, e.attributes});
      AppendWord(c, e.maxPacket);
      c.push_back(static_cast<uint8_t>(random.between(0, 255)));
    }
  }
  // One interface with a HID descriptor and one endpoint gives 9 + 9 + 9 + 7 = 34, stored as 0x22
  // 0x00.
  c[2] = static_cast<uint8_t>(c.size() & 0xFF);
  c[3] = static_cast<uint8_t>(c.size() >> 8);
  return c;
}

// What the stack and the driver make of sound descriptors of this shape.
Expectation Judge(const std::vector<InterfaceShape>& interfaces) {
  if (interfaces.empty()) return Expectation::refuse;
  // Only the first interface decides; later ones may have any shape.
  const InterfaceShape& first = interfaces[0];
  // Claiming 2 endpoints with 1 present is refused, while claiming 1 with 2 present goes on to the
  // next checks. Refusing zero here also keeps endpoints[0] below in range.
  if (first.declaredEndpoints == 0 || first.declaredEndpoints > first.endpoints.size())
    return Expectation::refuse;
  if (first.alternate != 0) return Expectation::refuse;
  if ((first.endpoints[0].attributes & USB_ENDPOINT_TYPE_MASK) != USB_ENDPOINT_TYPE_INTERRUPT)
    return Expectation::refuse;
  return Expectation::accept;
}

// One way of spoiling descriptor bytes; true when it changed something.
bool Spoil(RandomSource& random, std::vector<uint8_t>& bytes) {
  if (bytes.empty()) return false;
  switch (random.between(0, 3)) {
    case 0:  // a lying length byte somewhere
      // The random byte may equal the old one; it still counts as spoiled, which only turns the
      // expectation to unknown.
      bytes[random.between(0, static_cast<int>(bytes.size()) - 1)] = random.byte();
      return true;
    case 1:  // cut short
      // The new size is at most one less than the old, and may be zero.
      bytes.resize(random.between(0, static_cast<int>(bytes.size()) - 1));
      return true;
    case 2:  // wTotalLength lying either way
      if (bytes.size() < 4) return false;
      // In a device descriptor these two bytes are the USB version instead, so there this case
      // spoils that.
      bytes[2] = random.byte();
      bytes[3] = random.percent(80) ? 0 : random.byte();
      return true;
    default:  // an odd header: length or type
      bytes[random.between(0, 1)] = random.byte();
      return true;
  }
}

// A steady device sends mostly sound touch reports, so the pump keeps going until the unplug.
std::optional<ce::usb::Packet> RandomPacket(RandomSource& random, bool steady) {
  // The weights stand in the order of the cases below; the last is a pause, 4 in 100 when steady
  // and 15 otherwise.
  switch (steady ? random.weighted({94, 1, 1, 4}) : random.weighted({60, 15, 10, 15})) {
    case 0: {
      const uint8_t id = random.oneOf<uint8_t>({UTP_REPORT_ID_TOUCH, UTP_REPORT_ID_TOUCH_ALT});
      std::vector<uint8_t> report = {id, static_cast<uint8_t>(random.between(0, 7))};
      const std::vector<uint8_t> xy = random.bytes(4);
      report.insert(report.end(), xy.begin(), xy.end());
      return ce::usb::Packet{ce::usb::Status::ok, report};
    }
    case 1:
      return ce::usb::Packet{ce::usb::Status::ok, random.bytes(random.between(0, 12))};
    case 2:
      return ce::usb::Packet{
          random.oneOf<ce::usb::Status>({ce::usb::Status::stall, ce::usb::Status::noResponse}), {}};
    default:
      return std::nullopt;
  }
}

// The weights follow the field order of ReplyWeights. The name goes back to the caller for the
// summary and to decide whether commands may fail.
ReplyWeights RandomTemper(RandomSource& random, std::string& name) {
  switch (random.weighted({40, 25, 20, 15})) {
    case 0:
      name = "polite";
      return {95, 2, 1, 1, 1};
    case 1:
      name = "garbled";
      return {20, 50, 20, 5, 5};
    case 2:
      name = "chaotic";
      return {20, 20, 20, 20, 20};
    default:
      name = "silent";
      return {5, 5, 10, 40, 40};
  }
}

}  // namespace

Profile RandomProfile(uint64_t seed) {
  RandomSource random(seed);
  Profile p;
  bool spoiled = false;

  p.deviceDescriptor = DeviceDescriptor();
  if (random.percent(6)) spoiled |= Spoil(random, p.deviceDescriptor);

  std::vector<InterfaceShape> interfaces;
  const int interfaceCount = static_cast<int>(random.weighted({5, 70, 20, 5}));
  for (int i = 0; i < interfaceCount; ++i) interfaces.push_back(RandomInterface(random, i == 0));
  p.configuration = ConfigurationBytes(random, interfaces);
  // Copied before any spoiling, so the first read and later reads can be spoiled independently and
  // may disagree.
  p.configurationLater = p.configuration;
  // With |= Spoil runs even when `spoiled` is already true; a short-circuiting || would skip it.
  if (random.percent(15)) spoiled |= Spoil(random, p.configuration);
  if (random.percent(5)) spoiled |= Spoil(random, p.configurationLater);
  if (random.percent(5)) {
    p.descriptorFailPercent = random.between(1, 60);
    // The bytes may be sound, but whether the host gets to read them is now chance.
    spoiled = true;
  }
  p.expectation = spoiled ? Expectation::unknown : Judge(interfaces);

  std::string temper;
  p.replies = RandomTemper(random, temper);
  p.commandFailPercent = temper == "polite" ? 0 : random.between(0, 50);
  p.refusesTransfers = random.percent(5);
  const int packets = random.between(0, 40);
  const bool steady = random.percent(50);
  for (int i = 0; i < packets; ++i) p.interruptScript.push_back(RandomPacket(random, steady));

  p.summary = std::to_string(interfaceCount) + " interface(s), " + temper + " replies, " +
              std::to_string(packets) + (steady ? " steady" : "") + " interrupt entries" +
              (spoiled ? ", spoiled descriptors" : "") +
              (p.refusesTransfers ? ", refuses transfers" : "");
  return p;
}

}  // namespace hostile
