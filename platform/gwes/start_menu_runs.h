// Starting the program chosen on the Start menu, and telling the host's observers.
#pragma once
#include <string>

namespace ce::gwes {

// On the shell's thread. A start that fails shows its error in a message box.
void runFromStartMenu(const std::u16string& cePath);

}  // namespace ce::gwes
