// wsprintfW and the lstr* string calls.
#include <windows.h>

#include <algorithm>

#include "kernel/wide_format.h"
#include "kernel/wide_text.h"
#include "kernel/scheduler/platform_call.h"

namespace {
// The platform's wsprintfW writes at most this many characters, the terminator included.
constexpr size_t kFormatLimit = 1024;
}  // namespace

extern "C" {

// A null format gives empty text, so the output receives just a terminator and the result is 0.
// The count returned leaves the terminator out.
int WINAPI wvsprintfW(LPWSTR lpOut, LPCWSTR lpFmt, va_list arglist) {
  CE_PLATFORM_LEAF("wvsprintfW");
  if (!lpOut) return 0;
  std::u16string text = ce::text::formatWide(lpFmt, arglist);
  // One place is kept for the terminator, so at most 1023 characters of longer text are written.
  size_t n = std::min(text.size(), kFormatLimit - 1);
  std::copy_n(text.data(), n, lpOut);
  lpOut[n] = 0;
  return static_cast<int>(n);
}

int wsprintfW(LPWSTR lpOut, LPCWSTR lpFmt, ...) {
  va_list args;
  va_start(args, lpFmt);
  int n = wvsprintfW(lpOut, lpFmt, args);
  va_end(args);
  return n;
}

int WINAPI lstrlenW(LPCWSTR lpString) {
  CE_PLATFORM_LEAF("lstrlenW");
  return static_cast<int>(ce::text::length(lpString));
}

LPWSTR WINAPI lstrcpyW(LPWSTR lpString1, LPCWSTR lpString2) {
  CE_PLATFORM_LEAF("lstrcpyW");
  if (!lpString1 || !lpString2) return nullptr;
  size_t n = ce::text::length(lpString2);
  // The extra character copied is the source's terminator.
  std::copy_n(lpString2, n + 1, lpString1);
  return lpString1;
}

LPWSTR WINAPI lstrcpynW(LPWSTR lpString1, LPCWSTR lpString2, int iMaxLength) {
  CE_PLATFORM_LEAF("lstrcpynW");
  if (!lpString1 || !lpString2 || iMaxLength <= 0) return nullptr;
  // iMaxLength counts the terminator: a limit of 4 copies "abc" from "abcdef". The check above
  // guarantees at least 1, so the subtraction cannot go below zero.
  size_t n = std::min(ce::text::length(lpString2), static_cast<size_t>(iMaxLength - 1));
  std::copy_n(lpString2, n, lpString1);
  lpString1[n] = 0;
  return lpString1;
}

LPWSTR WINAPI lstrcatW(LPWSTR lpString1, LPCWSTR lpString2) {
  CE_PLATFORM_LEAF("lstrcatW");
  if (!lpString1 || !lpString2) return nullptr;
  // Copying starts on the first string's terminator, and lstrcpyW brings the new one along.
  lstrcpyW(lpString1 + ce::text::length(lpString1), lpString2);
  return lpString1;
}

int WINAPI lstrcmpW(LPCWSTR lpString1, LPCWSTR lpString2) {
  CE_PLATFORM_LEAF("lstrcmpW");
  // Code units are compared by value, so "B" sorts before "a"; a null string counts as empty.
  int order = ce::text::view(lpString1).compare(ce::text::view(lpString2));
  return order < 0 ? -1 : order > 0 ? 1 : 0;
}

int WINAPI lstrcmpiW(LPCWSTR lpString1, LPCWSTR lpString2) {
  CE_PLATFORM_LEAF("lstrcmpiW");
  // Folding reverses that example: "a" sorts before "B" here.
  return ce::text::compareFolded(ce::text::view(lpString1), ce::text::view(lpString2));
}

}  // extern "C"
