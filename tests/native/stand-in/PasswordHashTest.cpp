/*
 * Checks hashing, key derivation and salt creation against fixed answers. The byte results go
 * through Hex first, so a mismatch prints as readable text, and only the salts, which have no
 * fixed answer, are tested by length and inequality.
 */
#include <gtest/gtest.h>

#include "native/PasswordHash.h"

namespace {

using native::PasswordHash;

TEST(PasswordHash, MatchesPublishedVectors) {
  EXPECT_EQ(PasswordHash::Hex(PasswordHash::Sha256("abc")),
            "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  EXPECT_EQ(PasswordHash::Hex(PasswordHash::Sha256("")),
            "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
  // Two blocks, with the length spilling into the second.
  EXPECT_EQ(PasswordHash::Hex(PasswordHash::Sha256("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq")),
            "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1");
  // The counts 1 and 2 separate the first round from the chaining of later ones; 4096 shows that
  // the chaining holds over a long run.
  struct Case {
    const char* password;
    const char* salt;
    uint32_t iterations;
    const char* hex;
  } cases[] = {
      {"password", "salt", 1, "1205e6fc161dddfb14f8287977a37bcd63783cab6d92f937beb974ae29ac28af"},
      {"password", "salt", 2, "ae47278a53b4057655595c429dcdabb20d3bd8ece4dcaa1d80193424c1e15c69"},
      {"password", "salt", 4096, "c5e99f135ad1f1ab1a7a8b1647f2e6c444cbc2788dc83cdd2b05aa5405d79f43"},
  };
  for (auto& c : cases)
    EXPECT_EQ(PasswordHash::Hex(PasswordHash::Pbkdf2(c.password, c.salt, c.iterations)), c.hex) << c.iterations;
}

TEST(PasswordHash, SaltsDiffer) {
  EXPECT_EQ(PasswordHash::NewSalt().size(), 16u);
  // Two calls in a row must differ, so a constant salt fails here.
  EXPECT_NE(PasswordHash::NewSalt(), PasswordHash::NewSalt());
}

}  // namespace
