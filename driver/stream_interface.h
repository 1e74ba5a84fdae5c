// The stream interface, exported under the names the device manager looks up for the
// prefix UTP.
#pragma once
#include <windows.h>

extern "C" {
DWORD UTP_Init(DWORD dwContext);
BOOL UTP_Deinit(DWORD hDeviceContext);
DWORD UTP_Open(DWORD hDeviceContext, DWORD access, DWORD share);
BOOL UTP_Close(DWORD hOpenContext);
DWORD UTP_Read(DWORD hOpenContext, LPVOID buffer, DWORD count);
DWORD UTP_Write(DWORD hOpenContext, LPCVOID buffer, DWORD count);
DWORD UTP_Seek(DWORD hOpenContext, long amount, DWORD type);
BOOL UTP_IOControl(DWORD hOpenContext, DWORD code, PBYTE in, DWORD inLen, PBYTE out, DWORD outLen,
                   PDWORD actualOut);
void UTP_PowerUp(DWORD hDeviceContext);
void UTP_PowerDown(DWORD hDeviceContext);
}
