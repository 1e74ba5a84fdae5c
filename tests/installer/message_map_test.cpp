// The class library's message maps: entries are searched from the most derived class
// through its bases, by control id and notification code.
#include <gtest/gtest.h>

#include <afxwin.h>

#include <string>

namespace installer_test {
namespace {

class CBaseTarget : public CCmdTarget {
 public:
  std::string calls;

 protected:
  void OnFirst() { calls += "base-first "; }
  void OnSecond() { calls += "base-second "; }

  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CBaseTarget, CCmdTarget)
ON_BN_CLICKED(10, OnFirst)
ON_BN_CLICKED(11, OnSecond)
END_MESSAGE_MAP()

class CDerivedTarget : public CBaseTarget {
 protected:
  // Hides the base's non-virtual function of the same name, so which one runs depends on the map
  // entry found, not on virtual dispatch.
  void OnFirst() { calls += "derived-first "; }
  void OnThird() { calls += "derived-third "; }

  DECLARE_MESSAGE_MAP()
};

// Id 10 is mapped in both classes, 11 only in the base and 12 only here, which separates a
// replaced, an inherited and an added entry.
BEGIN_MESSAGE_MAP(CDerivedTarget, CBaseTarget)
ON_BN_CLICKED(10, OnFirst)
ON_BN_CLICKED(12, OnThird)
END_MESSAGE_MAP()

TEST(MessageMapTest, DerivedEntriesComeFirstAndBasesStillAnswer) {
  CDerivedTarget target;
  EXPECT_TRUE(target.OnCmdMsg(10, BN_CLICKED));
  EXPECT_TRUE(target.OnCmdMsg(11, BN_CLICKED));
  EXPECT_TRUE(target.OnCmdMsg(12, BN_CLICKED));
  EXPECT_EQ(target.calls, "derived-first base-second derived-third ");
}

TEST(MessageMapTest, UnknownIdsAndOtherCodesAreNotHandled) {
  CDerivedTarget target;
  EXPECT_FALSE(target.OnCmdMsg(13, BN_CLICKED));
  // Id 10 is mapped, but for BN_CLICKED, which is 0, so code 1 must not match.
  EXPECT_FALSE(target.OnCmdMsg(10, 1));
  CBaseTarget base;
  // The search runs from derived to base, so a base object knows nothing of 12.
  EXPECT_FALSE(base.OnCmdMsg(12, BN_CLICKED));
  EXPECT_EQ(target.calls + base.calls, "");
}

}  // namespace
}  // namespace installer_test
