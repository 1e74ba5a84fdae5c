// The client key's settings values.
#pragma once
#include <windows.h>

#define TAVRIN_VALUE_ROTATION TEXT("Rotation")
#define TAVRIN_VALUE_REPORT_MODE TEXT("ReportMode")
#define TAVRIN_VALUE_HID_MODE TEXT("HIDMode")
#define TAVRIN_VALUE_ENABLE_RIGHT TEXT("EnableRight")

// Writes `value` zero-extended as a REG_DWORD under the client key; false when the key
// cannot be opened (the write itself is not checked).
bool WriteSettingValue(LPCWSTR valueName, BYTE value);
