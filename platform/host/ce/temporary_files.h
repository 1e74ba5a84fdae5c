// The process's temporary files and folders: a program's private copy, a file on its way to
// replace another, the fresh state folder of a run without one of its own. Each is made and
// ended under one lock, so that a process told to stop removes every one that is there and
// no new one appears after it: nothing it made for itself stays behind.
#pragma once
#include <filesystem>
#include <functional>

namespace ce::files {

// Runs `make`, which makes a file or folder and returns its path (empty, errno set, when it
// cannot), and notes it as temporary. False when it could not, or the process is stopping
// (errno ECANCELED, nothing made).
bool makeTemporary(const std::function<std::filesystem::path()>& make);
// Ends the temporary `path`: `end` renames it into place or removes it, and the note goes.
// False, with `end` not run, when a stop has removed it already (errno ECANCELED).
bool endTemporary(const std::filesystem::path& path, const std::function<bool()>& end);
// For a process about to leave on a signal: removes every temporary there is (a folder with
// what it holds) and refuses new ones from now on.
void removeTemporariesForStop();

}  // namespace ce::files
