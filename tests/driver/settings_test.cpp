// Settings load at attach: low byte, range, fallbacks, and the push order.
#include "driver_fixture.h"
#include "utp_control_codes.h"

namespace driver_test {
namespace {

// Puts chosen values under the driver's registry key, attaches the device, and checks the four
// setting commands the attach sends or what the control codes then return. Each command carries
// one setting as four ASCII digits, in a fixed order. The key starts out with the installer's
// values, so a case lists just what differs, and it has to be in place before attach(), which
// loads the settings.
struct StoredValue {
  const char16_t* name;
  bool present;
  DWORD value;
};

// `pushed` follows the order of the commands, not of `stored`: AllThree stores Rotation 3 first,
// and it shows up second.
struct LoadCase {
  const char* name;
  std::vector<StoredValue> stored;
  // Values pushed for 0x33 (ReportMode), 0x43 (Rotation), 0x45 (HIDMode), 0x38 (EnableRight).
  const char* pushed[4];
};

class SettingsLoadTest : public DriverTest, public ::testing::WithParamInterface<LoadCase> {};

TEST_P(SettingsLoadTest, SettingsAreLoadedIntoRangeAndPushedInOrder) {
  for (const StoredValue& v : GetParam().stored) {
    if (v.present)
      setDword(v.name, v.value);
    else
      deleteValue(v.name);
  }
  BOOL accepted = FALSE;
  ASSERT_TRUE(attach(&accepted));
  EXPECT_TRUE(accepted);
  const std::vector<Bytes> sent = usb.commandsSent();
  ASSERT_EQ(sent.size(), 4u);
  // The setting's code is sent as two ASCII hex digits: 0x43 goes out as 34 33, the characters 4
  // and 3.
  const char* indices[] = {"33 33", "34 33", "34 35", "33 38"};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(HexText(sent[i]),
              std::string("01 0A 01 53 50 ") + indices[i] + " " + GetParam().pushed[i] + " 0D")
        << i;
  }
}

// Spells a value as the hex of its four ASCII digits: VALUE4(2) is 30 30 30 32, the text 0002. The
// argument is pasted as written, so it has to be a single digit literal.
#define VALUE4(d) "30 30 30 3" #d

// Rotation and ReportMode are cut to their low byte before the range check: 0x103 gives 3, while
// 0x104 gives 4, which is out of range and becomes 0. An out-of-range HIDMode becomes 2 instead.
// EnableRight is compared whole, so 0x101 is off although its low byte is 1; when missing it loads
// as 0, though the installer stores 1.
INSTANTIATE_TEST_SUITE_P(
    Keys, SettingsLoadTest,
    ::testing::Values(
        LoadCase{"InstallerDefaults", {}, {VALUE4(0), VALUE4(0), VALUE4(2), VALUE4(1)}},
        LoadCase{"RotationFiveIsZero",
                 {{u"Rotation", true, 5}},
                 {VALUE4(0), VALUE4(0), VALUE4(2), VALUE4(1)}},
        LoadCase{"HidModeSevenIsTwo",
                 {{u"HIDMode", true, 7}},
                 {VALUE4(0), VALUE4(0), VALUE4(2), VALUE4(1)}},
        LoadCase{"ReportModeTwo",
                 {{u"ReportMode", true, 2}},
                 {VALUE4(2), VALUE4(0), VALUE4(2), VALUE4(1)}},
        LoadCase{"LowByteFirst",
                 {{u"Rotation", true, 0x103}, {u"ReportMode", true, 0x104}},
                 {VALUE4(0), VALUE4(3), VALUE4(2), VALUE4(1)}},
        LoadCase{"HidModeZeroStays",
                 {{u"HIDMode", true, 0}},
                 {VALUE4(0), VALUE4(0), VALUE4(0), VALUE4(1)}},
        LoadCase{"EnableRightTwoIsOff",
                 {{u"EnableRight", true, 2}},
                 {VALUE4(0), VALUE4(0), VALUE4(2), VALUE4(0)}},
        LoadCase{"EnableRight101IsOff",
                 {{u"EnableRight", true, 0x101}},
                 {VALUE4(0), VALUE4(0), VALUE4(2), VALUE4(0)}},
        LoadCase{"EnableRightZero",
                 {{u"EnableRight", true, 0}},
                 {VALUE4(0), VALUE4(0), VALUE4(2), VALUE4(0)}},
        LoadCase{"MissingValuesLoadTheirFallbacks",
                 {{u"Rotation", false, 0},
                  {u"ReportMode", false, 0},
                  {u"HIDMode", false, 0},
                  {u"EnableRight", false, 0}},
                 {VALUE4(0), VALUE4(0), VALUE4(2), VALUE4(0)}},
        LoadCase{"AllThree",
                 {{u"Rotation", true, 3}, {u"ReportMode", true, 1}, {u"HIDMode", true, 3}},
                 {VALUE4(1), VALUE4(3), VALUE4(3), VALUE4(1)}}),
    [](const ::testing::TestParamInfo<LoadCase>& info) { return info.param.name; });

// A value is read as four bytes, whatever its type: one of exactly four bytes is taken as
// a little-endian 32-bit number, one of any other size loads as the fallback.
struct RawValueCase {
  const char* name;
  const char16_t* value;
  DWORD type;
  const char* data;
  int push;            // which push carries the setting, in the order of LoadCase::pushed
  const char* pushed;  // the value it carries
};

class RawSettingsLoadTest : public DriverTest,
                            public ::testing::WithParamInterface<RawValueCase> {};

TEST_P(RawSettingsLoadTest, FourBytesOfAnyTypeAreTheValue) {
  setValue(GetParam().value, GetParam().type, Hex(GetParam().data));
  ASSERT_TRUE(attach());
  const std::vector<Bytes> sent = usb.commandsSent();
  ASSERT_EQ(sent.size(), 4u);
  // Skips the seven bytes before the digits (01 0A 01 53 50 and the two-byte code) and the closing
  // 0D, which leaves the four digits.
  EXPECT_EQ(HexText(Bytes(sent[GetParam().push].begin() + 7, sent[GetParam().push].end() - 1)),
            GetParam().pushed);
}

// The size decides, not the type: four binary bytes count as a number, an eight-byte REG_DWORD
// does not. RotationFourByteString is the text 3 with its terminator, read as 0x33 = 51 and so out
// of range. 01 00 00 01 is 0x01000001, not 1, so EnableRight is off.
INSTANTIATE_TEST_SUITE_P(
    Values, RawSettingsLoadTest,
    ::testing::Values(
        RawValueCase{"RotationDword", u"Rotation", REG_DWORD, "02 00 00 00", 1, VALUE4(2)},
        RawValueCase{"RotationBinary", u"Rotation", REG_BINARY, "02 00 00 00", 1, VALUE4(2)},
        RawValueCase{"RotationBinaryLowByte", u"Rotation", REG_BINARY, "03 01 00 00", 1, VALUE4(3)},
        RawValueCase{"RotationBinaryOutOfRange", u"Rotation", REG_BINARY, "04 00 00 00", 1,
                     VALUE4(0)},
        RawValueCase{"RotationFourByteString", u"Rotation", REG_SZ, "33 00 00 00", 1, VALUE4(0)},
        RawValueCase{"ReportModeNone", u"ReportMode", REG_NONE, "01 00 00 00", 0, VALUE4(1)},
        RawValueCase{"HidModeBinaryZero", u"HIDMode", REG_BINARY, "00 00 00 00", 2, VALUE4(0)},
        RawValueCase{"HidModeThreeBytes", u"HIDMode", REG_BINARY, "01 00 00", 2, VALUE4(2)},
        RawValueCase{"HidModeFiveBytes", u"HIDMode", REG_BINARY, "01 00 00 00 00", 2, VALUE4(2)},
        RawValueCase{"HidModeEmpty", u"HIDMode", REG_BINARY, "", 2, VALUE4(2)},
        RawValueCase{"HidModeLongDwordType", u"HIDMode", REG_DWORD, "01 00 00 00 00 00 00 00", 2,
                     VALUE4(2)},
        RawValueCase{"EnableRightBinary", u"EnableRight", REG_BINARY, "01 00 00 00", 3, VALUE4(1)},
        RawValueCase{"EnableRightBinaryHighByte", u"EnableRight", REG_BINARY, "01 00 00 01", 3,
                     VALUE4(0)},
        RawValueCase{"EnableRightTwoBytes", u"EnableRight", REG_BINARY, "01 00", 3, VALUE4(0)}),
    [](const ::testing::TestParamInfo<RawValueCase>& info) { return info.param.name; });

using SettingsTest = DriverTest;

TEST_F(SettingsTest, StringOrShortValueLoadsItsFallback) {
  HKEY key = nullptr;
  ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, keyPath().c_str(), 0, KEY_ALL_ACCESS, &key),
            ERROR_SUCCESS);
  const char16_t text[] = u"3";
  // sizeof counts the terminator, so this stores four bytes, 33 00 00 00. They are read as the
  // number 51, and it is the range check that turns them into 0.
  RegSetValueExW(key, u"Rotation", 0, REG_SZ, reinterpret_cast<const BYTE*>(text), sizeof(text));
  const BYTE two[2] = {1, 0};
  RegSetValueExW(key, u"EnableRight", 0, REG_BINARY, two, sizeof(two));
  RegCloseKey(key);
  ASSERT_TRUE(attach());
  EXPECT_EQ(ioctl(UTP_CODE_GET_ROTATION, {}, 1).out, Bytes{0});
  EXPECT_EQ(HexText(usb.commandsSent()[3]), "01 0A 01 53 50 33 38 30 30 30 30 0D");
}

TEST_F(SettingsTest, LoadedValuesAreWhatTheControlCodesReport) {
  setDword(u"Rotation", 0x103);
  setDword(u"ReportMode", 0x102);
  // 9 is out of range for HIDMode and reads back as 2: the codes return the loaded value, not the
  // stored one.
  setDword(u"HIDMode", 9);
  ASSERT_TRUE(attach());
  EXPECT_EQ(ioctl(UTP_CODE_GET_ROTATION, {}, 1).out, Bytes{3});
  EXPECT_EQ(ioctl(UTP_CODE_GET_REPORT_MODE, {}, 1).out, Bytes{2});
  EXPECT_EQ(ioctl(UTP_CODE_GET_HID_MODE, {}, 1).out, Bytes{2});
}

TEST_F(SettingsTest, ChangedSettingReachesTheControllerAtTheNextAttach) {
  ASSERT_TRUE(attach());
  ASSERT_TRUE(ioctl(UTP_CODE_SET_ROTATION, {2}, 1).ok);
  DWORD stored = 0;
  ASSERT_TRUE(readDword(u"Rotation", stored));
  EXPECT_EQ(stored, 2u);
  EXPECT_EQ(usb.commandsSent().size(), 4u);  // nothing sent by the setting code
  ASSERT_TRUE(detach());
  ASSERT_TRUE(attach());
  // The list keeps growing across attaches: 0 to 3 are the first attach's commands and 4 to 7 the
  // second's, so 5 is the second Rotation command.
  EXPECT_EQ(HexText(usb.commandsSent()[5]), "01 0A 01 53 50 34 33 30 30 30 32 0D");
}

}  // namespace
}  // namespace driver_test
