/*
 * Splits the text of a witness's address into a host and a port. Both the writer's and the
 * listener's form go through HostAndPort and PortOf and differ in the lowest port they take; a
 * listener's text without a colon is a port alone. No host is looked up here.
 */
#include "cli/witness_address.h"

#include <algorithm>

namespace disktest::cli {
namespace {

constexpr std::string_view tcpPrefix = "tcp:";

std::optional<std::string> PortOf(std::string_view text, int lowest) {
  // Five digits at most keep stoi from throwing or overflowing; 99999 gets past this test and
  // fails the range test.
  if (text.empty() || text.size() > 5 ||
      !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    return std::nullopt;
  }
  const int port = std::stoi(std::string(text));
  if (port < lowest || port > 65535) return std::nullopt;
  // Written anew from the number, which drops leading zeros: "00080" gives "80".
  return std::to_string(port);
}

// "HOST:PORT" or "[V6]:PORT", with a host and a port of at least lowestPort.
std::optional<WitnessAddress> HostAndPort(std::string_view text, int lowestPort) {
  std::string_view host;
  std::string_view port;
  if (!text.empty() && text.front() == '[') {
    const std::size_t close = text.find(']');
    if (close == std::string_view::npos || close + 1 >= text.size() || text[close + 1] != ':') {
      return std::nullopt;
    }
    // In "[fd00::1]:7000" the closing bracket is at 8, so the host is the 7 characters from 1 and
    // the port starts at 10.
    host = text.substr(1, close - 1);
    port = text.substr(close + 2);
  } else {
    const std::size_t colon = text.rfind(':');
    if (colon == std::string_view::npos) return std::nullopt;
    host = text.substr(0, colon);
    port = text.substr(colon + 1);
    // A bare IPv6 address would be split at its own colons.
    if (host.find(':') != std::string_view::npos) return std::nullopt;
  }
  const auto digits = PortOf(port, lowestPort);
  if (host.empty() || !digits) return std::nullopt;
  return WitnessAddress{std::string(host), *digits};
}

}  // namespace

bool IsTcpWitness(std::string_view witness) { return witness.starts_with(tcpPrefix); }

std::optional<WitnessAddress> TcpWitnessAddress(std::string_view witness) {
  if (!IsTcpWitness(witness)) return std::nullopt;
  return HostAndPort(witness.substr(tcpPrefix.size()), 1);
}

std::optional<WitnessAddress> ListenAddress(std::string_view text) {
  if (text.find(':') == std::string_view::npos) {
    const auto digits = PortOf(text, 0);
    if (!digits) return std::nullopt;
    return WitnessAddress{"", *digits};
  }
  return HostAndPort(text, 0);
}

}  // namespace disktest::cli
