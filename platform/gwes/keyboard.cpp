/*
 * Maps a virtual key and its modifiers to a character, with letters, digits and a few named keys
 * covered.
 */
#include "gwes/keyboard.h"

namespace ce::gwes {

WCHAR characterOf(WPARAM vk, bool shift, bool control) {
  if (vk >= 'A' && vk <= 'Z') {
    // Ctrl with a letter gives the control codes 1 to 26, so Ctrl+C is 3.
    if (control) return static_cast<WCHAR>(vk - 'A' + 1);
    return static_cast<WCHAR>(shift ? vk : vk - 'A' + 'a');
  }
  if (control) return 0;
  // A shifted digit gives no character.
  if (vk >= '0' && vk <= '9') return shift ? 0 : static_cast<WCHAR>(vk);
  switch (vk) {
    case VK_SPACE:
      return u' ';
    case VK_RETURN:
      return u'\r';
    case VK_ESCAPE:
      return 0x1B;
    case VK_BACK:
      return 0x08;
    case VK_TAB:
      return u'\t';
    case VK_OEM_2:
      return shift ? u'?' : u'/';
    default:
      return 0;
  }
}

}  // namespace ce::gwes
