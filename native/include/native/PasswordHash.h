#pragma once
#include <array>
#include <cstdint>
#include <string>

namespace native {

// SHA-256 (FIPS 180-4) and PBKDF2-HMAC-SHA256 (RFC 8018), enough to keep passwords only as
// salted, stretched hashes without another library.
class PasswordHash {
 public:
  using Digest = std::array<uint8_t, 32>;

  static Digest Sha256(const std::string& data);
  static Digest HmacSha256(const std::string& key, const std::string& data);
  // One 32-byte derived key.
  static Digest Pbkdf2(const std::string& password, const std::string& salt, uint32_t iterations);

  // A fresh random salt of `bytes` bytes from the system's random source.
  static std::string NewSalt(size_t bytes = 16);
  // Compares in time independent of where the texts differ.
  static bool Equal(const std::string& a, const std::string& b);
  static std::string Hex(const std::string& bytes);
  static std::string Hex(const Digest& d);
};

}  // namespace native
