// TAVRIN.reg gives a device the registry Ordane's Install gives it, value for value, but DLL,
// which names the copy TAVRIN.bib places in the image.
#include <gtest/gtest.h>

#include <ce/registry_host.h>

#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>

#include "driver_keys.h"

namespace image_build {
namespace {

// Each value of the registry's text form as "[key] name=value", and the DLL values apart,
// by key.
struct Hive {
  std::set<std::string> values;
  std::map<std::string, std::string> dlls;
};

Hive hiveNow() {
  Hive hive;
  std::istringstream lines(ce::registry::exportText());
  std::string line, key;
  while (std::getline(lines, line)) {
    if (line.rfind("[", 0) == 0) {
      key = line;
    } else if (line.rfind("\"DLL\"=", 0) == 0) {
      hive.dlls[key] = line.substr(6);
    } else if (line.rfind("\"", 0) == 0 || line.rfind("@", 0) == 0) {
      hive.values.insert(key + " " + line);
    }
  }
  return hive;
}

// The modules a .bib fragment's MODULES lines place in \Windows.
std::set<std::string> placedBy(const std::string& bib) {
  std::ifstream in(bib);
  std::set<std::string> modules;
  static const std::regex kModule(R"(^\s+(\S+)\s+\S+\s+NK\b.*$)");
  for (std::string line; std::getline(in, line);) {
    std::smatch m;
    if (std::regex_match(line, m, kModule)) modules.insert(m[1]);
  }
  return modules;
}

class RegistryFragment : public testing::Test {
 protected:
  void SetUp() override { ce::registry::clear(); }
  void TearDown() override { ce::registry::clear(); }
};

TEST_F(RegistryFragment, HoldsWhatOrdanesInstallWritesButTheDll) {
  HKEY key = nullptr;
  ASSERT_TRUE(RegisterDriverKeys(u"\\Storage Card\\Setup", key));
  const Hive installed = hiveNow();

  ce::registry::clear();
  std::string error;
  ASSERT_TRUE(ce::registry::merge(CE_SOURCE_DIR "/driver/TAVRIN.reg", error)) << error;
  const Hive merged = hiveNow();

  EXPECT_EQ(merged.values, installed.values);
  ASSERT_EQ(installed.dlls.size(), 2u);
  ASSERT_EQ(merged.dlls.size(), installed.dlls.size());
  const std::set<std::string> placed = placedBy(CE_SOURCE_DIR "/driver/TAVRIN.bib");
  for (const auto& [keyName, dll] : installed.dlls) {
    ASSERT_TRUE(merged.dlls.count(keyName)) << keyName;
    const std::string named = merged.dlls.at(keyName);
    // "\\Windows\\TAVRIN1.dll": the copy the .bib puts in \Windows, of the same name.
    const std::string leaf = dll.substr(dll.rfind('\\') + 1, dll.size() - dll.rfind('\\') - 2);
    EXPECT_EQ(named, "\"\\\\Windows\\\\" + leaf + "\"") << keyName;
    EXPECT_TRUE(placed.count(leaf)) << leaf << " is not placed by TAVRIN.bib";
  }
}

TEST_F(RegistryFragment, AMalformedFragmentChangesNothing) {
  const std::string file = CE_WORK_DIR "/malformed.reg";
  std::filesystem::create_directories(CE_WORK_DIR);
  std::ofstream(file) << "[HKEY_LOCAL_MACHINE\\A]\n\"x\"=dword:1\n\"y\"=dword:00000001\n";
  std::string error;
  EXPECT_FALSE(ce::registry::merge(file, error));
  EXPECT_EQ(error, file + ":2: dword: must be followed by 8 hex digits");
  EXPECT_TRUE(hiveNow().values.empty());
}

}  // namespace
}  // namespace image_build
