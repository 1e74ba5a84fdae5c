// The host's key presses ("Alt+F4") as keybd_event sequences.
#include <cctype>
#include <string>
#include <vector>

#include <ce/windows_host.h>

namespace {

std::string lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// Returns 0 for an unknown name. Letters give their upper-case code whatever the case of the name.
int keyCode(std::string_view name) {
  std::string n = lower(name);
  if (n.size() == 1) {
    char c = n[0];
    if (c >= 'a' && c <= 'z') return c - 'a' + 'A';
    if (c >= '0' && c <= '9') return c;
    if (c == '/') return VK_OEM_2;
  }
  // A lone "f" was already taken as the letter. "f4" gives VK_F1 + 3, while "f13" is out of range
  // and ends as unknown.
  if (n.size() >= 2 && n.size() <= 3 && n[0] == 'f') {
    int f = std::atoi(n.c_str() + 1);
    if (f >= 1 && f <= 12) return VK_F1 + f - 1;
  }
  struct Named {
    const char* name;
    int vk;
  };
  static const Named names[] = {{"esc", VK_ESCAPE},     {"escape", VK_ESCAPE}, {"enter", VK_RETURN},
                                {"return", VK_RETURN},  {"tab", VK_TAB},       {"space", VK_SPACE},
                                {"backspace", VK_BACK}, {"left", VK_LEFT},     {"right", VK_RIGHT},
                                {"up", VK_UP},          {"down", VK_DOWN}};
  for (const Named& k : names)
    if (n == k.name) return k.vk;
  return 0;
}

}  // namespace

namespace ce::windows {

bool pressKey(std::string_view keys, std::string& error) {
  std::vector<BYTE> modifiers;
  std::string_view rest = keys;
  // Strips modifiers from the front: "Alt+F4" leaves "F4" with VK_MENU collected. An unknown
  // prefix stays in `rest`, so keyCode rejects the whole remainder.
  for (;;) {
    size_t plus = rest.find('+');
    if (plus == std::string_view::npos || plus + 1 >= rest.size()) break;
    std::string m = lower(rest.substr(0, plus));
    if (m == "alt")
      modifiers.push_back(VK_MENU);
    else if (m == "shift")
      modifiers.push_back(VK_SHIFT);
    else if (m == "ctrl" || m == "control")
      modifiers.push_back(VK_CONTROL);
    else
      break;
    rest = rest.substr(plus + 1);
  }
  // The key is resolved before anything is sent, so a failure leaves no modifier held down.
  int vk = keyCode(rest);
  if (!vk) {
    error = "unknown key \"" + std::string(keys) + "\"";
    return false;
  }
  for (BYTE m : modifiers) keybd_event(m, 0, 0, 0);
  keybd_event(static_cast<BYTE>(vk), 0, 0, 0);
  keybd_event(static_cast<BYTE>(vk), 0, KEYEVENTF_KEYUP, 0);
  // Modifiers are released in reverse order and after the key, so the key's own release still
  // carries them.
  for (auto it = modifiers.rbegin(); it != modifiers.rend(); ++it)
    keybd_event(*it, 0, KEYEVENTF_KEYUP, 0);
  return true;
}

}  // namespace ce::windows
