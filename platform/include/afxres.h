// Constants for resource scripts of programs on the class library.
#pragma once
#include <windows.h>

#define IDC_STATIC (-1)

// Version resources.
#define VS_VERSION_INFO 1
#define VS_FFI_FILEFLAGSMASK 0x0000003FL
#define VOS__WINDOWS32 0x00000004L
#define VFT_APP 0x00000001L
#define VFT2_UNKNOWN 0x00000000L
