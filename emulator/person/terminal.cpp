#include "person/terminal.h"

#include <cstdio>

namespace ce::cesim {

namespace {
constexpr const char* kPrompt = "cesim> ";
}

void Terminal::prompts(bool yes) {
  std::lock_guard lock(mutex_);
  prompts_ = yes;
}

void Terminal::prompt() {
  std::lock_guard lock(mutex_);
  if (!prompts_) return;
  std::fputs(kPrompt, stdout);
  std::fflush(stdout);
  up_ = true;
}

void Terminal::takeDownPrompt() {
  std::lock_guard lock(mutex_);
  up_ = false;
}

void Terminal::say(const std::string& line) {
  std::lock_guard lock(mutex_);
  // The prompt's line stays as it was; the notice goes below it, and the prompt again.
  std::printf("%s%s\n%s", up_ ? "\n" : "", line.c_str(), up_ ? kPrompt : "");
  std::fflush(stdout);
}

}  // namespace ce::cesim
