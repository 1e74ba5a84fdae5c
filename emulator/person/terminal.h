// Standard output while a console may be prompting: a notice that comes meanwhile (F12's
// screenshot from the window) takes a line of its own and the prompt comes again after it.
#pragma once
#include <mutex>
#include <string>

namespace ce::cesim {

class Terminal {
 public:
  // The console prompts, its input being a terminal.
  void prompts(bool yes);
  // "cesim> ", when the console prompts; it stays up until taken down.
  void prompt();
  void takeDownPrompt();
  // A line of its own, flushed.
  void say(const std::string& line);

 private:
  std::mutex mutex_;
  bool prompts_ = false;
  bool up_ = false;
};

}  // namespace ce::cesim
