// Small helpers for tests that run code on platform threads.
#pragma once
#include <windows.h>

#include <functional>

// Runs `body` on a new platform thread; the returned handle is the thread's.
HANDLE startThread(std::function<DWORD()> body);

// Device time long enough for any wait of these tests to end; only a fault reaches it.
constexpr DWORD kNoHang = 60000;
