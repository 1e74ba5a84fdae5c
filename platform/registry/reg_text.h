// The hive's text form, the registry editor's .reg format:
//   Windows Registry Editor Version 5.00
//   [HKEY_LOCAL_MACHINE\Drivers\USB]
//   "name"="text"        (\\ and \" escaped)
//   "name"=dword:0000000a
//   "name"=hex:01,02     (REG_BINARY)   "name"=hex(7):...  (any other type, in hex)
//   @=...                (the unnamed value)
// A REG_SZ is written as text only when the text form gives back its exact bytes (one
// terminating NUL, none inside, no line breaks); otherwise it is written as hex(1).
#pragma once
#include <string>
#include <string_view>

#include "registry/hive.h"

namespace ce::registry {

std::string toRegText(const Roots& roots);

// Parse a whole file into `roots` (the file's registry alone, nothing else kept); on a fault
// `error` is "<source>:<line>: <what is wrong>" and `roots` is left as it was.
bool parseRegText(std::string_view text, const std::string& source, Roots& roots,
                  std::string& error);

// The same for a fragment as an image build merges it into the image's registry: the keys and
// values alone, without the first line of a whole file.
bool parseRegFragment(std::string_view text, const std::string& source, Roots& roots,
                      std::string& error);

}  // namespace ce::registry
