// Which client driver serves a device: the first client key under
// HKLM\Drivers\USB\LoadClients\<vid>_<pid>_<release>\Default\Default, else under
// HKLM\Drivers\USB\LoadClients\<vid>_<pid>\Default\Default (IDs in decimal), with its DLL.
#pragma once
#include <cstdint>
#include <optional>
#include <string>

namespace ce::usb {

struct ClientKey {
  std::u16string name;  // the client key's name, e.g. UTPSTRM
  std::u16string dll;   // its "DLL" value
};

std::optional<ClientKey> findClient(uint16_t vendor, uint16_t product, uint16_t release);

// The registry path of a client registration (USBD.DLL's RegisterClientSettings).
std::u16string clientKeyPath(uint32_t vendor, uint32_t product, uint32_t deviceClass,
                             uint32_t deviceSubClass, uint32_t deviceProtocol,
                             uint32_t interfaceClass, uint32_t interfaceSubClass,
                             uint32_t interfaceProtocol, std::u16string_view client);

}  // namespace ce::usb
