/*
 * Computes SHA-256 digests and builds HMAC, PBKDF2 key stretching, salts, a comparison and hex
 * text around them. Bytes stream into a hasher that gathers 64-byte blocks and mixes each one into
 * eight state words; finishing pads the data and writes the words out. The HMAC type holds two
 * hashers already fed with the key pads and copies them for each message. The stretching loop
 * leans on that, running one HMAC per round and folding the results together.
 */
#include "native/PasswordHash.h"

#include <cstring>
#include <fstream>
#include <random>
#include <stdexcept>

namespace native {
namespace {

// One constant per round of Block. Altering an entry alters the digests, so hashes made earlier
// would stop matching.
constexpr uint32_t K[64] = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2};

// Needs n from 1 to 31: with 0 the left shift would be by 32, which is undefined for a 32-bit
// value.
inline uint32_t Rotr(uint32_t x, int n) {
  return (x >> n) | (x << (32 - n));
}

class Sha {
 public:
  Sha() { Reset(); }
  // The buffer needs no clearing, because fill_ alone says how many of its bytes count.
  void Reset() {
    static constexpr uint32_t init[8] = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                                         0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};
    std::memcpy(h_, init, sizeof(h_));
    len_ = 0;
    fill_ = 0;
  }
  // Input may come in pieces of any size. 100 bytes into an empty buffer take 64, run Block, then
  // leave 36 waiting with fill_ at 36.
  void Update(const uint8_t* p, size_t n) {
    len_ += n;
    while (n > 0) {
      size_t take = std::min(n, sizeof(buf_) - fill_);
      std::memcpy(buf_ + fill_, p, take);
      fill_ += take;
      p += take;
      n -= take;
      // Emptying a full buffer at once keeps fill_ below 64 between calls, so take is at least 1
      // and the loop ends.
      if (fill_ == 64) {
        Block(buf_);
        fill_ = 0;
      }
    }
  }
  void Update(const std::string& s) { Update(reinterpret_cast<const uint8_t*>(s.data()), s.size()); }
  // Uses up the hasher: the padding goes into the state, so Reset must come before new data.
  PasswordHash::Digest Final() {
    // Read before padding, since Update counts the padding bytes into len_ as well.
    uint64_t bits = len_ * 8;
    uint8_t pad = 0x80;
    Update(&pad, 1);
    // Zeros run up to byte 56, leaving 8 for the length. A 3-byte message gives 3 + 1 + 52 + 8 =
    // 64; a 60-byte one spills into a second block.
    uint8_t zero = 0;
    while (fill_ != 56) Update(&zero, 1);
    uint8_t lenBytes[8];
    for (int i = 0; i < 8; ++i) lenBytes[i] = static_cast<uint8_t>(bits >> (56 - 8 * i));
    Update(lenBytes, 8);
    PasswordHash::Digest d;
    // Shifting writes the high byte first whatever the machine's byte order.
    for (int i = 0; i < 8; ++i)
      for (int j = 0; j < 4; ++j) d[i * 4 + j] = static_cast<uint8_t>(h_[i] >> (24 - 8 * j));
    return d;
  }

 private:
  void Block(const uint8_t* b) {
    uint32_t w[64];
    for (int i = 0; i < 16; ++i)
      w[i] = (uint32_t(b[i * 4]) << 24) | (uint32_t(b[i * 4 + 1]) << 16) | (uint32_t(b[i * 4 + 2]) << 8) |
             uint32_t(b[i * 4 + 3]);
    // Stretches the 16 input words to 64, one per round; the sums are meant to wrap at 32 bits.
    for (int i = 16; i < 64; ++i) {
      uint32_t s0 = Rotr(w[i - 15], 7) ^ Rotr(w[i - 15], 18) ^ (w[i - 15] >> 3);
      uint32_t s1 = Rotr(w[i - 2], 17) ^ Rotr(w[i - 2], 19) ^ (w[i - 2] >> 10);
      w[i] = w[i - 16] + s0 + w[i - 7] + s1;
    }
    uint32_t a = h_[0], bb = h_[1], c = h_[2], d = h_[3], e = h_[4], f = h_[5], g = h_[6], h = h_[7];
    for (int i = 0; i < 64; ++i) {
      uint32_t S1 = Rotr(e, 6) ^ Rotr(e, 11) ^ Rotr(e, 25);
      uint32_t ch = (e & f) ^ (~e & g);
      uint32_t t1 = h + S1 + ch + K[i] + w[i];
      uint32_t S0 = Rotr(a, 2) ^ Rotr(a, 13) ^ Rotr(a, 22);
      uint32_t maj = (a & bb) ^ (a & c) ^ (bb & c);
      uint32_t t2 = S0 + maj;
      // The order matters: each variable takes its neighbour's old value, so e must read d before
      // d is overwritten.
      h = g;
      g = f;
      f = e;
      e = d + t1;
      d = c;
      c = bb;
      bb = a;
      a = t1 + t2;
    }
    // Adding to the former state, not replacing it, chains each block to those before it.
    h_[0] += a;
    h_[1] += bb;
    h_[2] += c;
    h_[3] += d;
    h_[4] += e;
    h_[5] += f;
    h_[6] += g;
    h_[7] += h;
  }
  uint32_t h_[8];
  uint64_t len_;
  uint8_t buf_[64];
  size_t fill_;
};

// HMAC with the key's inner and outer pads prepared once, so PBKDF2 rounds stay cheap.
struct Hmac {
  Sha inner, outer;
  explicit Hmac(const std::string& key) {
    uint8_t k[64] = {0};
    // A longer key is replaced by its 32-byte digest; a shorter one keeps the zeros behind it.
    if (key.size() > 64) {
      auto d = PasswordHash::Sha256(key);
      std::memcpy(k, d.data(), d.size());
    } else {
      std::memcpy(k, key.data(), key.size());
    }
    uint8_t ipad[64], opad[64];
    for (int i = 0; i < 64; ++i) {
      ipad[i] = k[i] ^ 0x36;
      opad[i] = k[i] ^ 0x5c;
    }
    inner.Update(ipad, 64);
    outer.Update(opad, 64);
  }
  PasswordHash::Digest Mac(const uint8_t* p, size_t n) const {
    // Works on copies, so the prepared pads serve the next call unchanged.
    Sha i = inner;
    i.Update(p, n);
    auto id = i.Final();
    Sha o = outer;
    o.Update(id.data(), id.size());
    return o.Final();
  }
};

}  // namespace

PasswordHash::Digest PasswordHash::Sha256(const std::string& data) {
  Sha s;
  s.Update(data);
  return s.Final();
}

PasswordHash::Digest PasswordHash::HmacSha256(const std::string& key, const std::string& data) {
  return Hmac(key).Mac(reinterpret_cast<const uint8_t*>(data.data()), data.size());
}

// Yields a single 32-byte block. Iterations of 0 and 1 give the same result, as the first round
// runs before the loop.
PasswordHash::Digest PasswordHash::Pbkdf2(const std::string& password, const std::string& salt, uint32_t iterations) {
  Hmac mac(password);
  std::string first = salt;
  // The explicit length is needed because the literal starts with zero bytes; it is block number
  // 1, high byte first.
  first.append("\0\0\0\1", 4);
  Digest u = mac.Mac(reinterpret_cast<const uint8_t*>(first.data()), first.size());
  Digest t = u;
  for (uint32_t i = 1; i < iterations; ++i) {
    // Each round runs Block twice, once inner and once outer; preparing the pads anew would double
    // that.
    u = mac.Mac(u.data(), u.size());
    for (size_t j = 0; j < t.size(); ++j) t[j] ^= u[j];
  }
  return t;
}

std::string PasswordHash::NewSalt(size_t bytes) {
  std::string out(bytes, '\0');
  std::ifstream f("/dev/urandom", std::ios::binary);
  // A failed or short read falls through, and the loop below overwrites the whole salt.
  if (f.read(out.data(), static_cast<std::streamsize>(bytes))) return out;
  std::random_device rd;
  for (auto& c : out) c = static_cast<char>(rd());
  return out;
}

bool PasswordHash::Equal(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  // Differences are gathered without an early exit, so the loop's length doesn't tell where the
  // first mismatch is.
  unsigned char diff = 0;
  for (size_t i = 0; i < a.size(); ++i) diff |= static_cast<unsigned char>(a[i] ^ b[i]);
  return diff == 0;
}

std::string PasswordHash::Hex(const std::string& bytes) {
  static const char* digits = "0123456789abcdef";
  std::string out;
  out.reserve(bytes.size() * 2);
  // Unsigned, so that a byte such as 0xAF indexes 10 and 15 ("af") and not a negative place.
  for (unsigned char c : bytes) {
    out.push_back(digits[c >> 4]);
    out.push_back(digits[c & 15]);
  }
  return out;
}

std::string PasswordHash::Hex(const Digest& d) {
  return Hex(std::string(d.begin(), d.end()));
}

}  // namespace native
