// Connections of the device web servers, state by state. Every wait is a
// timer on the loop; timers name their connection by fd and serial so a
// timer that outlives its connection does nothing.
#include "sim/http_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/epoll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "sim/log.h"

namespace tessaly::sim {

namespace {

constexpr int kListenBacklog = 128;
// Caps how many connections one readiness event of a listener accepts.
constexpr int kMaxAcceptsPerWake = 64;
constexpr std::size_t kReadChunk = 16384;
// What a connection may buffer beyond one whole request before the parser
// has had its say.
constexpr std::size_t kMaxBufferedInput = kMaxHttpHeaderBytes + kMaxHttpBodyBytes + kReadChunk;

// Reads and throws away what the peer sends; true once it has closed.
bool DrainInput(int fd) {
  char buf[kReadChunk];
  for (;;) {
    ssize_t n = recv(fd, buf, sizeof buf, 0);
    if (n > 0) continue;
    if (n == 0) return true;
    // Would-block or an interrupted read means the peer is still open; any other error counts as
    // closed, so the caller drops the connection.
    return errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR;
  }
}

}  // namespace

FirstBytes ClassifyFirstBytes(std::string_view received, const std::vector<std::string>& magics, std::size_t& which) {
  // The first magic in registration order that has fully arrived and matches wins; otherwise
  // NeedMore while the bytes are a prefix of some magic. With CMD:UPGRADE, CMD: waits and GET goes
  // to Http; with no magics everything is Http.
  bool couldStillMatch = false;
  for (std::size_t i = 0; i < magics.size(); ++i) {
    const std::string& magic = magics[i];
    if (received.size() >= magic.size()) {
      if (received.compare(0, magic.size(), magic) == 0) {
        which = i;
        return FirstBytes::Match;
      }
    } else if (magic.compare(0, received.size(), received) == 0) {
      couldStillMatch = true;
    }
  }
  return couldStillMatch ? FirstBytes::NeedMore : FirstBytes::Http;
}

void HttpServer::RouteByFirstBytes(std::string magic, Takeover takeover) {
  // magics_ and takeovers_ are parallel: the index ClassifyFirstBytes returns picks the takeover,
  // so a longer magic must be registered before any magic that is its prefix.
  magics_.push_back(std::move(magic));
  takeovers_.push_back(std::move(takeover));
}

bool HttpServer::Listen(int id, std::uint16_t port, Handler handler, std::string& error) {
  // Closing first makes Listen with a used id replace that listener.
  Close(id);
  int fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) {
    error = std::string("web socket: ") + std::strerror(errno);
    return false;
  }
  int one = 1;
  // SO_REUSEADDR lets the port be bound again while old connections to it are in TIME_WAIT.
  setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  sockaddr_in any{};
  any.sin_family = AF_INET;
  any.sin_port = htons(port);
  any.sin_addr.s_addr = htonl(INADDR_ANY);
  if (bind(fd, reinterpret_cast<sockaddr*>(&any), sizeof any) != 0 || listen(fd, kListenBacklog) != 0 ||
      !loop_.Watch(fd, EPOLLIN, [this, id](std::uint32_t) { Accept(id); })) {
    error = "web port " + std::to_string(port) + ": " + std::strerror(errno);
    close(fd);
    return false;
  }
  listeners_[id] = Listener{fd, std::move(handler)};
  return true;
}

void HttpServer::Close(int id) {
  auto it = listeners_.find(id);
  if (it == listeners_.end()) return;
  // Connections already accepted keep their own copy of the handler and stay open.
  loop_.Unwatch(it->second.fd);
  close(it->second.fd);
  listeners_.erase(it);
}

void HttpServer::CloseAll() {
  while (!listeners_.empty()) Close(listeners_.begin()->first);
  while (!conns_.empty()) Drop(conns_.begin()->first);
}

void HttpServer::Accept(int id) {
  auto it = listeners_.find(id);
  if (it == listeners_.end()) return;
  for (int i = 0; i < kMaxAcceptsPerWake; ++i) {
    sockaddr_in from{};
    socklen_t fromLen = sizeof from;
    int fd = accept4(it->second.fd, reinterpret_cast<sockaddr*>(&from), &fromLen, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (fd < 0) return;
    if (conns_.size() >= kMaxHttpConnections) {
      // Over the limit the connection is accepted and closed at once, so it leaves the pending
      // queue.
      close(fd);
      continue;
    }
    Conn& c = conns_[fd];
    c.serial = nextSerial_++;
    c.handler = it->second.handler;
    c.listener = id;
    c.peer = HttpPeer{ntohl(from.sin_addr.s_addr), ntohs(from.sin_port)};
    if (!loop_.Watch(fd, EPOLLIN | EPOLLRDHUP, [this, fd](std::uint32_t events) { OnEvent(fd, events); })) {
      conns_.erase(fd);
      close(fd);
      continue;
    }
    ArmIdle(fd, c);
  }
}

void HttpServer::ArmIdle(int fd, Conn& c) {
  // requests works as a generation: a timer armed at 3 finds 4 once another request has rearmed
  // it, and does nothing.
  std::uint64_t request = ++c.requests;
  Later(fd, c.serial, kHttpIdleMs, [this, fd, request](Conn& conn) {
    if (conn.state == State::Reading && conn.requests == request) Drop(fd);
  });
}

void HttpServer::OnEvent(int fd, std::uint32_t events) {
  auto it = conns_.find(fd);
  if (it == conns_.end()) return;
  Conn& c = it->second;
  if (events & EPOLLERR) {
    Drop(fd);
    return;
  }
  switch (c.state) {
    case State::Reading: ReadRequests(fd, c); break;
    case State::Writing: Flush(fd, c); break;
    case State::Holding:
    case State::Lingering:
      if (DrainInput(fd)) Drop(fd);
      break;
    case State::Waiting:
    case State::Streaming:
      if (events & EPOLLHUP) Drop(fd);
      break;
  }
}

void HttpServer::ReadRequests(int fd, Conn& c) {
  bool eof = false;
  char buf[kReadChunk];
  // Reads until would-block or the cap; past the cap the rest waits in the kernel.
  while (c.in.size() < kMaxBufferedInput) {
    ssize_t n = recv(fd, buf, sizeof buf, 0);
    if (n > 0) {
      c.in.append(buf, static_cast<std::size_t>(n));
      continue;
    }
    // A read of 0 or a hard error marks end of input; an interrupted read just stops this round.
    if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) eof = true;
    break;
  }
  ParseBuffered(fd, c, eof);
}

bool HttpServer::ClassifiedAsHttp(int fd, Conn& c, bool eof) {
  // Decided once per connection, so later keep-alive requests are never matched against magics.
  if (c.classified) return true;
  std::size_t which = 0;
  switch (ClassifyFirstBytes(c.in, magics_, which)) {
    case FirstBytes::Http:
      c.classified = true;
      return true;
    case FirstBytes::NeedMore:
      if (eof) Drop(fd);
      return false;
    case FirstBytes::Match:
      break;
  }
  // Listener, peer and buffered bytes are taken out before erase, since c refers into conns_. The
  // fd is unwatched but not closed: the takeover gets it.
  const int listener = c.listener;
  const HttpPeer peer = c.peer;
  std::string firstBytes = std::move(c.in);
  loop_.Unwatch(fd);
  conns_.erase(fd);
  takeovers_[which](listener, fd, std::move(firstBytes), peer);
  return false;
}

void HttpServer::ParseBuffered(int fd, Conn& c, bool eof) {
  if (!ClassifiedAsHttp(fd, c, eof)) return;
  HttpRequest request;
  std::size_t consumed = 0;
  int status = 0;
  // One request at a time; pipelined bytes stay in c.in and are parsed after the reply in Sent.
  switch (ParseHttpRequest(c.in, request, consumed, status)) {
    case HttpParse::Complete:
      c.in.erase(0, consumed);
      Dispatch(fd, c, request, eof);
      return;
    case HttpParse::Bad:
      c.in.clear();
      Refuse(fd, c, status);
      return;
    case HttpParse::NeedMore:
      // A partial request at end of input is dropped without an answer.
      if (eof) Drop(fd);
      return;
  }
}

void HttpServer::Dispatch(int fd, Conn& c, const HttpRequest& request, bool eof) {
  c.reply = c.handler(request, c.peer);
  // The peer has closed its side or the read failed, so the connection is not kept for another
  // request.
  if (eof) c.reply.keepAlive = false;
  if (c.reply.delayMs == 0) {
    StartWriting(fd, c);
    return;
  }
  SetState(fd, c, State::Waiting);
  // The timer writes only if the same connection is still there.
  Later(fd, c.serial, c.reply.delayMs, [this, fd](Conn& conn) { StartWriting(fd, conn); });
}

void HttpServer::Refuse(int fd, Conn& c, int status) {
  HttpResponse response;
  response.status = status;
  // E.g. 431 gives the body Request Header Fields Too Large with a line feed; the reply is reset
  // so nothing of an earlier reply applies.
  response.body = std::string(HttpReason(status)) + "\n";
  c.reply = HttpReply{};
  c.reply.bytes = HttpResponseText(response, false);
  StartWriting(fd, c);
}

void HttpServer::StartWriting(int fd, Conn& c) {
  c.out = std::move(c.reply.bytes);
  c.reply.bytes.clear();
  c.outPos = 0;
  // Stream chunks go to Flush directly, so for a stream this stays the time of the first write.
  c.streamStartMs = EventLoop::NowMs();
  SetState(fd, c, State::Writing);
  Flush(fd, c);
}

void HttpServer::Flush(int fd, Conn& c) {
  while (c.outPos < c.out.size()) {
    // MSG_NOSIGNAL makes a write to a closed peer fail with an error instead of raising SIGPIPE.
    ssize_t n = send(fd, c.out.data() + c.outPos, c.out.size() - c.outPos, MSG_NOSIGNAL);
    if (n > 0) {
      c.outPos += static_cast<std::size_t>(n);
      continue;
    }
    // Would-block waits for EPOLLOUT, which the Writing state watches; a zero write or any other
    // error drops.
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) return;
    Drop(fd);
    return;
  }
  Sent(fd, c);
}

void HttpServer::Sent(int fd, Conn& c) {
  c.out.clear();
  c.outPos = 0;
  if (c.reply.afterSent) {
    // Moved out and cleared before the call, so it runs once per reply.
    std::function<void()> after = std::move(c.reply.afterSent);
    c.reply.afterSent = nullptr;
    after();
  }
  // A stream comes before holdOpen, holdOpen before keepAlive; otherwise the connection lingers.
  if (c.reply.stream) {
    // Ends the stream once kHttpMaxHoldMs have passed since its first write.
    if (EventLoop::NowMs() - c.streamStartMs >= kHttpMaxHoldMs) {
      Drop(fd);
      return;
    }
    SetState(fd, c, State::Streaming);
    Later(fd, c.serial, kHttpStreamIntervalMs, [this, fd](Conn& conn) {
      conn.out = conn.reply.stream();
      SetState(fd, conn, State::Writing);
      Flush(fd, conn);
    });
  } else if (c.reply.holdOpen) {
    SetState(fd, c, State::Holding);
    Later(fd, c.serial, kHttpMaxHoldMs, [this, fd](Conn&) { Drop(fd); });
  } else if (c.reply.keepAlive) {
    SetState(fd, c, State::Reading);
    ArmIdle(fd, c);
    // Bytes already buffered would bring no new EPOLLIN, so they are parsed now.
    if (!c.in.empty()) ParseBuffered(fd, c, false);
  } else {
    Linger(fd, c);
  }
}

// A close right after the answer could reset the connection while the
// answer is still on its way (unread input makes the kernel send RST), so
// the write side is shut first and the peer gets time to close.
void HttpServer::Linger(int fd, Conn& c) {
  // Sends FIN while input is still read and thrown away, until the peer closes or kHttpLingerMs
  // pass.
  shutdown(fd, SHUT_WR);
  SetState(fd, c, State::Lingering);
  Later(fd, c.serial, kHttpLingerMs, [this, fd](Conn&) { Drop(fd); });
}

void HttpServer::SetState(int fd, Conn& c, State state) {
  c.state = state;
  std::uint32_t events = 0;
  switch (state) {
    case State::Reading:
    case State::Holding:
    case State::Lingering: events = EPOLLIN | EPOLLRDHUP; break;
    case State::Writing: events = EPOLLOUT; break;
    // Nothing to do until a timer fires; errors and hang-ups still wake us.
    case State::Waiting:
    case State::Streaming: events = 0; break;
  }
  loop_.Rewatch(fd, events);
}

void HttpServer::Drop(int fd) {
  auto it = conns_.find(fd);
  if (it == conns_.end()) return;
  // Unwatched before close, while the fd number is still this connection's; after close accept may
  // hand the same number out.
  loop_.Unwatch(fd);
  close(fd);
  conns_.erase(it);
}

void HttpServer::Later(int fd, std::uint64_t serial, std::uint32_t ms, std::function<void(Conn&)> fn) {
  loop_.After(ms, [this, fd, serial, fn = std::move(fn)] {
    auto it = conns_.find(fd);
    // fd numbers come back after close: fd 7 with serial 12 dropped and reused with serial 13
    // leaves the old timer returning here.
    if (it == conns_.end() || it->second.serial != serial) return;
    fn(it->second);
  });
}

}  // namespace tessaly::sim
