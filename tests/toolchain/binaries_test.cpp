// The PE binaries as the device meets them: each copy of the driver exports exactly the
// entry points the USB stack and the device manager look up, by those very names (no
// stdcall decoration); what it takes from CE's core library is what coredll.def says; the
// programs take nothing of CE, so a desktop's Windows runs them too; and their resources are
// the same bytes whichever header set compiled them.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <vector>

#include "pe_image.h"

namespace toolchain_test {
namespace {

const std::string kSetup = CE_PE_SETUP_DIR;

// The USB stack looks up USBDeviceAttach when a device is plugged (platform/usb) and
// USBInstallDriver to register a client (cesim's usb-install); the device manager the stream
// entries of the key's prefix, UTP (platform/devmgr), and on a device its two power entries.
const std::set<std::string> kEntryPoints = {"USBDeviceAttach", "USBInstallDriver", "UTP_Init",
                                            "UTP_Deinit",      "UTP_Open",         "UTP_Close",
                                            "UTP_Read",        "UTP_Write",        "UTP_Seek",
                                            "UTP_IOControl",   "UTP_PowerUp",      "UTP_PowerDown"};

PeImage image(const std::string& file) {
  PeImage read = readPeImage(CE_PE_OBJDUMP, file);
  EXPECT_EQ(read.error, "");
  return read;
}

class DriverCopy : public testing::TestWithParam<const char*> {};

TEST_P(DriverCopy, ExportsExactlyTheEntryPointsThePlatformLooksUp) {
  EXPECT_EQ(image(GetParam()).exports, kEntryPoints);
}

TEST_P(DriverCopy, TakesFromCoreLibraryWhatCoredllDefNames) {
  PeImage read = image(GetParam());
  ASSERT_TRUE(read.imports.contains("coredll.dll"));
  EXPECT_EQ(read.imports["coredll.dll"], defExports(CE_COREDLL_DEF));
}

INSTANTIATE_TEST_SUITE_P(Pe, DriverCopy,
                         testing::Values(CE_PE_SETUP_DIR "/1/TAVRIN1.dll",
                                         CE_PE_SETUP_DIR "/2/TAVRIN2.dll",
                                         CE_PE_DIR "/driver/x86_7643_1/TAVRIN1.dll"));

struct Program {
  const char* file;
  const char* peResources;
  const char* standInResources;
};

class PeProgram : public testing::TestWithParam<Program> {};

TEST_P(PeProgram, TakesNothingOfCeAndExportsNothing) {
  PeImage read = image(GetParam().file);
  EXPECT_FALSE(read.imports.contains("coredll.dll"));
  EXPECT_TRUE(read.imports.contains("user32.dll"));
  EXPECT_EQ(read.exports, std::set<std::string>{});
}

std::vector<char> bytes(const char* file) {
  std::ifstream in(file, std::ios::binary);
  EXPECT_TRUE(in) << file;
  return {std::istreambuf_iterator<char>(in), {}};
}

TEST_P(PeProgram, ResourcesAreTheSameWithEitherHeaderSet) {
  std::vector<char> pe = bytes(GetParam().peResources);
  ASSERT_FALSE(pe.empty());
  EXPECT_TRUE(pe == bytes(GetParam().standInResources));
}

INSTANTIATE_TEST_SUITE_P(
    Pe, PeProgram,
    testing::Values(Program{CE_PE_SETUP_DIR "/Norvik.exe", CE_PE_DIR "/norvik.res",
                            CE_BUILD_DIR "/utility/norvik.res"},
                    Program{CE_PE_SETUP_DIR "/Ordane.exe", CE_PE_DIR "/ordane.res",
                            CE_BUILD_DIR "/installer/ordane.res"}));

}  // namespace
}  // namespace toolchain_test
