// Hostile containers through a resource-file slot: truncated, spoiled and
// out-of-range files each fail with a message, deliver no byte that is not
// the file's own, and leave the slot free. Meant for the sanitizer build.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "foundation/text/log_hook.h"
#include "resources/container_codec.h"
#include "resources/res_file.h"
#include "tools/chunk_builder.h"
#include "tools/container_writer.h"
#include "tools/testsupport/test_roots.h"

namespace {

using Bytes = std::vector<uint8_t>;

const Bytes& Payload() {
  static const Bytes file = ChunkBuilder_SampleFile(60000, 21);
  return file;
}

Bytes Cut(Bytes b, size_t n) {
  b.resize(std::min(n, b.size()));
  return b;
}

Bytes PatchU32(Bytes b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = uint8_t(v >> (8 * i));
  return b;
}

uint32_t LoadU32(const Bytes& b, size_t at) { return Container_LoadU32(b.data() + at); }

Bytes Cmp() { return ContainerWriter_Cmp(Payload()); }
Bytes Zlb() { return ContainerWriter_Zlb(Payload()); }
Bytes Zbb() { return ContainerWriter_Zbb(Payload(), 8000); }
Bytes LzmUnknown() { return ContainerWriter_Lzm(Payload(), LzmaForm::kUnknownSizeWithMarker); }
Bytes LzmKnown() { return ContainerWriter_Lzm(Payload(), LzmaForm::kKnownSizeNoMarker); }

// The payload with a spoiled file header, in a container.
Bytes WrongHeader(Bytes (*encode)(const Bytes&)) {
  Bytes p = Payload();
  std::memcpy(p.data(), "Orvexxxx", 8);
  return encode(p);
}

// Huffman counts start at 16: 11 words for lengths 1..11.
Bytes CmpCounts(const std::function<void(uint32_t*)>& spoil) {
  Bytes b = Cmp();
  uint32_t counts[11];
  for (int i = 0; i < 11; ++i) counts[i] = LoadU32(b, 16 + 4 * i);
  spoil(counts);
  for (int i = 0; i < 11; ++i) b = PatchU32(b, 16 + 4 * i, counts[i]);
  return b;
}

Bytes FlipMiddle(Bytes b) {
  for (size_t i = b.size() / 2; i < b.size() / 2 + 16; ++i) b[i] ^= 0x5A;
  return b;
}

struct Hostile {
  const char* name;
  std::function<Bytes()> make;
  bool prefixMustMatch;  // false where spoiled data may decode to other bytes first
};
// Test names and messages show the case by its name, not as object bytes.
void PrintTo(const Hostile& c, std::ostream* os) { *os << c.name; }

std::vector<Hostile> Cases() {
  std::vector<Hostile> v = {
      {"Empty", [] { return Bytes(); }, true},
      {"SevenBytes", [] { return Cut(Zlb(), 7); }, true},
      {"NotAResourceFile", [] { return Bytes(64, 'A'); }, true},
      {"ZbbBlockLargerThanTotal", [] { Bytes b = Zbb(); return PatchU32(b, 16, LoadU32(b, 8)); }, true},
      {"ZbbTotalPastTheFile", [] { Bytes b = Zbb(); return PatchU32(b, 8, uint32_t(b.size())); }, true},
      {"ZbbTotalEndsInABlockHeader", [] { Bytes b = Zbb(); return Cut(PatchU32(b, 8, LoadU32(b, 16) + 12), 16 + LoadU32(b, 16) + 12); }, true},
      {"ZlbWindow32K", [] { return ContainerWriter_Zlb(Payload(), 15); }, true},
      {"ZbbWindow32K", [] { return ContainerWriter_Zbb(Payload(), 8000, 15); }, true},
      {"ZlbStreamPastTheFile", [] { Bytes b = Zlb(); return PatchU32(b, 12, LoadU32(b, 12) + 1); }, true},
      {"ZlbCorruptMidStream", [] { return FlipMiddle(Zlb()); }, false},
      {"ZbbCorruptMidStream", [] { return FlipMiddle(Zbb()); }, false},
      {"LzmProps225", [] { Bytes b = LzmKnown(); b[8] = 225; return b; }, true},
      {"LzmProps255", [] { Bytes b = LzmKnown(); b[8] = 255; return b; }, true},
      {"LzmDictionary2p28Plus1", [] { return PatchU32(LzmUnknown(), 9, (1u << 28) + 1); }, true},
      {"LzmDataPastTheDeclaredSize", [] {
         Bytes b = LzmKnown();
         b = PatchU32(b, 13, 1000);
         return PatchU32(b, 17, 0);
       }, true},
      {"LzmCorruptMidStream", [] { return FlipMiddle(LzmKnown()); }, false},
      {"CmpOversubscribed", [] { return CmpCounts([](uint32_t* c) { c[0] += 1; }); }, true},
      {"CmpIncomplete", [] {
         return CmpCounts([](uint32_t* c) {
           for (int i = 10; i >= 0; --i)
             if (c[i]) {
               --c[i];
               break;
             }
         });
       }, true},
      {"CmpOver256Codes", [] { return CmpCounts([](uint32_t* c) { std::memset(c, 0, 44); c[10] = 2048; }); }, true},
      {"CmpCodeWordsEndMidStream", [] {
         Bytes b = Cmp();
         return PatchU32(b, 8, LoadU32(b, 8) / 2);
       }, true},
      {"CmpDecodedSizePastTheCodeWords", [] {
         Bytes b = Cmp();
         return PatchU32(b, 12, LoadU32(b, 12) * 4);
       }, true},
  };
  struct Kind {
    const char* name;
    Bytes (*make)();
    uint32_t headerEnd;  // offset of the first compressed byte
  } kinds[] = {{"Cmp", Cmp, 316}, {"Zlb", Zlb, 20}, {"Zbb", Zbb, 24}, {"LzmUnknown", LzmUnknown, 21},
               {"LzmKnown", LzmKnown, 21}};
  static std::vector<std::string> names;  // the cases keep pointers to them
  names.reserve(64);
  for (const Kind& k : kinds) {
    auto add = [&](const char* what, std::function<Bytes()> make, bool prefix) {
      names.push_back(std::string(k.name) + what);
      v.push_back({names.back().c_str(), std::move(make), prefix});
    };
    auto make = k.make;
    uint32_t headerEnd = k.headerEnd;
    add("MagicOnly", [make] { return Cut(make(), 8); }, true);
    add("MidHeader", [make, headerEnd] { return Cut(make(), (8 + headerEnd) / 2); }, true);
    add("MidStream", [make] { Bytes b = make(); return Cut(b, b.size() / 2); }, true);
    add("LastByteCut", [make] { Bytes b = make(); return Cut(b, b.size() - 1); }, true);
  }
  v.push_back({"CmpWrongDecodedHeader", [] { return WrongHeader(ContainerWriter_Cmp); }, true});
  v.push_back({"ZlbWrongDecodedHeader", [] { return WrongHeader([](const Bytes& f) { return ContainerWriter_Zlb(f); }); }, true});
  v.push_back({"LzmWrongDecodedHeader", [] {
                 return WrongHeader([](const Bytes& f) { return ContainerWriter_Lzm(f, LzmaForm::kKnownSizeWithMarker); });
               }, true});
  return v;
}

std::string gLog;
void HostileCaptureLog(const char* line) { gLog += line; }

class HostileContainer : public ::testing::TestWithParam<Hostile> {
 protected:
  void SetUp() override {
    gLog.clear();
    LogHook_Install(HostileCaptureLog);
  }
  void TearDown() override { LogHook_Install(nullptr); }
  TestRoots roots;
};

TEST_P(HostileContainer, FailsCleanlyAndFreesTheSlot) {
  const Bytes file = GetParam().make();
  const Bytes& payload = Payload();
  ASSERT_TRUE(roots.WriteGameFile("Hostile/h.pc", file.data(), file.size()));
  for (bool digest : {false, true}) {
    SCOPED_TRACE(digest ? "digest on" : "digest off");
    gLog.clear();
    int32_t slot = ResFile_Open("Hostile/h.pc", digest);
    bool failed = slot < 0;
    if (slot >= 0) {
      if (!ResFile_Probe(slot)) {
        failed = true;
      } else {
        // Read until a read fails (a spoiled size may promise more than the
        // payload), with a bound for streams that decode without end.
        Bytes got;
        uint8_t buf[4096];
        const size_t bound = payload.size() + 65536;
        while (got.size() < bound) {
          uint32_t before = ResFile_Tell(slot);
          bool ok = ResFile_Read(slot, buf, sizeof buf);
          uint32_t delivered = ResFile_Tell(slot) - before;
          got.insert(got.end(), buf, buf + (ok ? sizeof buf : delivered));
          if (!ok) break;
        }
        if (got.size() != payload.size() - 8) failed = true;
        if (GetParam().prefixMustMatch) {
          size_t n = std::min(got.size(), payload.size() - 8);
          EXPECT_TRUE(std::equal(got.begin(), got.begin() + n, payload.begin() + 8)) << "decoded bytes are the file's own";
        }
      }
      uint8_t d[16];
      ResFile_Close(slot, d);
    }
    EXPECT_TRUE(failed || !gLog.empty()) << "a hostile file must not read as a good one";
    if (slot >= 0) {
      EXPECT_FALSE(gLog.empty()) << "the refusal is reported";
    }
    EXPECT_EQ(ResFile_OpenCount(), 0);
  }
}

INSTANTIATE_TEST_SUITE_P(Table, HostileContainer, ::testing::ValuesIn(Cases()),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace

namespace {

// A payload small enough that the probe's first read decodes all of it.
const Bytes& SmallPayload() {
  static const Bytes file = ChunkBuilder_SampleFile(3000, 5);
  return file;
}

Bytes FlipLastByte(Bytes b) {
  b.back() ^= 0x5A;
  return b;
}

struct ProbeCase {
  const char* name;
  Bytes file;
  const char* said;  // part of the console line naming the refusal
};

}  // namespace

// What the probe meets decides: a decode error in the data decoded ahead,
// or a decoded size no writer gives, makes the file no resource file, with
// a message naming it, instead of a file that counts as open and fails
// later.
TEST(ProbeOfContainers, RefusesDecodeErrorsAndImpossibleDecodedSizes) {
  TestRoots roots;
  const Bytes& p = SmallPayload();
  Bytes lzmZero = ContainerWriter_Lzm(p, LzmaForm::kKnownSizeNoMarker);
  for (int i = 0; i < 8; ++i) lzmZero[8 + 5 + i] = 0;  // u64 decoded size after properties and dictionary
  const ProbeCase cases[] = {
      // The zlib trailer's check word spoiled: inflate reports it at the end.
      {"zlib check word", FlipLastByte(ContainerWriter_Zlb(p)), "does not decode"},
      {"zlib blocks check word", FlipLastByte(ContainerWriter_Zbb(p, 1 << 20)), "does not decode"},
      {"zlib decoded size 0", PatchU32(ContainerWriter_Zlb(p), 16, 0), "decoded size 0"},
      {"zlib decoded size all ones", PatchU32(ContainerWriter_Zlb(p), 16, 0xFFFFFFFFu), "decoded size 4294967295"},
      {"zlib blocks decoded size 0", PatchU32(ContainerWriter_Zbb(p), 12, 0), "decoded size 0"},
      {"zlib blocks decoded size all ones", PatchU32(ContainerWriter_Zbb(p), 12, 0xFFFFFFFFu), "decoded size"},
      {"Huffman decoded size 0", PatchU32(ContainerWriter_Cmp(p), 12, 0), "decoded size 0"},
      {"Huffman decoded size all ones", PatchU32(ContainerWriter_Cmp(p), 12, 0xFFFFFFFFu), "decoded size"},
      {"LZMA decoded size 0", lzmZero, "decoded size 0"},
      // The declared size becomes the file's length: a stream that decodes
      // to more or to fewer bytes is refused, not cut or padded.
      {"zlib decoded size 4 short", PatchU32(ContainerWriter_Zlb(p), 16, uint32_t(p.size() - 4)),
       "decodes to more than the"},
      {"zlib decoded size 4 long", PatchU32(ContainerWriter_Zlb(p), 16, uint32_t(p.size() + 4)), "fewer than the"},
      {"zlib blocks decoded size 4 short", PatchU32(ContainerWriter_Zbb(p, 1 << 20), 12, uint32_t(p.size() - 4)),
       "decode to more than the"},
      {"zlib blocks decoded size 4 long", PatchU32(ContainerWriter_Zbb(p, 1 << 20), 12, uint32_t(p.size() + 4)),
       "fewer than the"},
  };
  for (const ProbeCase& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(roots.WriteGameFile("Probe/p.pc", c.file.data(), c.file.size()));
    gLog.clear();
    LogHook_Install(HostileCaptureLog);
    int32_t slot = ResFile_Open("Probe/p.pc", false);
    ASSERT_GE(slot, 0);
    EXPECT_FALSE(ResFile_Probe(slot));
    ResFile_Close(slot, nullptr);
    LogHook_Install(nullptr);
    EXPECT_NE(gLog.find("Probe/p.pc"), std::string::npos) << gLog;
    EXPECT_NE(gLog.find(c.said), std::string::npos) << gLog;
  }
  // LZMA's all-ones size means "unknown" and stays a resource file.
  Bytes unknown = ContainerWriter_Lzm(p, LzmaForm::kUnknownSizeWithMarker);
  ASSERT_TRUE(roots.WriteGameFile("Probe/u.pc", unknown.data(), unknown.size()));
  int32_t slot = ResFile_Open("Probe/u.pc", false);
  ASSERT_GE(slot, 0);
  EXPECT_TRUE(ResFile_Probe(slot));
  ResFile_Close(slot, nullptr);
  EXPECT_EQ(ResFile_OpenCount(), 0);
}

// A file larger than what the decoder works ahead at open fails where the
// stream passes its declared size: the read there fails, said once, instead
// of the chunks past the size vanishing.
TEST(ProbeOfContainers, AShortDeclaredSizeFailsTheReadThatPassesIt) {
  TestRoots roots;
  const Bytes& p = Payload();
  for (const bool blocks : {false, true}) {
    SCOPED_TRACE(blocks ? "zlib blocks" : "zlib");
    const Bytes file = blocks ? PatchU32(ContainerWriter_Zbb(p, 8000), 12, uint32_t(p.size() / 2))
                              : PatchU32(ContainerWriter_Zlb(p), 16, uint32_t(p.size() / 2));
    ASSERT_TRUE(roots.WriteGameFile("Probe/half.pc", file.data(), file.size()));
    gLog.clear();
    LogHook_Install(HostileCaptureLog);
    const int32_t slot = ResFile_Open("Probe/half.pc", false);
    ASSERT_GE(slot, 0);
    ASSERT_TRUE(ResFile_Probe(slot));
    Bytes got(p.size() - 8);
    uint64_t read = 0;
    for (;;) {
      const uint32_t piece = uint32_t(std::min<uint64_t>(1000, got.size() - read));
      if (piece == 0 || !ResFile_Read(slot, got.data() + read, piece)) break;
      read += piece;
    }
    ResFile_Close(slot, nullptr);
    LogHook_Install(nullptr);
    EXPECT_LT(read, p.size() / 2) << "nothing past the declared size is delivered";
    EXPECT_NE(gLog.find("more than the " + std::to_string(p.size() / 2) + " bytes"), std::string::npos) << gLog;
  }
}
