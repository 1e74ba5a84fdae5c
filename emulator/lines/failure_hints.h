// What a failure message adds to point the way: the image's programs and libraries, and why
// a plugged controller may have no driver.
#pragma once
#include <string>
#include <string_view>

namespace ce::cesim {

// "its programs are \Storage Card\Setup\Norvik.exe, ..." or "it holds no program".
std::string imageProgramsHint();
// "its libraries are \Storage Card\Setup\1\TAVRIN1.dll, ..." or "it holds no library".
std::string imageLibrariesHint();

// Whether an `expect trace` text is one only an attached driver gives: a pointer event, a
// line of the driver's debug output or the outcome of an ioctl.
bool needsTheDriver(std::string_view traceText);

// ": the plugged controller 7643/1 has no driver (no client key under ...)" and the like when
// a controller is plugged and no driver took it; empty otherwise.
std::string missingDriverHint();

}  // namespace ce::cesim
