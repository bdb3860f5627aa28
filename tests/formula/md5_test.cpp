/*
 * Checks md5Hex against fixed digests, including inputs of 56 and 80 bytes that span more than one
 * 64-byte block. Then checks that formula password matching accepts a stored digest in each of
 * five forms: raw bytes, bytes re-encoded one UTF-8 character each, lowercase hex, uppercase hex
 * and the output of formulaPasswordDigest.
 */
#include <gtest/gtest.h>

#include "formula/md5.h"

namespace corvane {
namespace {

TEST(Md5, KnownDigests) {
  const std::pair<std::string, const char*> cases[] = {
      {"", "d41d8cd98f00b204e9800998ecf8427e"},
      {"a", "0cc175b9c0f1b6a831c399e269772661"},
      {"abc", "900150983cd24fb0d6963f7d28e17f72"},
      {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
      {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
      // 56 bytes: the length no longer fits the first block
      {"12345678901234567890123456789012345678901234567890123456", "49f193adce178490e34d1b3a4ec0064c"},
      {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
       "57edf4a22be3c955ac49da2e2107b67a"},
  };
  for (const auto& [text, hex] : cases) EXPECT_EQ(md5Hex(text), hex) << text;
}

TEST(Md5, PasswordCheckAcceptsTheStoredForms) {
  Md5Digest d = md5("secret");
  std::string raw(d.begin(), d.end());
  std::string latin1;  // one UTF-8 character per digest byte
  for (std::uint8_t b : d) {
    if (b < 0x80) {
      latin1 += static_cast<char>(b);
    } else {
      // A byte of 0x80 or more becomes the two-byte sequence for the code point of that value:
      // 0xE9 gives 0xC3 0xA9.
      latin1 += static_cast<char>(0xC0 | (b >> 6));
      latin1 += static_cast<char>(0x80 | (b & 0x3F));
    }
  }
  const std::string hex = md5Hex("secret");
  std::string upper = hex;
  for (auto& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  // Each form must match only the exact password; a change of case or an empty password fails.
  for (const std::string& stored : {raw, latin1, hex, upper, formulaPasswordDigest("secret")}) {
    EXPECT_TRUE(formulaPasswordMatches("secret", stored));
    EXPECT_FALSE(formulaPasswordMatches("Secret", stored));
    EXPECT_FALSE(formulaPasswordMatches("", stored));
  }
  // An empty stored value means no password is needed.
  EXPECT_FALSE(formulaPasswordRequired(""));
  EXPECT_TRUE(formulaPasswordRequired(hex));
  // Text in none of the digest forms matches no password.
  EXPECT_FALSE(formulaPasswordMatches("secret", "not a digest"));
  // A Chinese password is hashed in the local code page (GBK: C3 DC C2 EB).
  EXPECT_EQ(formulaPasswordDigest("密码"), md5Hex("\xC3\xDC\xC2\xEB"));
  EXPECT_TRUE(formulaPasswordMatches("密码", md5Hex("\xC3\xDC\xC2\xEB")));
}

}  // namespace
}  // namespace corvane
