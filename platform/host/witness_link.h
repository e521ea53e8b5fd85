// The witness over TCP: a writer connects to a witness on another machine, a witness listens
// where it is told; both send bytes and receive them with a time-out, never waiting without end
// on a peer that went silent. Errors are typed; nothing here knows what the bytes mean.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/result.h"

namespace linux_host {

struct LinkError {
  enum class Kind {
    NoSuchHost,  // the name or address does not resolve
    Refused,     // nobody listens there, or it cannot be reached (errnoValue says which)
    Closed,      // the peer closed the connection (or reset it)
    TimedOut,    // nothing (or not all) came within the time-out
    Stopped,     // the stop flag was raised while waiting
    System,      // a call failed; errnoValue says why
  };
  Kind kind = Kind::System;
  int errnoValue = 0;
};

// The error in words, such as "the connection was closed".
std::string DescribeLinkError(const LinkError& error);

template <class T>
using LinkResult = platform::Result<T, LinkError>;

// One TCP connection, closed when it goes.
class WitnessConnection {
 public:
  // Sends all of bytes, or fails after timeoutMs.
  LinkResult<platform::Done> Send(std::string_view bytes, int timeoutMs);
  // Exactly count bytes, received within timeoutMs from now; waits no longer once stop (when
  // given) holds true. Bytes that came before a failure are lost with it.
  LinkResult<std::string> Receive(std::size_t count, int timeoutMs,
                                  const std::atomic<bool>* stop = nullptr);

  WitnessConnection(WitnessConnection&& other) noexcept;
  WitnessConnection& operator=(WitnessConnection&& other) noexcept;
  WitnessConnection(const WitnessConnection&) = delete;
  WitnessConnection& operator=(const WitnessConnection&) = delete;
  ~WitnessConnection();

 private:
  friend class WitnessListener;
  friend LinkResult<WitnessConnection> ConnectToWitness(const std::string&, const std::string&,
                                                        int);
  explicit WitnessConnection(int fd) : fd_(fd) {}
  int fd_ = -1;
};

// A connection to host (a name, an IPv4 or IPv6 address) at port, made within timeoutMs.
LinkResult<WitnessConnection> ConnectToWitness(const std::string& host, const std::string& port,
                                               int timeoutMs);

// A listening TCP socket, closed when it goes.
class WitnessListener {
 public:
  // Listens at address (empty: every address of the machine) and port (0: one the system
  // picks).
  static LinkResult<WitnessListener> Listen(const std::string& address, const std::string& port);
  // The next connection, or none when nobody connected within timeoutMs.
  LinkResult<std::optional<WitnessConnection>> Accept(int timeoutMs);
  // The port it listens on.
  std::uint16_t Port() const;

  WitnessListener(WitnessListener&& other) noexcept;
  WitnessListener& operator=(WitnessListener&& other) noexcept;
  WitnessListener(const WitnessListener&) = delete;
  WitnessListener& operator=(const WitnessListener&) = delete;
  ~WitnessListener();

 private:
  explicit WitnessListener(int fd) : fd_(fd) {}
  int fd_ = -1;
};

// The machine's host name, which tells its check files from another machine's of the same
// path at a witness they share; empty when it has none.
std::string MachineHostName();

}  // namespace linux_host
