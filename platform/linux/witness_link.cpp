/*
 * Carries bytes over stream sockets: one end connects by host and port, the other listens and
 * accepts, and both then use Send and Receive on a WitnessConnection. Sockets are made
 * non-blocking, so a transfer tries the call first and turns to WaitFor only when it would block.
 * A deadline fixed at the start bounds the waits of the whole transfer, however many parts it
 * takes. Connection and listener each own one descriptor, with -1 for none.
 */
#include "platform/host/witness_link.h"

#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstring>
#include <memory>
#include <utility>

namespace linux_host {
namespace {

using Clock = std::chrono::steady_clock;
using Kind = LinkError::Kind;

// How often a wait looks at the stop flag.
constexpr int stopSliceMs = 200;
constexpr int listenBacklog = 64;

LinkError SystemLinkError(int error) {
  if (error == ECONNRESET || error == EPIPE) return {Kind::Closed, error};
  if (error == ECONNREFUSED || error == ENETUNREACH || error == EHOSTUNREACH) {
    return {Kind::Refused, error};
  }
  if (error == ETIMEDOUT) return {Kind::TimedOut, error};
  return {Kind::System, error};
}

// Rounds down to whole milliseconds and clamps to what poll takes: a deadline already passed gives
// 0, not a negative number, which poll would read as waiting forever.
int MsLeft(Clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
  return static_cast<int>(std::clamp<std::int64_t>(left.count(), 0, INT_MAX));
}

// Waits until fd is ready for events, the deadline passes or stop holds: none when ready, else
// why not.
std::optional<LinkError> WaitFor(int fd, short events, Clock::time_point deadline,
                                 const std::atomic<bool>* stop) {
  for (;;) {
    if (stop != nullptr && stop->load()) return LinkError{Kind::Stopped, 0};
    const int left = MsLeft(deadline);
    pollfd entry{fd, events, 0};
    // With a stop flag the wait is cut into slices: 500 ms left polls for 200, 200 and about 100
    // ms, so a stop is seen within about one slice.
    const int ready = ::poll(&entry, 1, stop != nullptr ? std::min(left, stopSliceMs) : left);
    if (ready < 0 && errno != EINTR) return SystemLinkError(errno);
    if (ready > 0) return std::nullopt;
    // A slice that ran out is not yet a timeout; only a poll made with nothing left is, so even a
    // passed deadline gets one look at the socket.
    if (ready == 0 && left == 0) return LinkError{Kind::TimedOut, 0};
  }
}

struct AddressListDeleter {
  void operator()(addrinfo* list) const { ::freeaddrinfo(list); }
};
using AddressList = std::unique_ptr<addrinfo, AddressListDeleter>;

// Passive with an empty host gives the wildcard addresses to listen on; without passive, an empty
// host means loopback. The port must be a number, as AI_NUMERICSERV rules out service names.
LinkResult<AddressList> Resolve(const std::string& host, const std::string& port, bool passive) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_NUMERICSERV | (passive ? AI_PASSIVE : 0);
  addrinfo* found = nullptr;
  const int status =
      ::getaddrinfo(host.empty() ? nullptr : host.c_str(), port.c_str(), &hints, &found);
  if (status == EAI_SYSTEM) return SystemLinkError(errno);
  if (status != 0) return LinkError{Kind::NoSuchHost, 0};
  return AddressList(found);
}

int NewSocket(const addrinfo& address) {
  return ::socket(address.ai_family, address.ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC,
                  address.ai_protocol);
}

// Connects fd to address within the deadline.
std::optional<LinkError> ConnectOne(int fd, const addrinfo& address, Clock::time_point deadline) {
  if (::connect(fd, address.ai_addr, address.ai_addrlen) == 0) return std::nullopt;
  if (errno != EINPROGRESS) return SystemLinkError(errno);
  if (auto failed = WaitFor(fd, POLLOUT, deadline, nullptr)) return failed;
  // A connect in progress makes the socket writable when it ends, in failure as in success, so
  // SO_ERROR has to be read to tell them apart.
  int error = 0;
  socklen_t length = sizeof error;
  if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) != 0) return SystemLinkError(errno);
  if (error != 0) return SystemLinkError(error);
  return std::nullopt;
}

}  // namespace

std::string DescribeLinkError(const LinkError& error) {
  switch (error.kind) {
    case Kind::NoSuchHost:
      return "the host is not known";
    case Kind::Closed:
      return "the connection was closed";
    case Kind::TimedOut:
      return "no answer came in time";
    case Kind::Stopped:
      return "stopped";
    case Kind::Refused:
    case Kind::System:
      break;
  }
  return std::strerror(error.errnoValue);
}

LinkResult<platform::Done> WitnessConnection::Send(std::string_view bytes, int timeoutMs) {
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  while (!bytes.empty()) {
    // MSG_NOSIGNAL turns a write to a closed peer into EPIPE, and so into Kind::Closed, instead of
    // a SIGPIPE that would by default end the process.
    const ssize_t sent = ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (sent > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(sent));
      continue;
    }
    if (sent < 0 && errno == EINTR) continue;
    if (sent < 0 && errno != EAGAIN && errno != EWOULDBLOCK) return SystemLinkError(errno);
    if (auto failed = WaitFor(fd_, POLLOUT, deadline, nullptr)) return *failed;
  }
  return platform::Done{};
}

// Returns exactly count bytes or an error, never a short string; what arrived before a failure is
// not handed over. The stop flag is looked at only when no bytes are waiting.
LinkResult<std::string> WitnessConnection::Receive(std::size_t count, int timeoutMs,
                                                   const std::atomic<bool>* stop) {
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  std::string bytes(count, '\0');
  std::size_t got = 0;
  while (got < count) {
    const ssize_t read = ::recv(fd_, bytes.data() + got, count - got, 0);
    if (read > 0) {
      got += static_cast<std::size_t>(read);
      continue;
    }
    if (read == 0) return LinkError{Kind::Closed, 0};
    if (errno == EINTR) continue;
    if (errno != EAGAIN && errno != EWOULDBLOCK) return SystemLinkError(errno);
    if (auto failed = WaitFor(fd_, POLLIN, deadline, stop)) return *failed;
  }
  return bytes;
}

// The source is left with -1, so its destructor closes nothing and the descriptor keeps one owner.
WitnessConnection::WitnessConnection(WitnessConnection&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)) {}

WitnessConnection& WitnessConnection::operator=(WitnessConnection&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = std::exchange(other.fd_, -1);
  }
  return *this;
}

WitnessConnection::~WitnessConnection() {
  if (fd_ >= 0) ::close(fd_);
}

LinkResult<WitnessConnection> ConnectToWitness(const std::string& host, const std::string& port,
                                               int timeoutMs) {
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  auto addresses = Resolve(host, port, false);
  if (!addresses) return addresses.Error();
  // Stays the answer only if the list has no entry; otherwise the failure of the last address
  // tried is returned.
  LinkError last{Kind::Refused, ECONNREFUSED};
  for (const addrinfo* address = addresses->get(); address != nullptr;
       address = address->ai_next) {
    // Owns the socket from here on, so each continue closes it before the next address is tried.
    // The deadline is shared: later addresses get only the time that earlier ones left.
    WitnessConnection connection(NewSocket(*address));
    if (connection.fd_ < 0) {
      last = SystemLinkError(errno);
      continue;
    }
    if (auto failed = ConnectOne(connection.fd_, *address, deadline)) {
      last = *failed;
      continue;
    }
    // Each record is one small frame that waits for its answer: no batching.
    const int on = 1;
    ::setsockopt(connection.fd_, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    return connection;
  }
  return last;
}

LinkResult<WitnessListener> WitnessListener::Listen(const std::string& address,
                                                    const std::string& port) {
  auto addresses = Resolve(address, port, true);
  if (!addresses) return addresses.Error();
  LinkError last{Kind::System, EADDRNOTAVAIL};
  for (const addrinfo* entry = addresses->get(); entry != nullptr; entry = entry->ai_next) {
    WitnessListener listener(NewSocket(*entry));
    if (listener.fd_ < 0) {
      last = SystemLinkError(errno);
      continue;
    }
    const int on = 1;
    ::setsockopt(listener.fd_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    if (::bind(listener.fd_, entry->ai_addr, entry->ai_addrlen) != 0 ||
        ::listen(listener.fd_, listenBacklog) != 0) {
      last = SystemLinkError(errno);
      continue;
    }
    return listener;
  }
  return last;
}

LinkResult<std::optional<WitnessConnection>> WitnessListener::Accept(int timeoutMs) {
  pollfd entry{fd_, POLLIN, 0};
  const int ready = ::poll(&entry, 1, timeoutMs);
  if (ready < 0 && errno != EINTR) return SystemLinkError(errno);
  // A timeout or an interrupted poll is no error: the empty optional tells the caller that nobody
  // was taken this time.
  if (ready <= 0) return std::optional<WitnessConnection>();
  // The flags are set here because on Linux an accepted socket does not inherit O_NONBLOCK from
  // its listener, and Send and Receive need it to keep their timeouts.
  const int fd = ::accept4(fd_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
  if (fd < 0) {
    // Gone before it was taken, or out of descriptors for now: the next one may do.
    if (errno == EAGAIN || errno == ECONNABORTED || errno == EINTR || errno == EMFILE ||
        errno == ENFILE) {
      return std::optional<WitnessConnection>();
    }
    return SystemLinkError(errno);
  }
  const int on = 1;
  ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
  return std::optional<WitnessConnection>(WitnessConnection(fd));
}

// Asks the kernel for the bound port, so it also gives the one chosen when Listen was passed port
// "0"; a result of 0 means the query failed.
std::uint16_t WitnessListener::Port() const {
  sockaddr_storage address{};
  socklen_t length = sizeof address;
  if (::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length) != 0) return 0;
  if (address.ss_family == AF_INET6) {
    return ntohs(reinterpret_cast<const sockaddr_in6*>(&address)->sin6_port);
  }
  return ntohs(reinterpret_cast<const sockaddr_in*>(&address)->sin_port);
}

WitnessListener::WitnessListener(WitnessListener&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)) {}

WitnessListener& WitnessListener::operator=(WitnessListener&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = std::exchange(other.fd_, -1);
  }
  return *this;
}

WitnessListener::~WitnessListener() {
  if (fd_ >= 0) ::close(fd_);
}

std::string MachineHostName() {
  // One byte more than gethostname may fill, so the name ends in a zero even if it is cut.
  char name[HOST_NAME_MAX + 1] = {};
  if (::gethostname(name, sizeof name - 1) != 0) return {};
  return name;
}

}  // namespace linux_host
