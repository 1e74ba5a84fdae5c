// Resource ids of Ordane.
#pragma once

#define IDD_INSTALLER_DIALOG 102
#define IDR_MAINFRAME 128
#define IDB_BANNER 133
#define IDC_INSTALL 1005
