/*
 * Runs the address parsers over tables of texts, each paired with the address it must give or with
 * nullopt where it must be refused. The first table has the form with the tcp: prefix, the second
 * the listening form, and both go through the same comparison.
 */
#include "cli/witness_address.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace disktest::cli {
namespace {

struct AddressCase {
  const char* text;
  std::optional<WitnessAddress> expected;
};

// The ASSERT leaves only this helper, so the caller's loop goes on to the next row, and a refused
// text never reaches the dereferences below.
void ExpectAddress(const std::optional<WitnessAddress>& got, const AddressCase& c) {
  ASSERT_EQ(got.has_value(), c.expected.has_value()) << c.text;
  if (got) {
    EXPECT_EQ(got->host, c.expected->host) << c.text;
    EXPECT_EQ(got->port, c.expected->port) << c.text;
  }
}

TEST(WitnessAddress, TcpWitnessTexts) {
  // The port is kept as a normalised number, 007 becoming 7, within 1 to 65535. An IPv6 host needs
  // brackets, which are not part of the parsed host.
  const AddressCase cases[] = {
      {"tcp:witness.lab:7000", WitnessAddress{"witness.lab", "7000"}},
      {"tcp:192.0.2.7:1", WitnessAddress{"192.0.2.7", "1"}},
      {"tcp:[fd00::1]:65535", WitnessAddress{"fd00::1", "65535"}},
      {"tcp:host:007", WitnessAddress{"host", "7"}},
      {"tcp:host:0", std::nullopt},
      {"tcp:host:65536", std::nullopt},
      {"tcp:host:", std::nullopt},
      {"tcp::7000", std::nullopt},
      {"tcp:host", std::nullopt},
      {"tcp:fd00::1:7000", std::nullopt},
      {"tcp:[fd00::1]7000", std::nullopt},
      {"tcp:host:70x", std::nullopt},
      {"tcp:host:-1", std::nullopt},
      {"journal.wit", std::nullopt},
      {"./tcp:host:7000", std::nullopt},
  };
  for (const AddressCase& c : cases) ExpectAddress(TcpWitnessAddress(c.text), c);
  // The prefix alone decides here: this text has no port and is refused by the parser above.
  EXPECT_TRUE(IsTcpWitness("tcp:host"));
  EXPECT_FALSE(IsTcpWitness("./tcp:host:7000"));
}

TEST(WitnessAddress, ListenTexts) {
  // Unlike above, port 0 is accepted and the host may be left out, but not with its colon kept.
  const AddressCase cases[] = {
      {"7000", WitnessAddress{"", "7000"}},
      {"0", WitnessAddress{"", "0"}},
      {"127.0.0.1:7000", WitnessAddress{"127.0.0.1", "7000"}},
      {"[::1]:7000", WitnessAddress{"::1", "7000"}},
      {"70000", std::nullopt},
      {"", std::nullopt},
      {":7000", std::nullopt},
      {"::1:7000", std::nullopt},
      {"port", std::nullopt},
  };
  for (const AddressCase& c : cases) ExpectAddress(ListenAddress(c.text), c);
}

}  // namespace
}  // namespace disktest::cli
