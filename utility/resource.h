// Resource and control identifiers of the utility, shared by Norvik.rc and the code.
#pragma once

#define IDI_NORVIK 101
#define IDD_MAIN 103
#define IDR_ACCELERATORS 3

#define IDC_STATIC (-1)
#define IDC_FREE_DRAW 1001
#define IDC_LINEARIZATION 1002
#define IDC_EXIT 1003
#define IDC_RIGHT_CLICK 1004

// Alt+F4 ends the program; Alt+/ is in the table but no window handles it.
#define IDM_EXIT 40002
#define IDM_ALT_SLASH 40003

// Child buttons of the full-screen windows.
#define IDC_FREE_DRAW_QUIT 4
#define IDC_CALIB_SAVE 5
#define IDC_CALIB_CANCEL 6
