/*
 * Starts a program by its path and, when that succeeds, tells the registered observers on the same
 * thread; a failed start ends in a message box and tells no one. Observers are called from a copy
 * of the list with the mutex released, so one of them may register another meanwhile. Taking an
 * observer off also waits until no calls are running, after which its captured data may go.
 */
#include "gwes/start_menu_runs.h"

#include <mutex>
#include <utility>
#include <vector>

#include <ce/image.h>
#include <ce/scheduler.h>
#include <ce/windows_host.h>

#include "kernel/wide_text.h"

namespace ce::gwes {

namespace {

using RunObserver = std::function<void(const std::u16string&)>;

struct RunObservers {
  std::mutex mutex;
  ce::sched::Condition idle;  // no observer is being called
  std::vector<std::pair<int, RunObserver>> list;
  int nextId = 1;
  int calling = 0;
};

RunObservers& runObservers() {
  // Never destroyed: the shell's thread may still run while the process ends.
  static RunObservers* o = new RunObservers;
  return *o;
}

void tellObservers(const std::u16string& cePath) {
  RunObservers& o = runObservers();
  std::vector<RunObserver> observers;
  {
    std::lock_guard lock(o.mutex);
    for (auto& [id, observer] : o.list) observers.push_back(observer);
    // Counted under the same lock as the copy, so a removal either comes before the copy or sees
    // this call as running.
    ++o.calling;
  }
  for (auto& observer : observers) observer(cePath);
  std::lock_guard lock(o.mutex);
  --o.calling;
  o.idle.notifyAll();
}

}  // namespace

void runFromStartMenu(const std::u16string& cePath) {
  ce::image::Program program;
  std::string error;
  if (ce::image::runProgram(cePath, program, error)) {
    tellObservers(cePath);
    return;
  }
  MessageBoxW(nullptr, ce::text::fromUtf8(error).c_str(), u"Start", MB_OK | MB_ICONERROR);
}

}  // namespace ce::gwes

namespace ce::windows {

std::function<void()> observeStartMenuRuns(
    std::function<void(const std::u16string& cePath)> observer) {
  using namespace ce::gwes;
  RunObservers& o = runObservers();
  std::lock_guard lock(o.mutex);
  int id = o.nextId++;
  o.list.emplace_back(id, std::move(observer));
  // Not to be called from inside an observer: the count it waits for includes that very call.
  return [id] {
    RunObservers& o = runObservers();
    std::unique_lock lock(o.mutex);
    std::erase_if(o.list, [&](auto& entry) { return entry.first == id; });
    // A call that took the observer before it went may still be running.
    o.idle.waitFor(lock, ce::sched::kForeverMs, {"the Start menu's run observers"},
                   [&] { return o.calling == 0; });
  };
}

}  // namespace ce::windows
