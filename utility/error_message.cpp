/*
 * Holds up the caller in MessageBoxW until the box is closed.
 */
#include "error_message.h"

void ShowError(LPCWSTR text, LPCWSTR caption) {
  MessageBoxW(nullptr, text, caption, MB_OK);
}
