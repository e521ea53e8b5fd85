/*
 * Lets a peer and a listener show each other that they hold the same secret without sending it.
 * ProveWitnessToken, on the peer's side, sends a nonce; PeerProvedToken, on the listener's,
 * replies with its own nonce and a MAC over both. The peer checks that MAC, sends one of its own
 * and waits for the verdict. The two functions mirror each other, so a change to the order or
 * layout of the records must be made in both.
 */
#include "cli/witness_token.h"

#include <nettle/hmac.h>

#include <cstdint>
#include <random>

#include "cli/witness_records.h"
#include "cli/witness_wire.h"
#include "platform/host/secret_file.h"

namespace disktest::cli {
namespace {

constexpr std::size_t nonceBytes = 16;
constexpr std::size_t macBytes = 32;
constexpr std::size_t tokenBytesMin = 16;
constexpr std::size_t tokenBytesMax = 4096;
constexpr int sendMs = 10'000;

// Drawn anew for every exchange, so a proof from an earlier one does not fit. Each draw gives its
// low byte.
std::string Nonce() {
  std::random_device random;
  std::string nonce;
  for (std::size_t i = 0; i < nonceBytes; ++i) nonce += static_cast<char>(random() & 0xFF);
  return nonce;
}

// The side's proof for this pair of challenges; the sides' labels keep one from echoing the
// other's.
std::string Mac(const WitnessToken& token, std::string_view side, const std::string& peerNonce,
                const std::string& listenerNonce) {
  // Both ends must join the parts in this order. The callers see to it that each nonce is 16
  // bytes, so the boundary between the two is fixed.
  const std::string message = std::string(side) + peerNonce + listenerNonce;
  hmac_sha256_ctx context;
  hmac_sha256_set_key(&context, token.secret.size(),
                      reinterpret_cast<const std::uint8_t*>(token.secret.data()));
  hmac_sha256_update(&context, message.size(),
                     reinterpret_cast<const std::uint8_t*>(message.data()));
  std::string mac(SHA256_DIGEST_SIZE, '\0');
  hmac_sha256_digest(&context, mac.size(), reinterpret_cast<std::uint8_t*>(mac.data()));
  return mac;
}

// Equal in a time that does not tell where they differ.
bool SameMac(std::string_view a, std::string_view b) {
  // A wrong length ends the comparison at once; PeerProvedToken relies on this for the length of
  // the proof.
  if (a.size() != b.size()) return false;
  unsigned char differ = 0;
  for (std::size_t i = 0; i < a.size(); ++i) {
    differ |= static_cast<unsigned char>(a[i] ^ b[i]);
  }
  return differ == 0;
}

// These labels are part of what the MAC covers: if one is changed on one side only, a peer and a
// listener with the same token refuse each other.
constexpr std::string_view listenerSide = "disktest witness listener";
constexpr std::string_view peerSide = "disktest witness peer";

}  // namespace

std::variant<WitnessToken, std::string> ReadWitnessToken(const std::filesystem::path& file) {
  // Two bytes over the maximum leave room for a CR LF: a 4096-byte token with one takes 4098 bytes
  // in the file.
  auto read = linux_host::ReadSecretFile(file, tokenBytesMax + 2);
  if (const auto* problem = std::get_if<linux_host::SecretFileProblem>(&read)) {
    return "the token file " + file.string() +
           " cannot be used: " + linux_host::DescribeSecretFileProblem(*problem);
  }
  std::string secret = std::get<std::string>(std::move(read));
  // Takes off one line end at most, the LF first and then the CR before it; the limits below count
  // what remains.
  if (secret.ends_with('\n')) secret.pop_back();
  if (secret.ends_with('\r')) secret.pop_back();
  if (secret.size() < tokenBytesMin || secret.size() > tokenBytesMax) {
    return "the token file " + file.string() + " cannot be used: it must hold " +
           std::to_string(tokenBytesMin) + " to " + std::to_string(tokenBytesMax) + " bytes";
  }
  return WitnessToken{std::move(secret)};
}

std::optional<std::string> ProveWitnessToken(linux_host::WitnessConnection& connection,
                                             const WitnessToken& token, int answerMs) {
  // The result is a problem's text, so none means that the listener accepted the token.
  const std::string peerNonce = Nonce();
  if (auto sent = connection.Send(WitnessRecord(WitnessHelloKind, peerNonce), sendMs); !sent) {
    return "the token could not be proved: " + linux_host::DescribeLinkError(sent.Error());
  }
  const auto received = ReceiveAnswer(connection, answerMs);
  if (const auto* problem = std::get_if<std::string>(&received)) return *problem;
  const auto& record = std::get<ReceivedRecord>(received);
  // A plain answer in place of the challenge ends the exchange, as when the listener is busy or
  // has no token.
  if (const auto answer = ParseAnswer(record.kind, record.payload)) {
    return DescribeAnswer(answer->answer);
  }
  if (record.kind != WitnessChallengeKind || record.payload.size() != nonceBytes + macBytes) {
    return "its answer to the token is garbled";
  }
  const std::string listenerNonce = record.payload.substr(0, nonceBytes);
  // The listener has to prove itself first: until its MAC matches, the peer sends nothing derived
  // from the token.
  if (!SameMac(record.payload.substr(nonceBytes),
               Mac(token, listenerSide, peerNonce, listenerNonce))) {
    return "it does not know the token";
  }
  const std::string proof =
      WitnessRecord(WitnessProofKind, Mac(token, peerSide, peerNonce, listenerNonce));
  if (auto sent = connection.Send(proof, sendMs); !sent) {
    return "the token could not be proved: " + linux_host::DescribeLinkError(sent.Error());
  }
  const auto accepted = ReceiveRecord(connection, WitnessReplyPayloadMax, answerMs, answerMs);
  const auto* answerRecord = std::get_if<ReceivedRecord>(&accepted);
  const auto answer =
      answerRecord ? ParseAnswer(answerRecord->kind, answerRecord->payload) : std::nullopt;
  if (!answer) return "its answer to the token is garbled";
  if (answer->answer != WitnessAnswer::Stable) return DescribeAnswer(answer->answer);
  return std::nullopt;
}

bool PeerProvedToken(linux_host::WitnessConnection& connection, const WitnessToken& token,
                     const std::string& hello, int recordMs, const std::atomic<bool>* stop) {
  if (hello.size() != nonceBytes) {
    (void)connection.Send(AnswerRecord(WitnessAnswer::Garbled, 0), sendMs);
    return false;
  }
  const std::string listenerNonce = Nonce();
  const std::string challenge =
      WitnessRecord(WitnessChallengeKind, listenerNonce + Mac(token, listenerSide, hello, listenerNonce));
  if (!connection.Send(challenge, sendMs)) return false;
  const auto received =
      ReceiveRecord(connection, WitnessTokenPayloadMax, recordMs, recordMs, stop);
  const auto* proof = std::get_if<ReceivedRecord>(&received);
  // A failed receive, a stop, a record of another kind and a wrong MAC all count as not proved.
  const bool proved = proof != nullptr && proof->kind == WitnessProofKind &&
                      SameMac(proof->payload, Mac(token, peerSide, hello, listenerNonce));
  (void)connection.Send(AnswerRecord(proved ? WitnessAnswer::Stable : WitnessAnswer::NoToken, 0),
                        sendMs);
  return proved;
}

}  // namespace disktest::cli
