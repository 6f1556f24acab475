// The firmware stream's bytes on the device side.
#include "sim/firmware_stream.h"

#include <openssl/evp.h>

#include <algorithm>

namespace tessaly::sim {

namespace {

// Matched against the whole line without its line feed, so a carriage return or a trailing space
// makes the command Bad.
constexpr std::string_view kCommandLine = "CMD:UPGRADE MCTP/1.0 CS";
constexpr std::string_view kEndLine = "END";

bool InRange(std::int32_t code, std::int32_t low, std::int32_t high) { return code >= low && code <= high; }

// The next "\n"-terminated line at `pos`, without its line feed.
bool NextLine(std::string_view bytes, std::size_t& pos, std::string_view& line) {
  const std::size_t end = bytes.find('\n', pos);
  if (end == std::string_view::npos) return false;
  line = bytes.substr(pos, end - pos);
  pos = end + 1;
  return true;
}

bool ParseAnnouncedLength(std::string_view line, std::uint32_t& length) {
  if (line.size() < 3 || line.front() != '@' || line.back() != '@') return false;
  const std::string_view digits = line.substr(1, line.size() - 2);
  // Ten digits keep the 64-bit sum from overflowing; the check below then rejects 4294967296 and
  // up.
  if (digits.empty() || digits.size() > 10) return false;
  std::uint64_t value = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + static_cast<std::uint64_t>(c - '0');
  }
  if (value > 0xFFFFFFFFull) return false;
  length = static_cast<std::uint32_t>(value);
  return true;
}

}  // namespace

FirmwareSettings DefaultFirmware(std::int32_t typeCode) {
  FirmwareSettings f;
  // The ranges do not overlap; a code in none of them, such as 150 or 600, keeps FirmwareSettings'
  // defaults.
  if (InRange(typeCode, 0, 99)) {
    f.stream = FirmwareStream::Plain;
    f.reboot = RebootTiming::AfterDelay;
  } else if (InRange(typeCode, 300, 499)) {
    f.stream = FirmwareStream::Plain;
    f.reboot = RebootTiming::AtOnce;
  } else if (InRange(typeCode, 250, 299)) {
    f.stream = FirmwareStream::Sized;
    f.reboot = RebootTiming::AfterDelay;
  } else if (InRange(typeCode, 200, 249) || InRange(typeCode, 700, 799) || typeCode >= 1000) {
    f.stream = FirmwareStream::Sized;
    f.progress = true;
    f.reboot = RebootTiming::AfterInstall;
  }
  return f;
}

CommandParse ParseUpgradeCommand(std::string_view bytes, UpgradeCommand& command, std::size_t& consumed) {
  // Only the first kMaxUpgradeCommandBytes bytes count, so an END line ending past them never
  // completes a command.
  const std::string_view window = bytes.substr(0, kMaxUpgradeCommandBytes);
  std::size_t pos = 0;
  std::string_view line;
  std::uint32_t length = 0;
  // On success pos is just past END's line feed: 35 for the length line @1000@ (24 + 7 + 4 bytes),
  // with announced 1000.
  const bool complete = NextLine(window, pos, line) && line == kCommandLine && NextLine(window, pos, line) &&
                        ParseAnnouncedLength(line, length) && NextLine(window, pos, line) && line == kEndLine;
  if (complete) {
    command.text = std::string(bytes.substr(0, pos));
    command.announced = length;
    consumed = pos;
    return CommandParse::Complete;
  }
  // Not complete: refused once what came cannot start a command any more.
  std::size_t check = 0;
  // Each fully arrived line must match its place; an unfinished last line is not judged, so a
  // partial first line waits while a whole wrong one is Bad.
  if (NextLine(window, check, line) && line != kCommandLine) return CommandParse::Bad;
  if (NextLine(window, check, line) && !ParseAnnouncedLength(line, length)) return CommandParse::Bad;
  if (NextLine(window, check, line) && line != kEndLine) return CommandParse::Bad;
  if (bytes.size() >= kMaxUpgradeCommandBytes) return CommandParse::Bad;
  return CommandParse::NeedMore;
}

std::string PlainFinalReply(const FirmwareSettings& firmware) {
  // misbehaviours is a bit mask; with NoAt set finalCode is ignored, otherwise finalCode 0 gives
  // @0@ and a line feed.
  if ((firmware.misbehaviours & static_cast<std::uint32_t>(UpgradeMisbehaviour::NoAt)) != 0) {
    return kFinalReplyWithoutAt;
  }
  return "@" + std::to_string(firmware.finalCode) + "@\n";
}

int InstallProgress(const FirmwareSettings& firmware, std::uint64_t elapsedMs) {
  // Rounded down: installMs 20000 with 5000 ms elapsed gives 25, and 30000 ms gives 100 after the
  // cap; installMs 0 gives 100 at once.
  int percent = firmware.installMs == 0
                    ? 100
                    : static_cast<int>(std::min<std::uint64_t>(100, elapsedMs * 100 / firmware.installMs));
  if ((firmware.misbehaviours & static_cast<std::uint32_t>(UpgradeMisbehaviour::Stuck)) != 0) {
    percent = std::min(percent, kStuckProgress);
  }
  // Checked after the stuck cap, so with both bits set the value stays at most 60 and never jumps
  // to 102.
  if ((firmware.misbehaviours & static_cast<std::uint32_t>(UpgradeMisbehaviour::Overshoot)) != 0 &&
      percent >= kOvershootFrom) {
    percent = kOvershootTo;
  }
  return percent;
}

// Owns an EVP_MD_CTX set up for SHA-256 on construction and freed on destruction.
struct FirmwareReceiver::Hash {
  Hash() : context(EVP_MD_CTX_new()) { EVP_DigestInit_ex(context, EVP_sha256(), nullptr); }
  ~Hash() { EVP_MD_CTX_free(context); }
  EVP_MD_CTX* context;
};

FirmwareReceiver::FirmwareReceiver(bool expectsLengthField)
    : expectsLengthField_(expectsLengthField), hash_(std::make_unique<Hash>()) {}

// Defined where Hash is complete, as std::unique_ptr<Hash> must delete it.
FirmwareReceiver::~FirmwareReceiver() = default;

void FirmwareReceiver::Feed(const char* data, std::size_t size) {
  std::size_t pos = 0;
  while (pos < size) {
    // A stage can change mid-feed, so one call may cover command, length field, package and extra
    // bytes.
    switch (stage_) {
      case Stage::Command: {
        // commandBytes_ stops at kMaxUpgradeCommandBytes; once it is full the parse is Complete or
        // Bad, so a zero take cannot loop.
        const std::size_t take = std::min(size - pos, kMaxUpgradeCommandBytes - commandBytes_.size());
        commandBytes_.append(data + pos, take);
        std::size_t consumed = 0;
        switch (ParseUpgradeCommand(commandBytes_, command_, consumed)) {
          case CommandParse::NeedMore: pos += take; break;
          case CommandParse::Bad: stage_ = Stage::Refused; return;
          // E.g. 20 bytes held, 50 taken, command complete at 35: 35 of the taken bytes were not
          // command, so pos advances only 15.
          case CommandParse::Complete:
            // Bytes of this feed past the command belong to the next stage.
            pos += take - (commandBytes_.size() - consumed);
            stage_ = expectsLengthField_ ? Stage::LengthField : Stage::Package;
            // A zero length with no length field ends the stream here; with a length field, it
            // ends after the field's four bytes.
            if (stage_ == Stage::Package && command_.announced == 0) stage_ = Stage::Done;
            break;
        }
        break;
      }
      case Stage::LengthField: {
        // The field may arrive over several feeds and is kept raw; the package length is still the
        // announced one.
        const std::size_t take = std::min(size - pos, lengthField_.size() - lengthFieldBytes_);
        std::copy(data + pos, data + pos + take, lengthField_.begin() + static_cast<long>(lengthFieldBytes_));
        lengthFieldBytes_ += take;
        pos += take;
        if (lengthFieldBytes_ == lengthField_.size()) {
          stage_ = command_.announced == 0 ? Stage::Done : Stage::Package;
        }
        break;
      }
      case Stage::Package: {
        const std::size_t take =
            static_cast<std::size_t>(std::min<std::uint64_t>(size - pos, command_.announced - received_));
        // Package bytes only update the digest and the count; none are stored.
        EVP_DigestUpdate(hash_->context, data + pos, take);
        received_ += take;
        pos += take;
        if (received_ == command_.announced) stage_ = Stage::Done;
        break;
      }
      case Stage::Done: extra_ += size - pos; return;
      case Stage::Refused: return;
    }
  }
}

std::string FirmwareReceiver::Sha256Hex() const {
  EVP_MD_CTX* copy = EVP_MD_CTX_new();
  // Finalises a copy, so the running digest keeps taking bytes and this can be called mid-stream.
  EVP_MD_CTX_copy_ex(copy, hash_->context);
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  EVP_DigestFinal_ex(copy, digest, &length);
  EVP_MD_CTX_free(copy);
  return HexBytes(digest, length);
}

std::string HexBytes(const std::uint8_t* bytes, std::size_t size) {
  static const char kHex[] = "0123456789abcdef";
  std::string out;
  for (std::size_t i = 0; i < size; ++i) {
    // High nibble first: bytes 0xe8 0x03 give e803; size 0 gives an empty string.
    out += kHex[bytes[i] >> 4];
    out += kHex[bytes[i] & 15];
  }
  return out;
}

}  // namespace tessaly::sim
