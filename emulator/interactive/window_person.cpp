#include "interactive/window_person.h"

#include <windows.h>

#include <ce/screen.h>
#include <ce/trace.h>
#include <ce/utf8.h>
#include <ce/windows_host.h>

#include "lines/runner.h"
#include "person/session_recorder.h"
#include "script/window_input_text.h"

namespace ce::cesim {

namespace sc = ce::scenario;

WindowPerson::WindowPerson(Session& session, std::function<void()> end)
    : session_(session), end_(std::move(end)), pen_(session.controller) {
  if (session.recorder) {
    // The menu's own strokes are in the recording; the program they started is for the
    // reader.
    stopObservingMenu_ = ce::windows::observeStartMenuRuns([this](const std::u16string& cePath) {
      session_.recorder->comment("the Start menu started " + ce::text::toUtf8(cePath));
    });
  }
  thread_.emplace("the window's person", ce::sched::kHardwarePriority, [this] { takeInputs(); });
}

WindowPerson::~WindowPerson() {
  inputs_.post(0);
  thread_.reset();
  if (stopObservingMenu_) stopObservingMenu_();
}

void WindowPerson::open() {
  inputs_.open();
}

void WindowPerson::post(const sc::WindowInput& input) {
  uint64_t tag = 0;
  {
    std::lock_guard lock(mutex_);
    tag = nextTag_++;
    pending_.emplace(tag, Pending{input, std::nullopt, {}});
  }
  inputs_.post(tag);
}

void WindowPerson::schedule(const sc::Script& script) {
  for (const sc::Line& line : script.lines) {
    const auto* input = std::get_if<sc::WindowInput>(&line.command);
    if (!input || input->kind == sc::WindowInput::Kind::open) continue;
    uint64_t tag = 0;
    {
      std::lock_guard lock(mutex_);
      tag = nextTag_++;
      pending_.emplace(tag, Pending{*input, line.atUs, messageName(line, script.fileName)});
      ++scheduled_;
    }
    inputs_.postAt(*line.atUs, static_cast<uint64_t>(line.number), tag);
  }
}

void WindowPerson::finishScheduled() {
  std::unique_lock lock(mutex_);
  allDone_.waitFor(lock, ce::sched::kForeverMs, {"the window's recorded inputs"},
                   [&] { return scheduled_ == 0; });
}

bool WindowPerson::strayed() const {
  std::lock_guard lock(mutex_);
  return strayed_;
}

void WindowPerson::takeInputs() {
  for (;;) {
    const ce::sched::PostedInput entry = inputs_.wait();
    if (entry.tag == 0) return;
    Pending pending;
    {
      std::lock_guard lock(mutex_);
      auto found = pending_.find(entry.tag);
      pending = std::move(found->second);
      pending_.erase(found);
    }
    if (pending.dueUs && entry.us != *pending.dueUs) {
      std::fprintf(stderr,
                   "%s: expected the device free for this input at %s s, found it busy until "
                   "%s s: the run no longer follows the session it was recorded from\n",
                   pending.position.c_str(), deviceSeconds(*pending.dueUs).c_str(),
                   deviceSeconds(entry.us).c_str());
      std::lock_guard lock(mutex_);
      strayed_ = true;
    }
    perform(pending.input, entry.us);
    if (pending.dueUs) {
      std::lock_guard lock(mutex_);
      --scheduled_;
      allDone_.notifyAll();
    }
  }
}

std::string WindowPerson::nextScreenshot() const {
  std::error_code ec;
  for (int n = 1;; ++n) {
    char name[32];
    std::snprintf(name, sizeof name, "screen-%03d.png", n);
    if (!std::filesystem::exists(outputFile(session_, name), ec)) return name;
  }
}

void WindowPerson::perform(sc::WindowInput input, int64_t us) {
  using Kind = sc::WindowInput::Kind;
  if (input.kind == Kind::shot && input.file.empty()) input.file = nextScreenshot();
  const std::string text = sc::windowInputText(input);
  ce::trace::emit("scenario", "window: " + text);
  if (session_.recorder) session_.recorder->line(us, "window", text);
  switch (input.kind) {
    case Kind::open:
      break;
    case Kind::press:
      pen_.down(input.x, input.y);
      break;
    case Kind::move:
      pen_.move(input.x, input.y);
      break;
    case Kind::release:
      pen_.up();
      break;
    case Kind::keyDown:
    case Kind::keyUp:
      keybd_event(input.virtualKey, 0, input.kind == Kind::keyUp ? KEYEVENTF_KEYUP : 0, 0);
      break;
    case Kind::shot: {
      const std::filesystem::path file = outputFile(session_, input.file);
      std::string error;
      if (ce::screen::writePng(file, error)) {
        session_.terminal.say("cesim: screenshot " + file.string());
      } else {
        std::fprintf(stderr, "cesim: cannot write the screenshot %s: %s\n", file.string().c_str(),
                     error.c_str());
      }
      break;
    }
    case Kind::quit:
      end_();
      break;
  }
}

}  // namespace ce::cesim
