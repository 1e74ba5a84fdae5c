// Bytes as hexadecimal text, two digits a byte: the trace's USB lines ("21 09 00"), a trace
// field that must stay one word ("0701FF"), a registry file's binary values ("01,0a").
#pragma once
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace ce::text {

enum class HexDigits { upper, lower };

std::string hexBytes(std::span<const uint8_t> bytes, std::string_view separator,
                     HexDigits digits = HexDigits::upper);

}  // namespace ce::text
