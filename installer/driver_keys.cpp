#include "driver_keys.h"

namespace {

constexpr int kBufferChars = 260;

struct DriverKeyRow {
  int vendorId;
  int productId;
  LPCWSTR driverPathFormat;  // one %s: the installer's folder
  DWORD index;
};

constexpr DriverKeyRow kDriverKeyRows[] = {
    {7643, 1, TEXT("%s\\1\\TAVRIN1.dll"), 1},
    {7165, 5480, TEXT("%s\\2\\TAVRIN2.dll"), 2},
};

constexpr WCHAR kKeyFormat[] = TEXT("Drivers\\USB\\LoadClients\\%d_%d\\Default\\Default\\UTPSTRM");

// Default settings; the driver reads them at every attach.
constexpr DWORD kRotation = 0;
constexpr DWORD kReportMode = 0;
constexpr DWORD kHIDMode = 2;
constexpr DWORD kEnableRight = 1;

constexpr int textLength(LPCWSTR text) {
  int n = 0;
  while (text[n]) ++n;
  return n;
}

constexpr int decimalDigits(int value) {
  int n = 1;
  for (; value >= 10; value /= 10) ++n;
  return n;
}

// Each %d of the key format becomes the id's digits.
constexpr int keyNameLength(const DriverKeyRow& row) {
  return textLength(kKeyFormat) - 4 + decimalDigits(row.vendorId) + decimalDigits(row.productId);
}

constexpr bool keyNamesFit() {
  for (const DriverKeyRow& row : kDriverKeyRows)
    if (keyNameLength(row) >= kBufferChars) return false;
  return true;
}
static_assert(keyNamesFit(), "a key name does not fit its buffer");

// The %s of the driver path format becomes the folder.
bool driverPathsFit(int folderLength) {
  for (const DriverKeyRow& row : kDriverKeyRows)
    if (textLength(row.driverPathFormat) - 2 + folderLength >= kBufferChars) return false;
  return true;
}

bool setString(HKEY key, LPCWSTR name, LPCWSTR value) {
  return RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value),
                        static_cast<DWORD>((lstrlenW(value) + 1) * sizeof(WCHAR))) == ERROR_SUCCESS;
}

bool setDword(HKEY key, LPCWSTR name, DWORD value) {
  return RegSetValueExW(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value),
                        sizeof(value)) == ERROR_SUCCESS;
}

}  // namespace

bool RegisterDriverKeys(LPCWSTR folder, HKEY& hKey) {
  if (!folder || !driverPathsFit(lstrlenW(folder))) return false;

  // A key without its values would leave the driver unloadable, so a failed write fails
  // the install as a failed creation does; every value is still attempted.
  bool allWritten = true;
  for (const DriverKeyRow& row : kDriverKeyRows) {
    WCHAR driverPath[kBufferChars];
    wsprintfW(driverPath, row.driverPathFormat, folder);
    WCHAR keyName[kBufferChars];
    wsprintfW(keyName, kKeyFormat, row.vendorId, row.productId);

    // Deleting first brings back the defaults of every value; the key may not exist yet.
    RegDeleteKeyW(HKEY_LOCAL_MACHINE, keyName);

    WCHAR noClass[] = TEXT("");
    DWORD disposition = 0;
    if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, keyName, 0, noClass, 0, 0, nullptr, &hKey,
                        &disposition) == ERROR_SUCCESS) {
      const bool written[] = {
          setString(hKey, TEXT("DLL"), driverPath),
          setString(hKey, TEXT("Prefix"), TEXT("UTP")),
          setDword(hKey, TEXT("Index"), row.index),
          setDword(hKey, TEXT("Rotation"), kRotation),
          setDword(hKey, TEXT("ReportMode"), kReportMode),
          setDword(hKey, TEXT("HIDMode"), kHIDMode),
          setDword(hKey, TEXT("EnableRight"), kEnableRight),
      };
      for (bool ok : written) allWritten = allWritten && ok;
    } else {
      allWritten = false;
    }
    // Whatever the result, a key handed back is closed before the next row.
    if (hKey) RegCloseKey(hKey);
    hKey = nullptr;
  }
  return allWritten;
}
