// The scenario language: one command a line, checked completely before anything runs.
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "script/scenario_script.h"

namespace ce::scenario {

// Parse a whole scenario: UTF-8 text, a leading byte order mark allowed. On the first bad
// line returns false and sets `error` to "<fileName>:<line>: <command>: expected <what>,
// found \"<word>\"", or, for a NUL byte, malformed UTF-8 or a byte order mark inside the
// text, "<fileName>:<line>: expected ..., found ... at column N".
// `firstLine` numbers the text's first line (a console's lines come one at a time).
bool parse(std::string_view text, std::string_view fileName, Script& script, std::string& error,
           int firstLine = 1);

// One line of usage for every command, in the order `help` lists them (not the times and
// origins of a recorded session's lines, which are no console's).
std::vector<std::string> usage();

}  // namespace ce::scenario
