// tshark with the controller's dissector over a capture: one row of fields per frame.
#pragma once
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace wstest {

// The fields every decode asks for, the USB layer's and the dissector's.
extern const std::vector<std::string> kDecodeFields;

struct DecodedFrame {
  std::map<std::string, std::string> fields;  // a field that occurs more than once: "a|b"
  // The field's occurrences, empty when it is not in the frame.
  std::vector<std::string> all(const std::string& field) const;
  // The first occurrence, "" when there is none.
  std::string first(const std::string& field) const;
  bool has(const std::string& field) const { return !first(field).empty(); }
  long number(const std::string& field) const;  // the first occurrence as an integer
  int frame() const { return static_cast<int>(number("frame.number")); }
  bool submit() const { return first("usb.urb_type") == "'S'"; }
  std::string expertMessages() const;  // every expert message of the frame, "|" between
};

struct Decode {
  int status = -1;     // tshark's exit status
  std::string errors;  // what tshark wrote on stderr, less its warning about running as root
  std::vector<DecodedFrame> frames;
  const DecodedFrame* frame(int number) const;
  // Every Lua error of the dissector: on stderr (a script that does not load) and in the
  // frames' expert infos (a dissector that failed on a frame), one a line.
  std::string luaErrors() const;
};

// tshark -2 (so that forward links are there), the dissector loaded, `options` added
// (such as {"-o", "utp.devices:1.2"}).
Decode decodeCapture(const std::filesystem::path& capture,
                     const std::vector<std::string>& options = {});

// The same run printing only what the dissector prints at the end with -o utp.summary:TRUE.
std::string tableWriteSummary(const std::filesystem::path& capture);

bool tsharkInstalled();

}  // namespace wstest
