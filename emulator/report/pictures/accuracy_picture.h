// The picture of one accuracy run: the screen's outline, a dot at each pen pixel of the
// grid and a line from it to where the pointer landed, magnified and coloured by the error;
// after a calibration the affine reference's landings in a second panel beside it.
#pragma once
#include <filesystem>
#include <optional>
#include <string>

#include "machine/controller.h"
#include "report/accuracy_result.h"

namespace ce::cesim {

struct AccuracyPicture {
  int screenWidth = 0, screenHeight = 0;
  PanelChoice panel;
  int number = 0;  // the accuracy line's place in the report, from 1
  const AccuracyResult& result;
};

// One panel, or two with the affine reference.
inline int accuracyPanels(const AccuracyResult& result) {
  return result.reference ? 2 : 1;
}

// `<base>.png` and `<base>.svg`; see writePicture.
std::optional<std::string> writeAccuracyPicture(const std::filesystem::path& base,
                                                const AccuracyPicture& picture);

}  // namespace ce::cesim
