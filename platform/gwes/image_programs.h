// The programs of the image, as the Start menu lists them: every *.exe under the image
// folder, at any depth.
#pragma once
#include <filesystem>
#include <string>
#include <vector>

namespace ce::gwes {

struct ImageProgram {
  // The file name ("Ordane.exe"); where several programs have the same name, with as many of
  // the folders above it as tell them apart ("1\Tool.exe", "2\Tool.exe").
  std::u16string label;
  std::u16string cePath;  // "\Storage Card\Setup\Ordane.exe"
};

struct ImagePrograms {
  std::vector<ImageProgram> programs;  // by file name, then by path, ignoring case
  std::string error;                   // what could not be read; empty when everything could
};

ImagePrograms findImagePrograms(const std::filesystem::path& root);

}  // namespace ce::gwes
