#include "person/recording_start.h"

#include <ce/temporary_files.h>
#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "machine/state_folder.h"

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

// The session's run told again from its recording: on the virtual clock without the person
// (the recording holds what they did), into a folder of its own, from the copy of the state
// folder, without writing over the session's trace and capture.
Options replayOptions(const Options& session) {
  Options replay = session;
  replay.window = false;
  replay.console = false;
  replay.record.reset();
  replay.trace.reset();
  replay.pcap.reset();
  if (replay.clock == ce::sched::ClockKind::virtualTime) replay.speed.reset();
  if (replay.state) replay.state = "COPY";
  replay.out = replayOut(*session.record);
  replay.scenario = session.record->string();
  return replay;
}

// Copies the state folder to `saved`, which must not be there yet: into a temporary folder
// beside it first, renamed into place once whole, so that a stop or a failure leaves none.
// Its lock file stays behind: the copy is not in use.
bool keepState(const std::filesystem::path& state, const std::filesystem::path& saved,
               std::string& error) {
  namespace fs = std::filesystem;
  const fs::path temp =
      saved.parent_path() / ("." + saved.filename().string() + ".tmp-" + std::to_string(getpid()));
  std::error_code copyError, ignored;
  const bool made = ce::files::makeTemporary([&] {
    fs::copy(state, temp, fs::copy_options::recursive, copyError);
    return fs::exists(temp, ignored) ? temp : fs::path();
  });
  int why = errno;
  if (made) {
    if (!copyError) fs::remove(temp / kLockFileName, ignored);
    const bool kept = ce::files::endTemporary(temp, [&] {
      if (!copyError &&
          renameat2(AT_FDCWD, temp.c_str(), AT_FDCWD, saved.c_str(), RENAME_NOREPLACE) == 0)
        return true;
      why = errno;
      fs::remove_all(temp, ignored);
      return false;
    });
    if (kept) return true;
  }
  error = "cesim: cannot keep the state folder " + state.string() + " in " + saved.string() +
          " for the replay: " + (copyError ? copyError.message() : std::strerror(why));
  return false;
}

}  // namespace

bool startRecording(const Options& options, const std::filesystem::path& savedState,
                    const std::vector<std::string>& args, SessionRecorder& recorder,
                    std::string& error) {
  const std::filesystem::path& recording = *options.record;
  std::vector<std::string> replay = optionArguments(replayOptions(options));
  replay.insert(replay.begin(), args.front());
  std::string howToReplay;
  if (!savedState.empty()) {
    if (!keepState(*options.state, savedState, error)) return false;
    howToReplay = "  where COPY is a copy of " + shellWord(savedState.string()) +
                  ", the state folder " + shellWord(options.state->string()) +
                  " as the session found it\n" +
                  "  (every run changes its state folder: a copy keeps this one as it is)\n";
  }
  howToReplay = "Replay it with " + commandLine(replay) + "\n" + howToReplay +
                "(add expect lines to make it a test)";
  if (!recorder.open(recording, commandLine(args), howToReplay, error)) return false;
  if (options.window) recorder.line(std::nullopt, "window", "open");
  return true;
}

}  // namespace ce::cesim
