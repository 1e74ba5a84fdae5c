// The panel model's readings.
#include <gtest/gtest.h>

#include <cmath>

#include <device/panel_model.h>

namespace {

using ce::device::panelReading;

// Checks the panel model in two layers: the exact formula in panelReading(), then what
// PanelModel::read() makes of it with rounding and seeded noise. The expected values of the read()
// tests come from panelReading() at the pixel's centre, so the formula test is the base for the
// others. Noise is tested both as a distribution and as a sequence that two models with equal
// seeds must share, touch by touch.
TEST(PanelModelTest, FormulaValues) {
  struct Case {
    // u and v are fractions of the screen and k is the warp. Each axis also leans on the other: x
    // gains 60 * v and y loses 40 * u. The corner (1, 1) thus reads 180 + 3700 + 60 = 3940 and 200
    // + 3650 - 40 = 3810.
    double u, v, k, x, y;
  } cases[] = {
      {0.5, 0.5, 0.0, 2060, 2005},  // 180 + 1850 + 30, 200 + 1825 - 20
      {0.0, 0.0, 0.0, 180, 200},
      {1.0, 1.0, 0.0, 3940, 3810},
      // k = 0.08 at the top left corner: x = 180 + 3700*0.08*0*... (u-0.5)^2 - 0.25 = 0
      {0.0, 0.0, 0.08, 180 + 900 * 0.08 * 0.25 * -0.5, 200 + 800 * 0.08 * 0.25 * -0.5},
      // centre with warp: (u-0.5)^2 - 0.25 = -0.25
      {0.5, 0.5, 0.08, 2060 - 3700 * 0.08 * 0.25, 2005 - 3650 * 0.08 * 0.25},
      {0.25, 0.75, 0.02,
       180 + 925 + 45 + 3700 * 0.02 * (0.0625 - 0.25) * 1.125 + 900 * 0.02 * 0.0625 * -0.25,
       200 + 2737.5 - 10 + 3650 * 0.02 * (0.0625 - 0.25) * 1.1 + 800 * 0.02 * 0.0625 * 0.25},
  };
  for (const Case& c : cases) {
    const auto point = panelReading(c.u, c.v, c.k);
    EXPECT_NEAR(point.x, c.x, 1e-9);
    EXPECT_NEAR(point.y, c.y, 1e-9);
  }
}

TEST(PanelModelTest, ReadingsAreEvenAndInRange) {
  // Rounds to the nearest even number instead of cutting off, which would give 2058 here.
  EXPECT_EQ(ce::device::toRawResolution(2059.2), 2060);
  EXPECT_EQ(ce::device::toRawResolution(2060.9), 2060);
  EXPECT_EQ(ce::device::toRawResolution(-30), 0);
  EXPECT_EQ(ce::device::toRawResolution(5000), 4094);
  // 4095 lies between 4094 and 4096, and the upper limit of 4094 decides.
  EXPECT_EQ(ce::device::toRawResolution(4095), 4094);
}

TEST(PanelModelTest, IdealPanelReadsThePixelCentre) {
  // The ideal profile has no noise, so the seed has no influence on this reading.
  ce::device::PanelModel panel(*ce::device::panelProfile("ideal"), 640, 480, 7);
  const auto reading = panel.read(320, 240);
  const auto exact = panelReading(320.5 / 640, 240.5 / 480, 0);
  EXPECT_EQ(reading.x, ce::device::toRawResolution(exact.x));
  EXPECT_EQ(reading.y, ce::device::toRawResolution(exact.y));
}

TEST(PanelModelTest, NoiseIsSeededAndHasTheProfilesSigma) {
  const auto typical = *ce::device::panelProfile("typical");
  ce::device::PanelModel a(typical, 640, 480, 42), b(typical, 640, 480, 42);
  const auto exact = panelReading(320.5 / 640, 240.5 / 480, typical.warp);
  double sum = 0, squares = 0;
  const int n = 4000;
  for (int i = 0; i < n; ++i) {
    const auto ra = a.read(320, 240), rb = b.read(320, 240);
    ASSERT_EQ(ra.x, rb.x);
    ASSERT_EQ(ra.x % 2, 0);
    const double d = ra.x - exact.x;
    sum += d;
    squares += d * d;
  }
  // The mean is subtracted, so a constant offset would not pass as spread; the next check but one
  // looks for such an offset.
  const double sigma = std::sqrt(squares / n - (sum / n) * (sum / n));
  EXPECT_NEAR(sigma, 4.0, 0.5);  // rounding to even adds about 0.6 in quadrature
  // The mean of 4000 readings with sigma 4 strays by about 4 / 63 = 0.06, so 0.5 leaves ample
  // room.
  EXPECT_NEAR(sum / n, 0.0, 0.5);
}

TEST(PanelModelTest, Profiles) {
  EXPECT_EQ(ce::device::panelProfile("ideal")->noise, 0);
  EXPECT_EQ(ce::device::panelProfile("typical")->warp, 0.02);
  EXPECT_EQ(ce::device::panelProfile("warped")->warp, 0.08);
  EXPECT_EQ(ce::device::panelProfile("warped")->noise, 4);
  // An unknown name gives an empty optional, so only known names may be dereferenced as above.
  EXPECT_FALSE(ce::device::panelProfile("smooth").has_value());
}

}  // namespace

// A touch's noise does not depend on how many readings the touches before it took, so a
// scenario reads the same values however the host schedules the controller's thread.
TEST(PanelModelTest, EachTouchReadsItsOwnNoise) {
  const auto typical = *ce::device::panelProfile("typical");
  ce::device::PanelModel shortFirst(typical, 640, 480, 11);
  ce::device::PanelModel longFirst(typical, 640, 480, 11);
  shortFirst.beginTouch();
  shortFirst.read(100, 100);
  longFirst.beginTouch();
  // Seven readings against one: if noise ran on from touch to touch, the two models would now be
  // six steps apart.
  for (int i = 0; i < 7; ++i) longFirst.read(100, 100);

  // Both second touches must start from the same noise although the first ones differed in length.
  shortFirst.beginTouch();
  longFirst.beginTouch();
  bool noisy = false;
  for (int i = 0; i < 10; ++i) {
    const auto a = shortFirst.read(320, 240);
    const auto b = longFirst.read(320, 240);
    EXPECT_EQ(a.x, b.x) << i;
    EXPECT_EQ(a.y, b.y) << i;
    const auto exact = ce::device::panelReading(320.5 / 640, 240.5 / 480, typical.warp);
    // Rounding to even moves a reading by at most 1, so a distance above 2 can come only from
    // noise. Without this check two silent models would pass.
    noisy = noisy || std::abs(a.x - exact.x) > 2 || std::abs(a.y - exact.y) > 2;
  }
  EXPECT_TRUE(noisy) << "the readings carry no noise at all";
}
