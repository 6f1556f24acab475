// The modify paths that reach the network, against loopback peers started by
// the test: the network change engine's ModifyRequestEx exchange with a
// responder that answers from the device's address or from another one; and
// through the window, the fields as the requests carry them, the broadcast
// requests as the interface sockets send them, and the web check against a
// loopback web interface. Every datagram goes to the test network's own address
// (tools/wine-in-netns --lan), where the peers listen.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <thread>

#include "modify_fixture.h"
#include "core/byte_io.h"
#include "netconfig/des.h"
#include "tests/common/golden_bytes.h"
#include "tests/http_client/loopback_server_win.h"

namespace modify_test {
namespace {

using test_bytes::Bytes;
using test_bytes::Le32At;
using test_bytes::TextAt;
using loopback::Datagram;
using loopback::UdpResponder;

// The device the exchange talks to answers from the test network's own
// address: under Wine the exchange's sockets, bound to that interface's
// address, send and receive on that interface only.
std::uint32_t ExDevice() { return LanAddress(); }
std::string ExDeviceText() { return tessaly::DottedText(ExDevice()); }

struct TextField {
  std::size_t offset;
  std::size_t size;
  const char* text;
};

void ExpectTextFields(const Bytes& bytes, std::initializer_list<TextField> fields) {
  for (const TextField& f : fields) EXPECT_EQ(TextAt(bytes, f.offset, f.size), f.text) << "at offset " << f.offset;
}

bool AllZero(const Bytes& bytes, std::size_t from, std::size_t to) {
  for (std::size_t i = from; i < to; ++i) {
    if (bytes[i] != 0) return false;
  }
  return true;
}

// Waits until the responder has `count` datagrams (or two seconds pass).
std::vector<Datagram> AwaitDatagrams(UdpResponder& responder, std::size_t count) {
  for (int i = 0; i < 40 && responder.Received().size() < count; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return responder.Received();
}

constexpr wchar_t kPython[] = L"Z:\\usr\\bin\\python3";

// Sends `bytes` to the device's address and `port` from 127.0.0.2, through a native process:
// under Wine a socket bound to another loopback address still sends from
// 127.0.0.1, so only a process outside Wine can play another host. Wine
// gives no usable handle of a native process, so it leaves a marker file
// once it has sent.
bool SendAsAnotherHost(std::uint16_t port, const Bytes& bytes) {
  static int sends = 0;
  const std::wstring marker = L"/tmp/tessaly-modify-other-host-" + std::to_wstring(::GetCurrentProcessId()) + L"-" +
                              std::to_wstring(++sends);
  std::wstring markerPath = L"Z:" + marker;
  std::replace(markerPath.begin(), markerPath.end(), L'/', L'\\');
  static const char kHex[] = "0123456789abcdef";
  std::wstring hex;
  for (std::uint8_t b : bytes) {
    hex += static_cast<wchar_t>(kHex[b >> 4]);
    hex += static_cast<wchar_t>(kHex[b & 15]);
  }
  std::wstring command = std::wstring(kPython) +
                         L" -c \"import socket,sys;s=socket.socket(socket.AF_INET,socket.SOCK_DGRAM);"
                         L"s.bind(('127.0.0.2',0));s.sendto(bytes.fromhex(sys.argv[2]),(sys.argv[4],int(sys.argv[1])));"
                         L"open(sys.argv[3],'w').close()\" " +
                         std::to_wstring(port) + L" " + (hex.empty() ? L"\"\"" : hex) + L" " + marker + L" " +
                         std::wstring(ExDeviceText().begin(), ExDeviceText().end());
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  if (!::CreateProcessW(nullptr, &command[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process)) {
    return false;
  }
  for (int i = 0; i < 200; ++i) {
    if (::GetFileAttributesW(markerPath.c_str()) != INVALID_FILE_ATTRIBUTES) {
      ::DeleteFileW(markerPath.c_str());
      return true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return false;
}

bool PythonAvailable() { return ::GetFileAttributesW(kPython) != INVALID_FILE_ATTRIBUTES; }

// One answer of the scripted peers: after `delayMs`, `bytes` from the device
// (ExDevice()) or from another host.
struct Answer {
  bool fromDevice;
  Bytes bytes;
  int delayMs;
};

void Send(UdpResponder& responder, const Datagram& request, const Answer& answer) {
  std::this_thread::sleep_for(std::chrono::milliseconds(answer.delayMs));
  if (answer.fromDevice) {
    responder.Reply(request, answer.bytes, ExDevice());
  } else {
    EXPECT_TRUE(SendAsAnotherHost(request.senderPort, answer.bytes));
  }
}

Bytes ReplyWithStatus(std::uint8_t status, std::size_t size = 16) {
  Bytes reply(size, 0);
  reply[13] = status;
  return reply;
}

// A responder on the test network's own address: under Wine a broadcast
// socket bound to an interface's address sends on that interface only.
class LanResponder : public UdpResponder {
 public:
  explicit LanResponder(Script script) : UdpResponder(std::move(script), LanAddress()) {}
};

class ModifyNetworkTest : public ModifyTest {
 protected:
  // Aims the modify datagrams at the responder (on the test network's
  // address, see Responder).
  void AimAt(const UdpResponder& responder) { dialog.m_networkChange.m_modifyTransport.port = responder.port(); }
  // A device of type 750 at ExDevice(), to be given .30 of its network.
  // (From 500 to 699 the RTSP field would follow the HTTP field.)
  void SelectExDevice(const std::wstring& password = L"secret") {
    Device device;
    device.type = L"750";
    device.address = ExDevice();
    SelectDevice(device, password);
    dialog.m_dwIp = (ExDevice() & 0xFFFFFF00u) | 30;
    PushFields();
  }
  // Broadcast requests leave from the interface sockets, which the host
  // name's addresses decide: on the test network, the one interface's.
  void ExpectSentFromTheTestNetwork(const std::vector<Datagram>& received) {
    ASSERT_EQ(dialog.m_sockList->Entries().size(), 1u);
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0].sender, LanAddress());
  }
};

// The network change engine alone, without a window, as a console front end
// drives it: what the exchange reports for each answer, its waits, and a
// broadcast that cannot leave.
class ModifyEngineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(LanAddress(), 0u) << "run through tools/wine-in-netns --lan (ctest does)";
    engine.m_libraryCalls = FakeLibraryCalls();
    engine.m_modifyTransport.address = LanAddress();
  }
  void AimAt(const UdpResponder& responder) { engine.m_modifyTransport.port = responder.port(); }
  // The device of type 750 at ExDevice(), to be given .30 of its network.
  tessaly::NetworkChange ExChange() {
    tessaly::NetworkChange change;
    change.fields.origIp = ExDevice();
    change.fields.ip = (ExDevice() & 0xFFFFFF00u) | 30;
    change.fields.netmask = Ip(255, 255, 255, 0);
    change.fields.gateway = (ExDevice() & 0xFFFFFF00u) | 1;
    change.fields.httpPort = L"80";
    change.fields.rtspPort = L"554";
    change.fields.mobilePort = L"8000";
    change.fields.userName = L"admin";
    change.fields.password = L"secret";
    const std::string current = ExDeviceText();
    change.device = tessaly::SelectedDevice{std::wstring(current.begin(), current.end()), L"80",
                                            L"00:12:34:AB:CD:EF", L"IPCAMERA", L"750"};
    return change;
  }
  // Answers no question (Cancel); the exchange asks none with the device's
  // gateway in its segment.
  class NoQuestions : public tessaly::NetworkChangeSink {
    bool ConfirmSegment() override {
      ADD_FAILURE() << "no question expected";
      return false;
    }
  } prompts;
  std::shared_ptr<InterfaceSockets> primary = std::make_shared<InterfaceSockets>();
  NetworkChangeEngine engine{primary};
};

TEST_F(ModifyEngineTest, ExchangeReportsTheDevicesAnswer) {
  const struct {
    const char* name;
    std::vector<Answer> answers;
    const wchar_t* text;  // "" for no message
    bool passwordEmptied;
  } cases[] = {
      {"accepted", {{true, ReplyWithStatus(0), 0}}, L"Modify Success", false},
      {"wrong password", {{true, ReplyWithStatus(16), 0}}, L"Password error!", true},
      {"other status", {{true, ReplyWithStatus(7), 0}}, L"", false},
      {"too short for a status", {{true, Bytes(13, 0), 0}}, L"", false},
      {"longer than the buffer", {{true, ReplyWithStatus(0, 2000), 0}}, L"Modify Success", false},
      {"empty, then the answer", {{true, Bytes(), 0}, {true, ReplyWithStatus(0), 0}}, L"Modify Success", false},
      {"no answer", {}, L"Recv Timeout!", false},
      {"only another host answers", {{false, ReplyWithStatus(0), 0}}, L"Recv Timeout!", false},
      {"another host, then the device",
       {{false, ReplyWithStatus(16), 0}, {true, ReplyWithStatus(0), 0}},
       L"Modify Success",
       false},
  };
  if (!PythonAvailable()) GTEST_SKIP() << "no /usr/bin/python3 to play another host";
  for (const auto& c : cases) {
    LanResponder responder([&c](UdpResponder& self, const Datagram& request) {
      for (const Answer& answer : c.answers) Send(self, request, answer);
    });
    AimAt(responder);
    // Long enough for the native sender to start on a loaded machine.
    engine.m_modifyTransport.replyWaitMs = 5000;
    const tessaly::ModifyOutcome outcome = engine.ModifyOverUdpEx(ExChange(), prompts);
    EXPECT_STREQ(outcome.text(), c.text) << c.name;
    EXPECT_EQ(outcome.reset == tessaly::FieldReset::kPassword, c.passwordEmptied) << c.name;
    EXPECT_EQ(responder.Received().size(), 1u) << c.name;
  }
}

TEST_F(ModifyEngineTest, DatagramThatIsNotTheAnswerStartsAFreshWait) {
  // An empty datagram after 1.5 s and the answer 1.1 s later: only a wait of
  // 2 s that starts afresh with each datagram sees the answer.
  LanResponder responder([](UdpResponder& self, const Datagram& request) {
    Send(self, request, {true, Bytes(), 1500});
    Send(self, request, {true, ReplyWithStatus(0), 1100});
  });
  AimAt(responder);
  engine.m_modifyTransport.replyWaitMs = 2000;
  EXPECT_STREQ(engine.ModifyOverUdpEx(ExChange(), prompts).text(), L"Modify Success");
}

TEST_F(ModifyEngineTest, DatagramsThatNeverStopCannotKeepTheExchangeGoingPastItsLimit) {
  // An empty datagram every 200 ms for 8 s: each one restarts the 1 s wait,
  // so only the limit on the whole exchange ends it before they stop.
  std::atomic<bool> stop{false};
  LanResponder responder([&stop](UdpResponder& self, const Datagram& request) {
    for (int i = 0; i < 40 && !stop; ++i) Send(self, request, {true, Bytes(), 200});
  });
  AimAt(responder);
  engine.m_modifyTransport.replyWaitMs = 1000;
  engine.m_modifyTransport.exchangeLimitMs = 2000;
  const ULONGLONG start = ::GetTickCount64();
  const tessaly::ModifyOutcome outcome = engine.ModifyOverUdpEx(ExChange(), prompts);
  const ULONGLONG elapsed = ::GetTickCount64() - start;
  stop = true;
  EXPECT_STREQ(outcome.text(), L"Recv Timeout!");
  EXPECT_GE(elapsed, 2000u);
  EXPECT_LT(elapsed, 6000u) << "the exchange outlived its limit";
}

TEST_F(ModifyEngineTest, BroadcastThatCannotLeaveIsAFailure) {
  // Port 0 is refused by every send: the sockets are there, no datagram
  // goes out, and no path may call that a success.
  engine.m_modifyTransport.port = 0;
  tessaly::NetworkChange change = ExChange();
  change.fields.gateway = 0;
  const tessaly::ModifyOutcome old = engine.ModifyOverOldBroadcast(change, prompts);
  EXPECT_STREQ(old.text(), L"Modify Failed");
  EXPECT_EQ(primary->Entries().size(), 1u) << "the socket was there; its send failed";
  EXPECT_TRUE(old.filledGateway.has_value()) << "the gateway is still filled in and shown";
  EXPECT_STREQ(engine.SendModifyRequest(ExChange(), prompts).text(), L"Modify Failed");
}

TEST_F(ModifyNetworkTest, WrongPasswordAnswerEmptiesThePasswordField) {
  CreateWindowInMode(L"1");
  LanResponder responder([](UdpResponder& self, const Datagram& request) {
    self.Reply(request, ReplyWithStatus(16), ExDevice());
  });
  AimAt(responder);
  SelectExDevice();
  PressModifyIp();
  EXPECT_EQ(boxes.Texts(), std::vector<std::wstring>{L"Password error!"});
  EXPECT_EQ(dialog.m_strPassword, L"");
  EXPECT_EQ(dialog.GetDlgItemText(IDC_PASSWORD), L"");
}

TEST_F(ModifyNetworkTest, ExchangeSendsTheWindowsFieldsWithTheEncipheredPassword) {
  CreateWindowInMode(L"1");
  LanResponder responder([](UdpResponder& self, const Datagram& request) {
    self.Reply(request, ReplyWithStatus(0), ExDevice());
  });
  AimAt(responder);
  SelectExDevice(L"pw1234");
  PressModifyIp();
  const std::vector<Datagram> received = AwaitDatagrams(responder, 1);
  ASSERT_EQ(received.size(), 1u);
  const Bytes& request = received[0].bytes;
  ASSERT_EQ(request.size(), 424u);
  EXPECT_EQ(request[12], 12);
  const std::string newAddress = tessaly::DottedText((ExDevice() & 0xFFFFFF00u) | 30);
  const std::string gateway = tessaly::DottedText((ExDevice() & 0xFFFFFF00u) | 1);
  ExpectTextFields(request, {{0, 12, "searching.."},
                             {50, 16, ExDeviceText().c_str()},
                             {66, 18, "00:12:34:AB:CD:EF"},
                             {92, 16, newAddress.c_str()},
                             {108, 16, "255.255.255.0"},
                             {124, 16, gateway.c_str()},
                             {140, 16, "8.8.8.8"},
                             {360, 32, "admin"}});
  EXPECT_EQ(Le32At(request, 308), 80u);
  EXPECT_EQ(Le32At(request, 312), 554u);
  EXPECT_EQ(Le32At(request, 324), 8000u);
  std::uint8_t plain[32] = {'p', 'w', '1', '2', '3', '4'};
  std::uint8_t enciphered[32] = {};
  tessaly::DesEncrypt32(plain, enciphered);
  EXPECT_EQ(Bytes(request.begin() + 392, request.end()), Bytes(enciphered, enciphered + 32));
  EXPECT_TRUE(dialog.m_sockListEx->Entries().size() <= 1u) << "the extended list is refreshed, not used";
}

TEST_F(ModifyNetworkTest, ConfirmedSegmentQuestionLetsTheExchangeGoOn) {
  CreateWindowInMode(L"1");
  LanResponder responder([](UdpResponder& self, const Datagram& request) {
    self.Reply(request, ReplyWithStatus(0), ExDevice());
  });
  AimAt(responder);
  SelectExDevice();
  dialog.m_dwGateway = Ip(10, 0, 0, 1);
  PushFields();
  boxes.questionAnswers = {IDOK};
  PressModifyIp();
  EXPECT_EQ(boxes.boxes.size(), 2u);
  EXPECT_EQ(boxes.Texts().back(), L"Modify Success");
}

TEST_F(ModifyNetworkTest, OldModeBroadcastCarriesTheFieldsAndTheFilledInGateway) {
  CreateWindowInMode(L"0");
  LanResponder responder([](UdpResponder&, const Datagram&) {});
  AimAt(responder);
  FillOldModeMove(0);
  PressModifyIp();
  EXPECT_EQ(boxes.Texts(), std::vector<std::wstring>{L"Modify Success"});
  DWORD gatewayField = 0;
  ::SendMessageW(dialog.GetDlgItem(IDC_GATEWAY), IPM_GETADDRESS, 0, reinterpret_cast<LPARAM>(&gatewayField));
  EXPECT_EQ(gatewayField, Ip(10, 1, 2, 1));
  const std::vector<Datagram> received = AwaitDatagrams(responder, 1);
  ASSERT_NO_FATAL_FAILURE(ExpectSentFromTheTestNetwork(received));
  const Bytes& request = received[0].bytes;
  ASSERT_EQ(request.size(), 263u);
  EXPECT_EQ(request[12], 3);
  ExpectTextFields(request, {{0, 12, "search....."},
                             {13, 48, "10.1.2.9"},
                             {61, 48, "10.1.2.3"},
                             {109, 48, "255.255.255.0"},
                             {157, 48, "10.1.2.1"}});
  EXPECT_EQ(request[253], 0);
}

// A loopback web interface answering the three authority queries in turn.
class WebCheckTest : public ModifyNetworkTest {
 protected:
  // A device of type 300 at 127.0.0.1 whose web interface is `webPort`.
  void SelectUdpDevice(std::uint16_t webPort, const std::wstring& password = L"secret") {
    Device device;
    device.address = Ip(127, 0, 0, 1);
    device.httpPort = std::to_wstring(webPort);
    SelectDevice(device, password);
    dialog.m_dwIp = Ip(127, 0, 0, 30);
    PushFields();
  }
  static loopback::TcpServer::Session AnswerInTurn(std::vector<std::string> statusLines) {
    auto answered = std::make_shared<std::size_t>(0);
    return [statusLines, answered](SOCKET client, const std::string&) {
      const std::string& status = statusLines[std::min(*answered, statusLines.size() - 1)];
      ++*answered;
      loopback::SendAll(client, status + "\r\nContent-Length: 0\r\n\r\n");
    };
  }
  static std::string PathOf(const std::string& requestHead) {
    const std::size_t start = requestHead.find(' ') + 1;
    return requestHead.substr(start, requestHead.find(' ', start) - start);
  }
};

TEST_F(WebCheckTest, AcceptedAccountSendsTheModifyRequest) {
  CreateWindowInMode(L"1");
  loopback::TcpServer web(AnswerInTurn({"HTTP/1.1 200 OK"}));
  LanResponder responder([](UdpResponder&, const Datagram&) {});
  AimAt(responder);
  SelectUdpDevice(web.port());
  PressModifyIp();
  EXPECT_EQ(boxes.Texts(), std::vector<std::wstring>{L"Modify Success"});
  EXPECT_EQ(dialog.m_networkChange.m_nAuthResult, 1);
  EXPECT_TRUE(Libraries().calls.empty());
  const std::vector<std::string> queries = web.Requests();
  ASSERT_EQ(queries.size(), 1u);
  EXPECT_EQ(PathOf(queries[0]), "/vb.htm?paratest=authority");
  EXPECT_NE(queries[0].find("\r\nAuthorization: Basic YWRtaW46c2VjcmV0\r\n"), std::string::npos);
  EXPECT_NE(queries[0].find("\r\nHost: 127.0.0.1\r\n"), std::string::npos);
  EXPECT_EQ(dialog.m_networkChange.m_strBasicAuth, "YWRtaW46c2VjcmV0");
  const std::vector<Datagram> received = AwaitDatagrams(responder, 1);
  ASSERT_NO_FATAL_FAILURE(ExpectSentFromTheTestNetwork(received));
  const Bytes& request = received[0].bytes;
  ASSERT_EQ(request.size(), 180u);
  EXPECT_EQ(request[12], 3);
  EXPECT_EQ(TextAt(request, 13, 16), "127.0.0.1");
  EXPECT_EQ(TextAt(request, 29, 16), "127.0.0.30");
  EXPECT_EQ(Bytes(request.begin() + 93, request.begin() + 99), (Bytes{0x00, 0x12, 0x34, 0xAB, 0xCD, 0xEF}));
  EXPECT_EQ(Le32At(request, 100), web.port());
  EXPECT_EQ(request[112], 0);
}

TEST_F(WebCheckTest, ThirdQueryMayAcceptTheAccount) {
  CreateWindowInMode(L"1");
  loopback::TcpServer web(
      AnswerInTurn({"HTTP/1.1 401 Unauthorized", "HTTP/1.1 401 Unauthorized", "HTTP/1.1 200 OK"}));
  LanResponder responder([](UdpResponder&, const Datagram&) {});
  AimAt(responder);
  SelectUdpDevice(web.port());
  PressModifyIp();
  EXPECT_EQ(boxes.Texts(), std::vector<std::wstring>{L"Modify Success"});
  const std::vector<std::string> queries = web.Requests();
  ASSERT_EQ(queries.size(), 3u);
  EXPECT_EQ(PathOf(queries[1]), "/vb.htm?getserialnum=");
  EXPECT_EQ(PathOf(queries[2]), "/vb.htm?getlongsesn=");
}

TEST_F(WebCheckTest, RefusedAccountGetsASecondChanceThroughTheDeviceSdk) {
  CreateWindowInMode(L"1");
  loopback::TcpServer web(AnswerInTurn({"HTTP/1.1 401 Unauthorized"}));
  LanResponder responder([](UdpResponder&, const Datagram&) {});
  AimAt(responder);
  Libraries().sdkHandle = 9;
  SelectUdpDevice(web.port());
  dialog.m_dwGateway = 0;  // the continuation fills it in
  PushFields();
  PressModifyIp();
  EXPECT_EQ(web.Requests().size(), 3u);
  EXPECT_EQ(boxes.Texts(), std::vector<std::wstring>{L"Password error!"});
  EXPECT_EQ(dialog.m_networkChange.m_nAuthResult, 0);
  ASSERT_EQ(Libraries().sdkLogins.size(), 1u);
  EXPECT_STREQ(Libraries().sdkLogins[0].szPassword, "secret");
  EXPECT_TRUE(dialog.m_sockList->Entries().empty()) << "nothing is broadcast before the login is accepted";

  DeliverEvent(Libraries().sdkLogins[0], DeviceEvent::LoginAccepted);
  EXPECT_EQ(boxes.Texts(), (std::vector<std::wstring>{L"Password error!", L"Modify Success"}));
  EXPECT_EQ(dialog.m_dwGateway, Ip(127, 0, 0, 1));
  const std::vector<Datagram> received = AwaitDatagrams(responder, 1);
  ASSERT_NO_FATAL_FAILURE(ExpectSentFromTheTestNetwork(received));
  EXPECT_EQ(received[0].bytes.size(), 180u);
  EXPECT_EQ(TextAt(received[0].bytes, 61, 16), "127.0.0.1");
}

TEST_F(WebCheckTest, UnreachableWebInterfaceIsARefusal) {
  CreateWindowInMode(L"1");
  std::uint16_t closedPort = 0;
  {
    loopback::TcpServer gone(AnswerInTurn({"HTTP/1.1 200 OK"}));
    closedPort = gone.port();
  }
  SelectUdpDevice(closedPort);
  PressModifyIp();
  EXPECT_EQ(boxes.Texts(), std::vector<std::wstring>{L"Password error!"});
  EXPECT_EQ(Libraries().sdkLogins.size(), 1u);
}

TEST_F(WebCheckTest, DhcpOnLeavesTheStaticFieldsEmpty) {
  CreateWindowInMode(L"1");
  loopback::TcpServer web(AnswerInTurn({"HTTP/1.1 200 OK"}));
  LanResponder responder([](UdpResponder&, const Datagram&) {});
  AimAt(responder);
  SelectUdpDevice(web.port());
  dialog.m_bDhcp = 1;
  PushFields();
  dialog.EnableDlgItem(IDC_IP, false);
  PressModifyIp();
  EXPECT_EQ(boxes.Texts(), std::vector<std::wstring>{L"Modify Success"});
  const std::vector<Datagram> received = AwaitDatagrams(responder, 1);
  ASSERT_NO_FATAL_FAILURE(ExpectSentFromTheTestNetwork(received));
  const Bytes& request = received[0].bytes;
  EXPECT_EQ(TextAt(request, 13, 16), "127.0.0.1");
  EXPECT_TRUE(AllZero(request, 29, 93));
  EXPECT_EQ(request[93], 0x00);
  EXPECT_EQ(request[94], 0x12);
  EXPECT_EQ(request[112], 1);
}

}  // namespace
}  // namespace modify_test
