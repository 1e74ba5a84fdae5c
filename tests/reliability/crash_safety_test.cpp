// The writer is killed with SIGKILL at random moments, also in the middle of a save; after
// each kill the hive and the flash file must load and hold the last reported write, or the
// one after it when the kill came between a save and its report.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <random>
#include <thread>

#include <ce/registry_host.h>

#include "crash_writer_layout.h"
#include "writer_process.h"

namespace reliability {
namespace {

constexpr int kKills = 1000;
constexpr auto kReportLimit = std::chrono::seconds(20);

class TempFolder {
 public:
  TempFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "reliability-XXXXXX").string();
    if (char* made = ::mkdtemp(pattern.data())) path_ = made;
  }
  ~TempFolder() {
    std::error_code ec;
    if (!path_.empty()) std::filesystem::remove_all(path_, ec);
  }
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// The write the hive holds; 0 when there is no hive yet.
::testing::AssertionResult HiveWrite(const std::filesystem::path& folder, uint32_t& n) {
  const std::filesystem::path file = folder / kHiveName;
  n = 0;
  if (!std::filesystem::exists(file)) return ::testing::AssertionSuccess();
  std::string error;
  if (!ce::registry::load(file, error)) return ::testing::AssertionFailure() << error;
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kKeyPath, 0, 0, &key) != ERROR_SUCCESS) {
    return ::testing::AssertionFailure() << "the hive has no writer key";
  }
  Record record{};
  DWORD type = 0, size = sizeof record;
  LONG rc = RegQueryValueExW(key, kValueName, nullptr, &type, record.data(), &size);
  RegCloseKey(key);
  if (rc != ERROR_SUCCESS || type != REG_BINARY || size != record.size()) {
    return ::testing::AssertionFailure() << "the hive's value is missing or cut (" << size << ")";
  }
  std::memcpy(&n, record.data(), sizeof n);
  if (record != RecordOf(n))
    return ::testing::AssertionFailure() << "hive record " << n << " is mixed";
  return ::testing::AssertionSuccess();
}

// The write the flash holds; 0 when there is no flash file yet.
::testing::AssertionResult FlashWrite(const std::filesystem::path& folder, uint32_t& n) {
  const std::filesystem::path file = folder / kFlashName;
  n = 0;
  if (!std::filesystem::exists(file)) return ::testing::AssertionSuccess();
  ce::device::Parameters parameters{};
  std::string error;
  if (!ce::device::loadFlash(file, parameters, error))
    return ::testing::AssertionFailure() << error;
  n = parameters[0] | (uint32_t(parameters[1]) << 16);
  if (parameters != ParametersOf(n)) {
    return ::testing::AssertionFailure() << "flash of write " << n << " is mixed";
  }
  return ::testing::AssertionSuccess();
}

// Temporary files the savers left: at most the one of the last writer.
int LeftoverHiveTemporaries(const std::filesystem::path& folder) {
  const std::string prefix = std::string(".") + kHiveName + ".tmp-";
  int count = 0;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    if (entry.path().filename().string().starts_with(prefix)) ++count;
  }
  return count;
}

// The mean time of one write, from an unhurried writer.
std::chrono::microseconds WritePeriod(const std::filesystem::path& folder) {
  constexpr size_t kWrites = 20;
  WriterProcess writer(folder, 1);
  if (!writer.waitReports(1, kReportLimit)) return {};
  const auto first = std::chrono::steady_clock::now();
  if (!writer.waitReports(kWrites + 1, kReportLimit)) return {};
  return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() -
                                                               first) /
         kWrites;
}

TEST(CrashSafety, KilledWriterLeavesTheLastCompletedWriteInHiveAndFlash) {
  TempFolder folder;
  ASSERT_FALSE(folder.path().empty());
  const auto period = WritePeriod(folder.path());
  ASSERT_GT(period.count(), 0) << "the writer reported no writes";
  std::filesystem::remove_all(folder.path());
  std::filesystem::create_directory(folder.path());

  std::mt19937 random(20261220);
  std::uniform_int_distribution<size_t> reportsBeforeKill(0, 2);
  std::uniform_int_distribution<long> delay(0, period.count() * 3 / 2);
  int afterSaveBeforeReport = 0;
  uint32_t done = 0, doneFlash = 0;  // the writes the files were last seen to hold
  for (int kill = 0; kill < kKills; ++kill) {
    WriterProcess writer(folder.path(), done + 1);
    ASSERT_TRUE(writer.started());
    // Zero reports: the kill may land while the writer loads the hive.
    const size_t reports = reportsBeforeKill(random);
    if (reports > 0) {
      ASSERT_TRUE(writer.waitReports(reports, kReportLimit)) << writer.exitStatus();
    }
    std::this_thread::sleep_for(std::chrono::microseconds(delay(random)));
    ASSERT_TRUE(writer.kill()) << "the writer " << writer.exitStatus();

    // What the files held before this write: the last report, or what the last kill left.
    const bool reported = !writer.reports().empty();
    const uint32_t baseHive = reported ? writer.reports().back() : done;
    const uint32_t baseFlash = reported ? writer.reports().back() : doneFlash;
    uint32_t hive = 0, flash = 0;
    ASSERT_TRUE(HiveWrite(folder.path(), hive)) << "after kill " << kill;
    ASSERT_TRUE(FlashWrite(folder.path(), flash)) << "after kill " << kill;
    const bool asBefore = hive == baseHive && flash == baseFlash;
    const bool nextOneSaved = hive == baseHive + 1 && (flash == baseFlash || flash == baseHive + 1);
    ASSERT_TRUE(asBefore || nextOneSaved)
        << "kill " << kill << ": hive " << baseHive << " and flash " << baseFlash
        << " before the write, now hive " << hive << " and flash " << flash;
    ASSERT_LE(LeftoverHiveTemporaries(folder.path()), 1) << "after kill " << kill;
    if (reported && nextOneSaved) ++afterSaveBeforeReport;
    done = hive;
    doneFlash = flash;
  }
  std::printf("%d kills, %u writes, %d between a save and its report\n", kKills, done,
              afterSaveBeforeReport);
}

}  // namespace
}  // namespace reliability
