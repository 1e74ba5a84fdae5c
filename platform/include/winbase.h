// Kernel services: handles, events, waits, threads, critical sections, time,
// last error, modules, files and devices, debug output and wide strings.
#pragma once
#include "windef.h"

#define INFINITE 0xFFFFFFFF
// WaitForMultipleObjects adds the index of the signalled handle to this base: a result of 2 means
// lpHandles[2]. With at most 64 handles the indexes end at 63, below WAIT_ABANDONED (128).
#define WAIT_OBJECT_0 0x00000000
#define WAIT_ABANDONED 0x00000080
#define WAIT_TIMEOUT 0x00000102
// The same bits as INFINITE, but this one is a result and the other a timeout argument.
#define WAIT_FAILED 0xFFFFFFFF
#define MAXIMUM_WAIT_OBJECTS 64
// GetExitCodeThread gives this value, 259, for a running thread. A thread that itself returns 259
// looks alive for good, so wait on the handle to learn whether it has ended.
#define STILL_ACTIVE 0x00000103

#define ERROR_SUCCESS 0
#define NO_ERROR 0
#define ERROR_INVALID_FUNCTION 1
#define ERROR_FILE_NOT_FOUND 2
#define ERROR_PATH_NOT_FOUND 3
#define ERROR_ACCESS_DENIED 5
#define ERROR_INVALID_HANDLE 6
#define ERROR_NOT_ENOUGH_MEMORY 8
#define ERROR_OUTOFMEMORY 14
#define ERROR_GEN_FAILURE 31
#define ERROR_NOT_SUPPORTED 50
#define ERROR_DEV_NOT_EXIST 55
#define ERROR_INVALID_PARAMETER 87
#define ERROR_INSUFFICIENT_BUFFER 122
#define ERROR_MOD_NOT_FOUND 126
#define ERROR_PROC_NOT_FOUND 127
#define ERROR_ALREADY_EXISTS 183
#define ERROR_DLL_INIT_FAILED 1114
#define ERROR_MORE_DATA 234
#define ERROR_NO_MORE_ITEMS 259
#define ERROR_BADDB 1009
#define ERROR_BADKEY 1010
#define ERROR_CANTOPEN 1011
#define ERROR_CANTREAD 1012
#define ERROR_CANTWRITE 1013
#define ERROR_KEY_DELETED 1018
#define ERROR_DEVICE_NOT_CONNECTED 1167
#define ERROR_INVALID_WINDOW_HANDLE 1400
#define ERROR_CLASS_ALREADY_EXISTS 1410
#define ERROR_CLASS_DOES_NOT_EXIST 1411
#define ERROR_RESOURCE_DATA_NOT_FOUND 1812
#define ERROR_RESOURCE_TYPE_NOT_FOUND 1813
#define ERROR_RESOURCE_NAME_NOT_FOUND 1814

// EventModify functions.
#define EVENT_PULSE 1
#define EVENT_RESET 2
#define EVENT_SET 3

// Thread priorities of the device: 0 is the highest.
#define THREAD_PRIORITY_TIME_CRITICAL 0
#define THREAD_PRIORITY_HIGHEST 1
#define THREAD_PRIORITY_ABOVE_NORMAL 2
// Desktop Windows numbers the priorities differently: its normal is 0, which here would be time
// critical. Pass the names, and remember that a larger number means a weaker thread.
#define THREAD_PRIORITY_NORMAL 3
#define THREAD_PRIORITY_BELOW_NORMAL 4
#define THREAD_PRIORITY_LOWEST 5
#define THREAD_PRIORITY_ABOVE_IDLE 6
#define THREAD_PRIORITY_IDLE 7
// The largest int, far outside the range 0 to 7, so a failed GetThreadPriority cannot be taken for
// a priority.
#define THREAD_PRIORITY_ERROR_RETURN 0x7fffffff
// The thread does not run until ResumeThread is called on its handle.
#define CREATE_SUSPENDED 0x00000004

#define DLL_PROCESS_DETACH 0
#define DLL_PROCESS_ATTACH 1
#define DLL_THREAD_ATTACH 2
#define DLL_THREAD_DETACH 3

#define GENERIC_READ 0x80000000
#define GENERIC_WRITE 0x40000000
#define FILE_SHARE_READ 0x00000001
#define FILE_SHARE_WRITE 0x00000002
#define CREATE_NEW 1
#define CREATE_ALWAYS 2
#define OPEN_EXISTING 3
#define OPEN_ALWAYS 4
#define FILE_ATTRIBUTE_NORMAL 0x00000080
#define FILE_BEGIN 0
#define FILE_CURRENT 1
#define FILE_END 2
#define INVALID_SET_FILE_POINTER 0xFFFFFFFF
// Counts the terminating null, so a path in such a buffer has at most 259 characters.
#define MAX_PATH 260

#define LMEM_FIXED 0x0000
#define LMEM_ZEROINIT 0x0040
#define LPTR (LMEM_FIXED | LMEM_ZEROINIT)

#ifndef RC_INVOKED
#include <cstdarg>

// Going through LONG_PTR widens -1 to the host's pointer size, so all bits are set on a 64-bit
// host too. CreateFileW reports failure with this value and not with null, so a null test misses
// the failure.
#define INVALID_HANDLE_VALUE ((HANDLE)(LONG_PTR)-1)

typedef DWORD(WINAPI* PTHREAD_START_ROUTINE)(LPVOID lpThreadParameter);
typedef PTHREAD_START_ROUTINE LPTHREAD_START_ROUTINE;

// A critical section owns a host lock, made by InitializeCriticalSection.
typedef struct _CRITICAL_SECTION {
  // A copy of the structure would point to the same lock, so share a section by its address and do
  // not copy it.
  void* impl;
} CRITICAL_SECTION, *LPCRITICAL_SECTION;

extern "C" {

// Handles and last error.
BOOL WINAPI CloseHandle(HANDLE hObject);
// Read it straight after the call that failed, because a later call may replace the value.
DWORD WINAPI GetLastError(void);
void WINAPI SetLastError(DWORD dwErrCode);

// Events and waits.
HANDLE WINAPI CreateEventW(LPSECURITY_ATTRIBUTES lpEventAttributes, BOOL bManualReset,
                           BOOL bInitialState, LPCWSTR lpName);
BOOL WINAPI EventModify(HANDLE hEvent, DWORD func);
DWORD WINAPI WaitForSingleObject(HANDLE hHandle, DWORD dwMilliseconds);
// With fWaitAll false, the wait ends at the first signalled handle; with it true, the wait needs
// all of them.
DWORD WINAPI WaitForMultipleObjects(DWORD nCount, const HANDLE* lpHandles, BOOL fWaitAll,
                                    DWORD dwMilliseconds);

// Threads.
HANDLE WINAPI CreateThread(LPSECURITY_ATTRIBUTES lpThreadAttributes, DWORD dwStackSize,
                           LPTHREAD_START_ROUTINE lpStartAddress, LPVOID lpParameter,
                           DWORD dwCreationFlags, LPDWORD lpThreadId);
HANDLE WINAPI GetCurrentThread(void);
DWORD WINAPI GetCurrentThreadId(void);
BOOL WINAPI SetThreadPriority(HANDLE hThread, int nPriority);
int WINAPI GetThreadPriority(HANDLE hThread);
BOOL WINAPI TerminateThread(HANDLE hThread, DWORD dwExitCode);
BOOL WINAPI GetExitCodeThread(HANDLE hThread, LPDWORD lpExitCode);
DWORD WINAPI ResumeThread(HANDLE hThread);
void WINAPI ExitThread(DWORD dwExitCode);

// Critical sections.
void WINAPI InitializeCriticalSection(LPCRITICAL_SECTION lpCriticalSection);
void WINAPI DeleteCriticalSection(LPCRITICAL_SECTION lpCriticalSection);
// The owning thread may enter again without blocking, but must leave once for each time it
// entered.
void WINAPI EnterCriticalSection(LPCRITICAL_SECTION lpCriticalSection);
void WINAPI LeaveCriticalSection(LPCRITICAL_SECTION lpCriticalSection);

// Interlocked operations.
LONG WINAPI InterlockedIncrement(LONG volatile* lpAddend);
// Increment and decrement return the new value, so the thread that gets 0 from a reference count
// is the last user. The two exchange calls return the old value instead.
LONG WINAPI InterlockedDecrement(LONG volatile* lpAddend);
LONG WINAPI InterlockedExchange(LONG volatile* Target, LONG Value);
// The new value comes before the expected one. With 5 stored, (p, 9, 5) stores 9 and returns 5;
// with 6 stored, it changes nothing and returns 6.
LONG WINAPI InterlockedCompareExchange(LONG volatile* Destination, LONG Exchange, LONG Comperand);

// Time, on the device clock.
void WINAPI Sleep(DWORD dwMilliseconds);
// The count wraps after 2^32 ms, about 49.7 days. Subtract as DWORD to measure time: from
// 0xFFFFFFF0 to 0x10 is 0x20, or 32 ms, whereas comparing the two directly gives the wrong order.
DWORD WINAPI GetTickCount(void);

// Heap.
void* WINAPI LocalAlloc(UINT uFlags, SIZE_T uBytes);
void* WINAPI LocalFree(void* hMem);

// Modules.
HMODULE WINAPI LoadLibraryW(LPCWSTR lpLibFileName);
BOOL WINAPI FreeLibrary(HMODULE hLibModule);
FARPROC WINAPI GetProcAddressW(HMODULE hModule, LPCWSTR lpProcName);
BOOL WINAPI DisableThreadLibraryCalls(HMODULE hLibModule);
// nSize counts characters, not bytes.
DWORD WINAPI GetModuleFileNameW(HMODULE hModule, LPWSTR lpFilename, DWORD nSize);
HMODULE WINAPI GetModuleHandleW(LPCWSTR lpModuleName);

// Files and stream devices ("UTP1:").
HANDLE WINAPI CreateFileW(LPCWSTR lpFileName, DWORD dwDesiredAccess, DWORD dwShareMode,
                          LPSECURITY_ATTRIBUTES lpSecurityAttributes, DWORD dwCreationDisposition,
                          DWORD dwFlagsAndAttributes, HANDLE hTemplateFile);
BOOL WINAPI DeviceIoControl(HANDLE hDevice, DWORD dwIoControlCode, LPVOID lpInBuffer,
                            DWORD nInBufferSize, LPVOID lpOutBuffer, DWORD nOutBufferSize,
                            LPDWORD lpBytesReturned, LPOVERLAPPED lpOverlapped);
// At the end of a file the call succeeds with zero bytes read, so a read loop must check the count
// as well as the result.
BOOL WINAPI ReadFile(HANDLE hFile, LPVOID lpBuffer, DWORD nNumberOfBytesToRead,
                     LPDWORD lpNumberOfBytesRead, LPOVERLAPPED lpOverlapped);
BOOL WINAPI WriteFile(HANDLE hFile, LPCVOID lpBuffer, DWORD nNumberOfBytesToWrite,
                      LPDWORD lpNumberOfBytesWritten, LPOVERLAPPED lpOverlapped);
DWORD WINAPI SetFilePointer(HANDLE hFile, LONG lDistanceToMove, PLONG lpDistanceToMoveHigh,
                            DWORD dwMoveMethod);

// Device manager.
HANDLE WINAPI ActivateDevice(LPCWSTR lpszDevKey, DWORD dwClientInfo);
BOOL WINAPI DeactivateDevice(HANDLE hDevice);

// A program's entry, which the program defines; its command line is a wide string.
int WINAPI WinMain(HINSTANCE hInstance, HINSTANCE hPrevInstance, LPWSTR lpCmdLine, int nShowCmd);

// Debug output: one line to the trace per call, kind "debug".
void NKDbgPrintfW(LPCWSTR lpszFmt, ...);
void WINAPI OutputDebugStringW(LPCWSTR lpOutputString);

// Wide strings. Formats: %s (wide string), %c, %d, %i, %u, %x, %X with flags '-', '0',
// a width and 'l'/'h' size prefixes; %% for a percent sign.
int wsprintfW(LPWSTR lpOut, LPCWSTR lpFmt, ...);
// No argument gives the buffer's size; the caller must make lpOut large enough for the longest
// result and its null.
int WINAPI wvsprintfW(LPWSTR lpOut, LPCWSTR lpFmt, va_list arglist);
int WINAPI lstrlenW(LPCWSTR lpString);
LPWSTR WINAPI lstrcpyW(LPWSTR lpString1, LPCWSTR lpString2);
// iMaxLength includes the terminating null: copying "abcdef" with 4 leaves "abc".
LPWSTR WINAPI lstrcpynW(LPWSTR lpString1, LPCWSTR lpString2, int iMaxLength);
LPWSTR WINAPI lstrcatW(LPWSTR lpString1, LPCWSTR lpString2);
int WINAPI lstrcmpW(LPCWSTR lpString1, LPCWSTR lpString2);
int WINAPI lstrcmpiW(LPCWSTR lpString1, LPCWSTR lpString2);

}  // extern "C"

// The name to look up is a wide string here, so a plain "..." literal does not compile; write
// TEXT("...").
#define GetProcAddress GetProcAddressW

// The three event calls are inline forms of EventModify, which is the one function there is to
// link against.
inline BOOL WINAPI SetEvent(HANDLE h) {
  return EventModify(h, EVENT_SET);
}
inline BOOL WINAPI ResetEvent(HANDLE h) {
  return EventModify(h, EVENT_RESET);
}
// A pulse releases only threads already waiting and leaves the event reset; a thread that starts
// to wait a moment later misses it.
inline BOOL WINAPI PulseEvent(HANDLE h) {
  return EventModify(h, EVENT_PULSE);
}

#endif  // RC_INVOKED
