// A message posted to a window of the thread, taken from the queue and dispatched.
#include <benchmark/benchmark.h>
#include <windows.h>

namespace {

LRESULT CALLBACK CountingProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_USER) {
    // Only WM_USER reads the counter pointer. Messages that arrive during window creation, before
    // makeWindow() has stored it, go to DefWindowProcW instead.
    ++*reinterpret_cast<int64_t*>(GetWindowLongPtrW(hwnd, GWL_USERDATA));
    return 0;
  }
  return DefWindowProcW(hwnd, message, wParam, lParam);
}

// The window keeps the bare pointer, so the counter must outlive it; both benchmarks destroy the
// window before their local counter ends.
HWND makeWindow(int64_t* counter) {
  WNDCLASSW wc{};
  wc.lpfnWndProc = CountingProc;
  wc.lpszClassName = u"BenchCounting";
  RegisterClassW(&wc);
  HWND hwnd = CreateWindowExW(0, u"BenchCounting", u"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                              nullptr, nullptr);
  SetWindowLongPtrW(hwnd, GWL_USERDATA, reinterpret_cast<LONG_PTR>(counter));
  return hwnd;
}

void BM_PostAndDispatch(benchmark::State& state) {
  int64_t dispatched = 0;
  HWND hwnd = makeWindow(&dispatched);
  MSG msg;
  for (auto _ : state) {
    PostMessageW(hwnd, WM_USER, 0, 0);
    // Blocks until a message is there, so each pass posts exactly one before it takes one.
    GetMessageW(&msg, nullptr, 0, 0);
    DispatchMessageW(&msg);
  }
  // Falls short if a pass took some message other than its WM_USER.
  if (dispatched != static_cast<int64_t>(state.iterations())) state.SkipWithError("lost messages");
  DestroyWindow(hwnd);
}
BENCHMARK(BM_PostAndDispatch);

void BM_SendWithinThread(benchmark::State& state) {
  int64_t dispatched = 0;
  HWND hwnd = makeWindow(&dispatched);
  // A send within the same thread calls the window procedure directly, without the posted message
  // queue.
  for (auto _ : state) SendMessageW(hwnd, WM_USER, 0, 0);
  DestroyWindow(hwnd);
}
BENCHMARK(BM_SendWithinThread);

}  // namespace
