// LoadLibraryW and friends. Loading the same module twice gives the same HMODULE, counted;
// the last FreeLibrary detaches and unloads it.
#include <ce/image.h>
#include <ce/trace.h>
#include <dlfcn.h>
#include <link.h>

#include <algorithm>
#include <cstring>

#include "kernel/modules.h"
#include "kernel/scheduler/platform_call.h"
#include "kernel/threads.h"
#include "kernel/wide_text.h"

namespace ce::kernel {
namespace {

// As the device declares a library's entry point; a module that declares it otherwise is
// called through the wrong type.
using DllMainEntry = BOOL (*)(HANDLE, DWORD, LPVOID);

// Keys start with "builtin:" or "file:", so a built-in module and a file of the same name have
// separate entries.
std::map<std::string, std::shared_ptr<Module>>& loaded() {
  // Never destroyed: detached platform threads and handles released at exit still use it.
  static auto& m = *new std::map<std::string, std::shared_ptr<Module>>;
  return m;
}

std::u16string_view leafName(std::u16string_view path) {
  size_t slash = path.find_last_of(u"\\/");
  return slash == std::u16string_view::npos ? path : path.substr(slash + 1);
}

std::string builtinKey(std::u16string_view name) {
  return "builtin:" + ce::text::toUtf8(ce::text::folded(leafName(name)));
}

std::u16string absoluteCePath(std::u16string_view path) {
  std::u16string out(path);
  std::replace(out.begin(), out.end(), u'/', u'\\');
  if (!out.starts_with(u'\\')) out.insert(out.begin(), u'\\');
  return out;
}

// "\app.exe" gives an empty string, so appending a backslash and a name still forms a proper root
// path.
std::u16string folderOf(std::u16string_view cePath) {
  size_t slash = cePath.find_last_of(u'\\');
  return std::u16string(slash == std::u16string_view::npos ? u"" : cePath.substr(0, slash));
}

// Where a name without a folder is looked for: the program's folder, \Windows, the root.
std::vector<std::u16string> candidates(std::u16string_view name) {
  // A name with a folder is tried at that one place only.
  if (name.find_first_of(u"\\/") != std::u16string_view::npos) return {absoluteCePath(name)};
  std::vector<std::u16string> list;
  // For "a.dll" and the program "\Storage Card\Setup\Norvik.exe" the list is "\Storage
  // Card\Setup\a.dll", "\Windows\a.dll", "\a.dll".
  if (const auto& program = currentThread().program) {
    list.push_back(folderOf(program->cePath) + u"\\" + std::u16string(name));
  }
  list.push_back(u"\\Windows\\" + std::u16string(name));
  list.push_back(u"\\" + std::u16string(name));
  return list;
}

// The module must have been entered first, since its handle is passed on. A module without a
// DllMain counts as having succeeded.
void callDllMain(const Module& module, DWORD reason, BOOL* result) {
  auto entry = reinterpret_cast<DllMainEntry>(ownSymbol(module, "DllMain"));
  BOOL ok = entry ? entry(reinterpret_cast<HANDLE>(module.handle), reason, nullptr) : TRUE;
  if (result) *result = ok;
}

// Under moduleLock: open a host shared object as a module known by `key`.
HMODULE openModule(const std::filesystem::path& hostFile, std::u16string_view cePath,
                   const std::string& key) {
  // A module already loaded is only counted again; its DllMain does not run a second time.
  auto found = loaded().find(key);
  if (found != loaded().end()) {
    ++found->second->references;
    return found->second->handle;
  }
  // RTLD_NOW makes unresolved functions fail here rather than at their first call, and RTLD_LOCAL
  // keeps the module's symbols from resolving references in modules loaded later.
  void* library = dlopen(hostFile.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!library) {
    const char* why = dlerror();
    ce::trace::emit("loader", std::string("cannot load ") + hostFile.string() + ": " +
                                  (why ? why : "unknown error"));
    SetLastError(ERROR_MOD_NOT_FOUND);
    return nullptr;
  }
  auto module = std::make_shared<Module>();
  module->cePath = absoluteCePath(cePath);
  module->library = library;
  module->key = key;
  module->references = 1;
  // Table and map are filled before DllMain runs, so it receives a valid handle, and a nested load
  // of the same file finds this entry.
  enter(module);
  loaded()[key] = module;
  BOOL ok;
  callDllMain(*module, DLL_PROCESS_ATTACH, &ok);
  if (!ok) {
    // Both entries go before the library is closed, so no new lookup finds a module whose code is
    // gone.
    loaded().erase(key);
    remove<Module>(module->handle);
    dlclose(library);
    SetLastError(ERROR_DLL_INIT_FAILED);
    return nullptr;
  }
  return module->handle;
}

// Links and ".." are resolved, so different paths to one file give one key; if that fails, the
// path is used as it stands.
std::string keyOf(const std::filesystem::path& hostFile) {
  std::error_code ec;
  auto canonical = std::filesystem::weakly_canonical(hostFile, ec);
  return "file:" + (ec ? hostFile : canonical).string();
}

}  // namespace

std::recursive_mutex& moduleLock() {
  // Never destroyed: detached platform threads and handles released at exit still use it.
  static std::recursive_mutex& m = *new std::recursive_mutex;
  return m;
}

void* ownSymbol(const Module& module, const char* name) {
  if (!module.library) {
    auto it = module.exports.find(name);
    return it == module.exports.end() ? nullptr : it->second;
  }
  // dlsym also searches the libraries this one depends on, hence the check of where the symbol
  // lies. Without it, a module lacking a DllMain could run that of a dependency.
  void* symbol = dlsym(module.library, name);
  return symbol && holds(module, symbol) ? symbol : nullptr;
}

bool holds(const Module& module, const void* address) {
  if (!module.library) return false;
  Dl_info info;
  link_map* map = nullptr;
  // Compares the file the loader reports for the address with the one it reports for the library.
  return dladdr(address, &info) && dlinfo(module.library, RTLD_DI_LINKMAP, &map) == 0 && map &&
         info.dli_fname && std::strcmp(info.dli_fname, map->l_name) == 0;
}

std::shared_ptr<Module> findModule(HMODULE handle) {
  return find<Module>(reinterpret_cast<HANDLE>(handle));
}

// The table shares ownership, so the module lives at least until its handle is removed.
HMODULE enter(const std::shared_ptr<Module>& module) {
  module->handle = reinterpret_cast<HMODULE>(insert(module));
  return module->handle;
}

}  // namespace ce::kernel

namespace ce::image {

void registerBuiltin(std::u16string_view name, std::map<std::string, void*> exports) {
  using namespace ce::kernel;
  std::lock_guard guard(moduleLock());
  std::string key = builtinKey(name);
  // A new name gets a null entry that is filled below. Registering a name again replaces its
  // exports but keeps its handle and count.
  auto& module = loaded()[key];
  if (!module) {
    module = std::make_shared<Module>();
    module->cePath = u"\\Windows\\" + std::u16string(leafName(name));
    module->key = key;
    enter(module);
  }
  module->exports = std::move(exports);
}

// The span points into the module's own memory, so it is valid only while the module stays loaded.
// It is empty when either bound is absent.
std::span<const uint8_t> resources(HMODULE module) {
  auto m = ce::kernel::findModule(module);
  if (!m) return {};
  std::lock_guard guard(ce::kernel::moduleLock());
  auto* begin = static_cast<const uint8_t*>(ce::kernel::ownSymbol(*m, "ce_resources_begin"));
  auto* end = static_cast<const uint8_t*>(ce::kernel::ownSymbol(*m, "ce_resources_end"));
  if (!begin || !end || end < begin) return {};
  return {begin, end};
}

HMODULE loadHostModule(const std::filesystem::path& hostFile, std::u16string_view cePath) {
  using namespace ce::kernel;
  std::lock_guard guard(moduleLock());
  // The key is made as in LoadLibraryW, so loading the same file by either way shares one module
  // and one count.
  return openModule(hostFile, cePath, keyOf(hostFile));
}

}  // namespace ce::image

using namespace ce::kernel;

extern "C" {

HMODULE WINAPI LoadLibraryW(LPCWSTR lpLibFileName) {
  CE_PLATFORM_CALL("LoadLibraryW");
  std::u16string_view name = ce::text::view(lpLibFileName);
  if (name.empty()) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  std::lock_guard guard(moduleLock());
  // Built-in modules come first and are matched by leaf name, so they win over a file of that name
  // even when a folder is given.
  auto builtin = loaded().find(builtinKey(name));
  if (builtin != loaded().end()) {
    ++builtin->second->references;
    return builtin->second->handle;
  }
  for (const auto& cePath : candidates(name)) {
    std::filesystem::path host = ce::image::hostPath(cePath);
    std::error_code ec;
    // The first existing file decides: if it fails to load, later candidates are not tried.
    if (std::filesystem::is_regular_file(host, ec)) return openModule(host, cePath, keyOf(host));
  }
  SetLastError(ERROR_MOD_NOT_FOUND);
  return nullptr;
}

BOOL WINAPI FreeLibrary(HMODULE hLibModule) {
  CE_PLATFORM_CALL("FreeLibrary");
  std::lock_guard guard(moduleLock());
  auto module = findModule(hLibModule);
  // A built-in module starts at zero references, so freeing it without a matching load is refused.
  if (!module || module->references <= 0) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  // A built-in module stays registered at zero, ready to be loaded again.
  if (--module->references > 0 || !module->library) return TRUE;
  // DllMain needs its code mapped and its handle valid, so it runs before the removal and dlclose.
  callDllMain(*module, DLL_PROCESS_DETACH, nullptr);
  loaded().erase(module->key);
  remove<Module>(module->handle);
  dlclose(module->library);
  // A thread in GetProcAddressW may still hold this module while waiting for the lock; with null
  // here, ownSymbol looks in the empty exports instead of using a closed library.
  module->library = nullptr;
  return TRUE;
}

FARPROC WINAPI GetProcAddressW(HMODULE hModule, LPCWSTR lpProcName) {
  CE_PLATFORM_CALL("GetProcAddressW");
  auto module = findModule(hModule);
  if (!module) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  // Ordinals and names outside ASCII are not exported by any module here.
  std::string name;
  // Values up to 0xFFFF are ordinals rather than pointers and must not be read as text.
  bool ascii = reinterpret_cast<uintptr_t>(lpProcName) > 0xFFFF;
  for (char16_t c : ce::text::view(ascii ? lpProcName : nullptr)) {
    if (c > 0x7F) ascii = false;
    name += static_cast<char>(c);
  }
  void* symbol = nullptr;
  if (ascii && !name.empty()) {
    // Keeps FreeLibrary from closing the library during the lookup.
    std::lock_guard guard(moduleLock());
    symbol = ownSymbol(*module, name.c_str());
  }
  if (!symbol) SetLastError(ERROR_PROC_NOT_FOUND);
  return reinterpret_cast<FARPROC>(symbol);
}

BOOL WINAPI DisableThreadLibraryCalls(HMODULE) {
  CE_PLATFORM_CALL("DisableThreadLibraryCalls");
  return TRUE;
}

DWORD WINAPI GetModuleFileNameW(HMODULE hModule, LPWSTR lpFilename, DWORD nSize) {
  CE_PLATFORM_CALL("GetModuleFileNameW");
  std::u16string path;
  if (!hModule) {
    const auto& program = currentThread().program;
    if (program) path = program->cePath;
  } else if (auto module = findModule(hModule)) {
    path = module->cePath;
  }
  if (path.empty()) {
    SetLastError(ERROR_MOD_NOT_FOUND);
    return 0;
  }
  if (!lpFilename || nSize == 0) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  // One place is kept for the terminator. With nSize 4, "\Windows\a.dll" is cut to "\Wi" and 4 is
  // returned; a path that fits returns its length without the terminator.
  size_t n = std::min<size_t>(path.size(), nSize - 1);
  std::copy_n(path.data(), n, lpFilename);
  lpFilename[n] = 0;
  if (n < path.size()) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return nSize;
  }
  return static_cast<DWORD>(n);
}

HMODULE WINAPI GetModuleHandleW(LPCWSTR lpModuleName) {
  CE_PLATFORM_CALL("GetModuleHandleW");
  if (!lpModuleName) {
    const auto& program = currentThread().program;
    if (program) return program->module;
    SetLastError(ERROR_MOD_NOT_FOUND);
    return nullptr;
  }
  std::u16string_view name = ce::text::view(lpModuleName);
  bool withFolder = name.find_first_of(u"\\/") != std::u16string_view::npos;
  std::u16string wanted = withFolder ? absoluteCePath(name) : std::u16string(name);
  std::lock_guard guard(moduleLock());
  for (const auto& [key, module] : loaded()) {
    std::u16string_view have = module->cePath;
    // Without a folder, the first equal leaf name in key order wins, so built-in modules come
    // before files. The reference count is left alone.
    if (ce::text::equalFolded(withFolder ? have : leafName(have), wanted)) return module->handle;
  }
  SetLastError(ERROR_MOD_NOT_FOUND);
  return nullptr;
}

}  // extern "C"
