// The optional shared token of a witness over TCP (--token FILE on both sides): a listener with
// one serves only peers that prove they know it, and a peer with one talks only to a listener
// that proves the same. The token itself never crosses the network: each side answers the
// other's random challenge with an HMAC-SHA256 under the token. It keeps out whoever can only
// reach the port; the records after it are checked by their CRC alone, so a network where
// someone can change packets on the way wants a tunnel (ssh -L, a VPN) as well.
#pragma once

#include <atomic>
#include <filesystem>
#include <optional>
#include <string>
#include <variant>

#include "platform/host/witness_link.h"

namespace disktest::cli {

inline constexpr std::uint8_t WitnessHelloKind = 19;
inline constexpr std::uint8_t WitnessChallengeKind = 20;
inline constexpr std::uint8_t WitnessProofKind = 21;
// The longest payload of the three.
inline constexpr std::size_t WitnessTokenPayloadMax = 48;

struct WitnessToken {
  std::string secret;  // never printed
};

// The token in file (its last line end left out): a file of this user alone (mode 0600),
// 16 to 4096 bytes; or why it cannot be one.
std::variant<WitnessToken, std::string> ReadWitnessToken(const std::filesystem::path& file);

// The peer's side, before its first record: proves the token to the listener on connection and
// checks the listener's proof. None when both hold; else why not.
std::optional<std::string> ProveWitnessToken(linux_host::WitnessConnection& connection,
                                             const WitnessToken& token, int answerMs);

// The listener's side, after a hello whose payload is hello: whether the peer proved the
// token (it has been answered either way).
bool PeerProvedToken(linux_host::WitnessConnection& connection, const WitnessToken& token,
                     const std::string& hello, int recordMs, const std::atomic<bool>* stop);

}  // namespace disktest::cli
