// The controller's descriptors, as the faults leave them.
#include <gtest/gtest.h>

#include <device/descriptors.h>
#include <device/faults.h>

namespace {

using Bytes = std::vector<uint8_t>;

TEST(DescriptorsTest, SoundController) {
  const auto d = ce::device::buildDescriptors(7643, 1, {});
  // Vendor and product are little-endian: 7643 is 0x1DDB, stored as DB 1D.
  EXPECT_EQ(d.device,
            (Bytes{18, 1, 0x10, 0x01, 0, 0, 0, 8, 0xDB, 0x1D, 0x01, 0x00, 0x00, 0x01, 0, 0, 0, 1}));
  // Configuration, interface and HID descriptors take 9 bytes each and the endpoint 7, which makes
  // 34.
  ASSERT_EQ(d.configuration.size(), 34u);
  EXPECT_EQ(Bytes(d.configuration.begin(), d.configuration.begin() + 9),
            (Bytes{9, 2, 34, 0, 1, 1, 0, 0x80, 50}));
  EXPECT_EQ(Bytes(d.configuration.begin() + 9, d.configuration.begin() + 18),
            (Bytes{9, 4, 0, 0, 1, 3, 0, 0, 0}));
  EXPECT_EQ(d.configuration[19], 0x21);  // the HID descriptor follows the interface
  EXPECT_EQ(d.configuration[24], 0x22);
  // Compares only the low byte of the report length, so it holds while the report descriptor stays
  // below 256 bytes.
  EXPECT_EQ(d.configuration[25], d.report.size());
  // Endpoint 1 IN, interrupt type, 8-byte packets, interval 10.
  EXPECT_EQ(Bytes(d.configuration.begin() + 27, d.configuration.end()),
            (Bytes{7, 5, 0x81, 3, 8, 0, 10}));
}

TEST(DescriptorsTest, FaultsChangeTheDescriptors) {
  ce::device::Faults f;
  f.maxPacket = 64;
  f.bulkEndpoint = true;
  f.altSetting = true;
  auto d = ce::device::buildDescriptors(7165, 5480, f);
  EXPECT_EQ(d.device[8] | d.device[9] << 8, 7165);
  EXPECT_EQ(d.device[10] | d.device[11] << 8, 5480);
  EXPECT_EQ(d.configuration[12], 1);  // bAlternateSetting
  // The endpoint descriptor starts at offset 27, so its attributes are at 30 and its packet size
  // at 31.
  EXPECT_EQ(d.configuration[30], 2);  // bulk
  EXPECT_EQ(d.configuration[31], 64);

  ce::device::Faults none;
  none.noEndpoints = true;
  d = ce::device::buildDescriptors(7643, 1, none);
  // Without the 7-byte endpoint descriptor 27 bytes remain, and the total length field must shrink
  // with them.
  EXPECT_EQ(d.configuration.size(), 27u);
  EXPECT_EQ(d.configuration[2], 27);
  EXPECT_EQ(d.configuration[13], 0);  // bNumEndpoints
}

}  // namespace
