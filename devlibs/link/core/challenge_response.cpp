// The authenticated bytes and the proof over them.
#include "devlibs/link/core/challenge_response.h"

namespace tessaly::devlink {

std::vector<std::uint8_t> AuthenticatedBytes(std::string_view label, const Nonce& deviceNonce,
                                             const Nonce& clientNonce, std::string_view userName) {
  // The length goes out as a single byte below, so a longer name would wrap; it gives an empty
  // vector instead. Example: a 10-byte label and a 5-byte name make 10 + 1 + 32 + 32 + 1 + 5 = 81
  // bytes.
  if (userName.size() > kMaxUserNameBytes) return {};
  std::vector<std::uint8_t> bytes;
  bytes.reserve(label.size() + 1 + 2 * kNonceSize + 1 + userName.size());
  bytes.insert(bytes.end(), label.begin(), label.end());
  bytes.push_back(0);
  bytes.insert(bytes.end(), deviceNonce.begin(), deviceNonce.end());
  bytes.insert(bytes.end(), clientNonce.begin(), clientNonce.end());
  bytes.push_back(static_cast<std::uint8_t>(userName.size()));
  bytes.insert(bytes.end(), userName.begin(), userName.end());
  return bytes;
}

bool MakeLoginProof(HmacSha256& hmac, std::string_view label, std::string_view password, const Nonce& deviceNonce,
                    const Nonce& clientNonce, std::string_view userName, Proof& proof) {
  // Checked here as well because AuthenticatedBytes reports a long name only by an empty vector,
  // and the HMAC would still produce a proof over it.
  if (userName.size() > kMaxUserNameBytes) return false;
  const std::vector<std::uint8_t> message = AuthenticatedBytes(label, deviceNonce, clientNonce, userName);
  return hmac.Compute(reinterpret_cast<const std::uint8_t*>(password.data()), password.size(), message.data(),
                      message.size(), proof);
}

bool ProofsEqual(const Proof& a, const Proof& b) {
  std::uint8_t difference = 0;
  // Every one of the 32 bytes is visited, and differences are only ORed together, so the loop
  // never exits early.
  for (std::size_t i = 0; i < kProofSize; ++i) difference |= static_cast<std::uint8_t>(a[i] ^ b[i]);
  return difference == 0;
}

}  // namespace tessaly::devlink
