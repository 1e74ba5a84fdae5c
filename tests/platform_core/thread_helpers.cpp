#include "thread_helpers.h"

namespace {

DWORD WINAPI runBody(LPVOID parameter) {
  auto* body = static_cast<std::function<DWORD()>*>(parameter);
  DWORD code = (*body)();
  delete body;
  return code;
}

}  // namespace

HANDLE startThread(std::function<DWORD()> body) {
  return CreateThread(nullptr, 0, runBody, new std::function<DWORD()>(std::move(body)), 0, nullptr);
}
