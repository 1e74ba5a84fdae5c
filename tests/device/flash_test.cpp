// The flash: "PL" saves the parameters, the next plug restores them, a malformed file
// refuses the controller and stays as it was.
#include <fstream>
#include <sstream>

#include "controller_fixture.h"

namespace devicetest {
namespace {

// Each test builds controllers from one configuration whose flash folder is the fixture's
// temporary folder, so whatever one controller leaves there is what the next one reads. Parameters
// are set with "SP" commands, and the file is either written by "PL" or planted by the test before
// create() runs. Reading happens inside create(): good content shows up through parameter(), and
// bad content gives a null controller and a text in the error string.
std::string contents(const std::filesystem::path& file) {
  std::ifstream in(file);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

class FlashTest : public ::testing::Test {
 protected:
  ce::device::ControllerConfig config() {
    auto c = idealConfig();
    c.flashFolder = folder.path();
    return c;
  }
  // The two numbers must equal the vendor and product that idealConfig() carries, or the tests
  // would plant and inspect a file that the controller does not use.
  std::filesystem::path file() { return ce::device::flashFile(folder.path(), 7643, 1); }
  TempFolder folder;
};

TEST_F(FlashTest, PlSavesAndTheNextControllerRestores) {
  std::string error;
  {
    // The inner scope releases this controller before the next is created, which stands for the
    // unplug.
    auto controller = ce::device::TouchController::create(config(), error);
    ASSERT_NE(controller, nullptr) << error;
    sendCommand(*controller, commandReport("SP00ABCD"));
    sendCommand(*controller, commandReport("SP3801FF"));
    EXPECT_FALSE(std::filesystem::exists(file()));  // nothing saved before "PL"
    sendCommand(*controller, commandReport("PL"));
    EXPECT_EQ(readReply(*controller)[1], 3);
    // Changes memory after the save, so reading 0x01FF further down proves that the values come
    // from the file.
    sendCommand(*controller, commandReport("SP380002"));  // not saved
  }
  EXPECT_EQ(file().filename(), "flash-7643_1.txt");
  EXPECT_FALSE(std::filesystem::exists(file().string() + ".tmp"));
  auto restored = ce::device::TouchController::create(config(), error);
  ASSERT_NE(restored, nullptr) << error;
  EXPECT_EQ(restored->parameter(0x00), 0xABCD);
  EXPECT_EQ(restored->parameter(0x38), 0x01FF);
  EXPECT_EQ(restored->parameter(0x01), 0);
}

TEST_F(FlashTest, FlashIsKeptPerDeviceIdentity) {
  std::string error;
  auto a = ce::device::TouchController::create(config(), error);
  // A value other than zero is needed here: b then reads 0 only if its identity has a file of its
  // own in the same folder.
  sendCommand(*a, commandReport("SP380001"));
  sendCommand(*a, commandReport("PL"));
  auto other = config();
  other.vendor = 7165;
  other.product = 5480;
  auto b = ce::device::TouchController::create(other, error);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->parameter(0x38), 0);
}

TEST_F(FlashTest, MalformedFlashRefusesTheControllerAndIsLeftAlone) {
  // In order: an index that is not hexadecimal, an index given twice, a value of five digits, an
  // index of three digits, and a dash where the space belongs.
  const char* cases[] = {"00 0001\nzz 0002\n", "00 0001\n00 0002\n", "00 00012\n", "100 0001\n",
                         "00-0001\n"};
  for (const char* text : cases) {
    SCOPED_TRACE(text);
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // create() opens the file.
    std::ofstream(file()) << text;
    std::string error;
    EXPECT_EQ(ce::device::TouchController::create(config(), error), nullptr);
    EXPECT_NE(error.find(file().string() + ":"), std::string::npos) << error;
    EXPECT_EQ(contents(file()), text);
  }
}

TEST_F(FlashTest, AFolderInPlaceOfTheFlashRefusesTheController) {
  std::filesystem::create_directory(file());
  std::string error;
  EXPECT_EQ(ce::device::TouchController::create(config(), error), nullptr);
  EXPECT_EQ(error, file().string() + ": is a folder, not a flash file");
  EXPECT_TRUE(std::filesystem::is_directory(file()));
}

TEST_F(FlashTest, CommentsAndLowerCaseAreAccepted) {
  // Covers a comment line, an empty line, lower case digits and a comment behind a value in one
  // file.
  std::ofstream(file()) << "# saved\n\n0a abcd  # a comment\n";
  std::string error;
  auto controller = ce::device::TouchController::create(config(), error);
  ASSERT_NE(controller, nullptr) << error;
  EXPECT_EQ(controller->parameter(0x0A), 0xABCD);
}

TEST_F(FlashTest, ErrorNamesTheLine) {
  // The first two lines are valid, so the reported number has to be 3, counted from 1.
  std::ofstream(file()) << "00 0001\n01 0002\nnonsense\n";
  std::string error;
  EXPECT_EQ(ce::device::TouchController::create(config(), error), nullptr);
  EXPECT_NE(error.find(file().string() + ":3:"), std::string::npos) << error;
}

}  // namespace
}  // namespace devicetest
