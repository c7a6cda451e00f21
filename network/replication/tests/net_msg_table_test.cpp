/*
 * Tests the table of message descriptors that says how each field of a replicated structure is
 * coded in bits. The fixture installs the table before each test and removes it afterwards, so
 * every case starts without the descriptors of the one before. The early tests cover registration,
 * wire sizes and field modes, followed by the timing and removal of replicated objects. The later
 * ones build a descriptor with codes 0 to 22, write its structure as an indexed field list or a
 * packed payload, read it back and compare the bytes. The last test sends packed entries through
 * the receive path inside a batch.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "entity/containers/replication/container_descriptors.h"
#include "entity/core/entity_registry.h"
#include "game/characters/character/character_net.h"
#include "game/entities/players/player_info.h"
#include "game/entities/players/player_info_wire.h"
#include "entity/objects/services/object_services.h"
#include "foundation/streams/bit_stream.h"
#include "network/base/net_bits.h"
#include "network/base/net_channel.h"
#include "network/base/net_desc_calls.h"
#include "network/base/net_game.h"
#include "network/base/net_message.h"
#include "network/replication/net_field_codec.h"
#include "network/replication/net_msg_table.h"

namespace {

class NetMsgTableTest : public ::testing::Test {
 protected:
  // Descriptors live in a global table, so a descriptor from one test would otherwise take the key
  // of another and make its Create return null.
  void SetUp() override { NetMsgDescTable_Install(); }
  void TearDown() override {
    NetMsgDescTable_Uninstall();
    NetBits_SetVectorQuantisation(saved_);
  }
  // Read when the fixture is constructed, before a test body can change the setting. TearDown puts
  // it back, because the quantisation is global and would otherwise leak into later tests.
  NetVectorQuantisation saved_ = NetBits_VectorQuantisation();
};

TEST_F(NetMsgTableTest, ServiceRegistersAndATakenKeyAnswersNull) {
  NetMsgDescService* s = NetMsgDescService_Get();
  NetMsgDesc* first = s->Create(152, 32779, 4, 16);
  ASSERT_NE(first, nullptr);
  // A refused Create must leave the first descriptor in place: the key still finds it and the
  // count stays at 1.
  EXPECT_EQ(s->Create(152, 32779, 4, 16), nullptr);
  EXPECT_EQ(NetMsgDesc_Find(NetMsgDesc_Key(152, 32779)), first);
  EXPECT_EQ(NetMsgDesc_Count(), 1u);
  // The lookup: exact key, then the category's class-independent one.
  NetMsgDesc* any = NetMsgDesc_Create(197, 0, 2, 8);
  // Class 0 is the fallback of its category: 1234 has no descriptor of its own under 197, so the
  // lookup answers with this one. Category 199 has neither an exact nor a class 0 entry and gives
  // null.
  ASSERT_NE(any, nullptr);
  EXPECT_EQ(NetMsgDesc_Lookup(152, 32779), first);
  EXPECT_EQ(NetMsgDesc_Lookup(197, 1234), any);
  EXPECT_EQ(NetMsgDesc_Lookup(199, 5), nullptr);
  // More than 62 fields are not kept: indices 62 and 63 are markers.
  NetMsgDesc* wide = NetMsgDesc_Create(153, 9, 200, 400);
  ASSERT_NE(wide, nullptr);
  // The 200 fields asked for are cut to the limit instead of failing the call. Adding 63 elements
  // at once then goes one past that limit and is refused.
  EXPECT_EQ(wide->maxFields, kNetMsgDescMaxFields);
  EXPECT_FALSE(NetMsgDesc_AddField(wide, 5, 0, 32, 63, 1, 0.0f));
  // Unregistering takes the descriptor out of the lookup but does not free it. The pointer stays
  // usable until the separate delete.
  EXPECT_TRUE(NetMsgDesc_Unregister(any));
  EXPECT_EQ(NetMsgDesc_Lookup(197, 1234), nullptr);
  NetMsgDesc_Delete(any);
}

TEST_F(NetMsgTableTest, LookupBuildsTheLandedDescriptorsOnDemand) {
  EntityRegistry_SetContainerDescriptorBuilder(&ContainerMessage_BuildDescriptor);
  // No descriptor is created in this test, so a result here has to come from the builder. The
  // later lookup must return the same pointer, which shows that the build happens once and is
  // kept.
  NetMsgDesc* d = NetMsgDesc_Lookup(197, 83);
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->structSize, 172u);
  EXPECT_EQ(d->fieldCount, 24u);
  EXPECT_GT(d->packedSize, 0u);
  EXPECT_EQ(NetMsgDesc_Lookup(197, 83), d);
  ASSERT_NE(NetMsgDesc_Lookup(152, 83), nullptr);
  EXPECT_EQ(NetMsgDesc_Lookup(152, 83)->structSize, 8u);
  // The builder hook is set outside the descriptor table, so it is cleared here to keep later
  // lookups from building descriptors on demand.
  EntityRegistry_SetContainerDescriptorBuilder(nullptr);
}

// A builder's packed parameter words (storage, coded bits, mode, capacity)
// make one field each: the player's 32 fields fit its 32.
TEST_F(NetMsgTableTest, PackedParameterWordsMakeOneFieldEach) {
  ASSERT_TRUE(CharacterNet_DescribeClass(152, 32770));
  const NetMsgDesc* d = NetMsgDesc_Find(NetMsgDesc_Key(152, 32770));
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->fieldCount, 32u);
  const NetMsgField* ranged = nullptr;
  const NetMsgField* bits = nullptr;
  // The fields are picked by structure offset, so the checks do not depend on the order in which
  // the builder adds them.
  for (uint32_t i = 0; i < d->fieldCount; ++i) {
    if (d->fields[i].offset == 92) ranged = &d->fields[i];
    if (d->fields[i].offset == 124) bits = &d->fields[i];
  }
  ASSERT_TRUE(ranged && bits);
  EXPECT_EQ(ranged->typeCode, 13u);
  EXPECT_EQ(ranged->storageBits, 32u);
  EXPECT_EQ(ranged->wireBits, 8u);
  // The flags member holds the field's mode, here 2. It is the same value that mode 4 is tested
  // against when a field list is written.
  EXPECT_EQ(ranged->flags, 2u);
  EXPECT_EQ(ranged->minimum, -1.0f);
  EXPECT_EQ(ranged->maximum, 1.0f);
  EXPECT_EQ(bits->typeCode, 16u);
  EXPECT_EQ(bits->wireBits, 28u);
  // The widths array ends at its first zero. Entries 0 to 27 of one bit each make up the 28 wire
  // bits, so entry 28 must be zero.
  EXPECT_EQ(bits->groupWidths[27], 1);
  EXPECT_EQ(bits->groupWidths[28], 0);
  // The last field has to end inside the structure, otherwise reading or writing it would run past
  // the payload.
  EXPECT_LE(uint32_t(d->fields[31].offset) + NetMsgField_ValueBytes(d->fields[31]), d->structSize);
}

// The player-info state: four fields, the flag word one field of five
// 1-bit parts; every flag and the change time come back from the wire.
TEST_F(NetMsgTableTest, PlayerInfoStateTakesItsFourFields) {
  ASSERT_TRUE(PlayerInfoEntity_BuildStateDescriptor(152, kPlayerInfoClassId));
  const NetMsgDesc* d = NetMsgDesc_Find(NetMsgDesc_Key(152, kPlayerInfoClassId));
  ASSERT_NE(d, nullptr);
  ASSERT_EQ(d->fieldCount, 4u);
  EXPECT_EQ(d->fields[1].typeCode, 16u);
  EXPECT_EQ(d->fields[1].wireBits, 5u);
  EXPECT_EQ(d->fields[3].wireBits, 26u);
  // The messages of this test are allocated after the game layer has begun and freed before it
  // ends. The handler accepts whatever it is given.
  ASSERT_TRUE(NetGame_Begin([](NetMessage*) { return true; }));
  PlayerInfoState state;
  state.actor = 6001;
  state.flags = kPlayerStateFlag0 | kPlayerStateGameWide | kPlayerStateResume;
  state.value = 77;
  state.actorChangeTime = 123.25f;
  uint8_t bytes[kPlayerInfoStateBytes];
  PlayerInfoState_Write(state, bytes);
  std::vector<uint8_t> packed(d->packedSize + 16, 0);
  const uint32_t used = NetMsgDesc_EncodePacked(d, bytes, packed.data(), uint32_t(packed.size()));
  ASSERT_GT(used, 0u);
  // The message is allocated at the full structure size because decoding refuses a payload of
  // another length.
  NetMessage* m = NetMessage_Alloc(152, kPlayerInfoStateBytes, uint16_t(kPlayerInfoClassId), nullptr);
  ASSERT_NE(m, nullptr);
  ASSERT_TRUE(NetMsgDesc_DecodePacked(m, used, packed.data()));
  PlayerInfoState back;
  ASSERT_TRUE(PlayerInfoState_Read(m->payload, m->payloadLength, &back));
  EXPECT_EQ(back.actor, 6001u);
  EXPECT_EQ(back.flags, state.flags);
  EXPECT_EQ(back.value, 77u);
  // The time is compared with a tolerance, since its coded form may round. The integers and flags
  // must match exactly.
  EXPECT_NEAR(back.actorChangeTime, 123.25f, 0.002f);
  NetMessage_Free(m);
  NetGame_End();
}

TEST_F(NetMsgTableTest, FinaliseSumsEachCodesWireSize) {
  // The vector codes take their wire size from this global setting, so it is fixed here to make
  // the expected numbers in the table hold.
  ASSERT_TRUE(NetBits_SetVectorQuantisation({14, 12, 13, 6}));
  // Each row gives a type code, its storage bits, and the whole bytes and loose bits it should
  // cost. Code 17, for example, costs 40 bytes and 9 bits.
  struct Row {
    uint8_t code, bits;
    uint32_t fixedBytes, wireBits;
  } rows[] = {{0, 8, 0, 8},   {3, 16, 0, 16}, {5, 32, 0, 32},   {7, 96, 0, 96},  {10, 128, 0, 128}, {11, 128, 2, 0},
              {12, 96, 0, 60}, {14, 8, 0, 8}, {15, 128, 0, 32}, {17, 40, 40, 9}, {18, 32, 0, 32},   {19, 32, 0, 34},
              {20, 96, 0, 61}, {21, 128, 0, 33}, {30, 8, 0, 8}};
  for (const Row& row : rows) {
    // Adding the code to 500 gives each row its own key, because a key already taken would return
    // null.
    NetMsgDesc* d = NetMsgDesc_Create(152, 500 + row.code, 1, 64);
    ASSERT_NE(d, nullptr);
    NetMsgDesc_AddField(d, row.code, 0, row.bits, 1, 1, 0.0f);
    uint32_t fixed = 0, bits = 0;
    NetMsgField_WireSize(d->fields[0], &fixed, &bits);
    EXPECT_EQ(fixed, row.fixedBytes) << int(row.code);
    EXPECT_EQ(bits, row.wireBits) << int(row.code);
    // Loose bits are rounded up to whole bytes and added to the fixed bytes. Code 19 has 34 bits,
    // (34 + 7) / 8 = 5 bytes. Code 17 gives 40 + (9 + 7) / 8 = 42.
    EXPECT_EQ(NetMsgDesc_Finalise(d), row.fixedBytes + (row.wireBits + 7) / 8) << int(row.code);
  }
  // One heading and a 3-bit unsigned: 2 + 1 bytes; the field base goes back to 0.
  NetMsgDesc* d = NetMsgDesc_Create(152, 700, 2, 64);
  // The base is added to the offsets of fields that follow, so the field added at 0 lands at 52.
  // It is global state, and it must be back at 0 after finalising or the next descriptor's fields
  // would be shifted as well.
  NetMsgDesc_SetFieldBase(52);
  NetMsgDesc_AddField(d, 11, 0, 128, 1, 1, 0.0f);
  NetMsgField small = d->fields[0];
  small.typeCode = 14;
  small.wireBits = 3;
  NetMsgDesc_AddRecord(d, small);
  EXPECT_EQ(d->fields[0].offset, 52u);
  EXPECT_EQ(NetMsgDesc_Finalise(d), 3u);
  EXPECT_EQ(NetMsgDesc_FieldBase(), 0u);
}

TEST_F(NetMsgTableTest, FieldModesAndTheStateSourceSkipMode4) {
  NetMsgDesc* d = NetMsgDesc_Create(152, 41, 3, 16);
  NetMsgDesc_AddField(d, 6, 0, 32, 1, 1, 0.0f);
  NetMsgDesc_AddField(d, 6, 4, 32, 1, 4, 0.0f);
  EXPECT_EQ(NetMsgDesc_GetFieldMode(d, 0), 1u);
  EXPECT_EQ(NetMsgDesc_GetFieldMode(d, 4), 4u);
  // No field starts at offset 8, so the mode is reported as unknown. The state source below treats
  // such an offset as not skipped.
  EXPECT_EQ(NetMsgDesc_GetFieldMode(d, 8), kNetFieldModeUnknown);
  // The state source finds the descriptor by the same key without a separate registration. Only
  // the mode 4 field at offset 4 is skipped.
  const NetStateDescriptor* state = NetDescriptors_Find(NetMsgDesc_Key(152, 41));
  ASSERT_NE(state, nullptr);
  EXPECT_FALSE(NetStateDescriptor_Skips(state, 0));
  EXPECT_TRUE(NetStateDescriptor_Skips(state, 4));
  EXPECT_FALSE(NetStateDescriptor_Skips(state, 8));
  EXPECT_EQ(NetDescriptors_Find(NetMsgDesc_Key(152, 42)), nullptr);
}

// Thirty objects made together: every 200 bytes of packed state move the
// next complete update 100 ms earlier.
TEST_F(NetMsgTableTest, CompleteUpdatesOfObjectsMadeTogetherAreSpread) {
  NetMsgDesc* d = NetMsgDesc_Create(152, 43, 1, 8);
  NetMsgDesc_AddField(d, 5, 0, 32, 1, 1, 0.0f);
  // The size is set by hand and the descriptor is not finalised, which keeps the arithmetic of the
  // spread independent of the field's real coding.
  d->packedSize = 20;  // 31 bytes an object with the entry's 11
  const uint8_t payload[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  const uint32_t now = 10000;
  std::vector<uint32_t> due;
  for (uint32_t id = 0; id < 30; ++id) {
    NetReplObject* o = NetReplObject_CreateAt(2000 + id, d, 5.0f, payload, now);
    ASSERT_NE(o, nullptr);
    // Kept as the distance back from now, so a larger number means an earlier complete update.
    due.push_back(now - o->nextCompleteUpdate);
  }
  // Six objects make 186 bytes and the seventh 217, so objects 0 to 5 have no shift, 6 to 12 have
  // 100 ms and 27 to 29 have 400 ms. The bytes over 200 are not carried on: otherwise object 12,
  // at 13 * 31 = 403 bytes, would already move to 200 ms.
  for (uint32_t i = 0; i < 30; ++i) EXPECT_EQ(due[i], (i + 1) / 7 * 100) << i;
  NetReplObject* o = NetMsgDesc_FindObject(d, 2005);
  ASSERT_NE(o, nullptr);
  // The period is given in seconds and kept in milliseconds. A new object also starts with both
  // its current and its sent copy equal to the payload.
  EXPECT_EQ(o->period, 5000u);
  EXPECT_EQ(o->wroteLastPass, 1u);
  EXPECT_EQ(std::memcmp(o->current, payload, 8), 0);
  EXPECT_EQ(std::memcmp(o->sent, payload, 8), 0);
  // Past two seconds the phase starts over; a restart of replication too.
  NetReplObject_ResetSpread();
  // With the phase back at zero the first object is due exactly at its creation time. A shift left
  // over from before would be larger than 50 and wrap the unsigned time.
  EXPECT_EQ(NetReplObject_CreateAt(3000, d, 5.0f, payload, 50)->nextCompleteUpdate, 50u);
  for (uint32_t id = 0; id < 140; ++id) NetReplObject_CreateAt(4000 + id, d, 5.0f, payload, now);
  // Together with object 3000 this is the 141st since the reset, and 141 / 7 = 20 steps of 100 ms
  // reach the 2000 ms bound. A due time after now would wrap the unsigned difference to a huge
  // value and fail too.
  EXPECT_LE(now - NetMsgDesc_FindObject(d, 4139)->nextCompleteUpdate, 2000u);
}

TEST_F(NetMsgTableTest, ForgottenObjectsStartOverWithACompleteUpdate) {
  NetMsgDesc* a = NetMsgDesc_Create(152, 44, 1, 4);
  NetMsgDesc* b = NetMsgDesc_Create(197, 44, 1, 4);
  NetMsgDesc_AddField(a, 5, 0, 32, 1, 1, 0.0f);
  NetMsgDesc_AddField(b, 5, 0, 32, 1, 1, 0.0f);
  const uint32_t payload = 7;
  NetReplObject* o = NetReplObject_CreateAt(6001, a, 5.0f, &payload, 9000);
  ASSERT_NE(o, nullptr);
  // These two values make the object look as if it had already been running, so a leftover record
  // can be told apart from a fresh one below.
  o->wroteLastPass = 0;
  o->nextCompleteUpdate = 14000;
  ASSERT_NE(NetReplBaseline_Create(6001, b), nullptr);
  ASSERT_NE(NetReplBaseline_Create(6002, b), nullptr);
  // One call clears the id from all descriptors: the object under one and the baseline under the
  // other. The pointer o must not be used after this. The baseline of 6002 has to survive.
  NetMsgDesc_ForgetObject(6001);
  EXPECT_EQ(NetMsgDesc_FindObject(a, 6001), nullptr);
  EXPECT_EQ(NetMsgDesc_FindBaseline(b, 6001), nullptr);
  EXPECT_NE(NetMsgDesc_FindBaseline(b, 6002), nullptr);
  NetReplObject* fresh = NetReplObject_CreateAt(6001, a, 5.0f, &payload, 9000);
  ASSERT_NE(fresh, nullptr);
  EXPECT_EQ(fresh->wroteLastPass, 1u);
  // The bound is not an exact match because the spread may move the first complete update earlier
  // than the creation time.
  EXPECT_LE(fresh->nextCompleteUpdate, 9000u);
  NetMsgDesc_DestroyAll();
  EXPECT_EQ(NetMsgDesc_Count(), 0u);
}

// A descriptor holding every code, with a structure laid out field by field.
struct EveryCode {
  NetMsgDesc* desc = nullptr;
  std::vector<uint8_t> structure;
};

// Lays out one field for each code from 0 to 22 in ascending order, so a field's index equals its
// type code and tests can pick a code by index. Each id can be used once per table, since a taken
// key returns null.
EveryCode MakeEveryCode(uint32_t id) {
  EveryCode e;
  const uint8_t codes[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22};
  uint32_t offset = 0;
  // The structure size is unknown until the fields are laid out, so it starts at 0 and is set
  // before finalising.
  e.desc = NetMsgDesc_Create(152, id, 30, 0);
  for (uint8_t code : codes) {
    NetMsgField f;
    f.typeCode = code;
    f.offset = uint16_t(offset);
    // Only code 6 gets mode 4, which leaves exactly one field out of the list form that sends
    // everything.
    f.flags = code == 6 ? 4 : 1;
    f.storageBits = code <= 1 ? 8 : code <= 3 ? 16 : 32;
    if (code >= 7 && code <= 12 && code != 11) f.storageBits = uint8_t(NetMsgField_ValueBytes(f) * 8);
    // Code 16 sends 9 bits because its two groups below are 4 and 5 bits wide. The two have to
    // agree.
    f.wireBits = code == 13 ? 10 : code == 14 ? 5 : code == 16 ? 9 : f.storageBits;
    f.length = code == 17 ? 16 : f.storageBits;
    f.minimum = -1.0f;
    f.maximum = 1.0f;
    f.groupWidths[0] = 4;
    f.groupWidths[1] = 5;
    NetMsgDesc_AddRecord(e.desc, f);
    // The offset advances by the value's real size, not by storageBits. Code 15, for example,
    // keeps 32 storage bits here although 16 bytes are stored for it.
    offset += NetMsgField_ValueBytes(f);
  }
  e.desc->structSize = offset;
  NetMsgDesc_Finalise(e.desc);
  e.structure.assign(offset, 0);
  // Since 37 is odd, the pattern repeats only after 256 bytes, so a value read from a nearby wrong
  // offset shows up in the comparison. Codes not handled in the switch keep these bytes.
  for (uint32_t i = 0; i < offset; ++i) e.structure[i] = uint8_t(i * 37 + 11);
  // Values each code keeps exactly.
  for (uint32_t i = 0; i < e.desc->fieldCount; ++i) {
    const NetMsgField& f = e.desc->fields[i];
    uint8_t* v = e.structure.data() + f.offset;
    // The last component is 1, so these four floats are a unit quaternion without rotation and not
    // all zeros.
    const float zero[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    const float position[3] = {1.5f, -2.25f, 3.0f};
    // The characters after the terminator are zero, so the whole 16-byte buffer can be compared
    // although only the text is sent.
    const char16_t text[8] = {u'h', u'e', u'y', 0, 0, 0, 0, 0};
    switch (f.typeCode) {
      case 6: {
        const float x = 0.5f;
        std::memcpy(v, &x, 4);
        break;
      }
      case 11:
      case 15:
      case 21:
        std::memcpy(v, zero, 16);
        break;
      case 12:
      case 20:
        std::memcpy(v, position, 12);
        break;
      case 13: {
        // The value sits on the lower end of the field's range of -1 to 1, where quantising to 10
        // bits loses nothing.
        const float x = -1.0f;
        std::memcpy(v, &x, 4);
        break;
      }
      case 14: {
        // 21 is 10101 in binary and fits the 5 wire bits of this field.
        const uint32_t x = 21;
        std::memcpy(v, &x, 4);
        break;
      }
      case 16: {
        // 0x155 is 101010101 in binary, nine bits that fill both groups.
        const uint32_t x = 0x155u << 0;
        std::memcpy(v, &x, 4);
        break;
      }
      case 17:
        std::memcpy(v, text, 16);
        break;
      case 18: {
        const uint32_t x = 999;
        std::memcpy(v, &x, 4);
        break;
      }
      case 19: {
        const uint32_t x = 0x0101;
        std::memcpy(v, &x, 4);
        break;
      }
      default:
        break;
    }
  }
  return e;
}

// Writes a field list: each entry is a 6-bit index followed by the value, then comes a closing
// marker and the resume bit. Index 63 stands for all fields and 62 for the end, which is why real
// indices stop at 61. The returned vector carries one extra byte at its end that is not part of
// the stream, so callers take the length from BitsOf.
std::vector<uint8_t> WriteEntries(const EveryCode& e, const std::vector<uint32_t>& indices, bool all, bool resume) {
  // The writer holds a pointer into this buffer, so the vector must not grow until writing is
  // done.
  std::vector<uint8_t> bytes(512, 0);
  BitWriter w;
  BitWriter_Init(&w, bytes.data(), uint32_t(bytes.size()), false);
  BitWriter* writers[1] = {&w};
  for (uint32_t i : indices) {
    BitWriter_WriteBits(&w, i, 6);
    // An index past the last field is written without a value, which lets a test produce a broken
    // entry.
    if (i < e.desc->fieldCount)
      NetMsgField_Write(e.desc->fields[i], e.structure.data(), e.desc->structSize, writers, 1);
  }
  if (all) {
    // The values follow without indices of their own, and the resume bit comes straight after them
    // with no 62 in between. Mode 4 fields are left out, so a reader must skip the same ones to
    // stay aligned.
    BitWriter_WriteBits(&w, 63, 6);
    for (uint32_t i = 0; i < e.desc->fieldCount; ++i)
      if (e.desc->fields[i].flags != 4)
        NetMsgField_Write(e.desc->fields[i], e.structure.data(), e.desc->structSize, writers, 1);
  } else {
    BitWriter_WriteBits(&w, 62, 6);
  }
  BitWriter_WriteBits(&w, resume ? 1u : 0u, 1);
  bytes.resize(BitWriter_BytesUsed(&w));
  // Read from the writer after the resume bit, so it covers the whole stream. Zero means that the
  // last byte is full.
  bytes.push_back(uint8_t(w.bitPosition & 7));  // bits used in the last byte
  return bytes;
}

// Gives the exact length in bits. Ten stream bytes with a tail of 3 give 80 - 5 = 75, and with a
// tail of 0 they give the full 80.
uint32_t BitsOf(const std::vector<uint8_t>& bytes) {
  const uint32_t tail = bytes.back();
  return uint32_t(bytes.size() - 1) * 8 - (tail ? 8 - tail : 0);
}

TEST_F(NetMsgTableTest, FieldListsReadByIndexOrAll) {
  EveryCode e = MakeEveryCode(45);
  ASSERT_EQ(e.desc->fieldCount, 23u);
  {
    // Every field but mode 4 (the float at index 6), then the resume bit.
    const std::vector<uint8_t> bytes = WriteEntries(e, {}, true, true);
    std::vector<uint8_t> back(e.desc->structSize, 0);
    uint8_t resume = 0;
    BitReader r;
    BitReader_Init(&r, bytes.data(), BitsOf(bytes));
    // Of the 23 fields, the mode 4 float is not sent, so 22 are counted.
    EXPECT_EQ(NetMsgDesc_ReadFields(e.desc, back.data(), &resume, &r), 22);
    EXPECT_EQ(resume, 1u);
    for (uint32_t i = 0; i < e.desc->fieldCount; ++i) {
      const NetMsgField& f = e.desc->fields[i];
      const uint32_t n = NetMsgField_ValueBytes(f);
      // Code 6 was not sent, so its bytes in the result are still zero and cannot match.
      if (f.typeCode == 6 || f.typeCode >= 22) continue;
      EXPECT_EQ(std::memcmp(back.data() + f.offset, e.structure.data() + f.offset, n), 0) << int(f.typeCode);
    }
  }
  {
    // Two entries by index.
    const std::vector<uint8_t> bytes = WriteEntries(e, {6, 18}, false, false);
    std::vector<uint8_t> back(e.desc->structSize, 0);
    // Starts at 9 so the check below proves that the reader stored the 0 itself.
    uint8_t resume = 9;
    BitReader r;
    BitReader_Init(&r, bytes.data(), BitsOf(bytes));
    EXPECT_EQ(NetMsgDesc_ReadFields(e.desc, back.data(), &resume, &r), 2);
    EXPECT_EQ(resume, 0u);
    const NetMsgField& f = e.desc->fields[18];
    EXPECT_EQ(std::memcmp(back.data() + f.offset, e.structure.data() + f.offset, 4), 0);
  }
}

TEST_F(NetMsgTableTest, HostileFieldListsStayInsideTheStructure) {
  EveryCode e = MakeEveryCode(46);
  {
    // An index at or past the field count is a broken entry.
    const std::vector<uint8_t> bytes = WriteEntries(e, {2, 23}, false, false);
    // The bytes behind the structure hold a marker value, so a write past its end is seen.
    std::vector<uint8_t> back(e.desc->structSize + 64, 0xEE);
    BitReader r;
    BitReader_Init(&r, bytes.data(), BitsOf(bytes));
    EXPECT_EQ(NetMsgDesc_ReadFields(e.desc, back.data(), nullptr, &r), kNetFieldsBroken);
    for (size_t i = e.desc->structSize; i < back.size(); ++i) ASSERT_EQ(back[i], 0xEEu);
  }
  {
    // 127 characters into a 16-byte buffer: all are consumed, 7 kept, and
    // the field behind the string reads right.
    NetMsgDesc* d = NetMsgDesc_Create(152, 47, 2, 20);
    NetMsgField text;
    text.typeCode = 17;
    text.flags = 1;
    // The length is in bytes: eight 16-bit characters, of which the last is needed for the
    // terminator.
    text.length = 16;
    NetMsgDesc_AddRecord(d, text);
    NetMsgDesc_AddField(d, 5, 16, 32, 1, 1, 0.0f);
    std::vector<uint8_t> bytes(256, 0);
    BitWriter w;
    BitWriter_Init(&w, bytes.data(), uint32_t(bytes.size()), false);
    BitWriter_WriteBits(&w, 0, 6);
    // The string starts with a 7-bit count and 2 more bits, the 9 loose bits its code costs in the
    // size table. The characters follow in 7 bits each.
    BitWriter_WriteBits(&w, 127, 7);
    BitWriter_WriteBits(&w, 0, 2);
    for (uint32_t i = 0; i < 127; ++i) BitWriter_WriteBits(&w, 'a' + i % 26, 7);
    BitWriter_WriteBits(&w, 1, 6);
    BitWriter_WriteBits(&w, 0xC0FFEEu, 32);
    BitWriter_WriteBits(&w, 62, 6);
    std::vector<uint8_t> back(20 + 8, 0xEE);
    BitReader r;
    // The stream ends right after the 62 with no resume bit. The reader must still report both
    // entries.
    BitReader_Init(&r, bytes.data(), w.bitPosition);
    EXPECT_EQ(NetMsgDesc_ReadFields(d, back.data(), nullptr, &r), 2);
    char16_t kept[8];
    std::memcpy(kept, back.data(), 16);
    EXPECT_EQ(std::u16string(kept), u"abcdefg");
    uint32_t after = 0;
    std::memcpy(&after, back.data() + 16, 4);
    // This value is only right if all 127 * 7 = 889 character bits were consumed, including those
    // of the characters that were dropped.
    EXPECT_EQ(after, 0xC0FFEEu);
    EXPECT_EQ(back[20], 0xEEu);
  }
  {
    // The stream cut at every bit: never past the structure, never more
    // entries than were written.
    const std::vector<uint8_t> bytes = WriteEntries(e, {0, 17, 11, 19}, true, true);
    const uint32_t total = BitsOf(bytes);
    // The loop includes the uncut length, so the complete stream is checked as well.
    for (uint32_t cut = 0; cut <= total; ++cut) {
      std::vector<uint8_t> back(e.desc->structSize + 16, 0);
      std::memset(back.data() + e.desc->structSize, 0xEE, 16);
      uint8_t resume = 0;
      BitReader r;
      BitReader_Init(&r, bytes.data(), cut);
      const int32_t n = NetMsgDesc_ReadFields(e.desc, back.data(), &resume, &r);
      // A stream that merely ends early must yield a count of zero or more.
      ASSERT_GE(n, 0) << cut;
      // Four entries are sent by index and 22 more by the form that sends everything, so 26 is the
      // most that can be read.
      ASSERT_LE(n, 4 + 22) << cut;
      for (uint32_t i = 0; i < 16; ++i) ASSERT_EQ(back[e.desc->structSize + i], 0xEEu) << cut;
    }
  }
}

// The packed payload form: every field in array order into a message of
// the descriptor's structure size.
TEST_F(NetMsgTableTest, PackedPayloadsDecodeByTheirDescriptor) {
  ASSERT_TRUE(NetGame_Begin([](NetMessage*) { return true; }));
  EveryCode e = MakeEveryCode(48);
  std::vector<uint8_t> packed(e.desc->packedSize + 16, 0);
  const uint32_t used = NetMsgDesc_EncodePacked(e.desc, e.structure.data(), packed.data(), uint32_t(packed.size()));
  ASSERT_GT(used, 0u);
  // The finalised packed size is an upper bound: a short string such as the one here takes less
  // than its full buffer.
  EXPECT_LE(used, e.desc->packedSize);
  NetMessage* m = NetMessage_Alloc(152, e.desc->structSize, 48, nullptr);
  ASSERT_NE(m, nullptr);
  EXPECT_TRUE(NetMsgDesc_DecodePacked(m, used, packed.data()));
  const auto* payload = static_cast<const uint8_t*>(m->payload);
  for (uint32_t i = 0; i < e.desc->fieldCount; ++i) {
    const NetMsgField& f = e.desc->fields[i];
    if (f.typeCode >= 22) continue;
    // Field 6 is compared here too, because the packed form carries mode 4 fields that the list of
    // all fields leaves out.
    EXPECT_EQ(std::memcmp(payload + f.offset, e.structure.data() + f.offset, NetMsgField_ValueBytes(f)), 0)
        << int(f.typeCode);
  }
  NetMessage_Free(m);
  // A length other than the structure size, or no descriptor: refused.
  m = NetMessage_Alloc(152, e.desc->structSize - 1, 48, nullptr);
  EXPECT_FALSE(NetMsgDesc_DecodePacked(m, used, packed.data()));
  NetMessage_Free(m);
  m = NetMessage_Alloc(150, 4, 48, nullptr);
  EXPECT_FALSE(NetMsgDesc_DecodePacked(m, used, packed.data()));
  NetMessage_Free(m);
  NetGame_End();
}

}  // namespace

namespace {

// Form 1 in a batch off the wire: the entry takes its descriptor's
// structure size and is decoded; one without a descriptor is dropped with
// its line and the entries behind it still arrive.
TEST_F(NetMsgTableTest, PackedEntriesOfABatchReachTheReceiveQueue) {
  ASSERT_TRUE(NetGame_Begin([](NetMessage*) { return true; }));
  NetMsgDesc* d = NetMsgDesc_Create(152, 49, 2, 8);
  NetMsgDesc_AddField(d, 18, 0, 32, 1, 1, 0.0f);
  NetMsgDesc_AddField(d, 14, 4, 8, 1, 1, 0.0f);
  // The width is narrowed before finalising so that the packed size is worked out from 3 bits and
  // not 8.
  d->fields[1].wireBits = 3;
  NetMsgDesc_Finalise(d);
  // 0x03E7 is 999 in little-endian order. The last three bytes belong to no field and are set only
  // to show that they are not sent.
  const uint8_t state[8] = {0xE7, 0x03, 0, 0, 5, 0xAA, 0xBB, 0xCC};  // 999, then 5 in 3 bits
  uint8_t packed[8] = {};
  const uint32_t packedBytes = NetMsgDesc_EncodePacked(d, state, packed, sizeof packed);
  ASSERT_EQ(packedBytes, 3u);  // 14 + 3 bits
  std::vector<uint8_t> batch(256, 0);
  uint32_t at = 0;
  // A message without payload serves as the header of both packed entries, with only its subtype
  // changed between them.
  NetMessage* header = NetMessage_Alloc(152, 0, 49, nullptr);
  header->target = 6001;
  // The call returns the bytes it wrote, so at is both the place of the next entry and the total
  // length of the batch.
  at += NetMessage_PackPacked(batch.data() + at, 256 - at, header, packed, packedBytes);
  header->subtype = 50;  // no descriptor
  at += NetMessage_PackPacked(batch.data() + at, 256 - at, header, packed, packedBytes);
  NetMessage_Free(header);
  // An ordinary message goes last, to show that dropping the entry before it leaves the reader at
  // the right position.
  NetMessage* raw = NetMessage_Alloc(3, 2, 0, state);
  at += NetMessage_Pack(batch.data() + at, 256 - at, raw);
  NetMessage_Free(raw);
  NetWireHeader h;
  h.type = 154;
  h.length = at;
  NetMessage_ReceiveWire(0, h, batch.data(), at, false);
  NetMessage* first = NetReceiveQueue_Pop();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->type, 152u);
  EXPECT_EQ(first->subtype, 49u);
  EXPECT_EQ(first->target, 6001u);
  ASSERT_EQ(first->payloadLength, 8u);
  // The three bytes that no field covers arrive as zero, not as the sender's 0xAA, 0xBB and 0xCC.
  const uint8_t expected[8] = {0xE7, 0x03, 0, 0, 5, 0, 0, 0};
  EXPECT_EQ(std::memcmp(first->payload, expected, 8), 0);
  NetMessage* second = NetReceiveQueue_Pop();
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(second->type, 3u);
  // Three entries went in and two came out, so the entry without a descriptor left nothing in the
  // queue.
  EXPECT_EQ(NetReceiveQueue_Pop(), nullptr);
  // A popped message belongs to the caller, who frees it before the game layer ends.
  NetMessage_Free(first);
  NetMessage_Free(second);
  NetGame_End();
}

}  // namespace
