// The device's file system on the host: a CE path ("\Storage Card\Setup\1\TAVRIN1.dll")
// names a file under the image folder the host was given, as in cesim's --image.
#pragma once
#include <string>

namespace pe_host {

void setImageRoot(const std::wstring& folder);
std::wstring hostPath(const std::wstring& cePath);

}  // namespace pe_host
