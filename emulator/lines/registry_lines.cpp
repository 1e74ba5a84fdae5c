// reg, reg-delete and expect reg: straight through the platform's registry calls.
#include <windows.h>

#include <ce/registry_host.h>
#include <ce/utf8.h>

#include <cstring>
#include <sstream>
#include <vector>

#include "machine/device_time.h"
#include "lines/line_handlers.h"

namespace ce::cesim {
namespace {

HKEY rootOf(sc::RegRoot root) {
  switch (root) {
    case sc::RegRoot::localMachine:
      return HKEY_LOCAL_MACHINE;
    case sc::RegRoot::currentUser:
      return HKEY_CURRENT_USER;
    case sc::RegRoot::classesRoot:
      return HKEY_CLASSES_ROOT;
    case sc::RegRoot::users:
      break;
  }
  return HKEY_USERS;
}

// This text is also what expect reg compares, so two values are equal when their texts are. The
// number 255 becomes dword:ff, while the quotes keep a string "dword:ff" from matching it.
std::string describe(const sc::RegValue& v) {
  if (!v.isDword) return "\"" + v.text + "\"";
  std::ostringstream s;
  s << "dword:" << std::hex << v.dword;
  return s.str();
}

// A value read back, in the scenario's own forms.
std::string describe(DWORD type, const std::vector<BYTE>& data) {
  if (type == REG_DWORD && data.size() == sizeof(DWORD)) {
    DWORD n = 0;
    std::memcpy(&n, data.data(), sizeof n);
    return describe(sc::RegValue{true, n, ""});
  }
  if (type == REG_SZ) {
    std::u16string text(data.size() / sizeof(WCHAR), u'\0');
    std::memcpy(text.data(), data.data(), text.size() * sizeof(WCHAR));
    while (!text.empty() && text.back() == u'\0') text.pop_back();
    return describe(sc::RegValue{false, 0, ce::text::toUtf8(text)});
  }
  return "a value of type " + std::to_string(type) + " (" + std::to_string(data.size()) + " bytes)";
}

std::string keyName(const sc::RegKey& key) {
  // The root's number is the index into this table, so its order has to follow that of the RegRoot
  // enumerators.
  static const char* const kRoots[] = {"HKEY_LOCAL_MACHINE", "HKEY_CURRENT_USER",
                                       "HKEY_CLASSES_ROOT", "HKEY_USERS"};
  return std::string(kRoots[static_cast<int>(key.root)]) + "\\" + key.path;
}

}  // namespace

Outcome perform(Session&, const sc::Reg& line) {
  HKEY key = nullptr;
  DWORD disposition = 0;
  std::u16string path = ce::text::fromUtf8(line.key.path);
  std::string problem = ce::registry::keyPathProblem(path);
  if (!problem.empty()) return badInput("reg: " + problem);
  LONG rc = RegCreateKeyExW(rootOf(line.key.root), path.c_str(), 0, nullptr, 0, 0, nullptr, &key,
                            &disposition);
  if (rc != ERROR_SUCCESS) {
    return failed("RegCreateKeyExW on " + keyName(line.key) + " failed with error " +
                  std::to_string(rc));
  }
  if (line.name) {
    std::u16string name = ce::text::fromUtf8(*line.name);
    if (line.value.isDword) {
      DWORD n = line.value.dword;
      rc = RegSetValueExW(key, name.c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&n),
                          sizeof n);
    } else {
      std::u16string text = ce::text::fromUtf8(line.value.text);
      rc = RegSetValueExW(key, name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                          static_cast<DWORD>((text.size() + 1) * sizeof(WCHAR)));
    }
  }
  RegCloseKey(key);
  if (rc != ERROR_SUCCESS) {
    return failed("RegSetValueExW of " + *line.name + " failed with error " + std::to_string(rc));
  }
  return std::nullopt;
}

// Run before anything reads the keys, it gives the registry an image built with the fragment
// holds at boot. A relative FILE is named from the scenario file's folder, as the scenario
// sits beside what it uses.
Outcome perform(Session& s, const sc::RegLoad& line) {
  const std::filesystem::path file = s.scenarioDir / line.file;
  std::string error;
  if (!ce::registry::merge(file, error)) return badInput("reg-load: " + error);
  return std::nullopt;
}

// Deleting what is not there already leaves the registry as the line wants it.
Outcome perform(Session&, const sc::RegDelete& line) {
  std::u16string path = ce::text::fromUtf8(line.key.path);
  LONG rc = ERROR_SUCCESS;
  if (line.name) {
    HKEY key = nullptr;
    rc = RegOpenKeyExW(rootOf(line.key.root), path.c_str(), 0, 0, &key);
    if (rc == ERROR_SUCCESS) {
      rc = RegDeleteValueW(key, ce::text::fromUtf8(*line.name).c_str());
      RegCloseKey(key);
    }
  } else {
    rc = RegDeleteKeyW(rootOf(line.key.root), path.c_str());
  }
  if (rc != ERROR_SUCCESS && rc != ERROR_FILE_NOT_FOUND) {
    return failed("deleting " + keyName(line.key) + (line.name ? " " + *line.name : "") +
                  " failed with error " + std::to_string(rc));
  }
  return std::nullopt;
}

// What the registry holds for the line's value, in the line's own forms.
static std::string found(const sc::ExpectReg& line) {
  HKEY key = nullptr;
  if (RegOpenKeyExW(rootOf(line.key.root), ce::text::fromUtf8(line.key.path).c_str(), 0, 0, &key) !=
      ERROR_SUCCESS) {
    return "no such key";
  }
  std::u16string name = ce::text::fromUtf8(line.name);
  DWORD type = 0;
  DWORD size = 0;
  LONG rc = RegQueryValueExW(key, name.c_str(), nullptr, &type, nullptr, &size);
  std::vector<BYTE> data(size);
  if (rc == ERROR_SUCCESS && size > 0) {
    rc = RegQueryValueExW(key, name.c_str(), nullptr, &type, data.data(), &size);
    data.resize(size);
  }
  RegCloseKey(key);
  return rc == ERROR_SUCCESS ? describe(type, data) : "no such value";
}

Outcome perform(Session&, const sc::ExpectReg& line) {
  std::string wanted = describe(line.value);
  std::string now;
  // Each try reads the registry again and leaves its text in now, so the message shows the last
  // state seen.
  if (holds([&] { return (now = found(line)) == wanted; })) return std::nullopt;
  return failed("expected " + keyName(line.key) + " " + line.name + " = " + wanted + ", found " +
                now);
}

}  // namespace ce::cesim
