// Debug output becomes one trace line of kind "debug" per call, without the line's own
// terminator (CR LF, or a lone CR or LF); everything else is kept as printed.
#include <ce/trace.h>
#include <windows.h>

#include "kernel/wide_format.h"
#include "kernel/wide_text.h"
#include "kernel/scheduler/platform_call.h"

namespace {

void emitDebug(std::u16string_view text) {
  if (text.ends_with(u"\r\n")) {
    text.remove_suffix(2);
  } else if (text.ends_with(u'\r') || text.ends_with(u'\n')) {
    text.remove_suffix(1);
  }
  ce::trace::emit("debug", ce::text::toUtf8(text));
}

}  // namespace

extern "C" {

void NKDbgPrintfW(LPCWSTR lpszFmt, ...) {
  va_list args;
  va_start(args, lpszFmt);
  std::u16string text = ce::text::formatWide(lpszFmt, args);
  va_end(args);
  emitDebug(text);
}

void WINAPI OutputDebugStringW(LPCWSTR lpOutputString) {
  CE_PLATFORM_CALL("OutputDebugStringW");
  emitDebug(ce::text::view(lpOutputString));
}

}  // extern "C"
