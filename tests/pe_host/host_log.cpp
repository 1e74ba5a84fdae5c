#include "host_log.h"

#include <windows.h>

#include <atomic>
#include <cstdio>
#include <mutex>

namespace pe_host {
namespace {

std::mutex gLock;
FILE* gFile = nullptr;
std::atomic<DWORD> gLastActivity{0};
bool gAfterScenario = false;

}  // namespace

bool openLog(const std::string& file) {
  std::lock_guard<std::mutex> hold(gLock);
  gFile = std::fopen(file.c_str(), "wb");
  return gFile != nullptr;
}

void logLine(const std::string& kind, const std::string& text) {
  noteActivity();
  std::lock_guard<std::mutex> hold(gLock);
  if (gFile == nullptr) return;
  std::fprintf(gFile, "%s%s\t%s\n", gAfterScenario ? "end:" : "", kind.c_str(), text.c_str());
  std::fflush(gFile);
}

void logAfterScenario() {
  std::lock_guard<std::mutex> hold(gLock);
  gAfterScenario = true;
}

void noteActivity() {
  gLastActivity = GetTickCount();
}

uint32_t quietMs() {
  return GetTickCount() - gLastActivity.load();
}

}  // namespace pe_host
