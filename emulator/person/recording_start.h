// The start of a recording (--record): its first lines say how it was made and how to
// replay it, in the words the person used (the command as typed), and the state folder is
// kept as the session found it, since the session changes it and its replay must start
// where the session started.
#pragma once
#include <string>
#include <vector>

#include "command_line/options.h"
#include "command_line/output_paths.h"
#include "person/session_recorder.h"

namespace ce::cesim {

// `args` is the command line, the program's name first; `savedState` where the state
// folder is kept for the replay (RunFiles::savedState), empty for none. Before the device
// boots (it reads the state folder). False with a message.
bool startRecording(const Options& options, const std::filesystem::path& savedState,
                    const std::vector<std::string>& args, SessionRecorder& recorder,
                    std::string& error);

}  // namespace ce::cesim
