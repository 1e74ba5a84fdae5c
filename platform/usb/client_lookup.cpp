/*
 * Builds key paths under LoadClients from USB numbers and reads a client's name and DLL from the
 * registry. Both public functions form their paths with segment, so a path from clientKeyPath with
 * no class information given has the shape findClient searches. findClient hands its candidate
 * paths, the more specific one first, to firstClientUnder and stops at the first that yields a
 * client.
 */
#include "usb/client_lookup.h"

#include <usbdi.h>
#include <windows.h>

#include "kernel/wide_text.h"

namespace ce::usb {
namespace {

constexpr char16_t kLoadClients[] = u"Drivers\\USB\\LoadClients\\";

// "Default" for a field that matches anything, else the numbers joined by underscores,
// as far as they are given.
std::u16string segment(std::initializer_list<uint32_t> fields) {
  std::string text;
  for (uint32_t field : fields) {
    // The first missing field ends the text, even if later ones are given: 3, USB_NO_INFO, 2 gives
    // "3", and a missing first field gives "Default".
    if (field == USB_NO_INFO) break;
    if (!text.empty()) text += '_';
    text += std::to_string(field);
  }
  return text.empty() ? u"Default" : ce::text::fromUtf8(text);
}

std::optional<ClientKey> firstClientUnder(const std::u16string& path) {
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
    return std::nullopt;
  std::optional<ClientKey> found;
  WCHAR name[MAX_PATH];
  DWORD nameLength = MAX_PATH;
  // Only subkey 0 is looked at; if it has no usable DLL value, the path counts as having no
  // client.
  if (RegEnumKeyExW(key, 0, name, &nameLength, nullptr, nullptr, nullptr, nullptr) ==
      ERROR_SUCCESS) {
    HKEY client = nullptr;
    if (RegOpenKeyExW(key, name, 0, KEY_READ, &client) == ERROR_SUCCESS) {
      WCHAR dll[MAX_PATH] = {};
      DWORD type = 0;
      // One character less than the zeroed buffer is offered, so the text ends in a NUL even if
      // the stored value lacks one, as the length count below needs. A longer value makes the
      // query fail.
      DWORD bytes = sizeof(dll) - sizeof(WCHAR);
      if (RegQueryValueExW(client, u"DLL", nullptr, &type, reinterpret_cast<LPBYTE>(dll), &bytes) ==
              ERROR_SUCCESS &&
          type == REG_SZ)
        found = ClientKey{std::u16string(name, nameLength),
                          std::u16string(dll, std::char_traits<char16_t>::length(dll))};
      RegCloseKey(client);
    }
  }
  RegCloseKey(key);
  return found;
}

}  // namespace

std::optional<ClientKey> findClient(uint16_t vendor, uint16_t product, uint16_t release) {
  const std::u16string ids = segment({vendor, product});
  // Vendor 1118, product 5 and release 256 try "1118_5_256" and then "1118_5".
  for (const std::u16string& first : {ids + u"_" + segment({release}), ids}) {
    if (auto client = firstClientUnder(kLoadClients + first + u"\\Default\\Default")) return client;
  }
  return std::nullopt;
}

std::u16string clientKeyPath(uint32_t vendor, uint32_t product, uint32_t deviceClass,
                             uint32_t deviceSubClass, uint32_t deviceProtocol,
                             uint32_t interfaceClass, uint32_t interfaceSubClass,
                             uint32_t interfaceProtocol, std::u16string_view client) {
  return kLoadClients + segment({vendor, product}) + u"\\" +
         segment({deviceClass, deviceSubClass, deviceProtocol}) + u"\\" +
         segment({interfaceClass, interfaceSubClass, interfaceProtocol}) + u"\\" +
         std::u16string(client);
}

}  // namespace ce::usb
