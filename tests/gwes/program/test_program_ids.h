// Resource and control ids of the window system's test program.
#pragma once

#define IDD_TEST 100
#define IDR_ACCEL 101
#define IDB_PICTURE 102
#define IDI_APP 103

#define IDC_PRESS 1001
#define IDC_CHECK 1002
#define IDC_STATUS 1003
#define IDC_MESSAGE 1004
#define IDC_PICTURE 1005

#define IDM_CLOSE 40002
#define IDM_SLASH 40003
