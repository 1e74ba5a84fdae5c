// Settings load at attach, their push into the controller, and the write-back used by
// the setting control codes.
#include "settings.h"

#include "build_identity.h"
#include "utp_commands.h"
#include "utpcusb.h"

#define TAVRIN_SETTING_MAX 3
#define TAVRIN_HID_MODE_FALLBACK 2

namespace {
// The value's four bytes as a little-endian number, whatever its type; a missing value, or
// one that is not four bytes long, loads as `missing`.
DWORD ReadDword(HKEY key, LPCWSTR name, DWORD missing) {
  BYTE data[4] = {};
  DWORD size = sizeof(data);
  if (RegQueryValueExW(key, name, NULL, NULL, data, &size) != ERROR_SUCCESS || size != sizeof(data))
    return missing;
  return data[0] | data[1] << 8 | data[2] << 16 | static_cast<DWORD>(data[3]) << 24;
}

// The low byte, brought into 0..3.
BYTE LoadRanged(HKEY key, LPCWSTR name, BYTE fallback) {
  const BYTE low = static_cast<BYTE>(ReadDword(key, name, fallback) & 0xFF);
  return low > TAVRIN_SETTING_MAX ? fallback : low;
}
}  // namespace

void UTPCUSB::LoadSettings() {
  HKEY key = NULL;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, TAVRIN_CLIENT_KEY, 0, KEY_READ, &key) != ERROR_SUCCESS)
    return;
  Rotation.Write(LoadRanged(key, TAVRIN_VALUE_ROTATION, 0));
  ReportMode.Write(LoadRanged(key, TAVRIN_VALUE_REPORT_MODE, 0));
  HIDMode.Write(LoadRanged(key, TAVRIN_VALUE_HID_MODE, TAVRIN_HID_MODE_FALLBACK));
  EnableRight.Write(ReadDword(key, TAVRIN_VALUE_ENABLE_RIGHT, 0) == 1 ? 1 : 0);

  SetParameter(UTP_PARAM_REPORT_MODE, static_cast<WORD>(ReportMode.Read()));
  SetParameter(UTP_PARAM_ROTATION, static_cast<WORD>(Rotation.Read()));
  SetParameter(UTP_PARAM_HID_MODE, static_cast<WORD>(HIDMode.Read()));
  SetParameter(UTP_PARAM_ENABLE_RIGHT, static_cast<WORD>(EnableRight.Read()));
  RegCloseKey(key);
}

bool WriteSettingValue(LPCWSTR valueName, BYTE value) {
  HKEY key = NULL;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, TAVRIN_CLIENT_KEY, 0, KEY_WRITE, &key) != ERROR_SUCCESS)
    return false;
  const DWORD data = value;
  RegSetValueExW(key, valueName, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&data), sizeof(data));
  RegCloseKey(key);
  return true;
}
