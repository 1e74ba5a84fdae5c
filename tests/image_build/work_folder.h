// A fresh folder of the running test's own under CE_WORK_DIR.
#pragma once
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace image_build {

inline std::filesystem::path WorkFolder() {
  const testing::TestInfo* test = testing::UnitTest::GetInstance()->current_test_info();
  std::string name = std::string(test->test_suite_name()) + "." + test->name();
  for (char& c : name)
    if (c == '/') c = '_';
  const std::filesystem::path folder = std::filesystem::path(CE_WORK_DIR) / name;
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  return folder;
}

}  // namespace image_build
