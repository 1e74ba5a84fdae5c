// The device manager: ActivateDevice loads the stream driver a registry key names (DLL,
// Prefix of three letters, Index 0 to 9, without one the first free from 1) and calls its
// Init; the device's name ("UTP1:") then opens with the Open entry, and its control codes go
// to IOControl on the caller's thread; DeactivateDevice calls Deinit and lets the module go.
// A handle opened before then reaches the driver no more: its calls fail with
// ERROR_DEV_NOT_EXIST, even once a new device of that name is active. As in cesim's device
// manager, with the same errors.
#pragma once
#include <windows.h>

#include <string>

namespace pe_host {

HANDLE activateDevice(LPCWSTR keyPath, DWORD clientInfo);
BOOL deactivateDevice(HANDLE device);

// An open device: a handle of the host's own, or INVALID_HANDLE_VALUE with the last error.
HANDLE openStreamDevice(const std::wstring& name);
BOOL streamIoControl(HANDLE open, DWORD code, LPVOID in, DWORD inLength, LPVOID out,
                     DWORD outLength, LPDWORD bytes);
// False for a handle that is not an open stream device (it may be the desktop's).
bool closeStreamDevice(HANDLE open);
bool isStreamDevice(HANDLE open);

// The stream devices active now: none once every driver has deactivated its own.
int activeStreamDevices();

}  // namespace pe_host
