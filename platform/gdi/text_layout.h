// How DrawTextW breaks text into lines, apart from any drawing.
#pragma once
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include <windows.h>

namespace ce::gdi {

// The lines `text` shows under `format` (DT_SINGLELINE, DT_WORDBREAK, DT_NOPREFIX) in a
// box `width` pixels wide; `measure` gives the width of a piece of text. Without
// DT_NOPREFIX, "&" marks the next character and "&&" stands for "&".
std::vector<std::u32string> layoutLines(std::u32string_view text, UINT format, int width,
                                        const std::function<int(std::u32string_view)>& measure);

}  // namespace ce::gdi
