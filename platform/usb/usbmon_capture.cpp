#include "usb/usbmon_capture.h"

#include <pcap/pcap.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

namespace ce::usb {
namespace {

// struct usbmon_packet of the Linux kernel's binary interface, in host byte order.
#pragma pack(push, 1)
struct UsbmonHeader {
  uint64_t id;
  uint8_t type;
  uint8_t xferType;
  uint8_t epnum;
  uint8_t devnum;
  uint16_t busnum;
  char flagSetup;
  char flagData;
  int64_t tsSec;
  int32_t tsUsec;
  int32_t status;
  uint32_t length;
  uint32_t lenCap;
  uint8_t setup[8];
  int32_t interval;
  int32_t startFrame;
  uint32_t xferFlags;
  uint32_t ndesc;
};
#pragma pack(pop)
// The packed fields add up to 16 bytes through flagData, 24 through lenCap, 8 of setup and 16 for
// the last four.
static_assert(sizeof(UsbmonHeader) == 64);

constexpr uint32_t kUrbDirIn = 0x200;
constexpr int kSnapLength = 65535;

// pcap_dump reports nothing; a failed write shows in the stream's error flag or its flush.
bool flushed(pcap_dumper_t* dumper) {
  return pcap_dump_flush(dumper) == 0 && !std::ferror(pcap_dump_file(dumper));
}

}  // namespace

// Nobody can receive a message here, so it is dropped; the call still releases the handles.
UsbmonCapture::~UsbmonCapture() {
  std::string unreported;
  close(unreported);
}

bool UsbmonCapture::open(const std::filesystem::path& file, std::string& error) {
  std::lock_guard lock(mutex_);
  if (dumper_) {
    error = "a capture is already running";
    return false;
  }
  pcap_t* pcap = pcap_open_dead(DLT_USB_LINUX_MMAPPED, kSnapLength);
  if (!pcap) {
    error = "cannot create a capture";
    return false;
  }
  pcap_dumper_t* dumper = pcap_dump_open(pcap, file.c_str());
  if (!dumper) {
    error = pcap_geterr(pcap);  // names the file and the reason
    pcap_close(pcap);
    return false;
  }
  pcap_ = pcap;
  dumper_ = dumper;
  open_.store(true);
  file_ = file;
  failure_.clear();
  return true;
}

bool UsbmonCapture::close(std::string& error) {
  std::lock_guard lock(mutex_);
  if (dumper_) {
    auto* dumper = static_cast<pcap_dumper_t*>(dumper_);
    // The header of a capture without records is still in the buffer.
    if (failure_.empty() && !flushed(dumper)) failed(errno, "");
    pcap_dump_close(dumper);
  }
  if (pcap_) pcap_close(static_cast<pcap_t*>(pcap_));
  dumper_ = nullptr;
  open_.store(false);
  pcap_ = nullptr;
  error = failure_;
  failure_.clear();
  return error.empty();
}

// The caller must hold mutex_, which guards file_ and failure_.
void UsbmonCapture::failed(int error, const std::string& missing) {
  failure_ = "cannot write the capture " + file_.string() + ": " + std::strerror(error) + missing;
}

bool UsbmonCapture::isOpen() const {
  return open_.load();
}

void UsbmonCapture::write(const UsbmonEvent& event) {
  const bool in = (event.endpoint & 0x80) != 0;
  UsbmonHeader header{};
  header.id = event.id;
  header.type = static_cast<uint8_t>(event.type);
  header.xferType = static_cast<uint8_t>(event.transferType);
  header.epnum = event.endpoint;
  header.devnum = event.device;
  header.busnum = event.bus;
  header.flagSetup = event.setup ? 0 : '-';
  if (event.setup) std::memcpy(header.setup, event.setup->data(), 8);
  // usbmon's data flag: 0 when data follows, '<' for an IN submit, '>' for an OUT complete.
  if (!event.data.empty())
    header.flagData = 0;
  else if (event.type == 'S')
    header.flagData = in ? '<' : 0;
  else
    header.flagData = in ? 0 : '>';
  const double seconds = std::floor(event.deviceMs / 1000.0);
  header.tsSec = static_cast<int64_t>(seconds);
  header.tsUsec = static_cast<int32_t>((event.deviceMs - seconds * 1000.0) * 1000.0);
  header.status = event.status;
  header.length = event.urbLength;
  header.lenCap = static_cast<uint32_t>(event.data.size());
  header.interval = event.interval;
  header.startFrame = 0;
  header.xferFlags = in ? kUrbDirIn : 0;
  header.ndesc = 0;

  pcap_pkthdr pkt{};
  pkt.ts.tv_sec = header.tsSec;
  pkt.ts.tv_usec = header.tsUsec;
  pkt.caplen = pkt.len = static_cast<bpf_u_int32>(sizeof(header) + event.data.size());

  std::lock_guard lock(mutex_);
  if (!dumper_ || !failure_.empty()) return;
  record_.resize(pkt.len);
  std::memcpy(record_.data(), &header, sizeof(header));
  if (!event.data.empty())
    std::memcpy(record_.data() + sizeof(header), event.data.data(), event.data.size());
  auto* dumper = static_cast<pcap_dumper_t*>(dumper_);
  pcap_dump(reinterpret_cast<u_char*>(dumper), &pkt, record_.data());
  if (!flushed(dumper)) {
    const int error = errno;
    failed(error, " (records from " + std::to_string(static_cast<uint64_t>(event.deviceMs)) +
                      " ms on are missing)");
  }
}

}  // namespace ce::usb
