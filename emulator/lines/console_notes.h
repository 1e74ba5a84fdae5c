// What a console line did that its person cannot see on the screen: that an `expect` held,
// where `shot` and `report` put their files, what became of the controller a `plug`
// plugged. It reads only what the host keeps, so the notes change nothing in the run; a
// session's replay says them too, and prints what the session printed.
#pragma once
#include <string>

#include "lines/session.h"
#include "script/scenario_script.h"

namespace ce::cesim {

// For a line that went well; empty when it has nothing to say.
std::string noteOn(const Session& session, const ce::scenario::Line& line);
// "console:3: wrote shot.png" on standard output, when there is a note.
void sayWhatItDid(Session& session, const ce::scenario::Line& line, const std::string& where);

}  // namespace ce::cesim
