// The network records: the player's body state in both forms, the
// creation record of message 152, the initial state read into a body and
// the update record applied to it.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "entity/objects/physical/physical_services.h"
#include "entity/placed/transform_history.h"
#include "foundation/streams/bit_stream.h"
#include "foundation/streams/memory_stream.h"
#include "foundation/time/clock.h"
#include "game/characters/actor/actor_alert.h"
#include "game/characters/actor/actor_control.h"
#include "game/characters/actor/actor_net_state.h"
#include "game/characters/character/character_frame_steps.h"
#include "game/characters/character/character_net.h"
#include "game/characters/tests/characters_test_support.h"
#include "game/flow/game_flow.h"
#include "game/flow/services/ai_service.h"

namespace {

// The look direction (0.6, 0, 0.8) and the rotation both have length 1, so a packed form that
// relies on unit length loses little. isStance0 is left at its default, which the round trip
// expects back as 0.
PlayerNetState SampleState() {
  PlayerNetState s;
  s.lookDir = Vec3{0.6f, 0.0f, 0.8f};
  s.velocity = Vec3{1.5f, -0.25f, 3.0f};
  s.position = Vec3{12.5f, -3.0f, 40.25f};
  s.rotation = Quat{0.0f, 0.7071068f, 0.0f, 0.7071068f};
  s.speedMode = 2;
  s.postureState = 11;
  s.isStance1 = 1;
  s.isFlag6 = 1;
  s.ledgeBelow = 1;
  s.moveState = 5;
  return s;
}

// Measures the packed size by writing the state into a scratch buffer and returning where the
// writer stopped. Two states can then be compared in bits, without rounding to whole bytes.
uint32_t PackedBits(const PlayerNetState& s) {
  uint8_t buffer[64] = {};
  BitWriter w;
  BitWriter_Init(&w, buffer, sizeof buffer, false);
  PlayerNetState_Write(s, &w);
  return w.bitPosition;
}

class CharacterNetTest : public CharactersTest {};

TEST_F(CharacterNetTest, PlayerStateRoundTripsInBothForms) {
  const PlayerNetState s = SampleState();
  uint8_t buffer[64] = {};
  BitWriter w;
  BitWriter_Init(&w, buffer, sizeof buffer, false);
  PlayerNetState_Write(s, &w);
  BitReader r;
  // The reader gets the exact bit count the writer reached, not the buffer size, so the reading
  // side has to consume no more than the writing side produced.
  BitReader_Init(&r, buffer, w.bitPosition);
  PlayerNetState back;
  ASSERT_TRUE(PlayerNetState_Read(&back, &r));
  // The packed form is lossy, so directions, velocity and position come back within a tolerance.
  // The integers and flags must match exactly.
  EXPECT_NEAR(back.lookDir.x, 0.6f, 0.02f);
  EXPECT_NEAR(back.lookDir.z, 0.8f, 0.02f);
  EXPECT_NEAR(back.velocity.z, 3.0f, 0.01f);
  EXPECT_NEAR(back.position.x, 12.5f, 0.02f);
  // A quaternion and its negation are the same rotation, and packing may return either one, so
  // only the magnitude of y is compared.
  EXPECT_NEAR(std::fabs(back.rotation.y), 0.7071068f, 0.01f);
  EXPECT_EQ(back.speedMode, 2u);
  EXPECT_EQ(back.postureState, 11u);
  EXPECT_EQ(back.isStance1, 1);
  EXPECT_EQ(back.isStance0, 0);
  EXPECT_EQ(back.isFlag6, 1);
  EXPECT_EQ(back.ledgeBelow, 1);
  EXPECT_EQ(back.moveState, 5u);
  // The posture type is not a field of its own here. It is derived from the stance flags:
  // isStance1 set and isStance0 clear give type 1.
  EXPECT_EQ(PlayerNetState_PostureType(back), 1u);

  uint8_t raw[88] = {};
  PlayerNetState_WriteRaw(s, raw);
  PlayerNetState plain;
  ASSERT_TRUE(PlayerNetState_ReadRaw(&plain, raw, sizeof raw));
  // The raw form keeps full floats, so exact equality is right here, unlike the tolerances used
  // for the packed form above.
  EXPECT_EQ(plain.position.z, 40.25f);
  EXPECT_EQ(plain.moveState, 5u);
  EXPECT_EQ(plain.isStance1, 1);
}

TEST_F(CharacterNetTest, ZeroLookCostsOneBitAndKeepsTheDefault) {
  PlayerNetState s = SampleState();
  const uint32_t withLook = PackedBits(s);
  s.lookDir = Vec3{0, 0, 0};
  // A look direction that is present takes 18 bits, one presence bit and 17 of value, while a zero
  // one takes only the presence bit. The difference is therefore 17.
  EXPECT_EQ(withLook - PackedBits(s), 17u);
  uint8_t buffer[64] = {};
  BitWriter w;
  BitWriter_Init(&w, buffer, sizeof buffer, false);
  PlayerNetState_Write(s, &w);
  BitReader r;
  BitReader_Init(&r, buffer, w.bitPosition);
  PlayerNetState back;
  // Presets a look direction that the stream does not carry. It survives the read only if the
  // reader leaves the field alone when the presence bit is clear, so a caller must fill in its
  // default first.
  back.lookDir = Vec3{0, 1, 0};
  ASSERT_TRUE(PlayerNetState_Read(&back, &r));
  EXPECT_EQ(back.lookDir.y, 1.0f);
}

TEST_F(CharacterNetTest, ShortOrNonFiniteStatesAreRefused) {
  uint8_t raw[88] = {};
  PlayerNetState_WriteRaw(SampleState(), raw);
  PlayerNetState s;
  // 72 bytes is the shortest raw state accepted. The buffer is 88 bytes in both calls, so only the
  // stated length decides.
  EXPECT_FALSE(PlayerNetState_ReadRaw(&s, raw, 71));
  EXPECT_TRUE(PlayerNetState_ReadRaw(&s, raw, 72));
  // The NaN lands at bytes 4, 16, 28 and 40, the middle of each three-float vector and the second
  // float of the block at 36. Each pass starts from a fresh copy, so one bad value alone must
  // cause the refusal.
  for (uint32_t at : {0u, 12u, 24u, 36u}) {
    uint8_t bad[88];
    std::memcpy(bad, raw, sizeof bad);
    const float nan = std::nanf("");
    std::memcpy(bad + at + 4, &nan, 4);
    EXPECT_FALSE(PlayerNetState_ReadRaw(&s, bad, sizeof bad)) << at;
  }
  PlayerNetState inf = SampleState();
  inf.velocity.x = INFINITY;
  EXPECT_FALSE(PlayerNetState_IsFinite(inf));
}

TEST_F(CharacterNetTest, RemoteStateMovesTheCharacterOnlyWhilePlaying) {
  Character* c = MakeCharacter(5200);
  uint8_t raw[88] = {};
  PlayerNetState s = SampleState();
  // Components outside -1 to 1 are deliberate: the raw form carries them unchanged, and applying
  // the state must clamp x from 2 to 1 and y from -3 to -1.
  s.lookDir = Vec3{2.0f, -3.0f, 0.5f};
  PlayerNetState_WriteRaw(s, raw);
  // Outside play the state must be dropped as a whole. noiseLevel shows this: it stays 0 here and
  // becomes 2, the sample's speedMode, once the game is playing.
  GameFlow_Vars().state.current = kGameStateNone;
  Character_ApplyRemoteState(c, raw, sizeof raw, false, 5.0f);
  EXPECT_EQ(c->noiseLevel, 0u);
  GameFlow_Vars().state.current = kGameStatePlaying;
  c->lastPostureTime = 9.0f;  // an older state keeps the posture
  Character_ApplyRemoteState(c, raw, sizeof raw, false, 5.0f);
  EXPECT_EQ(c->noiseLevel, 2u);
  EXPECT_EQ(c->postureType, 2u);
  EXPECT_EQ(c->facing.x, 1.0f);
  EXPECT_EQ(c->facing.y, -1.0f);
  // postureState is taken even though the older state time kept postureType at 2. The time check
  // guards the type, not the whole record.
  EXPECT_EQ(c->postureState, 11u);
  EXPECT_NEAR(c->lastStateTime, 5.1f, 1e-5f);  // outside network games: 0.1 s
  EXPECT_NE(c->modeFlags & (1u << 7), 0u);
  // Bits 14 to 16 of modeFlags hold the move state, so the sample's 5 comes back after the shift
  // and the three-bit mask.
  EXPECT_EQ((c->modeFlags >> 14) & 7u, 5u);
  // State time 10 is later than lastPostureTime 9, so the posture type now follows the record and
  // becomes 1.
  Character_ApplyRemoteState(c, raw, sizeof raw, false, 10.0f);
  EXPECT_EQ(c->postureType, 1u);
  // A zero velocity keeps the aim direction.
  const Vec3 aim = c->aimOffset;
  s.velocity = Vec3{0, 0, 0};
  PlayerNetState_WriteRaw(s, raw);
  Character_ApplyRemoteState(c, raw, sizeof raw, false, 11.0f);
  EXPECT_EQ(c->aimOffset.x, aim.x);
  EXPECT_EQ(c->aimOffset.z, aim.z);
  // The flow state is global, so it is put back for the tests that follow.
  GameFlow_Vars().state.current = kGameStateNone;
}

// Another machine's player state places this machine's copy of his body
// (a sample at the state's time on this machine's clock, which the body's
// history plays back); a dead body stays where it fell.
TEST_F(CharacterNetTest, RemoteStatePlacesTheBodyUnlessItIsDead) {
  uint8_t raw[88] = {};
  PlayerNetState_WriteRaw(SampleState(), raw);
  GameFlow_Vars().state.current = kGameStatePlaying;
  Time_Init();
  ASSERT_TRUE(Time_SetFixedStep(0.1f));
  for (const bool dead : {false, true}) {
    const EntityGuid guid = dead ? 5211 : 5210;
    Character* c = MakeCharacter(guid);
    // The body has the same guid as the Character, and this is the only link the test makes
    // between them. Applying the state has to reach the body through it.
    Actor* body = Keep(new Actor(guid));
    body->health = dead ? 0.0f : 100.0f;
    Actor_BecomeAIBody(body, 999);
    ASSERT_NE(body->history, nullptr);
    Time_EndFrame();  // the state comes a frame after the body was placed
    Character_ApplyRemoteState(c, raw, sizeof raw, false, 5.0f);
    const TransformHistory* h = body->history;
    // An empty history counts as not placed, because the marker is tested before any sample is
    // read. The z of 40.25 comes from the sample state, so finding it shows that the record was
    // what moved the body.
    const bool placed = h->newest != kTransformHistoryEmpty &&
                        h->samples[h->newest < 0 ? 0 : h->newest].position.z == 40.25f;
    EXPECT_EQ(placed, !dead) << guid;
    // This holds for the dead body as well: the Character's sample time is set even when no sample
    // goes into the body's history.
    EXPECT_NEAR(c->stateSampleTime, GameClock_Time(), 1e-5f) << "the first state lands on the clock";
  }
  Time_SetFixedStep(0.0f);
  GameFlow_Vars().state.current = kGameStateNone;
}

TEST_F(CharacterNetTest, CreateRecordCarriesSignsAndDefaultWeights) {
  Character* c = MakeCharacter(5201);
  c->facing = Vec3{0.6f, 0.0f, -0.8f};
  c->aimOffset = Vec3{0.0f, 0.6f, 0.8f};
  c->postureType = 3;
  uint8_t record[kCharacterCreateRecordBytes] = {};
  CharacterCreateRecord_Fill(record, c);
  uint32_t flags;
  // The record is a plain byte array, so fields are copied out with memcpy instead of being read
  // through a cast pointer, which could break alignment and aliasing rules.
  std::memcpy(&flags, record + kCreateFlags, 4);
  // Only the sign of each z travels, as a flag: bit 3 for the facing, clear because z is -0.8, and
  // bit 4 for the aim, set because z is 0.8.
  EXPECT_EQ(flags & (1u << 3), 0u);
  EXPECT_NE(flags & (1u << 4), 0u);
  EXPECT_NE(flags & (1u << 9), 0u);
  float x, y, w1000, w1001, downed;
  std::memcpy(&x, record + kCreateFacing, 4);
  std::memcpy(&y, record + kCreateFacing + 4, 4);
  // With x 0.6 and y 0, a unit vector has a z of magnitude sqrt(1 - 0.36) = 0.8, and the clear
  // flag makes it negative. The vector must have unit length for this to work.
  EXPECT_NEAR(CharacterNet_RebuildZ(x, y, (flags & 8u) != 0), -0.8f, 1e-5f);
  std::memcpy(&w1000, record + kCreateWeight1000, 4);
  std::memcpy(&w1001, record + kCreateWeight1001, 4);
  EXPECT_EQ(w1000, 1.0f);
  EXPECT_EQ(w1001, 1.0f);
  std::memcpy(&downed, record + kCreateDownedEnd, 4);
  // The record holds the moment the downed time ends on the game clock, not the time left, so the
  // remaining time is added to the current clock.
  EXPECT_NEAR(downed, GameClock_Time() + c->incapacitatedLeft, 1e-4f);
}

// Converting a float that is NaN, negative or beyond 32 bits to an unsigned integer is undefined
// in C++, so such values must become 0 before the cast. Ordinary values are truncated: 12.9 gives
// 12.
TEST_F(CharacterNetTest, AnimStartTimeIsClampedBeforeConversion) {
  EXPECT_EQ(CharacterNet_AnimStartWord(kAnimStartUnset), 0u);
  EXPECT_EQ(CharacterNet_AnimStartWord(12.9f), 12u);
  EXPECT_EQ(CharacterNet_AnimStartWord(1e20f), 0u);
  EXPECT_EQ(CharacterNet_AnimStartWord(std::nanf("")), 0u);
  EXPECT_EQ(CharacterNet_AnimStartWord(-3.0f), 0u);
}

uint32_t InitialStateBits(Character* c) {
  uint8_t buffer[400] = {};
  BitWriter w;
  BitWriter_Init(&w, buffer, sizeof buffer, false);
  Character_WriteInitialState(c, &w);
  return w.bitPosition;
}

// The id 999 means none and costs just the presence bit, while 1000 adds 14 bits of value, 15 in
// all. The same Character is measured twice, so the cost of the other fields cancels out.
TEST_F(CharacterNetTest, PlayerInfoIdCostsOneBitOrFifteen) {
  Character* c = MakeCharacter(5202);
  c->playerInfoId = 999;
  const uint32_t none = InitialStateBits(c);
  c->playerInfoId = 1000;
  EXPECT_EQ(InitialStateBits(c) - none, 14u);
}

// The Character's state stream as message 153 carries it: u32 L, L bytes.
std::vector<uint8_t> StateStream(Character* c) {
  uint8_t buffer[400] = {};
  BitWriter w;
  BitWriter_Init(&w, buffer, sizeof buffer, false);
  c->WriteState(&w);
  const uint32_t length = BitWriter_BytesUsed(&w);
  // The length word does not count itself, so the block is four bytes longer than L.
  std::vector<uint8_t> out(4 + length);
  std::memcpy(out.data(), &length, 4);
  std::memcpy(out.data() + 4, buffer, length);
  return out;
}

TEST_F(CharacterNetTest, InitialStateArrivesInTheBodyFieldByField) {
  Character* c = MakeCharacter(5203);
  c->facing = Vec3{0.0f, 0.0f, 1.0f};
  c->aimOffset = Vec3{1.0f, 0.0f, 0.0f};
  c->postureType = 0;
  c->noiseLevel = 2;
  c->seatFlags = 0x1005u;
  c->vehicleId = 4321;
  c->claimId = 77;
  c->homeFromBody = 1;
  // Seven different keys make a swapped slot visible. Slots 0 to 3 arrive in the body's
  // appearanceKeys, slot 4 in headAttachKey, 5 in rankKey and 6 in elementsKey.
  for (uint32_t i = 0; i < 7; ++i) c->appearanceKeys[i] = 0x100u + i;
  c->carrierId = 1234;
  std::vector<uint8_t> bytes = StateStream(c);
  Actor* a = Keep(new Actor(5203));
  MemReadStream stream(bytes.data(), uint32_t(bytes.size()));
  ChunkReader_EnterBody(&stream, uint32_t(bytes.size()));
  ASSERT_TRUE(Actor_ApplyNetState(a, &stream, 1.0f));
  EXPECT_NEAR(a->aimPoint.x, 1.0f, 0.02f);
  // The value 0x1005 sets bits 0, 2 and 12, so both ends of the 13-bit field under the mask 0x1FFF
  // are exercised.
  EXPECT_EQ(a->spawnFlags & 0x1FFFu, 0x1005u);
  EXPECT_EQ(a->spawnVehicleId, 4321u);
  EXPECT_EQ(a->claimId, 77u);
  EXPECT_EQ(a->homeFromBody, 1);
  EXPECT_EQ(a->holderId, 1234u);
  EXPECT_EQ(a->appearanceKeys[0], 0x100u);
  EXPECT_EQ(a->appearanceKeys[2], 0x102u);
  EXPECT_EQ(a->appearanceKeys[3], 0x103u);
  EXPECT_EQ(a->headAttachKey, 0x104u);
  EXPECT_EQ(a->rankKey, 0x105u);
  EXPECT_EQ(a->elementsKey, 0x106u);
  EXPECT_EQ(a->trackedId, -1);
  // Nothing here calls Actor_BecomeAIBody, so applying the state must itself have turned the actor
  // into an AI body.
  EXPECT_TRUE(Actor_IsAIBody(a));
}

TEST_F(CharacterNetTest, StateBlockLengthIsBoundedByTheStream) {
  Actor* a = Keep(new Actor(5204));
  const uint32_t spawn = a->spawnFlags;
  // A length of zero is valid and means there is no state: the call succeeds, but the spawn flags
  // stay and the actor does not become an AI body.
  uint8_t zero[4] = {0, 0, 0, 0};
  MemReadStream empty(zero, 4);
  ChunkReader_EnterBody(&empty, 4);
  EXPECT_TRUE(Actor_ApplyNetState(a, &empty, 1.0f));
  EXPECT_EQ(a->spawnFlags, spawn);
  EXPECT_FALSE(Actor_IsAIBody(a));
  // Read as little-endian, the length is 0x7FFFFFFF, while only 8 bytes follow it. The call must
  // fail before it changes the actor into an AI body.
  uint8_t longer[12] = {0xFF, 0xFF, 0xFF, 0x7F};
  MemReadStream shortStream(longer, sizeof longer);
  ChunkReader_EnterBody(&shortStream, sizeof longer);
  EXPECT_FALSE(Actor_ApplyNetState(a, &shortStream, 1.0f));
  EXPECT_FALSE(Actor_IsAIBody(a));
}

TEST_F(CharacterNetTest, UpdateRecordPushesNoValueForFullWeightAndAdoptsFarTimes) {
  Character* c = MakeCharacter(5205);
  c->postureType = 3;
  c->reviveRepost = 0.5f;
  c->reviveTimer = 4.0f;
  uint8_t record[kCharacterCreateRecordBytes] = {};
  CharacterCreateRecord_Fill(record, c);
  Actor* a = Keep(new Actor(5205));
  a->health = 50.0f;
  Actor_BecomeAIBody(a, 999);
  a->downedTimeLeft = c->incapacitatedLeft - 0.5f;  // within 1 s: kept
  a->reviveTimeA = 0.0f;                             // 4 s off: adopted
  Actor_ApplyNetUpdate(a, record, sizeof record, 2.0f, true);
  EXPECT_EQ(a->downedTimeLeft, c->incapacitatedLeft - 0.5f);
  EXPECT_NEAR(a->reviveTimeA, 4.0f, 1e-4f);
  EXPECT_EQ(a->reviveFlags[2], 1);
  // The value history has two slots and writeIndex names the one to be written next, so the other
  // slot holds the newest entry.
  const uint32_t newest = (a->netValueA.writeIndex + 1) % 2;
  // A weight of 1.0 is pushed as 1e30, the marker for no value, and it is still stamped with the
  // update's time of 2.
  EXPECT_EQ(a->netValueA.values[newest], 1e30f);
  EXPECT_EQ(a->netValueA.times[newest], 2.0f);
  EXPECT_EQ(a->stance, 3u);
  // A record one byte short is refused.
  a->reviveTimeA = 7.0f;
  // The 7 set above is 3 s from the record's 4, so it would be overwritten if the short record
  // were applied. Its survival shows the refusal.
  Actor_ApplyNetUpdate(a, record, sizeof record - 1, 3.0f, true);
  EXPECT_EQ(a->reviveTimeA, 7.0f);
}

// A difference of 0.9 s keeps the stored time, and one of 1.5 s replaces it outright with no
// blending. Small clock differences between updates therefore do not make a running timer jump.
TEST_F(CharacterNetTest, TimesWithinOneSecondAreKept) {
  float stored = 5.0f;
  ActorNet_AdoptTime(&stored, 5.9f);
  EXPECT_EQ(stored, 5.0f);
  ActorNet_AdoptTime(&stored, 6.5f);
  EXPECT_EQ(stored, 6.5f);
}

}  // namespace

namespace {
// Answers only for guid 5400 and ignores the brain it is given, so any other Character gets the
// brainless form. weight1001 is not filled in, which lets the tests see its default of 1.0.
struct BrainParts : AiService {
  bool AIActorBrain_CreateRecordPart(BTInstance*, uint32_t id, BrainRecordPart* out) override {
    if (id != 5400) return false;
    out->alert = 2;
    out->alertBit = 1;
    out->target = 77;
    out->tracked = 12;
    out->weight1000 = 0.25f;
    out->knows1001 = true;
    return true;
  }
};
}  // namespace

// A brain's part of the record: its words and bits replace the brainless
// form's (quiet and move-state bits cleared, bit 24 set); the tracked id
// only while the brain runs. Without a part the brainless form stays.
TEST_F(CharacterNetTest, ABrainFillsItsPartOfTheCreateRecord) {
  BrainParts ai;
  AiService_Install(&ai);
  Character* c = MakeCharacter(5400);
  // Sets all three move-state bits, so that the check for cleared bits in the record has something
  // to clear.
  c->modeFlags |= 7u << 14;
  BTInstance brain(nullptr);
  brain.flags = kBrainFlagRunning;
  c->behaviour = &brain;
  uint8_t record[kCharacterCreateRecordBytes] = {};
  CharacterCreateRecord_Fill(record, c);
  uint32_t flags, alert, target, tracked;
  float w1000, w1001;
  std::memcpy(&flags, record + kCreateFlags, 4);
  std::memcpy(&alert, record + kCreateAlert, 4);
  std::memcpy(&target, record + kCreateTarget, 4);
  std::memcpy(&tracked, record + kCreateTracked, 4);
  std::memcpy(&w1000, record + kCreateWeight1000, 4);
  std::memcpy(&w1001, record + kCreateWeight1001, 4);
  EXPECT_EQ(alert, 2u);
  EXPECT_EQ(target, 77u);
  EXPECT_EQ(tracked, 12u);
  EXPECT_FLOAT_EQ(w1000, 0.25f);
  EXPECT_FLOAT_EQ(w1001, 1.0f);
  EXPECT_EQ(flags & (1u << 15 | 1u << 17 | 3u << 22), 0u);
  EXPECT_EQ(flags & (1u << 18 | 1u << 21 | 1u << 24), 1u << 18 | 1u << 21 | 1u << 24);
  // The same part still names 12 as tracked, but with the running flag gone the record must carry
  // 0xFFFFFFFF, which is -1 as a signed id. Filling the record again overwrites the earlier value.
  brain.flags = 0;
  CharacterCreateRecord_Fill(record, c);
  std::memcpy(&tracked, record + kCreateTracked, 4);
  EXPECT_EQ(tracked, 0xFFFFFFFFu);
  // Another Character's brain gives no part: the brainless form.
  Character* other = MakeCharacter(5401);
  other->behaviour = &brain;
  CharacterCreateRecord_Fill(record, other);
  std::memcpy(&flags, record + kCreateFlags, 4);
  std::memcpy(&target, record + kCreateTarget, 4);
  EXPECT_TRUE(flags & (1u << 15));
  EXPECT_FALSE(flags & (1u << 24));
  EXPECT_EQ(target, 999u);
  // The brain and the service are locals, so both Characters and the global service slot must let
  // go of them before the test returns.
  c->behaviour = other->behaviour = nullptr;
  AiService_Install(nullptr);
}

// The copy of a soldier takes the brain's part of the record: the alert
// word as its alert state, the target, the awareness bits of each co-op
// player, the alert bit and the weights (x 100, a full weight no value); a
// record without a brain's part (here, single play) clears them again.
TEST_F(CharacterNetTest, ASoldiersCopyTakesItsBrainsPartOfTheRecord) {
  BrainParts ai;
  AiService_Install(&ai);
  Character* c = MakeCharacter(5400);
  BTInstance brain(nullptr);
  c->behaviour = &brain;
  uint8_t record[kCharacterCreateRecordBytes] = {};
  CharacterCreateRecord_Fill(record, c);
  Actor* a = Keep(new Actor(5400));
  a->health = 50.0f;
  Actor_BecomeAIBody(a, 999);
  Actor_ApplyNetUpdate(a, record, sizeof record, 2.0f, true);
  const auto newest = [](const InterpolatedFloat& v) { return v.values[(v.writeIndex + 1) % 2]; };
  EXPECT_EQ(Actor_GetAlertState(a), 2);
  EXPECT_EQ(a->lastHitPart, 2u);
  EXPECT_EQ(a->lastHitId, 77u);
  // The part sets knows1001 and alertBit but not the bit for player 1000, so bits 21 and 27 are
  // set and bit 20 stays clear.
  EXPECT_EQ(a->flags & (1u << 20 | 1u << 21 | 1u << 27), 1u << 21 | 1u << 27);
  // The weight 0.25 is scaled by 100 to 25. The other weight is full, so it arrives as the 1e30
  // marker and not as 100.
  EXPECT_FLOAT_EQ(newest(a->netValueA), 25.0f);
  EXPECT_EQ(newest(a->netValueB), 1e30f);
  c->behaviour = nullptr;
  CharacterCreateRecord_Fill(record, c);
  // The later time 3 makes this a new entry in the value histories, so the marker replaces the 25
  // as the newest value.
  Actor_ApplyNetUpdate(a, record, sizeof record, 3.0f, true);
  EXPECT_EQ(Actor_GetAlertState(a), 0);
  EXPECT_EQ(a->lastHitId, 999u);
  EXPECT_EQ(a->flags & (1u << 20 | 1u << 21 | 1u << 27), 0u);
  EXPECT_EQ(newest(a->netValueA), 1e30f);
  AiService_Install(nullptr);
}

namespace {
// Records the player descriptor's calls: a call with packed parameter
// words (bits above 255) describes one field, any other its count.
class CharacterNetDescriptors : public NetMsgDescService {
 public:
  // The returned pointer is only an opaque handle. The methods below ignore it and record into
  // this object, so it is never used as a real descriptor.
  NetMsgDesc* Create(uint32_t type, uint32_t id, uint32_t maxFields, uint32_t size) override {
    created = {type, id, maxFields, size};
    return reinterpret_cast<NetMsgDesc*>(this);
  }
  void AddField(NetMsgDesc*, uint32_t type, uint32_t offset, uint32_t bits, uint32_t count, uint8_t,
                float, float) override {
    // A packed word keeps the storage width in its low byte. An unpacked type 12 field takes 96
    // bits, three floats, and other types take the width as given.
    const uint32_t storage = bits > 0xFF ? (bits & 0xFF) : (type == 12 ? 96 : bits);
    // An unpacked call yields one entry per element, each placed after the last: type 12 at offset
    // 8 with count 2 gives base + 8 and base + 20. A packed call yields exactly one.
    for (uint32_t i = 0, n = bits > 0xFF ? 1 : count; i < n; ++i)
      fields.push_back({type, base + offset + i * storage / 8, storage});
  }
  void AddRecord(NetMsgDesc*, const NetMsgField& f) override {
    fields.push_back({f.typeCode, f.offset, f.storageBits});
  }
  void SetFieldBase(uint32_t b) override { base = b; }
  uint32_t Finalise(NetMsgDesc*) override {
    base = 0;
    return 1;
  }
  std::vector<uint32_t> created;
  std::vector<std::vector<uint32_t>> fields;  // type, offset, storage bits
  uint32_t base = 0;
};
}  // namespace

TEST_F(CharacterNetTest, ThePlayerDescriptorHoldsItsThirtyTwoFieldsWithTheAnimationRequestAt52) {
  CharacterNetDescriptors d;
  NetMsgDescService_Install(&d);
  const bool built = CharacterNet_DescribeClass(152, 32770);
  // The service is removed before the first assertion, because a failed ASSERT returns at once and
  // would leave the global pointing at a dead local.
  NetMsgDescService_Install(nullptr);
  ASSERT_TRUE(built);
  EXPECT_EQ(d.created, (std::vector<uint32_t>{152, 32770, 32, 176}));
  ASSERT_EQ(d.fields.size(), 32u);
  // Pairs of type and byte offset for fields 8 to 12. The gaps give the sizes: 4, 4, 12 and 16
  // bytes, and 4 more after offset 88 lead to 92, where field 13 begins.
  const uint32_t request[5][2] = {{6, 52}, {5, 56}, {12, 60}, {15, 72}, {16, 88}};
  for (uint32_t i = 0; i < 5; ++i) {
    EXPECT_EQ(d.fields[8 + i][0], request[i][0]) << i;
    EXPECT_EQ(d.fields[8 + i][1], request[i][1]) << i;
  }
  EXPECT_EQ(d.fields[13][1], 92u) << "the Character's own fields start after the request";
  // The last field's offset plus its width in bytes must equal the 176 given to Create, so the
  // fields end exactly at the declared size.
  EXPECT_EQ(d.fields[31][1] + d.fields[31][2] / 8, 176u);
}
