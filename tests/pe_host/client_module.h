// The client driver as the stack and the device manager load it: by its CE path in the
// image, its imports given CE's behaviour and its threads watched (driver_threads.h); and the
// client key the stack looks it up by.
#pragma once
#include <windows.h>

#include <cstdint>
#include <string>

namespace pe_host {

HMODULE loadClientModule(const std::wstring& cePath);

struct ClientKey {
  std::wstring name;  // UTPSTRM
  std::wstring dll;   // its DLL value
};

// The first client key under Drivers\USB\LoadClients\<vid>_<pid>_<release>\Default\Default,
// else under <vid>_<pid>\Default\Default (decimal IDs), as cesim's stack looks.
bool findClient(uint16_t vendor, uint16_t product, uint16_t release, ClientKey& found);

}  // namespace pe_host
