// The program the crash-safety test kills: loads the hive left in FOLDER, then from FIRST
// on does registry writes and flash saves in a loop, reporting each completed write.
// Usage: reliability_crash_writer FOLDER FIRST
#include <sys/prctl.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <ce/registry_host.h>

#include "crash_writer_layout.h"

namespace {

constexpr uint32_t kMostWrites = 100000;  // a writer nobody kills still ends

int Fail(const std::string& what) {
  std::fprintf(stderr, "reliability_crash_writer: %s\n", what.c_str());
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) return Fail("usage: reliability_crash_writer FOLDER FIRST");
  // Ends with the test, should the test itself die.
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  const std::filesystem::path folder = argv[1];
  const uint32_t first = static_cast<uint32_t>(std::strtoul(argv[2], nullptr, 10));
  const std::filesystem::path hive = folder / reliability::kHiveName;
  const std::filesystem::path flash = folder / reliability::kFlashName;

  std::string error;
  std::error_code ec;
  if (std::filesystem::exists(hive, ec) && !ce::registry::load(hive, error)) return Fail(error);
  ce::registry::persistTo(hive);
  HKEY key = nullptr;
  if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, reliability::kKeyPath, 0, nullptr, 0, 0, nullptr, &key,
                      nullptr) != ERROR_SUCCESS) {
    return Fail("cannot create the key");
  }
  for (uint32_t n = first; n < first + kMostWrites; ++n) {
    const reliability::Record record = reliability::RecordOf(n);
    if (RegSetValueExW(key, reliability::kValueName, 0, REG_BINARY, record.data(),
                       static_cast<DWORD>(record.size())) != ERROR_SUCCESS) {
      return Fail("RegSetValueExW failed at write " + std::to_string(n));
    }
    if (!ce::device::saveFlash(flash, reliability::ParametersOf(n), error)) return Fail(error);
    if (::write(STDOUT_FILENO, &n, sizeof n) != static_cast<ssize_t>(sizeof n)) {
      return Fail("cannot report");
    }
  }
  RegCloseKey(key);
  return 0;
}
