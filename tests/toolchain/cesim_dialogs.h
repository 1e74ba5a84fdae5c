// A program's dialog template laid out by cesim's window system, listed as dialog_probe lists
// it under Wine (probe/control_line.h), with a screenshot.
#pragma once
#include <string>
#include <vector>

namespace toolchain_test {

std::vector<std::string> cesimControlList(const std::string& moduleFile, const char16_t* cePath,
                                          int id, const std::string& screenshot);

}  // namespace toolchain_test
