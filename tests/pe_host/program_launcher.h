// Runs a program of the image (Norvik.exe) with the host inside its process: the program
// starts suspended, the host's coredll.dll is loaded into it and plays the scenario's lines up
// to `run`, then the program runs and the host plays the rest beside it (program_session.h).
#pragma once
#include <string>

namespace pe_host {

// The program's exit status, or 2 with the reason on standard error.
int launchProgram(const std::string& image, const std::string& program, const std::string& scenario,
                  const std::string& trace, const std::string& shots);

}  // namespace pe_host
