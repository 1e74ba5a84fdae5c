/*
 * Builds the shell command that replays a session, then opens the recording with that command in
 * its first lines. The state folder is copied before the recorder opens its file, so a failed copy
 * returns false with no recording file opened. Both the typed command and the replay command pass
 * through the same quoting, so each can be pasted into a shell.
 */
#include "person/recording_start.h"

#include <filesystem>

namespace ce::cesim {
namespace {

// A word as a shell reads it back.
std::string shellWord(const std::string& word) {
  // An empty word fails this test too and comes out as '', since a shell would otherwise drop it.
  if (!word.empty() && word.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ"
                                              "0123456789-_./=:,+@%") == std::string::npos)
    return word;
  std::string quoted = "'";
  // A single quote cannot stand inside single quotes, so it closes them, adds an escaped quote and
  // opens them again: it's becomes 'it'\''s'.
  for (char c : word) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

std::string commandLine(const std::vector<std::string>& args) {
  std::string line;
  for (const std::string& arg : args) line += (line.empty() ? "" : " ") + shellWord(arg);
  return line;
}

// The replay's own folder for its shots and reports, beside the recording.
std::filesystem::path replayOut(const std::filesystem::path& recording) {
  std::filesystem::path out = recording;
  // The extension goes first: runs/a.txt gives runs/a-replay.
  out.replace_extension();
  return out.string() + "-replay";
}

}  // namespace

std::filesystem::path savedStateOf(const std::filesystem::path& recording) {
  return recording.string() + ".state";
}

bool startRecording(const Options& options, const std::vector<std::string>& args,
                    SessionRecorder& recorder, std::string& error) {
  const std::filesystem::path& recording = *options.record;
  std::vector<std::string> replay{args.front(), "--image", options.image.string()};
  if (options.width != 640 || options.height != 480)
    replay.insert(replay.end(), {"--screen", std::to_string(options.width) + "x" +
                                                 std::to_string(options.height)});
  if (!options.taskbar) replay.push_back("--no-taskbar");
  if (options.scheduleSeed)
    replay.insert(replay.end(), {"--schedule-seed", std::to_string(*options.scheduleSeed)});
  replay.insert(replay.end(), {"--out", replayOut(recording).string()});
  std::string howToReplay;
  std::error_code ec;
  if (options.state && std::filesystem::exists(*options.state, ec)) {
    const std::filesystem::path saved = savedStateOf(recording);
    // A folder left by an earlier recording of the same name would mix its files into this copy or
    // make it fail.
    std::filesystem::remove_all(saved, ec);
    std::filesystem::copy(*options.state, saved, std::filesystem::copy_options::recursive, ec);
    if (ec) {
      error = "cesim: cannot keep the state folder " + options.state->string() + " in " +
              saved.string() + " for the replay: " + ec.message();
      return false;
    }
    // COPY is a placeholder for the person to fill in, explained by the text that follows the
    // command.
    replay.insert(replay.end(), {"--state", "COPY"});
    howToReplay = "  where COPY is a copy of " + shellWord(saved.string()) + ", the state folder " +
                  shellWord(options.state->string()) + " as the session found it\n" +
                  "  (every run changes its state folder: a copy keeps this one as it is)\n";
  }
  replay.push_back(recording.string());
  howToReplay = "Replay it with " + commandLine(replay) + "\n" + howToReplay +
                "(add expect lines to make it a test)";
  if (!recorder.open(recording, commandLine(args), howToReplay, error)) return false;
  if (options.window) recorder.line(std::nullopt, "window", "open");
  return true;
}

}  // namespace ce::cesim
