// Our platform headers held against the real Windows headers of mingw-w64 (the header check),
// and the check itself: it finds a difference of each kind it compares, and a listed CE
// difference that agrees after all.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include "header_check/header_check.h"

namespace toolchain_test {
namespace {

namespace fs = std::filesystem;
using header_check::Options;
using header_check::Result;
using header_check::runHeaderCheck;

Options options(const fs::path& work) {
  return {CE_MINGW_CXX, CE_SOURCE_DIR "/platform/include",
          CE_SOURCE_DIR "/pe_build/include/ce_only.h", CE_SOURCE_DIR "/pe_build/ce_differences.txt",
          work};
}

// Gives each test an empty folder of its own, so tests running side by side do not overwrite each
// other's files. It must be emptied first, because the copies made into it fail on files left by
// an earlier run. Names of parameterised tests contain '/', which would otherwise create nested
// folders.
fs::path workFolder() {
  const testing::TestInfo* test = testing::UnitTest::GetInstance()->current_test_info();
  std::string name = std::string(test->test_suite_name()) + "." + test->name();
  for (char& c : name)
    if (c == '/') c = '_';
  fs::path folder = fs::path(CE_WORK_DIR) / name;
  fs::remove_all(folder);
  fs::create_directories(folder);
  return folder;
}

TEST(HeaderCheck, OurHeadersAgreeWithTheRealOnesButForTheListedCeDifferences) {
  Result result = runHeaderCheck(options(workFolder()));
  std::cout << result.report;
  EXPECT_TRUE(result.passed) << result.report;
}

// A copy of a file with one text replaced by another; the text must be there.
void replaceIn(const fs::path& file, const std::string& from, const std::string& to) {
  std::ifstream in(file);
  std::string text{std::istreambuf_iterator<char>(in), {}};
  // Closed before the same file is opened again for writing, which truncates it.
  in.close();
  size_t at = text.find(from);
  // A failed ASSERT_NE returns from this function only: the calling test goes on with the
  // unchanged copy, but is already marked as failed.
  ASSERT_NE(at, std::string::npos) << from << " is not in " << file;
  text.replace(at, from.size(), to);
  std::ofstream(file) << text;
}

struct Fault {
  const char* what;
  const char* file;  // under platform/include, or ce_differences.txt
  const char* from;
  const char* to;
  const char* named;  // the report names this
};

class HeaderCheckFinds : public testing::TestWithParam<Fault> {};

// Works on copies in the work folder, so the source tree stays untouched, and plants one fault for
// each run.
TEST_P(HeaderCheckFinds, TheFaultOfACopyOfOurHeaders) {
  const Fault& fault = GetParam();
  fs::path work = workFolder();
  Options o = options(work);
  fs::copy(o.ours, work / "include");
  fs::copy_file(o.differences, work / "ce_differences.txt");
  o.ours = work / "include";
  o.differences = work / "ce_differences.txt";
  std::string file = fault.file;
  replaceIn(file == "ce_differences.txt" ? o.differences : o.ours / file, fault.from, fault.to);
  Result result = runHeaderCheck(o);
  EXPECT_FALSE(result.passed) << result.report;
  // A failed check alone could have another cause; the report must also name the changed item,
  // with the quotes that are part of `named`.
  EXPECT_NE(result.report.find(fault.named), std::string::npos) << result.report;
}

// The last row puts WM_USER directly below a listed name, with no blank line between, so it shares
// that name's reason and is a valid entry. The check must fail because the two sides agree on it.
INSTANTIATE_TEST_SUITE_P(
    Faults, HeaderCheckFinds,
    testing::Values(Fault{"parameter", "winreg.h", "PFILETIME lpftLastWriteTime",
                          "void* lpftLastWriteTime", "\"RegEnumKeyExW\""},
                    Fault{"resource type", "winuser.h", "#define RT_DIALOG MAKEINTRESOURCEW(5)",
                          "#define RT_DIALOG 5", "\"RT_DIALOG\""},
                    Fault{"field order", "windef.h", "  LONG left;\n  LONG top;",
                          "  LONG top;\n  LONG left;", "\"RECT.left\""},
                    Fault{"calling convention", "winuser.h", "typedef LRESULT(CALLBACK* WNDPROC)",
                          "typedef LRESULT(* WNDPROC)", "\"WNDPROC\""},
                    Fault{"against ce_only.h", "winbase.h",
                          "BOOL WINAPI EventModify(HANDLE hEvent, DWORD func)",
                          "BOOL WINAPI EventModify(HANDLE hEvent, BOOL func)", "\"EventModify\""},
                    Fault{"listed but agrees", "ce_differences.txt",
                          "THREAD_PRIORITY_TIME_CRITICAL\n",
                          "THREAD_PRIORITY_TIME_CRITICAL\nWM_USER\n", "\"WM_USER\""}),
    [](const testing::TestParamInfo<Fault>& info) {
      // GoogleTest accepts only letters, digits and underscores here, and the names must differ:
      // "field order" becomes field_order.
      std::string name = info.param.what;
      for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
      return name;
    });

}  // namespace
}  // namespace toolchain_test
