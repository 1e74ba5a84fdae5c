/*
 * Converts between a pcap file and a UsbmonCapture, holding the whole file in memory in both
 * directions. The reader takes the link type from the file header, and that type fixes the size of
 * each record's usbmon header and so where its data begins. The writer builds records in the same
 * layout through usbmonHeader. Both sides use the same literal byte offsets, so a change to one
 * needs the same change in the other.
 */
#include "usbmon_file.h"

#include <cstring>
#include <fstream>
#include <iterator>

namespace wstest {
namespace {

constexpr uint32_t kPcapMagic = 0xA1B2C3D4;  // microsecond timestamps, host byte order
constexpr size_t kPcapHeaderSize = 24;
constexpr size_t kRecordHeaderSize = 16;

size_t usbmonHeaderSize(uint32_t linkType) {
  return linkType == kUsbLinux ? 48 : 64;
}

// Copies instead of casting the pointer, since a record may start at an unaligned offset. The
// caller must first check that sizeof(T) bytes remain.
template <class T>
T load(const uint8_t* at) {
  T value;
  std::memcpy(&value, at, sizeof(T));
  return value;
}

// The width written is that of T, so callers cast to the field's width; the vector must already
// reach that far, as nothing grows here.
template <class T>
void store(std::vector<uint8_t>& out, size_t at, T value) {
  std::memcpy(out.data() + at, &value, sizeof(T));
}

// struct usbmon_packet of the kernel's binary interface; the 48-byte form stops after
// the setup bytes.
std::vector<uint8_t> usbmonHeader(const UsbmonRecord& r, uint32_t linkType) {
  std::vector<uint8_t> h(usbmonHeaderSize(linkType), 0);
  const bool in = (r.endpoint & 0x80) != 0;
  store(h, 0, r.id);
  h[8] = static_cast<uint8_t>(r.type);
  h[9] = r.transfer;
  h[10] = r.endpoint;
  h[11] = r.device;
  store(h, 12, r.bus);
  // Zero means that the setup bytes are present; the reader turns that back into hasSetup.
  h[14] = r.hasSetup ? 0 : '-';
  // 0 when data follows, '<' for an IN submit, '>' for an OUT completion.
  h[15] = !r.data.empty() ? 0 : (r.type == 'S' ? (in ? '<' : 0) : (in ? 0 : '>'));
  store(h, 16, r.seconds);
  store(h, 24, r.microseconds);
  store(h, 28, r.status);
  store(h, 32, r.length);
  // Separate from r.length: an IN submit may ask for 64 bytes while 0 bytes of data follow.
  store(h, 36, static_cast<uint32_t>(r.data.size()));
  std::memcpy(h.data() + 40, r.setup.data(), 8);
  if (h.size() == 64) {
    store(h, 48, r.interval);
    store(h, 56, static_cast<uint32_t>(in ? 0x200 : 0));  // URB_DIR_IN
  }
  return h;
}

}  // namespace

bool readUsbmonCapture(const std::filesystem::path& file, UsbmonCapture& capture,
                       std::string& error) {
  std::ifstream in(file, std::ios::binary);
  const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                   std::istreambuf_iterator<char>());
  // A file that did not open stops here, and is not reported as an empty file that lacks the pcap
  // header.
  if (!in.eof() && in.fail()) {
    error = file.string() + ": cannot be read";
    return false;
  }
  if (bytes.size() < kPcapHeaderSize || load<uint32_t>(bytes.data()) != kPcapMagic) {
    error = file.string() + ": not a pcap file in host byte order";
    return false;
  }
  // Cleared only once the file header passes; a failure further on leaves the records read so far
  // in the capture.
  capture = {};
  capture.linkType = load<uint32_t>(bytes.data() + 20);
  if (capture.linkType != kUsbLinux && capture.linkType != kUsbLinuxMmapped) {
    error = file.string() + ": link type " + std::to_string(capture.linkType) + ", not usbmon";
    return false;
  }
  const size_t headerSize = usbmonHeaderSize(capture.linkType);
  for (size_t at = kPcapHeaderSize; at < bytes.size();) {
    // Built before the offset moves on, so the message names the start of the record, counted from
    // 1.
    const std::string where = file.string() + ": record " +
                              std::to_string(capture.records.size() + 1) + " at byte " +
                              std::to_string(at);
    if (bytes.size() - at < kRecordHeaderSize) {
      error = where + ": cut short";
      return false;
    }
    const uint32_t length = load<uint32_t>(bytes.data() + at + 8);
    at += kRecordHeaderSize;
    // The offset is at most the file size here, so the subtraction cannot wrap. A length below the
    // header size would make the data range run backwards.
    if (bytes.size() - at < length || length < headerSize) {
      error = where + ": " + std::to_string(length) + " bytes do not hold a usbmon record";
      return false;
    }
    const uint8_t* h = bytes.data() + at;
    UsbmonRecord r;
    r.id = load<uint64_t>(h);
    r.type = static_cast<char>(h[8]);
    r.transfer = h[9];
    r.endpoint = h[10];
    r.device = h[11];
    r.bus = load<uint16_t>(h + 12);
    r.hasSetup = h[14] == 0;
    r.seconds = load<int64_t>(h + 16);
    r.microseconds = load<int32_t>(h + 24);
    r.status = load<int32_t>(h + 28);
    r.length = load<uint32_t>(h + 32);
    std::memcpy(r.setup.data(), h + 40, 8);
    if (headerSize == 64) r.interval = load<int32_t>(h + 48);
    // What is left after the header is data: a length of 72 with a 64-byte header gives 8 bytes.
    r.data.assign(h + headerSize, h + length);
    capture.records.push_back(std::move(r));
    at += length;
  }
  return true;
}

bool writeUsbmonCapture(const std::filesystem::path& file, const UsbmonCapture& capture,
                        std::string& error) {
  std::vector<uint8_t> out(kPcapHeaderSize, 0);
  store(out, 0, kPcapMagic);
  store(out, 4, static_cast<uint16_t>(2));
  store(out, 6, static_cast<uint16_t>(4));
  store(out, 16, static_cast<uint32_t>(65535));
  store(out, 20, capture.linkType);
  for (const UsbmonRecord& r : capture.records) {
    std::vector<uint8_t> record = usbmonHeader(r, capture.linkType);
    record.insert(record.end(), r.data.begin(), r.data.end());
    const size_t at = out.size();
    out.resize(at + kRecordHeaderSize);
    // The pcap field has 32 bits; the full 64-bit seconds stay in the usbmon header, which is
    // where the reader takes them from.
    store(out, at, static_cast<uint32_t>(r.seconds));
    store(out, at + 4, static_cast<uint32_t>(r.microseconds));
    store(out, at + 8, static_cast<uint32_t>(record.size()));
    store(out, at + 12, static_cast<uint32_t>(record.size()));
    out.insert(out.end(), record.begin(), record.end());
  }
  std::ofstream stream(file, std::ios::binary | std::ios::trunc);
  stream.write(reinterpret_cast<const char*>(out.data()), static_cast<std::streamsize>(out.size()));
  // Closing flushes the buffer, so a write that fails only then still shows in the test below.
  stream.close();
  if (!stream) {
    error = file.string() + ": cannot be written";
    return false;
  }
  return true;
}

}  // namespace wstest
