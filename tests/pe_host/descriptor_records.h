// The descriptor bytes read at enumeration as the records GetDeviceInfo returns, in the
// device's memory, read as cesim's stack reads them: the first configuration only, every
// interface setting an entry, an interface's endpoint list only when every endpoint it
// declares arrived, nothing read past the bytes that came.
#pragma once
#include <cstdint>
#include <vector>

namespace pe_host {

LPCUSB_DEVICE buildDeviceRecord(const std::vector<uint8_t>& deviceDescriptor,
                                const std::vector<uint8_t>& configuration);

}  // namespace pe_host
