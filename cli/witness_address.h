// Where a witness over TCP is: the writer's and the verify's tcp:HOST:PORT, the listener's
// [ADDR:]PORT. An IPv6 address goes in brackets: tcp:[fd00::1]:7000.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace disktest::cli {

struct WitnessAddress {
  std::string host;  // empty for a listener on every address
  std::string port;  // decimal digits only
};

// Whether a --witness text names a witness over TCP rather than a journal file (a file of such
// a name is ./tcp:...).
bool IsTcpWitness(std::string_view witness);

// The host and port of "tcp:HOST:PORT" (port 1 to 65535); none when it is not of that form.
std::optional<WitnessAddress> TcpWitnessAddress(std::string_view witness);

// The address and port of "[ADDR:]PORT" (port 0 to 65535, 0: one the system picks); none when
// it is not of that form.
std::optional<WitnessAddress> ListenAddress(std::string_view text);

}  // namespace disktest::cli
