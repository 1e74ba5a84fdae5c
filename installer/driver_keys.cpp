#include "driver_keys.h"

#include "compile_time_check.h"

namespace {

#define ORDANE_BUFFER_CHARS 260

struct DriverKeyRow {
  int vendorId;
  int productId;
  LPCWSTR driverPathFormat;  // one %s: the installer's folder
  DWORD index;
};

const DriverKeyRow kDriverKeyRows[] = {
    {7643, 1, TEXT("%s\\1\\TAVRIN1.dll"), 1},
    {7165, 5480, TEXT("%s\\2\\TAVRIN2.dll"), 2},
};
const int kDriverKeyRowCount = sizeof(kDriverKeyRows) / sizeof(kDriverKeyRows[0]);

const WCHAR kKeyFormat[] = TEXT("Drivers\\USB\\LoadClients\\%d_%d\\Default\\Default\\UTPSTRM");

// Default settings; the driver reads them at every attach.
const DWORD kRotation = 0;
const DWORD kReportMode = 0;
const DWORD kHIDMode = 2;
const DWORD kEnableRight = 1;

// Each %d of the key format becomes an id's digits: at most 11 characters for any int.
#define ORDANE_INT_CHARS 11
UTP_COMPILE_TIME_CHECK(sizeof(kKeyFormat) / sizeof(WCHAR) - 1 - 4 + 2 * ORDANE_INT_CHARS <
                           ORDANE_BUFFER_CHARS,
                       key_names_fit_their_buffer);

int textLength(LPCWSTR text) {
  int n = 0;
  while (text[n]) ++n;
  return n;
}

// The %s of the driver path format becomes the folder.
bool driverPathsFit(int folderLength) {
  for (int i = 0; i < kDriverKeyRowCount; ++i)
    if (textLength(kDriverKeyRows[i].driverPathFormat) - 2 + folderLength >= ORDANE_BUFFER_CHARS)
      return false;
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
  for (int i = 0; i < kDriverKeyRowCount; ++i) {
    const DriverKeyRow& row = kDriverKeyRows[i];
    WCHAR driverPath[ORDANE_BUFFER_CHARS];
    wsprintfW(driverPath, row.driverPathFormat, folder);
    WCHAR keyName[ORDANE_BUFFER_CHARS];
    wsprintfW(keyName, kKeyFormat, row.vendorId, row.productId);

    // Deleting first brings back the defaults of every value; the key may not exist yet.
    RegDeleteKeyW(HKEY_LOCAL_MACHINE, keyName);

    WCHAR noClass[] = TEXT("");
    DWORD disposition = 0;
    if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, keyName, 0, noClass, 0, 0, NULL, &hKey, &disposition) ==
        ERROR_SUCCESS) {
      const bool written[] = {
          setString(hKey, TEXT("DLL"), driverPath),
          setString(hKey, TEXT("Prefix"), TEXT("UTP")),
          setDword(hKey, TEXT("Index"), row.index),
          setDword(hKey, TEXT("Rotation"), kRotation),
          setDword(hKey, TEXT("ReportMode"), kReportMode),
          setDword(hKey, TEXT("HIDMode"), kHIDMode),
          setDword(hKey, TEXT("EnableRight"), kEnableRight),
      };
      for (size_t w = 0; w < sizeof(written) / sizeof(written[0]); ++w)
        allWritten = allWritten && written[w];
    } else {
      allWritten = false;
    }
    // Whatever the result, a key handed back is closed before the next row.
    if (hKey) RegCloseKey(hKey);
    hKey = NULL;
  }
  return allWritten;
}
