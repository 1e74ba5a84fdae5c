// The person at the desktop window, on the device's side: a device thread of its own takes
// each of the window's inputs as its input queue delivers it (live from the desktop window,
// or a recorded session's `window:` lines at their device times) and does it: the pen on the
// plugged controller's panel (or the window system's mouse), the device's keys, F12's
// screenshot and the end of the session. The trace and a recording name each "window: ...".
#pragma once
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>

#include <ce/input_queue.h>
#include <ce/scheduler.h>

#include "lines/session.h"
#include "person/person_pen.h"
#include "script/scenario_script.h"

namespace ce::cesim {

class WindowPerson {
 public:
  // `end` ends the session when the window is closed; it does not return.
  WindowPerson(Session& session, std::function<void()> end);
  ~WindowPerson();
  WindowPerson(const WindowPerson&) = delete;
  WindowPerson& operator=(const WindowPerson&) = delete;

  // The window is open (a live one, or a recorded session's `window: open`): an input may
  // come at any time, so a line waiting for the device does not take it for idle.
  void open();
  // Any thread: an input of the live window.
  void post(const ce::scenario::WindowInput& input);
  // The script's `window:` lines, each to come in at its device time.
  void schedule(const ce::scenario::Script& script);
  // The thread that runs the lines: blocks until every scheduled input has been done.
  void finishScheduled();
  // A scheduled input that came in later than its time: the replay no longer follows the
  // session (the message was printed).
  bool strayed() const;

 private:
  struct Pending {
    ce::scenario::WindowInput input;
    std::optional<int64_t> dueUs;  // scheduled
    std::string position;          // the script's line, for messages
  };
  void takeInputs();
  void perform(ce::scenario::WindowInput input, int64_t us);
  std::string nextScreenshot() const;

  Session& session_;
  std::function<void()> end_;
  PersonPen pen_;
  ce::sched::InputQueue inputs_{"the window's person"};
  mutable std::mutex mutex_;
  std::map<uint64_t, Pending> pending_;
  uint64_t nextTag_ = 1;  // 0 ends the person's thread
  int scheduled_ = 0;     // still to come in
  bool strayed_ = false;
  ce::sched::Condition allDone_;
  std::function<void()> stopObservingMenu_;
  std::optional<ce::sched::ServiceThread> thread_;  // last: it uses all of the above
};

}  // namespace ce::cesim
