// Text paths against their public peers: the formatter against snprintf and
// {fmt} (when installed), the number parsers against std::from_chars, the
// name hash's throughput against absl::Hash over the same bytes (when
// installed), UTF-8 to UTF-16 and MD5 throughput.
#include <charconv>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include <benchmark/benchmark.h>

#include "foundation/streams/md5.h"
#include "foundation/text/name_hash.h"
#include "foundation/text/text_format.h"
#include "foundation/text/text_parse.h"
#include "foundation/text/utf8.h"

#if defined(ORVEX_BENCH_FMT)
#include <fmt/format.h>
#endif
#if defined(ORVEX_BENCH_ABSL) && __has_include(<absl/hash/hash.h>)
#include <absl/hash/hash.h>
// Set only when both the build flag and the header are there, so the absl benchmark below drops
// out when either is missing.
#define ORVEX_TEXT_BENCH_ABSL 1
#endif

namespace {

// The integer case the program formats most: ids, counts, masks.
void BM_Format_Ours(benchmark::State& state) {
  char buf[128];
  int32_t i = 0;
  for (auto _ : state) {
    // The size comes after the format string here, not before it as in snprintf. The unsigned
    // product wraps and gives %u long numbers from the start: i = 1 prints "1 2654435761 0000a5a4
    // -1". The other integer rows format the same four values, which keeps them comparable.
    String_Format(buf, "%d %u %08x %d", sizeof(buf), 1, i, uint32_t(i) * 2654435761u, uint32_t(i) ^ 0xA5A5u, -i);
    // Makes the buffer count as used; otherwise the compiler could drop formatting whose result
    // nobody reads.
    benchmark::DoNotOptimize(buf);
    ++i;
  }
}
void BM_Format_Snprintf(benchmark::State& state) {
  char buf[128];
  int32_t i = 0;
  for (auto _ : state) {
    std::snprintf(buf, sizeof(buf), "%d %u %08x %d", i, uint32_t(i) * 2654435761u, uint32_t(i) ^ 0xA5A5u, -i);
    benchmark::DoNotOptimize(buf);
    ++i;
  }
}
#if defined(ORVEX_BENCH_FMT)
void BM_Format_Fmt(benchmark::State& state) {
  char buf[128];
  int32_t i = 0;
  for (auto _ : state) {
    // format_to_n writes no terminator. The limit of 127 characters keeps the last byte free for
    // the zero stored through r.out, which also holds when the text is cut.
    auto r = fmt::format_to_n(buf, sizeof(buf) - 1, "{} {} {:08x} {}", i, uint32_t(i) * 2654435761u,
                              uint32_t(i) ^ 0xA5A5u, -i);
    *r.out = 0;
    benchmark::DoNotOptimize(buf);
    ++i;
  }
}
BENCHMARK(BM_Format_Fmt);
#endif
BENCHMARK(BM_Format_Ours);
BENCHMARK(BM_Format_Snprintf);

// A string conversion and a float, as console lines print them.
void BM_FormatMixed_Ours(benchmark::State& state) {
  char buf[128];
  int32_t i = 0;
  for (auto _ : state) {
    // A quarter step is exact in binary, so i = 3 prints "r_shadowquality = 3 (0.750)" with no
    // rounding to hide a difference between formatters.
    String_Format(buf, "%s = %d (%.3f)", sizeof(buf), 1, "r_shadowquality", i, double(i) * 0.25);
    benchmark::DoNotOptimize(buf);
    ++i;
  }
}
void BM_FormatMixed_Snprintf(benchmark::State& state) {
  char buf[128];
  int32_t i = 0;
  for (auto _ : state) {
    std::snprintf(buf, sizeof(buf), "%s = %d (%.3f)", "r_shadowquality", i, double(i) * 0.25);
    benchmark::DoNotOptimize(buf);
    ++i;
  }
}
BENCHMARK(BM_FormatMixed_Ours);
BENCHMARK(BM_FormatMixed_Snprintf);

// Both integer parsers read this same fixed list. Values run from -50000 to 49999 in scattered
// order: i = 0 gives "-50000" and i = 1 gives "-42081", so sign and digit count vary between
// calls.
std::vector<std::string> IntTexts() {
  std::vector<std::string> v;
  for (int i = 0; i < 256; ++i) v.push_back(std::to_string((i * 7919) % 100000 - 50000));
  return v;
}
std::vector<std::string> FloatTexts() {
  std::vector<std::string> v;
  char b[32];
  for (int i = 0; i < 256; ++i) {
    // Values lie between -600 and 770 with four decimals, for example "-491.5097" for i = 1, so
    // the text is at most nine characters and fits b.
    std::snprintf(b, sizeof(b), "%.4f", (i * 7919 % 100000) * 0.0137 - 600.0);
    v.push_back(b);
  }
  return v;
}

void BM_ParseInt_Ours(benchmark::State& state) {
  auto texts = IntTexts();
  size_t k = 0;
  for (auto _ : state) {
    int32_t v = 0;
    benchmark::DoNotOptimize(Orvex_StringUtil::GetIntValue(texts[k].c_str(), &v));
    benchmark::DoNotOptimize(v);
    // The mask works as a wrap because the list holds exactly 256 texts; changing that count means
    // changing the mask in all four parse loops.
    k = (k + 1) & 255;
  }
}
void BM_ParseInt_FromChars(benchmark::State& state) {
  auto texts = IntTexts();
  size_t k = 0;
  for (auto _ : state) {
    int32_t v = 0;
    const std::string& t = texts[k];
    // from_chars gets the end of the text from the string's stored size, while our parser gets
    // only a pointer and has to find the end itself.
    benchmark::DoNotOptimize(std::from_chars(t.data(), t.data() + t.size(), v));
    benchmark::DoNotOptimize(v);
    k = (k + 1) & 255;
  }
}
void BM_ParseFloat_Ours(benchmark::State& state) {
  auto texts = FloatTexts();
  size_t k = 0;
  for (auto _ : state) {
    float v = 0;
    benchmark::DoNotOptimize(String_ParseFloat(texts[k].c_str(), &v));
    benchmark::DoNotOptimize(v);
    k = (k + 1) & 255;
  }
}
void BM_ParseFloat_FromChars(benchmark::State& state) {
  auto texts = FloatTexts();
  size_t k = 0;
  for (auto _ : state) {
    float v = 0;
    const std::string& t = texts[k];
    benchmark::DoNotOptimize(std::from_chars(t.data(), t.data() + t.size(), v));
    benchmark::DoNotOptimize(v);
    k = (k + 1) & 255;
  }
}
BENCHMARK(BM_ParseInt_Ours);
BENCHMARK(BM_ParseInt_FromChars);
BENCHMARK(BM_ParseFloat_Ours);
BENCHMARK(BM_ParseFloat_FromChars);

// Names the length of resource paths (the argument is the length).
std::vector<std::string> Names(size_t length) {
  // Upper and lower case and both kinds of slash are mixed in on purpose of variety, as paths can
  // hold them.
  const char* parts[] = {"objects/", "props/", "Crate_", "characters\\", "npc_guard", "head.", "model", "anim_"};
  std::vector<std::string> v;
  for (int i = 0; i < 64; ++i) {
    std::string s;
    for (int k = i; s.size() < length; k = k * 5 + 3) s += parts[k & 7];
    // Whole parts are appended until the text is long enough, so the last one can overshoot. For i
    // = 0 and length 12, "objects/" and "characters\" make 19 characters, cut to "objects/char".
    s.resize(length);
    v.push_back(s);
  }
  return v;
}

void BM_NameHash_Ours(benchmark::State& state) {
  auto names = Names(size_t(state.range(0)));
  size_t k = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(NameHash_Compute(names[k].c_str()));
    k = (k + 1) & 63;
  }
  // Names cuts each text to exactly this length, so iterations times length is the number of bytes
  // hashed, terminators left out.
  state.SetBytesProcessed(int64_t(state.iterations()) * state.range(0));
}
BENCHMARK(BM_NameHash_Ours)->Arg(12)->Arg(32)->Arg(96);
#ifdef ORVEX_TEXT_BENCH_ABSL
void BM_NameHash_Absl(benchmark::State& state) {
  auto names = Names(size_t(state.range(0)));
  size_t k = 0;
  absl::Hash<std::string_view> h;
  for (auto _ : state) {
    // Same work as ours: the text is a C string whose length is found first.
    const char* c = names[k].c_str();
    benchmark::DoNotOptimize(h(std::string_view(c, std::strlen(c))));
    k = (k + 1) & 63;
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * state.range(0));
}
BENCHMARK(BM_NameHash_Absl)->Arg(12)->Arg(32)->Arg(96);
#endif

void BM_Utf8ToWide_Ours(benchmark::State& state) {
  std::string text;
  while (text.size() < 4096) text += "Quillfen \xC3\xA9t\xC3\xA9 \xE2\x80\x94 \xD0\x9C\xD0\xB8\xD1\x80 ascii text, ";
  // One char16_t per input byte is enough: sequences of one to three bytes become one unit and
  // four bytes become two. The extra element is for the terminator.
  std::vector<char16_t> out(text.size() + 1);
  for (auto _ : state) benchmark::DoNotOptimize(Utf8_ToWide(text.c_str(), out.data(), uint32_t(out.size())));
  // Throughput counts the UTF-8 bytes read, not the UTF-16 bytes written.
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}
BENCHMARK(BM_Utf8ToWide_Ours);

void BM_Md5_Ours(benchmark::State& state) {
  std::vector<uint8_t> data(size_t(state.range(0)));
  // The cast keeps the low byte, so i = 2 gives 262 - 256 = 6. As 131 is odd, each run of 256
  // bytes holds every byte value once.
  for (size_t i = 0; i < data.size(); ++i) data[i] = uint8_t(i * 131);
  uint8_t digest[16];
  for (auto _ : state) {
    Md5_Digest(data.data(), data.size(), digest);
    benchmark::DoNotOptimize(digest);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * state.range(0));
}
BENCHMARK(BM_Md5_Ours)->Arg(64 << 10);

}  // namespace
