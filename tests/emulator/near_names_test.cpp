// The name a hint suggests for a word that names nothing.
#include <gtest/gtest.h>

#include "script/near_names.h"

namespace ce::scenario {
namespace {

struct Case {
  const char* wanted;
  std::vector<std::string> names;
  std::optional<std::string> meant;  // and how it differs, after " / "
};

TEST(NearNames, SuggestTheNameMeantAndSayHowItDiffers) {
  const std::vector<std::string> faults = {"no-ack", "no-cr-ack", "bulk-endpoint", "rate"};
  const Case cases[] = {
      {"install", {"OK", "Install"}, "Install / it differs only in case"},
      {"noack", faults, "no-ack / it differs only in hyphens"},
      {"No Ack", faults, "no-ack / it differs only in case and punctuation"},
      {"no ack", faults, "no-ack / it differs only in punctuation"},
      {"no_ack", {"no-ack", "no ack x"}, "no-ack / it differs only in punctuation"},
      {"no-acks", faults, "no-ack / it differs in one character"},
      {"Instal", {"OK", "Install"}, "Install / it differs in one character"},
      {"Ordnae", {"Ordane"}, std::nullopt},  // two characters changed
      {"rte", faults, "rate / it differs in one character"},
      {"ok", {"OH", "on"}, std::nullopt},  // too short to be one character off
      {"no-ack", faults, std::nullopt},    // it is one of them
      {"shaky", faults, std::nullopt},
      // Other capitals win over a name met earlier that is one character off.
      {"NO-ACK", {"no-acx", "no-ack"}, "no-ack / it differs only in case"},
  };
  for (const Case& c : cases) {
    const std::optional<NearName> near = nearName(c.wanted, c.names);
    const std::optional<std::string> got =
        near ? std::optional<std::string>(near->name + " / " + near->difference) : std::nullopt;
    EXPECT_EQ(got, c.meant) << c.wanted;
  }
}

}  // namespace
}  // namespace ce::scenario
