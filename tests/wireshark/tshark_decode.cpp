/*
 * Runs tshark through the shell and turns its output into one map of fields per frame.
 * decodeCapture() and tableWriteSummary() build their command with tsharkWords() and execute it
 * with run(), which keeps standard output and standard error apart. The decode asks for the
 * columns of kDecodeFields in order and names the cells of each row by the same order. The
 * DecodedFrame and Decode methods then only read the stored text, splitting or converting it on
 * request.
 */
#include "tshark_decode.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>

namespace wstest {

// The order here is both the order of the -e options and the meaning of the columns, so a new
// field needs only its entry. tshark refuses to run when it does not know a field.
const std::vector<std::string> kDecodeFields = {"frame.number",
                                                "usb.urb_type",
                                                "usb.transfer_type",
                                                "usb.bus_id",
                                                "usb.device_address",
                                                "usb.data_len",
                                                "frame.protocols",
                                                "_ws.col.Info",
                                                "_ws.expert.message",
                                                "_ws.malformed",
                                                "utp.identified",
                                                "utp.command",
                                                "utp.param",
                                                "utp.param_name",
                                                "utp.value",
                                                "utp.attempt",
                                                "utp.reply_in",
                                                "utp.reply_to",
                                                "utp.reply_time",
                                                "utp.reply",
                                                "utp.ack",
                                                "utp.report_id",
                                                "utp.status",
                                                "utp.touch",
                                                "utp.x",
                                                "utp.y",
                                                "utp.raw.contact",
                                                "utp.raw.x",
                                                "utp.raw.y",
                                                "utp.table.first",
                                                "utp.table.last",
                                                "utp.table.write",
                                                "utp.table.writes",
                                                "utp.table.retries",
                                                "utp.table.parameters",
                                                "utp.table.acknowledged",
                                                "utp.table.complete",
                                                "utp.malformed",
                                                "utp.touch_dropped",
                                                "utp.no_reply",
                                                "utp.failed"};

namespace {

// Makes one shell word in which nothing is expanded. A single quote closes the quoting, adds an
// escaped quote and opens it again: it's becomes 'it'\''s'.
std::string quoted(const std::string& word) {
  std::string out = "'";
  for (char c : word) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

// Keeps empty parts, so that columns do not shift.
std::vector<std::string> split(const std::string& text, char separator) {
  std::vector<std::string> parts;
  std::string part;
  std::istringstream in(text);
  while (std::getline(in, part, separator)) parts.push_back(part);
  // getline() gives nothing after a final separator, so the last empty part is added here: "a|"
  // gives "a" and "". Empty text gives no parts at all.
  if (!text.empty() && text.back() == separator) parts.emplace_back();
  return parts;
}

// The status stays -1 when the command could not be started or did not exit normally.
struct Output {
  int status = -1;
  std::string out;
  std::string err;
};

// `words` as a command line, standard error kept apart.
Output run(const std::vector<std::string>& words) {
  // An array and not a pointer to a literal, because mkstemp() writes the chosen name over the
  // X's.
  char errFile[] = "/tmp/utp-tshark-stderr-XXXXXX";
  const int fd = mkstemp(errFile);
  Output result;
  if (fd < 0) {
    result.err = "cannot make a file for tshark's standard error";
    return result;
  }
  // Only the name is needed from here on; the shell opens the file itself.
  close(fd);
  std::string command;
  for (const std::string& w : words) command += quoted(w) + " ";
  // Standard error goes to its own file because popen() reads only standard output, and a warning
  // among the rows would be taken for a frame.
  command += "2>" + quoted(errFile) + " </dev/null";
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe) {
    char buffer[65536];
    size_t n = 0;
    while ((n = fread(buffer, 1, sizeof(buffer), pipe)) > 0) result.out.append(buffer, n);
    // pclose() waits for the command, so the error file is complete when it is read below.
    const int status = pclose(pipe);
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  std::ifstream err(errFile);
  for (std::string line; std::getline(err, line);)
    if (line.rfind("Running as user", 0) != 0) result.err += line + "\n";
  unlink(errFile);
  return result;
}

std::vector<std::string> tsharkWords(const std::filesystem::path& capture,
                                     const std::vector<std::string>& options) {
  // The options come last, after the dissector is loaded, so they can set its own preferences.
  std::vector<std::string> words = {
      TSHARK_PATH,     "-n", "-2", "-X", std::string("lua_script:") + UTP_DISSECTOR, "-r",
      capture.string()};
  words.insert(words.end(), options.begin(), options.end());
  return words;
}

}  // namespace

bool tsharkInstalled() {
  // Looks only at the path set at build time; whether a program is there shows when it is run.
  return !std::string(TSHARK_PATH).empty();
}

// A missing field and an empty cell both give an empty list.
std::vector<std::string> DecodedFrame::all(const std::string& field) const {
  const auto it = fields.find(field);
  if (it == fields.end() || it->second.empty()) return {};
  return split(it->second, '|');
}

std::string DecodedFrame::first(const std::string& field) const {
  const auto values = all(field);
  return values.empty() ? "" : values.front();
}

// Base 0 accepts decimal and 0x forms: "0x0a" and "10" both give 10, but a leading zero means
// octal. An absent field gives -1, which equals the unset index and value of a FrameExpectation.
// Text that does not start with a number makes stol() throw.
long DecodedFrame::number(const std::string& field) const {
  const std::string text = first(field);
  return text.empty() ? -1 : std::stol(text, nullptr, 0);
}

// Returns the cell unsplit, so a message that itself contains "|" stays whole.
std::string DecodedFrame::expertMessages() const {
  const auto it = fields.find("_ws.expert.message");
  return it == fields.end() ? "" : it->second;
}

// Finds the row by position, counting from 1, and not by frame.number. The two agree only while
// tshark prints a row for every frame, which a display filter in the options would end. The
// pointer is good as long as `frames` is unchanged.
const DecodedFrame* Decode::frame(int number) const {
  if (number < 1 || static_cast<size_t>(number) > frames.size()) return nullptr;
  return &frames[static_cast<size_t>(number) - 1];
}

// Starts from the whole of the kept standard error, so any other complaint of tshark also makes
// the result non-empty.
std::string Decode::luaErrors() const {
  std::string found = errors;
  for (const DecodedFrame& f : frames) {
    for (const std::string& message : f.all("_ws.expert.message"))
      if (message.find("Lua Error") != std::string::npos)
        found += "frame " + std::to_string(f.frame()) + ": " + message + "\n";
  }
  return found;
}

Decode decodeCapture(const std::filesystem::path& capture,
                     const std::vector<std::string>& options) {
  std::vector<std::string> words = tsharkWords(capture, options);
  // Tab between columns, every occurrence of a field joined by "|", no quotes: split() and all()
  // depend on exactly this format.
  for (const char* option : {"-T", "fields", "-E", "separator=/t", "-E", "occurrence=a", "-E",
                             "aggregator=|", "-E", "quote=n"})
    words.emplace_back(option);
  for (const std::string& field : kDecodeFields) {
    words.emplace_back("-e");
    words.push_back(field);
  }
  const Output output = run(words);
  Decode decode;
  decode.status = output.status;
  decode.errors = output.err;
  std::istringstream lines(output.out);
  for (std::string line; std::getline(lines, line);) {
    const std::vector<std::string> cells = split(line, '\t');
    DecodedFrame frame;
    // A row with fewer cells leaves its last fields out of the map, which reads the same as empty.
    for (size_t i = 0; i < kDecodeFields.size() && i < cells.size(); ++i)
      frame.fields[kDecodeFields[i]] = cells[i];
    decode.frames.push_back(std::move(frame));
  }
  return decode;
}

std::string tableWriteSummary(const std::filesystem::path& capture) {
  // -q silences the line per packet, leaving what the dissector prints at the end.
  std::vector<std::string> words = tsharkWords(capture, {"-q", "-o", "utp.summary:TRUE"});
  const Output output = run(words);
  // The exit status is not passed on; a failed run shows only through the error text joined here.
  return output.out + output.err;
}

}  // namespace wstest
