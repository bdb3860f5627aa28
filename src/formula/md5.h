// MD5 digests (RFC 1321) for the formula-editing password.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace corvane {

using Md5Digest = std::array<std::uint8_t, 16>;

Md5Digest md5(std::string_view bytes);
// 32 lower-case hexadecimal digits.
std::string md5Hex(std::string_view bytes);

// The formula-editing password check. `stored` is the digest as kept in the
// settings: 16 characters, one per digest byte (as raw bytes, or as UTF-8
// characters U+0000…U+00FF), or 32 hexadecimal digits in any case. The entered
// text is hashed in the local code page (GBK). An empty `stored` means no
// password is set (check it with formulaPasswordRequired first).
bool formulaPasswordRequired(std::string_view stored);
bool formulaPasswordMatches(std::string_view entered, std::string_view stored);

// The stored form the settings keep for a new password: 32 hexadecimal digits.
std::string formulaPasswordDigest(std::string_view password);

inline constexpr const char* kPasswordCaption = "输入密码";
inline constexpr const char* kPasswordPrompt = "\t请输入密码";
inline constexpr const char* kPasswordWrong = "密码不正确！";

}  // namespace corvane
