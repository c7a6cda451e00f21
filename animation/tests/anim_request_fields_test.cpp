// The animation request's fields in a state descriptor: the five records,
// the field base around them, the room of the descriptor, and the flag
// group that carries only request bits 0 to 2.
#include <gtest/gtest.h>

#include <vector>

#include "animation/assets/anim_request_fields.h"
#include "entity/objects/services/net_msg_desc.h"
#include "foundation/streams/bit_stream.h"
#include "foundation/text/log_hook.h"

namespace {

// Owns each descriptor it creates and deletes them all in its destructor, so tests must not free
// them. It also records the field bases set through the service before passing them on, which lets
// a test check their order.
class AnimFieldDescriptors : public NetMsgDescService {
 public:
  ~AnimFieldDescriptors() override {
    for (NetMsgDesc* d : made) NetMsgDesc_Delete(d);
  }
  NetMsgDesc* Create(uint32_t type, uint32_t id, uint32_t maxFields, uint32_t size) override {
    made.push_back(NetMsgDesc_New(type, id, maxFields, size));
    return made.back();
  }
  void SetFieldBase(uint32_t base) override {
    bases.push_back(base);
    NetMsgDescService::SetFieldBase(base);
  }
  std::vector<NetMsgDesc*> made;
  std::vector<uint32_t> bases;
};

// A bit-group field on the wire: its wire bits of the word from the first
// bit upward, group by group, lowest group first, each group's bits most
// significant first.
void AnimFieldsPackGroup(const NetMsgField& f, uint32_t word, BitWriter* w) {
  // `bit` climbs through the word while `left` counts the wire bits still owed, so the loop stops
  // after wireBits bits even if further groups have a width.
  uint32_t bit = f.firstBit, left = f.wireBits;
  for (uint32_t g = 0; left && g < 32; ++g) {
    // The last group is cut to the bits still owed. For the flags, with wireBits 3 and widths 1,
    // 1, 1, the word 0x5 goes out as 1, 0, 1.
    const uint32_t width = f.groupWidths[g] < left ? f.groupWidths[g] : left;
    // The mask needs a width below 32, because shifting a 32-bit value by 32 is undefined.
    BitWriter_WriteBits(w, (word >> bit) & ((1u << width) - 1u), width);
    bit += width;
    left -= width;
  }
}
// Mirrors AnimFieldsPackGroup and must walk the groups in the same order and widths. Only the bits
// that travelled are replaced in `held`: with three one-bit groups, held 0xABCDEF08 and received
// value 5 give 0xABCDEF0D.
uint32_t AnimFieldsUnpackGroup(const NetMsgField& f, uint32_t held, BitReader* r) {
  uint32_t bit = f.firstBit, left = f.wireBits;
  for (uint32_t g = 0; left && g < 32; ++g) {
    const uint32_t width = f.groupWidths[g] < left ? f.groupWidths[g] : left;
    const uint32_t mask = ((1u << width) - 1u) << bit;
    held = (held & ~mask) | ((BitReader_ReadBits(r, width) << bit) & mask);
    bit += width;
    left -= width;
  }
  return held;
}

class AnimRequestFieldsTest : public ::testing::Test {
 protected:
  void SetUp() override { NetMsgDescService_Install(&service); }
  // The installed service, the field base and the log hook outlive a test, so each is put back.
  // The service is a member of the fixture and has to be uninstalled before the fixture is
  // destroyed.
  void TearDown() override {
    NetMsgDescService_Install(nullptr);
    NetMsgDesc_SetFieldBase(0);
    LogHook_Install(nullptr);
  }
  AnimFieldDescriptors service;
};

TEST_F(AnimRequestFieldsTest, FiveFieldsAtFixedOffsetsWhateverTheBaseAndCount) {
  const struct {
    uint32_t before;    // fields already in the descriptor
    uint32_t baseHeld;  // the field base before the call
  } cases[] = {{0, 0}, {8, 0}, {3, 77}, {8, 0xFFFF0000u}};
  for (const auto& c : cases) {
    NetMsgDesc* d = service.Create(152, 32770, 32, 176);
    ASSERT_NE(d, nullptr);
    // The fifth argument is the number of fields to add, so the request's own fields start at
    // index `before`.
    NetMsgDesc_AddField(d, 5, 0, 32, c.before, 1, 0.0f);
    // A base left over from earlier use, such as 77, must not shift the offsets: the call sets its
    // own base and leaves 0 behind.
    NetMsgDesc_SetFieldBase(c.baseHeld);
    NetMsgDesc_AddAnimRequestFields(d);
    ASSERT_EQ(d->fieldCount, c.before + 5);
    EXPECT_EQ(NetMsgDesc_FieldBase(), 0u);
    // Counted from the base of 52, the fields lie at 0, 4, 8, 20 and 36. The last one stores 32
    // bits but sends only 3.
    const struct {
      uint8_t type;
      uint16_t offset;
      uint8_t storage, wire, length;
      float precision;
    } want[] = {{6, 52, 32, 32, 32, 0.0f},
                {5, 56, 32, 32, 32, 0.0f},
                {12, 60, 96, 96, 96, 0.01f * 0.01f},
                {15, 72, 128, 128, 128, 0.01f},
                {16, 88, 32, 3, 32, 0.0f}};
    for (uint32_t i = 0; i < 5; ++i) {
      const NetMsgField& f = d->fields[c.before + i];
      EXPECT_EQ(f.typeCode, want[i].type) << i;
      EXPECT_EQ(f.firstBit, 0) << i;
      EXPECT_EQ(f.offset, want[i].offset) << i << " base " << c.baseHeld;
      EXPECT_EQ(f.storageBits, want[i].storage) << i;
      EXPECT_EQ(f.wireBits, want[i].wire) << i;
      EXPECT_EQ(f.flags, 1) << i;
      EXPECT_EQ(f.length, want[i].length) << i;
      EXPECT_EQ(f.precision, want[i].precision) << i;
      EXPECT_EQ(f.minimum, 0.0f);
      EXPECT_EQ(f.maximum, 0.0f);
    }
    const NetMsgField& flags = d->fields[c.before + 4];
    // A product of 1 is possible only if all three widths are 1, so each flag is a group of its
    // own.
    EXPECT_EQ(flags.groupWidths[0] + flags.groupWidths[1] + flags.groupWidths[2], 3);
    EXPECT_EQ(flags.groupWidths[0] * flags.groupWidths[1] * flags.groupWidths[2], 1);
    // The position and rotation end where the next field begins.
    EXPECT_EQ(d->fields[c.before + 2].offset + 12, d->fields[c.before + 3].offset);
    EXPECT_EQ(d->fields[c.before + 3].offset + 16, d->fields[c.before + 4].offset);
  }
  // Each of the four cases records 52 and then 0. The direct NetMsgDesc_SetFieldBase call in the
  // loop does not pass through the service and so leaves no entry.
  EXPECT_EQ(service.bases, (std::vector<uint32_t>{52, 0, 52, 0, 52, 0, 52, 0}));
}

TEST_F(AnimRequestFieldsTest, ADescriptorWithoutRoomTakesWhatFitsAndSaysSo) {
  // Static so that a lambda without captures can count into it; the reset matters when the test is
  // run repeatedly in one process.
  static uint32_t lines;
  lines = 0;
  LogHook_Install([](const char*) { ++lines; });
  NetMsgDesc* d = service.Create(152, 32770, 6, 176);
  // Three of the six places are taken, so three of the five request fields fit. Index 5 is then
  // the position at offset 60, and each refused field logs one line.
  NetMsgDesc_AddField(d, 5, 0, 32, 3, 1, 0.0f);
  NetMsgDesc_AddAnimRequestFields(d);
  EXPECT_EQ(d->fieldCount, 6u);
  EXPECT_EQ(d->fields[5].offset, 60u);
  EXPECT_EQ(lines, 2u) << "the rotation and the flags are refused";
  EXPECT_EQ(NetMsgDesc_FieldBase(), 0u);
}

TEST_F(AnimRequestFieldsTest, FlagBitsAboveTwoNeitherTravelNorChangeTheField) {
  NetMsgDesc* d = service.Create(152, 32770, 5, 176);
  NetMsgDesc_AddAnimRequestFields(d);
  const NetMsgField& f = d->fields[4];
  // With three wire bits from bit 0 the mask is 7. Going from 0x5 to 0xD alters only bit 3, so it
  // is no change on the wire, while 0x5 to 0x1 clears bit 2 and is one.
  const uint32_t wireMask = ((1u << f.wireBits) - 1u) << f.firstBit;
  const struct {
    uint32_t before, after;
    bool changed;
  } cases[] = {{0x5, 0xD, false}, {0x5, 0xFFFFFFF5u, false}, {0x5, 0x1, true}, {0x0, 0x2, true}};
  for (const auto& c : cases) {
    uint8_t a[4] = {}, b[4] = {};
    BitWriter wa, wb;
    BitWriter_Init(&wa, a, 4, false);
    BitWriter_Init(&wb, b, 4, false);
    AnimFieldsPackGroup(f, c.before, &wa);
    AnimFieldsPackGroup(f, c.after, &wb);
    EXPECT_EQ(wa.bitPosition, 3u);
    EXPECT_EQ(((c.before ^ c.after) & wireMask) != 0, c.changed) << c.after;
    // All three bits land in the first byte, so comparing that byte is enough.
    EXPECT_EQ(a[0] != b[0], c.changed) << c.after;
    // The receiver keeps its own bits above 2.
    BitReader r;
    BitReader_Init(&r, b, wb.bitPosition);
    // The low three bits of 0xABCDEF08 are 0, so any set there afterwards must have come from the
    // wire.
    EXPECT_EQ(AnimFieldsUnpackGroup(f, 0xABCDEF08u, &r), (0xABCDEF08u & ~7u) | (c.after & 7u));
  }
}

}  // namespace
