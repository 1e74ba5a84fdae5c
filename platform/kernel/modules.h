// Loaded modules: host shared objects named as on the device, and modules built into the
// platform (USBD.DLL) that are only a table of exports. An HMODULE is a handle of the table.
#pragma once
#include <filesystem>
#include <map>
#include <mutex>
#include <string>

#include "kernel/handles.h"

namespace ce::kernel {

class Module : public Object {
 public:
  bool closableByCloseHandle() const override { return false; }
  bool countsAsHandle() const override { return false; }

  HMODULE handle = nullptr;
  std::u16string cePath;
  void* library = nullptr;               // dlopen handle; null for a built-in module
  std::map<std::string, void*> exports;  // a built-in module's exports
  std::string key;                       // where the loaded-module map holds it
  int references = 0;                    // LoadLibraryW minus FreeLibrary
};

// Guards the loaded-module map and the reference counts; recursive, since a module's
// DllMain may load others.
std::recursive_mutex& moduleLock();

// A symbol defined by the module itself (not by a library it links).
void* ownSymbol(const Module& module, const char* name);

// Whether `address` lies in the host shared object of the module (false for a built-in one).
bool holds(const Module& module, const void* address);

std::shared_ptr<Module> findModule(HMODULE handle);

// Register a module so that its HMODULE is valid; returns the handle.
HMODULE enter(const std::shared_ptr<Module>& module);

}  // namespace ce::kernel
