// The utility's side of the controller command channel: control codes 13 and 14 of
// "UTP1:", the exchanges "CR", "R", "PD", "PL", "SP" and "GP", and the reply digit parser.
#pragma once
#include <windows.h>

// The stream device "UTP1:"; INVALID_HANDLE_VALUE until WinMain opens it.
extern HANDLE DeviceHandle;

// Opens "UTP1:" into DeviceHandle; FALSE when there is none.
BOOL OpenDevice();
void CloseDevice();
// On a driver that is there, codes 13 and 14 never fail as the utility calls them: a failed
// call means the driver behind the handle has gone (the controller was unplugged). Then this
// opens "UTP1:" again, so that a controller plugged in again works without a restart of
// the program; otherwise, and while the device is open, it does nothing.
void ReopenLostDevice();

// Wraps up to 12 payload bytes into a command report and passes it with code 13.
// Returns the control call's result; 0 when refused or the device is not open.
BOOL SendCommandPayload(const BYTE* payload, DWORD length);
// Fetches one reply with code 14; returns the payload bytes delivered (0 for none).
DWORD ReadReplyPayload(BYTE* buffer, DWORD capacity);

BOOL SetCrMode(BOOL enter);
BOOL SendPdCommand();
BOOL SendPlCommand();
BOOL SetParameter(BYTE index, WORD value);
// Stores the value only when one was read.
BOOL GetParameter(BYTE index, WORD& value);

// Hexadecimal digits, most significant first; any other character is skipped.
LONG ParseHexDigits(const BYTE* characters, int count);
