// Cost of coding one upload piece (1 MiB) and of the buffered frame decoder.
#include <benchmark/benchmark.h>

#include <string>

#include "net/codec.h"
#include "net/frame.h"

using namespace corvane::net;

namespace {

// Archive-like bytes: repetitive enough for zlib to find something, not trivially.
std::string sampleBytes(std::size_t n) {
  // The first 40 bytes of every 64 cycle through 0..16, and the other 24 take the top byte of a
  // 32-bit linear congruential state, so the data is neither all pattern nor all noise.
  std::string s(n, '\0');
  std::uint32_t x = 12345;
  for (std::size_t i = 0; i < n; ++i) {
    // Arithmetic on the unsigned 32-bit state wraps modulo 2^32.
    x = x * 1103515245 + 12345;
    s[i] = static_cast<char>((i % 64 < 40) ? (i % 17) : (x >> 24));
  }
  return s;
}

// The "data" field carries the 1 MiB sample, and "size" states the same length.
Value uploadPiece() {
  Value m;
  m.set("cmd.namespace", "fileaccess");
  m.set("cmd.index", 202);
  m.set("fileName", "kvtlog\\kvtalice\\Log.mt3");
  m.set("start", 0);
  m.set("data", Value::binary(sampleBytes(1 << 20)));
  m.set("size", 1 << 20);
  m.set("eof", false);
  return m;
}

void BM_EncodeUploadPiece(benchmark::State& state) {
  const Value m = uploadPiece();
  // Both steps run on each iteration: the message encoding and then its framing.
  for (auto _ : state) benchmark::DoNotOptimize(encodeFrame(encodeMessage(m)));
  // Only the 1 MiB of data counts as processed, not the field names or framing.
  state.SetBytesProcessed(state.iterations() * (1 << 20));
}
BENCHMARK(BM_EncodeUploadPiece)->Unit(benchmark::kMillisecond);

void BM_DecodeUploadPiece(benchmark::State& state) {
  // The payload is encoded once, before timing, so the loop measures decoding alone.
  const std::string payload = encodeMessage(uploadPiece());
  for (auto _ : state) benchmark::DoNotOptimize(decodeMessage(payload));
  state.SetBytesProcessed(state.iterations() * (1 << 20));
}
BENCHMARK(BM_DecodeUploadPiece)->Unit(benchmark::kMillisecond);

void BM_FrameDecoderSmallReads(benchmark::State& state) {
  const std::string stream = encodeFrame(sampleBytes(1 << 20));
  for (auto _ : state) {
    FrameDecoder d;
    std::string payload;
    // The stream is fed in 16 KiB slices; substr cuts the last slice short at the end of the
    // stream.
    for (std::size_t pos = 0; pos < stream.size(); pos += 16384) {
      d.feed(std::string_view(stream).substr(pos, 16384));
      // next is tried after every slice, so the cost of probing an incomplete buffer is timed too.
      d.next(&payload);
    }
    benchmark::DoNotOptimize(payload);
  }
  // Unlike the benchmarks above, this byte count includes the framing.
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(stream.size()));
}
BENCHMARK(BM_FrameDecoderSmallReads)->Unit(benchmark::kMillisecond);

}  // namespace
