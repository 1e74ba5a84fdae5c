// The lines of the person at a running program's windows, as cesim plays them, on the
// desktop Wine draws: `wait-for` and `wait-gone` (a window of the program with that title or
// class), `click` (the desktop's mouse on the program's button with that text), `calibrate`
// (the pen on each of the nine targets until its mark turns yellow, watching the screen's
// pixels as cesim watches its framebuffer), `key` (a letter, Esc, Enter or F4 on the focused
// window) and `shot` (the screen as a BMP in the shot folder).
#pragma once
#include <string>
#include <vector>

namespace pe_host {

class Player;

void setShotFolder(const std::string& folder);

// False when the line is none of these.
bool playWindowLine(Player& player, const std::vector<std::string>& w);

}  // namespace pe_host
