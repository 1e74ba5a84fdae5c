#include "error_message.h"

void ShowError(LPCWSTR text, LPCWSTR caption) {
  MessageBoxW(NULL, text, caption, MB_OK);
}
