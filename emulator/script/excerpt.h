// A piece of input as a message shows it: its start only when it is long, and bytes that
// would not print (a NUL, a control character) as \xNN, so that a message stays short and
// readable whatever came in.
#pragma once
#include <cstddef>
#include <string>
#include <string_view>

namespace ce::scenario {

// The text, or its first `shown` bytes (whole characters) and "...".
std::string excerpt(std::string_view text, size_t shown);

}  // namespace ce::scenario
