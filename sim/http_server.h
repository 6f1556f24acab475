// A small non-blocking HTTP/1.x server on the shared event loop: many
// listeners (one per device port, each opened inside its device's
// namespace), many connections, bounded requests, answers that may wait,
// stream without end or hold the connection open, for tests of clients.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "sim/event_loop.h"
#include "sim/http_message.h"

namespace tessaly::sim {

// Open connections over all listeners; further ones are closed at once.
constexpr std::size_t kMaxHttpConnections = 4096;
// A connection that sends no complete request for this long is closed.
constexpr std::uint32_t kHttpIdleMs = 30000;
// After the answer: how long a half-closed connection waits for the peer.
constexpr std::uint32_t kHttpLingerMs = 2000;
// Held-open and endless answers end after this long at the latest.
constexpr std::uint32_t kHttpMaxHoldMs = 600000;
// Endless answers: one piece of text this often, written only once the peer
// has taken the previous one.
constexpr std::uint32_t kHttpStreamIntervalMs = 10;

struct HttpPeer {
  std::uint32_t ip = 0;  // host order
  std::uint16_t port = 0;
};

// What a handler makes of one request.
struct HttpReply {
  std::string bytes;           // the response text as sent (status line onwards)
  std::uint32_t delayMs = 0;   // wait before the first byte
  bool keepAlive = false;      // read the next request afterwards
  bool holdOpen = false;       // afterwards neither close nor read: the peer has to
  std::function<std::string()> stream;  // endless: more text after `bytes`, piece by piece
  std::function<void()> afterSent;      // once `bytes` have all left
};

class HttpServer {
 public:
  using Handler = std::function<HttpReply(const HttpRequest& request, const HttpPeer& peer)>;
  // Gets a connection that is no HTTP: its socket (non-blocking, no longer
  // watched by the server; the taker closes it), the id of the listener it
  // came to, the peer, and the bytes read from it so far.
  using Takeover = std::function<void(int fd, int listenerId, const HttpPeer& peer, std::string firstBytes)>;

  explicit HttpServer(EventLoop& loop) : loop_(loop) {}
  ~HttpServer() { CloseAll(); }
  HttpServer(const HttpServer&) = delete;
  HttpServer& operator=(const HttpServer&) = delete;

  // Listens on 0.0.0.0:`port` in the calling thread's network namespace.
  // `id` names the listener for Close (one listener per id).
  bool Listen(int id, std::uint16_t port, Handler handler, std::string& error);
  // Stops listening; connections already open are served to their end.
  void Close(int id);
  // A connection whose first bytes are `prefix` leaves the server for
  // `takeover` (other protocols that share the device's HTTP port).
  void RouteByPrefix(std::string prefix, Takeover takeover);
  void CloseAll();

  std::size_t ConnectionCount() const { return conns_.size(); }

 private:
  enum class State { Reading, Waiting, Writing, Streaming, Holding, Lingering };
  struct Conn {
    std::uint64_t serial = 0;
    int listener = 0;
    std::uint64_t requests = 0;  // answers begun; tells idle timers apart
    Handler handler;
    HttpPeer peer;
    State state = State::Reading;
    std::string in;
    std::string out;
    std::size_t outPos = 0;
    std::uint64_t streamStartMs = 0;
    HttpReply reply;
  };
  struct Listener {
    int fd = -1;
    Handler handler;
  };

  void Accept(int id);
  void OnEvent(int fd, std::uint32_t events);
  void ArmIdle(int fd, Conn& c);
  void ReadRequests(int fd, Conn& c);
  void ParseBuffered(int fd, Conn& c, bool eof);
  // True when the connection's first bytes belong to a route: handed over,
  // or kept until enough bytes have come to tell.
  bool RoutedByPrefix(int fd, Conn& c, bool eof);
  void Dispatch(int fd, Conn& c, const HttpRequest& request, bool eof);
  void StartWriting(int fd, Conn& c);
  void Flush(int fd, Conn& c);
  void Sent(int fd, Conn& c);
  void Refuse(int fd, Conn& c, int status);
  void Linger(int fd, Conn& c);
  void SetState(int fd, Conn& c, State state);
  void Drop(int fd);
  // Runs `fn` after `ms` if the connection is still the same one.
  void Later(int fd, std::uint64_t serial, std::uint32_t ms, std::function<void(Conn&)> fn);

  EventLoop& loop_;
  std::map<int, Listener> listeners_;
  std::vector<std::pair<std::string, Takeover>> prefixRoutes_;
  std::unordered_map<int, Conn> conns_;
  std::uint64_t nextSerial_ = 1;
};

}  // namespace tessaly::sim
