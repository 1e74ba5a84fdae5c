// The device's file system on the host: a CE path ("\Storage Card\Setup\1\TAVRIN1.dll")
// names a file under the image folder the host was given, as in cesim's --image; and a
// program of the image is told its own file by its CE path, as on the device.
#pragma once
#include <windows.h>

#include <string>

namespace pe_host {

void setImageRoot(const std::wstring& folder);
std::wstring hostPath(const std::wstring& cePath);
// The program module's GetModuleFileNameW answers with CE paths for files of the image.
void giveImagePaths(HMODULE program);

}  // namespace pe_host
