// What a failure message adds to point the way: the image's programs and libraries, why a
// plugged controller may have no driver, and the button, window or fault a word was near.
#pragma once
#include <string>
#include <string_view>

namespace ce::cesim {

// "its programs are \Storage Card\Setup\Norvik.exe, ..." or "it holds no program".
std::string imageProgramsHint();
// "its libraries are \Storage Card\Setup\1\TAVRIN1.dll, ..." or "it holds no library".
std::string imageLibrariesHint();

// "; did you mean the button \"Install\"? (it differs only in case)" when a button a click
// could reach has a name near `text` (script/near_names.h); empty otherwise.
std::string buttonNearMiss(std::string_view text);
// The same for a window's title.
std::string windowNearMiss(std::string_view title);
// "; did you mean \"no-ack\"? (it differs only in hyphens); the faults are no-ack, ..." for a
// `plug` line's fault that names none; empty for a known fault (its value is what is wrong).
std::string unknownFaultHint(std::string_view fault);

// Whether an `expect trace` text is one only an attached driver gives: a pointer event, a
// line of the driver's debug output or the outcome of an ioctl.
bool needsTheDriver(std::string_view traceText);

// ": the plugged controller 7643/1 has no driver (no client key under ...)" and the like when
// a controller is plugged and no driver took it; empty otherwise.
std::string missingDriverHint();

}  // namespace ce::cesim
