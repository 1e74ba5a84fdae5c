// FindResourceW and friends over the .res bytes embedded in a module.
#include <mutex>
#include <set>

#include <ce/image.h>
#include <ce/resources_host.h>
#include <ce/trace.h>
#include "kernel/scheduler/platform_call.h"

namespace ce::resources {

namespace {

// A null module means the running program's own image.
HMODULE moduleOrProgram(HMODULE module) {
  return module ? module : GetModuleHandleW(nullptr);
}

// A module's parsed resources; a malformed file is reported once.
Parsed parseModule(std::span<const uint8_t> bytes) {
  Parsed parsed = parse(bytes);
  if (!parsed.error.empty()) {
    static std::mutex mutex;
    static std::set<const uint8_t*> reported;
    std::lock_guard lock(mutex);
    // Every lookup parses again, so the address of the bytes is remembered to keep the message
    // from repeating; the lock guards the set shared by all callers.
    if (reported.insert(bytes.data()).second)
      ce::trace::emit("resources", "malformed .res refused: " + parsed.error);
  }
  return parsed;
}

// The entry whose header starts at `handle`, inside the module's resources.
std::optional<Entry> entryOf(HMODULE module, HRSRC handle) {
  auto bytes = ce::image::resources(moduleOrProgram(module));
  auto p = reinterpret_cast<const uint8_t*>(handle);
  // A handle is an address within the module's bytes. One outside them is turned away here, and
  // one inside must still equal an entry's start exactly, so an address in the middle of an entry
  // finds nothing.
  if (bytes.empty() || p < bytes.data() || p >= bytes.data() + bytes.size()) return std::nullopt;
  for (const Entry& e : parseModule(bytes).entries)
    if (bytes.data() + e.offset == p) return e;
  return std::nullopt;
}

std::optional<Entry> findEntry(HMODULE module, LPCWSTR name, LPCWSTR type) {
  auto bytes = ce::image::resources(moduleOrProgram(module));
  Parsed parsed = parseModule(bytes);
  // A module without resources and one whose file is malformed give the same error, before any
  // name is compared.
  if (bytes.empty() || !parsed.error.empty()) {
    SetLastError(ERROR_RESOURCE_DATA_NOT_FOUND);
    return std::nullopt;
  }
  // Remembers whether the type occurred at all, which decides between the "name not found" and
  // "type not found" errors below.
  bool typeSeen = false;
  for (const Entry& e : parsed.entries) {
    if (!matches(e.type, type)) continue;
    typeSeen = true;
    // The first match in file order wins; the entry's language is not compared.
    if (matches(e.name, name)) return e;
  }
  SetLastError(typeSeen ? ERROR_RESOURCE_NAME_NOT_FOUND : ERROR_RESOURCE_TYPE_NOT_FOUND);
  return std::nullopt;
}

}  // namespace

// On failure findEntry has set the last error, so callers can return null without setting their
// own.
std::optional<std::span<const uint8_t>> find(HMODULE module, LPCWSTR name, LPCWSTR type) {
  auto e = findEntry(module, name, type);
  if (!e) return std::nullopt;
  return e->data;
}

}  // namespace ce::resources

using namespace ce::resources;

extern "C" HRSRC WINAPI FindResourceW(HMODULE hModule, LPCWSTR lpName, LPCWSTR lpType) {
  CE_PLATFORM_LEAF("FindResourceW");
  auto e = findEntry(hModule, lpName, lpType);
  if (!e) return nullptr;
  auto bytes = ce::image::resources(moduleOrProgram(hModule));
  // The header's address serves as the handle; entryOf later compares it with each entry's offset
  // to get the entry back, so both must use the same module's bytes.
  return reinterpret_cast<HRSRC>(const_cast<uint8_t*>(bytes.data() + e->offset));
}

extern "C" HGLOBAL WINAPI LoadResource(HMODULE hModule, HRSRC hResInfo) {
  CE_PLATFORM_LEAF("LoadResource");
  auto e = entryOf(hModule, hResInfo);
  if (!e) {
    SetLastError(ERROR_RESOURCE_DATA_NOT_FOUND);
    return nullptr;
  }
  // The data's own address serves as the HGLOBAL, which is why LockResource can return its
  // argument unchanged.
  return const_cast<uint8_t*>(e->data.data());
}

extern "C" LPVOID WINAPI LockResource(HGLOBAL hResData) {
  CE_PLATFORM_LEAF("LockResource");
  return hResData;
}

extern "C" DWORD WINAPI SizeofResource(HMODULE hModule, HRSRC hResInfo) {
  CE_PLATFORM_LEAF("SizeofResource");
  auto e = entryOf(hModule, hResInfo);
  if (!e) {
    SetLastError(ERROR_RESOURCE_DATA_NOT_FOUND);
    return 0;
  }
  // The size of the data alone, without the header or the padding up to the next entry.
  return static_cast<DWORD>(e->data.size());
}
