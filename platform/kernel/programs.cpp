// Programs of the image. Each start loads a private copy of the module, so its globals start
// fresh and its static constructors run again, as in a new process. The copy's file is
// removed as soon as it is mapped; the mapping stays after WinMain returns, since the window
// system may still hold the program's window procedures.
#include <ce/image.h>
#include <ce/temporary_files.h>
#include <dlfcn.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <vector>

#include "kernel/modules.h"
#include "kernel/threads.h"
#include "kernel/wide_text.h"

namespace ce::image {
namespace {

using WinMainEntry = int (*)(HINSTANCE, HINSTANCE, LPWSTR, int);
constexpr int kShowNormal = 5;  // SW_SHOW

struct Run {
  bool running = true;
  int exitCode = 0;
};

struct Programs {
  std::mutex lock;
  ce::sched::Condition ended;
  std::map<uint32_t, Run> runs;
  std::vector<std::function<void(uint32_t, int)>> exitCallbacks;
  uint32_t nextId = 1;
};

Programs& programRuns() {
  // Never destroyed: detached platform threads and handles released at exit still use it.
  static Programs& p = *new Programs;
  return p;
}

// The exit callbacks run before waiters see the end, so a waiter sees their effects.
void programEnded(uint32_t id, int exitCode) {
  Programs& p = programRuns();
  std::vector<std::function<void(uint32_t, int)>> callbacks;
  {
    std::lock_guard guard(p.lock);
    callbacks = p.exitCallbacks;
  }
  for (auto& callback : callbacks) callback(id, exitCode);
  {
    std::lock_guard guard(p.lock);
    Run& run = p.runs[id];
    run.running = false;
    run.exitCode = exitCode;
    p.ended.notifyAll();
  }
}

// Ends the program also when its thread is terminated or calls ExitThread.
struct EndOnExit {
  uint32_t id;
  bool returned = false;
  int exitCode = 0;
  ~EndOnExit() {
    if (!returned) {
      std::lock_guard lock(ce::kernel::kernelLock());
      exitCode = static_cast<int>(ce::kernel::currentThread().exitCode);
    }
    programEnded(id, exitCode);
  }
};

std::filesystem::path privateCopyName(const std::filesystem::path& original, uint32_t id) {
  return std::filesystem::temp_directory_path() /
         ("ce-program-" + std::to_string(::getpid()) + "-" + std::to_string(id) + "-" +
          original.filename().string());
}

}  // namespace

bool runProgram(std::u16string_view cePath, Program& program, std::string& error) {
  std::string name = ce::text::toUtf8(cePath);
  std::filesystem::path original = hostPath(cePath);
  std::error_code ec;
  if (!std::filesystem::is_regular_file(original, ec)) {
    error = name + ": no such program in the image";
    return false;
  }
  Programs& p = programRuns();
  uint32_t id;
  {
    std::lock_guard guard(p.lock);
    id = p.nextId++;
  }
  std::filesystem::path copy = privateCopyName(original, id);
  // A temporary of the process's own, so that a stop in the middle removes it too.
  if (!ce::files::makeTemporary([&] {
        const bool copied = std::filesystem::copy_file(
            original, copy, std::filesystem::copy_options::overwrite_existing, ec);
        return copied ? copy : std::filesystem::path();
      })) {
    error = name + ": cannot copy the program: " + (ec ? ec.message() : std::strerror(errno));
    return false;
  }
  void* library = dlopen(copy.c_str(), RTLD_NOW | RTLD_LOCAL);
  const char* why = library ? nullptr : dlerror();
  ce::files::endTemporary(copy, [&] { return std::filesystem::remove(copy, ec); });
  if (!library) {
    error = name + ": cannot load: " + (why ? why : "unknown error");
    return false;
  }
  auto module = std::make_shared<ce::kernel::Module>();
  module->cePath = std::u16string(cePath);
  if (!module->cePath.starts_with(u'\\')) module->cePath.insert(module->cePath.begin(), u'\\');
  module->library = library;
  module->references = 1;
  auto winMain = reinterpret_cast<WinMainEntry>(ce::kernel::ownSymbol(*module, "WinMain"));
  if (!winMain) {
    error = name + ": the program has no WinMain";
    dlclose(library);
    return false;
  }
  HMODULE instance = ce::kernel::enter(module);
  {
    std::lock_guard guard(p.lock);
    p.runs[id] = Run{};
  }
  auto identity = std::make_shared<ce::kernel::ProgramIdentity>(
      ce::kernel::ProgramIdentity{instance, module->cePath, id});
  auto thread = ce::kernel::startThread(
      {[=] {
         EndOnExit end{id};
         char16_t commandLine[1] = {0};
         end.exitCode =
             winMain(reinterpret_cast<HINSTANCE>(instance), nullptr, commandLine, kShowNormal);
         end.returned = true;
         return static_cast<DWORD>(end.exitCode);
       },
       identity, ce::text::toUtf8(module->cePath.substr(module->cePath.find_last_of(u'\\') + 1)),
       THREAD_PRIORITY_NORMAL, false, false});
  if (!thread) {
    error = name + ": cannot start its thread";
    programEnded(id, -1);
    return false;
  }
  program.id = id;
  return true;
}

bool programRunning(const Program& program) {
  Programs& p = programRuns();
  std::lock_guard guard(p.lock);
  auto it = p.runs.find(program.id);
  return it != p.runs.end() && it->second.running;
}

bool waitProgram(const Program& program, uint32_t deviceMs, int& exitCode) {
  Programs& p = programRuns();
  std::unique_lock guard(p.lock);
  auto it = p.runs.find(program.id);
  if (it == p.runs.end()) return false;
  Run& run = it->second;
  if (!p.ended.waitFor(guard, deviceMs, {"the end of a program"}, [&] { return !run.running; })) {
    return false;
  }
  exitCode = run.exitCode;
  return true;
}

void onProgramExit(std::function<void(uint32_t id, int exitCode)> callback) {
  Programs& p = programRuns();
  std::lock_guard guard(p.lock);
  p.exitCallbacks.push_back(std::move(callback));
}

}  // namespace ce::image
