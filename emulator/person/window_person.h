// The person at the window: the mouse is the pen, the keyboard the device's, F12 a
// screenshot and Ctrl+Q the end. With --record every action goes into the recording; what
// the person does with the Start menu goes in as the `run` of the program it started.
#pragma once
#include <SDL.h>

#include <atomic>
#include <functional>

#include "person/person_pen.h"
#include "session.h"

namespace ce::cesim {

class WindowPerson {
 public:
  explicit WindowPerson(Session& session);
  ~WindowPerson();

  // False when the person asked to quit.
  bool take(const SDL_Event& event);

 private:
  template <class Action>
  void record(Action action);
  bool key(const SDL_KeyboardEvent& event);

  Session& session_;
  PersonPen pen_;
  // The last stroke went to the Start menu: the program it starts is the person's.
  std::atomic<bool> menuStroke_ = false;
  std::function<void()> stopObservingMenu_;
};

}  // namespace ce::cesim
