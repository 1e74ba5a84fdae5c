// The scenario language: one command a line, checked completely before anything runs.
#pragma once
#include <string>
#include <string_view>

#include "scenario_script.h"

namespace ce::scenario {

// Parse a whole scenario. On the first bad line returns false and sets `error` to
// "<fileName>:<line>: <command>: expected <what>, found \"<word>\"".
bool parse(std::string_view text, std::string_view fileName, Script& script, std::string& error);

}  // namespace ce::scenario
