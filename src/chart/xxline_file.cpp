/*
 * Converts XXLine records to and from fixed records of kXXLineSize bytes, and a file to and from a
 * 32-bit count followed by its records. Numbers are copied byte for byte in host order at fixed
 * offsets. Each string is stored as a length byte followed by GBK bytes converted from UTF-8, cut
 * to the field's capacity without splitting a double-byte character. Reading a file stops at the
 * stored count or at the last whole record, whichever comes first.
 */
#include "chart/xxline_file.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "common/text.h"

namespace corvane {

namespace {

template <typename T>
void put(std::string& out, std::size_t offset, T v) {
  unsigned char bytes[sizeof(T)];
  std::memcpy(bytes, &v, sizeof(T));  // the build targets little-endian machines
  std::memcpy(out.data() + offset, bytes, sizeof(T));
}

template <typename T>
T get(std::string_view in, std::size_t offset) {
  T v;
  std::memcpy(&v, in.data() + offset, sizeof(T));
  return v;
}

// Cuts GBK bytes to at most max bytes without splitting a double-byte character.
std::string cutGbk(std::string_view gbk, std::size_t max) {
  std::size_t i = 0;
  while (i < gbk.size()) {
    // A byte of 0x81 or above starts a two-byte character; any other byte stands alone.
    std::size_t step = static_cast<unsigned char>(gbk[i]) >= 0x81 ? 2 : 1;
    // Stops before a character that would overflow: one ASCII byte then a two-byte character, with
    // max 2, cuts to 1 byte.
    if (i + step > max) break;
    i += step;
  }
  // A lead byte at the very end can push i past the size, so min clamps it before substr.
  return std::string(gbk.substr(0, std::min(i, gbk.size())));
}

void putShortString(std::string& out, std::size_t offset, std::size_t capacity, std::string_view utf8) {
  std::string gbk = cutGbk(utf8ToGbk(utf8), capacity);
  out[offset] = static_cast<char>(gbk.size());
  std::memcpy(out.data() + offset + 1, gbk.data(), gbk.size());
}

std::string getShortString(std::string_view in, std::size_t offset, std::size_t capacity) {
  // A stored length larger than capacity is limited to capacity.
  std::size_t len = std::min<std::size_t>(static_cast<unsigned char>(in[offset]), capacity);
  return gbkToUtf8(in.substr(offset + 1, len));
}

void putRect(std::string& out, std::size_t offset, const TRect& r) {
  put(out, offset, r.Left);
  put(out, offset + 4, r.Top);
  put(out, offset + 8, r.Right);
  put(out, offset + 12, r.Bottom);
}

TRect getRect(std::string_view in, std::size_t offset) {
  return {get<std::int32_t>(in, offset), get<std::int32_t>(in, offset + 4), get<std::int32_t>(in, offset + 8),
          get<std::int32_t>(in, offset + 12)};
}

}  // namespace

std::string EncodeXXLine(const XXLine& l) {
  // The record is zero-filled, so padding and unused string tails are written as 0.
  std::string out(kXXLineSize, '\0');
  out[0] = static_cast<char>(l.FType);
  out[1] = static_cast<char>(l.Fweek);
  putShortString(out, 2, 20, l.fcode);
  put(out, 24, l.fDate);
  putShortString(out, 32, 20, l.FName);
  put(out, 56, l.FColor);
  put(out, 60, l.FPointCount);
  out[64] = static_cast<char>(l.FLineType);
  put(out, 68, l.FLineWidth);
  put(out, 72, l.FFontSize);
  putShortString(out, 76, 255, l.FString);
  put(out, 332, l.nleft);
  put(out, 336, l.nprice);
  // The four three-entry arrays each take a 12-byte block: oldfxx at 340, FXX at 352, oldfyy at
  // 364 and FYY at 376.
  for (int i = 0; i < 3; ++i) {
    put(out, 340 + 4 * i, l.oldfxx[i]);
    put(out, 352 + 4 * i, l.FXX[i]);
    put(out, 364 + 4 * i, l.oldfyy[i]);
    put(out, 376 + 4 * i, l.FYY[i]);
  }
  out[388] = l.Bedit ? 1 : 0;
  out[389] = l.Bvisual ? 1 : 0;
  // Eight 16-byte rectangles fill 392 ... 519, ahead of nCtrPt at 520 and FBody at 524.
  for (int i = 0; i < 8; ++i) putRect(out, 392 + 16 * i, l.Frec[i]);
  put(out, 520, l.nCtrPt);
  putRect(out, 524, l.FBody);
  return out;
}

bool DecodeXXLine(std::string_view in, XXLine& l) {
  // Short input returns false and leaves l unchanged.
  if (in.size() < kXXLineSize) return false;
  l.FType = static_cast<std::uint8_t>(in[0]);
  l.Fweek = static_cast<std::uint8_t>(in[1]);
  l.fcode = getShortString(in, 2, 21);
  l.fDate = get<double>(in, 24);
  l.FName = getShortString(in, 32, 23);
  l.FColor = get<std::uint32_t>(in, 56);
  // The point count is clamped to 1 ... 3, so it stays within the three-entry point arrays.
  l.FPointCount = std::clamp(get<std::int32_t>(in, 60), 1, 3);
  l.FLineType = static_cast<std::uint8_t>(in[64]);
  l.FLineWidth = get<std::int32_t>(in, 68);
  l.FFontSize = get<std::int32_t>(in, 72);
  l.FString = getShortString(in, 76, 255);
  l.nleft = get<std::int32_t>(in, 332);
  l.nprice = get<float>(in, 336);
  for (int i = 0; i < 3; ++i) {
    l.oldfxx[i] = get<std::int32_t>(in, 340 + 4 * i);
    l.FXX[i] = get<std::int32_t>(in, 352 + 4 * i);
    l.oldfyy[i] = get<float>(in, 364 + 4 * i);
    l.FYY[i] = get<float>(in, 376 + 4 * i);
  }
  l.Bedit = in[388] != 0;
  l.Bvisual = in[389] != 0;
  for (int i = 0; i < 8; ++i) l.Frec[i] = getRect(in, 392 + 16 * i);
  l.nCtrPt = get<std::int32_t>(in, 520);
  l.FBody = getRect(in, 524);
  return true;
}

std::string EncodeXXLineFile(const std::vector<XXLine>& lines) {
  std::string out(4, '\0');
  put(out, 0, static_cast<std::int32_t>(lines.size()));
  for (const XXLine& l : lines) out += EncodeXXLine(l);
  return out;
}

std::vector<XXLine> DecodeXXLineFile(std::string_view bytes) {
  std::vector<XXLine> lines;
  if (bytes.size() < 4) return lines;
  std::int32_t count = get<std::int32_t>(bytes, 0);
  std::size_t offset = 4;
  // A count above the records present stops at the last whole record, a negative count reads none,
  // and trailing partial bytes are ignored.
  for (std::int32_t i = 0; i < count && offset + kXXLineSize <= bytes.size(); ++i, offset += kXXLineSize) {
    XXLine l;
    DecodeXXLine(bytes.substr(offset, kXXLineSize), l);
    lines.push_back(std::move(l));
  }
  return lines;
}

}  // namespace corvane
