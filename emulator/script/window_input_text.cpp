/*
 * Turns one window input into its scenario line: a fixed word for the kind, then the position, key
 * name or file where that kind carries one.
 */
#include "script/window_input_text.h"

#include "script/key_names.h"

namespace ce::scenario {

std::string windowInputText(const WindowInput& input) {
  using Kind = WindowInput::Kind;
  auto point = [&](const char* what) {
    return std::string(what) + " " + std::to_string(input.x) + " " + std::to_string(input.y);
  };
  auto key = [&](const char* what) {
    // A key without a name still gets a second word on its line.
    return std::string(what) + " " + keyNameOf(input.virtualKey).value_or("?");
  };
  switch (input.kind) {
    case Kind::open:
      return "open";
    case Kind::press:
      return point("press");
    case Kind::move:
      return point("move");
    case Kind::release:
      return "release";
    case Kind::keyDown:
      return key("key-down");
    case Kind::keyUp:
      return key("key-up");
    case Kind::shot:
      return "shot " + input.file;
    case Kind::quit:
      return "quit";
  }
  // Reached only by a kind that no case above names.
  return {};
}

}  // namespace ce::scenario
