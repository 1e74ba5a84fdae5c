// What a console line did that its person cannot see on the screen: where `shot` and
// `report` put their files, what became of the controller a `plug` plugged. It reads only
// what the host keeps, so a session's replay, without the notes, runs the same.
#pragma once
#include <string>

#include "script/scenario_script.h"
#include "session.h"

namespace ce::cesim {

// Empty when the line has nothing to say.
std::string noteOn(const Session& session, const ce::scenario::Line& line);

}  // namespace ce::cesim
