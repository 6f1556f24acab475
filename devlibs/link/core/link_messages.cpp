// Encoders and length-checked decoders of the device link frames. A fixed
// message may carry more bytes than this version reads (a later version may
// add fields at the end); fewer bytes make it Malformed.
#include "devlibs/link/core/link_messages.h"

#include <algorithm>
#include <cstring>

#include "core/byte_io.h"

namespace tessaly::devlink {

namespace {

template <typename Type>
void AppendTyped(std::vector<std::uint8_t>& out, Type type, const std::vector<std::uint8_t>& payload) {
  // The typed enum becomes the frame's 16-bit type field.
  AppendFrame(out, static_cast<std::uint16_t>(type), payload.data(), payload.size());
}

// A payload of one status byte and three zero bytes.
std::vector<std::uint8_t> StatusPayload(std::uint8_t status) { return {status, 0, 0, 0}; }

// Reads a length-prefixed text at `offset`, moving it past the text. Sets
// `ok` false when the length byte or the text do not fit or the text is
// longer than `max`.
std::string PrefixedText(const Frame& frame, std::size_t& offset, std::size_t lengthBytes, std::size_t max,
                         bool& ok) {
  ByteReader r(frame.payload, frame.size);
  // One length byte, or two taken as big-endian. Example: with lengthBytes 1, offset 0 and a
  // length byte of 5, the text is bytes 1 to 5 and offset becomes 6.
  const std::size_t length = lengthBytes == 1 ? r.u8(offset) : r.u16be(offset);
  const std::string text = r.raw(offset + lengthBytes, length);
  // `ok` is only ever cleared, never set, so a single flag collects the failures of several calls.
  if (!r.ok() || length > max) ok = false;
  // The offset moves on even after a failure, so later reads by the caller also fall outside and
  // fail.
  offset += lengthBytes + length;
  return text;
}

void AppendPrefixedText(std::vector<std::uint8_t>& payload, const std::string& text, std::size_t lengthBytes,
                        std::size_t max) {
  // A longer text is cut to max bytes, so the encoder never writes a length the decoder refuses.
  const std::size_t length = std::min(text.size(), max);
  if (lengthBytes == 2) payload.push_back(static_cast<std::uint8_t>(length >> 8));
  payload.push_back(static_cast<std::uint8_t>(length));
  payload.insert(payload.end(), text.begin(), text.begin() + static_cast<std::ptrdiff_t>(length));
}

void AppendU32(std::vector<std::uint8_t>& payload, std::uint32_t value) {
  // Most significant byte first. Example: 0x01020304 gives 01 02 03 04.
  for (int shift = 24; shift >= 0; shift -= 8) payload.push_back(static_cast<std::uint8_t>(value >> shift));
}

}  // namespace

// --- Client frames -------------------------------------------------------

bool AppendLogin(std::vector<std::uint8_t>& out, std::string_view userName, const Proof& proof) {
  // Refused before anything is written, since the length goes out as one byte. Example: a 5-byte
  // name gives a payload of 1 + 5 + 32 = 38 bytes.
  if (userName.size() > kMaxUserNameBytes) return false;
  std::vector<std::uint8_t> payload;
  payload.push_back(static_cast<std::uint8_t>(userName.size()));
  payload.insert(payload.end(), userName.begin(), userName.end());
  payload.insert(payload.end(), proof.begin(), proof.end());
  AppendTyped(out, ClientFrame::kLogin, payload);
  return true;
}

void AppendClientKeepAlive(std::vector<std::uint8_t>& out) { AppendTyped(out, ClientFrame::kKeepAlive, {}); }

void AppendClientBye(std::vector<std::uint8_t>& out, ByeReason reason) {
  AppendTyped(out, ClientFrame::kBye, StatusPayload(static_cast<std::uint8_t>(reason)));
}

void AppendUpgradeStart(std::vector<std::uint8_t>& out, std::uint64_t packageSize) {
  ByteWriter w(8);
  // The package size as eight big-endian bytes.
  w.u64be(0, packageSize);
  AppendTyped(out, ClientFrame::kUpgradeStart, w.bytes());
}

void AppendData(std::vector<std::uint8_t>& out, const std::uint8_t* bytes, std::size_t size) {
  AppendFrame(out, static_cast<std::uint16_t>(ClientFrame::kData), bytes, size);
}

void AppendUpgradeAbort(std::vector<std::uint8_t>& out) { AppendTyped(out, ClientFrame::kUpgradeAbort, {}); }

ClientMessage DecodeClientFrame(const Frame& frame) {
  // Client frames have no overall size limit here; only Data is bounded, below.
  ByteReader r(frame.payload, frame.size);
  switch (static_cast<ClientFrame>(frame.type)) {
    case ClientFrame::kLogin: {
      LoginMessage login;
      const std::size_t length = r.u8(0);
      login.userName = r.raw(1, length);
      const std::string proof = r.raw(1 + length, kProofSize);
      // All three reads are made before the single ok() check, so any short frame is Malformed;
      // trailing bytes past the proof are allowed.
      if (!r.ok() || length > kMaxUserNameBytes) return Malformed{};
      std::memcpy(login.proof.data(), proof.data(), kProofSize);
      return login;
    }
    // KeepAlive and UpgradeAbort ignore whatever payload they carry.
    case ClientFrame::kKeepAlive: return KeepAliveMessage{};
    case ClientFrame::kBye: {
      ByeMessage bye{r.u8(0)};
      return r.ok() ? ClientMessage{bye} : Malformed{};
    }
    case ClientFrame::kUpgradeStart: {
      UpgradeStartMessage start{r.u64be(0)};
      return r.ok() ? ClientMessage{start} : Malformed{};
    }
    case ClientFrame::kData:
      // An empty Data frame is Malformed as well as an oversized one, so every Data frame moves
      // the package forward.
      if (frame.size == 0 || frame.size > kMaxDataPayload) return Malformed{};
      return DataMessage{frame.payload, frame.size};
    case ClientFrame::kUpgradeAbort: return UpgradeAbortMessage{};
  }
  // Unlisted types keep their type number, and LinkClient skips them instead of ending the link.
  return UnknownFrame{frame.type};
}

// --- Device frames -------------------------------------------------------

void AppendChallenge(std::vector<std::uint8_t>& out, const Nonce& deviceNonce) {
  // Version in bytes 0–1 and the nonce from byte 4, 36 bytes in all; bytes 2–3 are not written
  // here and are not read by the decoder.
  ByteWriter w(4 + kNonceSize);
  w.u16be(0, kProtocolVersion);
  w.raw(4, deviceNonce.data(), kNonceSize);
  AppendTyped(out, DeviceFrame::kChallenge, w.bytes());
}

void AppendLoginResult(std::vector<std::uint8_t>& out, LoginStatus status) {
  AppendTyped(out, DeviceFrame::kLoginResult, StatusPayload(static_cast<std::uint8_t>(status)));
}

void AppendDeviceKeepAlive(std::vector<std::uint8_t>& out) { AppendTyped(out, DeviceFrame::kKeepAlive, {}); }

void AppendDeviceBye(std::vector<std::uint8_t>& out, ByeReason reason) {
  AppendTyped(out, DeviceFrame::kBye, StatusPayload(static_cast<std::uint8_t>(reason)));
}

void AppendUpgradeAnswer(std::vector<std::uint8_t>& out, UpgradeAnswerStatus status) {
  AppendTyped(out, DeviceFrame::kUpgradeAnswer, StatusPayload(static_cast<std::uint8_t>(status)));
}

// The device's running total of package bytes received, as eight big-endian bytes.
void AppendReceived(std::vector<std::uint8_t>& out, std::uint64_t bytes) {
  ByteWriter w(8);
  w.u64be(0, bytes);
  AppendTyped(out, DeviceFrame::kReceived, w.bytes());
}

void AppendInstallProgress(std::vector<std::uint8_t>& out, std::uint8_t percent) {
  // The percent is not checked here, but the decoder refuses anything above 100.
  AppendTyped(out, DeviceFrame::kInstallProgress, StatusPayload(percent));
}

void AppendUpgradeResult(std::vector<std::uint8_t>& out, UpgradeResultStatus status) {
  AppendTyped(out, DeviceFrame::kUpgradeResult, StatusPayload(static_cast<std::uint8_t>(status)));
}

void AppendServerInfo(std::vector<std::uint8_t>& out, const ServerInfo& info) {
  std::vector<std::uint8_t> payload;
  // Layout: four texts, each with a 1-byte length, then a 6-byte MAC, two zero bytes, state and
  // channels. Example: all texts empty gives 4 + 6 + 2 + 8 = 20 bytes.
  for (const std::string* text : {&info.model, &info.firmware, &info.serial, &info.name})
    AppendPrefixedText(payload, *text, 1, kMaxInfoText);
  payload.insert(payload.end(), info.mac.begin(), info.mac.end());
  payload.push_back(0);
  payload.push_back(0);
  AppendU32(payload, info.state);
  AppendU32(payload, info.channels);
  AppendTyped(out, DeviceFrame::kServerInfo, payload);
}

void AppendServerEvent(std::vector<std::uint8_t>& out, const ServerEvent& event) {
  std::vector<std::uint8_t> payload;
  AppendU32(payload, event.code);
  // The signed parameters are sent as their 32-bit patterns, and DecodeServerEvent casts them
  // back.
  AppendU32(payload, static_cast<std::uint32_t>(event.param1));
  AppendU32(payload, static_cast<std::uint32_t>(event.param2));
  // Example: a 3-byte text gives 12 + 2 + 3 = 17 bytes of payload.
  AppendPrefixedText(payload, event.text, 2, kMaxEventText);
  AppendTyped(out, DeviceFrame::kServerEvent, payload);
}

namespace {

DeviceMessage DecodeServerInfo(const Frame& frame) {
  ServerInfo info;
  bool ok = true;
  std::size_t offset = 0;
  // The texts share one `ok` flag and one running offset, so a failure in any of them makes the
  // whole message Malformed.
  for (std::string* text : {&info.model, &info.firmware, &info.serial, &info.name})
    *text = PrefixedText(frame, offset, 1, kMaxInfoText, ok);
  ByteReader r(frame.payload, frame.size);
  const std::string mac = r.raw(offset, 6);
  // Offset + 6 and + 7 hold the two bytes that AppendServerInfo writes as zeros; they are skipped,
  // not checked.
  info.state = r.u32be(offset + 8);
  info.channels = r.u32be(offset + 12);
  if (!ok || !r.ok()) return Malformed{};
  std::memcpy(info.mac.data(), mac.data(), 6);
  return info;
}

DeviceMessage DecodeServerEvent(const Frame& frame) {
  ServerEvent event;
  ByteReader r(frame.payload, frame.size);
  event.code = r.u32be(0);
  event.param1 = static_cast<std::int32_t>(r.u32be(4));
  event.param2 = static_cast<std::int32_t>(r.u32be(8));
  // The flag starts from the fixed fields' reads, so PrefixedText can only clear it further.
  bool ok = r.ok();
  std::size_t offset = 12;
  event.text = PrefixedText(frame, offset, 2, kMaxEventText, ok);
  if (!ok) return Malformed{};
  return event;
}

}  // namespace

DeviceMessage DecodeDeviceFrame(const Frame& frame) {
  // Applies to every type, unknown ones included, before any field is read.
  if (frame.size > kMaxControlPayload) return Malformed{};
  ByteReader r(frame.payload, frame.size);
  switch (static_cast<DeviceFrame>(frame.type)) {
    case DeviceFrame::kChallenge: {
      ChallengeMessage challenge;
      challenge.version = r.u16be(0);
      const std::string nonce = r.raw(4, kNonceSize);
      if (!r.ok()) return Malformed{};
      std::memcpy(challenge.deviceNonce.data(), nonce.data(), kNonceSize);
      return challenge;
    }
    case DeviceFrame::kLoginResult: {
      LoginResultMessage result{r.u8(0)};
      return r.ok() ? DeviceMessage{result} : Malformed{};
    }
    case DeviceFrame::kKeepAlive: return KeepAliveMessage{};
    case DeviceFrame::kBye: {
      ByeMessage bye{r.u8(0)};
      return r.ok() ? DeviceMessage{bye} : Malformed{};
    }
    case DeviceFrame::kUpgradeAnswer: {
      UpgradeAnswerMessage answer{r.u8(0)};
      return r.ok() ? DeviceMessage{answer} : Malformed{};
    }
    case DeviceFrame::kReceived: {
      ReceivedMessage received{r.u64be(0)};
      return r.ok() ? DeviceMessage{received} : Malformed{};
    }
    case DeviceFrame::kInstallProgress: {
      InstallProgressMessage progress{r.u8(0)};
      // A percent above 100 makes the frame Malformed, which ends the link in LinkClient.
      return r.ok() && progress.percent <= 100 ? DeviceMessage{progress} : Malformed{};
    }
    case DeviceFrame::kUpgradeResult: {
      UpgradeResultMessage result{r.u8(0)};
      return r.ok() ? DeviceMessage{result} : Malformed{};
    }
    case DeviceFrame::kServerInfo: return DecodeServerInfo(frame);
    case DeviceFrame::kServerEvent: return DecodeServerEvent(frame);
  }
  return UnknownFrame{frame.type};
}

}  // namespace tessaly::devlink
