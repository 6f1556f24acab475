// BCrypt's HMAC through an algorithm handle opened with the HMAC flag, and
// its system random number generator.
#include "devlibs/link/bcrypt_crypto_win.h"

#include <windows.h>
#include <bcrypt.h>

#include <climits>

namespace tessaly::devlink {

namespace {

class Algorithm {
 public:
  Algorithm() {
    if (!BCRYPT_SUCCESS(BCryptOpenAlgorithmProvider(&handle_, BCRYPT_SHA256_ALGORITHM, nullptr,
                                                    BCRYPT_ALG_HANDLE_HMAC_FLAG)))
      handle_ = nullptr;
  }
  ~Algorithm() {
    if (handle_ != nullptr) BCryptCloseAlgorithmProvider(handle_, 0);
  }
  Algorithm(const Algorithm&) = delete;
  Algorithm& operator=(const Algorithm&) = delete;
  BCRYPT_ALG_HANDLE get() const { return handle_; }

 private:
  BCRYPT_ALG_HANDLE handle_ = nullptr;
};

class Hash {
 public:
  Hash(BCRYPT_ALG_HANDLE algorithm, const std::uint8_t* key, ULONG keySize) {
    // The system allocates the hash object itself (no object buffer given).
    if (!BCRYPT_SUCCESS(BCryptCreateHash(algorithm, &handle_, nullptr, 0, const_cast<PUCHAR>(key), keySize, 0)))
      handle_ = nullptr;
  }
  ~Hash() {
    if (handle_ != nullptr) BCryptDestroyHash(handle_);
  }
  Hash(const Hash&) = delete;
  Hash& operator=(const Hash&) = delete;
  BCRYPT_HASH_HANDLE get() const { return handle_; }

 private:
  BCRYPT_HASH_HANDLE handle_ = nullptr;
};

}  // namespace

bool BcryptHmacSha256::Compute(const std::uint8_t* key, std::size_t keySize, const std::uint8_t* message,
                               std::size_t messageSize, Proof& out) {
  if (keySize > ULONG_MAX || messageSize > ULONG_MAX) return false;
  // HMAC pads a short key with zero bytes, so an empty key and one zero byte
  // give the same MAC; the single byte spares BCrypt an empty secret.
  static const std::uint8_t kZero = 0;
  if (keySize == 0) {
    key = &kZero;
    keySize = 1;
  }
  Algorithm algorithm;
  if (algorithm.get() == nullptr) return false;
  Hash hash(algorithm.get(), key, static_cast<ULONG>(keySize));
  if (hash.get() == nullptr) return false;
  return BCRYPT_SUCCESS(BCryptHashData(hash.get(), const_cast<PUCHAR>(message), static_cast<ULONG>(messageSize), 0)) &&
         BCRYPT_SUCCESS(BCryptFinishHash(hash.get(), out.data(), static_cast<ULONG>(out.size()), 0));
}

bool BcryptRandom::Fill(std::uint8_t* bytes, std::size_t size) {
  return size <= ULONG_MAX &&
         BCRYPT_SUCCESS(BCryptGenRandom(nullptr, bytes, static_cast<ULONG>(size), BCRYPT_USE_SYSTEM_PREFERRED_RNG));
}

}  // namespace tessaly::devlink
