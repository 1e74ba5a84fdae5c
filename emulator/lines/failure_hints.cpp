#include "lines/failure_hints.h"

#include <windows.h>

#include <algorithm>
#include <optional>
#include <vector>

#include <ce/image.h>
#include <ce/usb_host.h>
#include <ce/utf8.h>
#include <ce/windows_host.h>

#include <device/faults.h>

#include "script/lower_case.h"
#include "script/near_names.h"

namespace ce::cesim {
namespace {

std::string listed(const std::vector<std::u16string>& paths, const std::string& one,
                   const std::string& many) {
  if (paths.empty()) return "it holds no " + one;
  std::string out = "its " + many + " are ";
  for (size_t i = 0; i < paths.size(); ++i) out += (i ? ", " : "") + ce::text::toUtf8(paths[i]);
  return out;
}

// Whether a client key lies under `parent` now.
bool hasClientKey(const std::u16string& parent) {
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, parent.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
    return false;
  WCHAR name[MAX_PATH];
  DWORD length = MAX_PATH;
  // Asking for index 0 is enough: one subkey of any name proves that there is a client key.
  const bool found =
      RegEnumKeyExW(key, 0, name, &length, nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS;
  RegCloseKey(key);
  return found;
}

// The name of `names` that `wanted` likely meant, as "; did you mean the <what> ...".
std::string nearMiss(std::string_view wanted, const std::vector<std::string>& names,
                     const std::string& what) {
  const std::optional<ce::scenario::NearName> near = ce::scenario::nearName(wanted, names);
  if (!near) return {};
  return "; did you mean the " + what + " \"" + near->name + "\"? (" + near->difference + ")";
}

std::vector<std::string> inUtf8(const std::vector<std::u16string>& names) {
  std::vector<std::string> out;
  for (const std::u16string& name : names) out.push_back(ce::text::toUtf8(name));
  return out;
}

std::string whyNoDriver(const ce::usb::PluggedDevice& device) {
  const std::string controller = "the plugged controller " + std::to_string(device.vendor) + "/" +
                                 std::to_string(device.product);
  const std::string under = ce::text::toUtf8(device.lookedUnder);
  const std::string dll = ce::text::toUtf8(device.dll);
  switch (device.client) {
    case ce::usb::ClientState::noKey:
      if (hasClientKey(device.lookedUnder)) {
        return controller + " has no driver (no client key under " + under +
               " when it was plugged; one was written since: unplug and plug again)";
      }
      return controller + " has no driver (no client key under " + under +
             ": install the driver with Ordane or usb-install before the plug)";
    case ce::usb::ClientState::notLoaded:
      return controller + " has no driver (its client key's DLL " + dll + " did not load)";
    case ce::usb::ClientState::noAttach:
      return controller + " has no driver (its client key's DLL " + dll +
             " exports no USBDeviceAttach)";
    case ce::usb::ClientState::refused:
      return "the driver " + dll + " did not accept " + controller +
             " (its debug lines in the trace say why)";
    case ce::usb::ClientState::lookingUp:
    case ce::usb::ClientState::attached:
      break;
  }
  return {};
}

}  // namespace

std::string imageProgramsHint() {
  return listed(ce::image::programs(), "program", "programs");
}

std::string imageLibrariesHint() {
  return listed(ce::image::libraries(), "library", "libraries");
}

bool needsTheDriver(std::string_view traceText) {
  // Pointer events, the driver's debug lines ("TAVRIN: ...", "!TAVRIN:...", "VAVADE: ...")
  // and an ioctl's outcome ("UTP1: code=3 ...").
  const std::string text = ce::scenario::lowerCase(traceText);
  // The marks are in lower case because they are searched in the lowered text. "UTP1: code=3"
  // matches through ": code=".
  for (std::string_view mark : {"mouse_event", "tavrin:", "vavade", ": code="}) {
    if (text.find(mark) != std::string::npos) return true;
  }
  return false;
}

std::string missingDriverHint() {
  // The first device with a reason ends the search. The leading ": " lets callers append the
  // result directly, with nothing added when it is empty.
  for (const ce::usb::PluggedDevice& device : ce::usb::pluggedDevices()) {
    if (std::string why = whyNoDriver(device); !why.empty()) return ": " + why;
  }
  return {};
}

std::string buttonNearMiss(std::string_view text) {
  return nearMiss(text, inUtf8(ce::windows::buttonTexts()), "button");
}

std::string windowNearMiss(std::string_view title) {
  std::vector<std::string> titles;
  for (const ce::windows::Info& w : ce::windows::list())
    if (!w.parent) titles.push_back(ce::text::toUtf8(w.title));
  return nearMiss(title, titles, "window");
}

std::string unknownFaultHint(std::string_view fault) {
  const std::vector<std::string> forms = ce::device::faultForms();
  std::vector<std::string> names;
  std::string list;
  for (const std::string& form : forms) {
    names.push_back(form.substr(0, form.find('=')));
    list += (list.empty() ? "" : ", ") + form;
  }
  const std::string_view name = fault.substr(0, fault.find('='));
  const bool valueGiven = name.size() < fault.size();
  // As meant: with the value given, or the form's placeholder when it needs one.
  auto meant = [&](size_t index) {
    const bool takesValue = forms[index].size() > names[index].size();
    if (!takesValue) return names[index];
    return valueGiven ? names[index] + std::string(fault.substr(name.size())) : forms[index];
  };
  const auto known = std::find(names.begin(), names.end(), name);
  if (known != names.end()) {
    const size_t index = static_cast<size_t>(known - names.begin());
    const bool takesValue = forms[index].size() > names[index].size();
    if (takesValue == valueGiven) return {};  // the value is what is wrong, as the error says
    return "; did you mean \"" + meant(index) + "\"? (" + names[index] +
           (takesValue ? " takes a value)" : " takes no value)");
  }
  std::string hint;
  if (const std::optional<ce::scenario::NearName> near = ce::scenario::nearName(name, names)) {
    const auto index =
        static_cast<size_t>(std::find(names.begin(), names.end(), near->name) - names.begin());
    hint = "; did you mean \"" + meant(index) + "\"? (" + near->difference + ")";
  }
  return hint + "; the faults are " + list;
}

}  // namespace ce::cesim
