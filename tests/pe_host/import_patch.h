// Redirects what a loaded module imports: its import address table's entry for `function`
// of `library` (by name, any case) then holds `replacement`. The module's own code is not
// touched; it simply calls what its table says, as through any import.
#pragma once
#include <windows.h>

namespace pe_host {

// False when the module imports no such function.
bool patchImport(HMODULE module, const char* library, const char* function, void* replacement);

}  // namespace pe_host
