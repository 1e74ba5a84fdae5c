#include "thread_helpers.h"

#include <memory>

namespace {

// The body is freed also when the thread is terminated and unwinds.
DWORD WINAPI runBody(LPVOID parameter) {
  std::unique_ptr<std::function<DWORD()>> body(static_cast<std::function<DWORD()>*>(parameter));
  return (*body)();
}

}  // namespace

HANDLE startThread(std::function<DWORD()> body) {
  return CreateThread(nullptr, 0, runBody, new std::function<DWORD()>(std::move(body)), 0, nullptr);
}
