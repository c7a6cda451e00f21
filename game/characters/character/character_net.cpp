// The Character's network records: the player's replicated body state,
// the creation record of message 152 and the Character's initial state.
#include "game/characters/character/character_net.h"

#include <cmath>
#include <cstring>

#include "animation/assets/anim_request_fields.h"
#include "entity/objects/game_object.h"
#include "entity/objects/game_object_net_state.h"
#include "entity/objects/physical/physical_services.h"
#include "foundation/streams/bit_stream.h"
#include "foundation/time/clock.h"
#include "game/characters/actor/actor.h"
#include "game/characters/actor/actor_movement.h"
#include "game/characters/character/character.h"
#include "game/entities/base/game_entity_body.h"
#include "game/flow/services/ai_service.h"
#include "game/flow/levels/game_type.h"
#include "network/base/net_bits.h"
#include "network/base/net_message.h"

namespace {

bool Finite3(const Vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// The record helpers go through memcpy because a byte buffer promises no alignment for a word; the
// words keep the machine's own byte order.
void PutU32(uint8_t* r, uint32_t at, uint32_t v) { std::memcpy(r + at, &v, 4); }
void PutF32(uint8_t* r, uint32_t at, float v) { std::memcpy(r + at, &v, 4); }
uint32_t GetU32(const uint8_t* r, uint32_t at) {
  uint32_t v;
  std::memcpy(&v, r + at, 4);
  return v;
}
float GetF32(const uint8_t* r, uint32_t at) {
  float v;
  std::memcpy(&v, r + at, 4);
  return v;
}
// The x and y of the facing (92, 96) and of the aim (104, 108). The z offsets 100 and 112 are left
// out: flag bits 3 and 4 carry the sign of each z, and CharacterNet_RebuildZ gets its size from x
// and y. A facing of (0.6, 0, -0.8) leaves bit 3 clear, and the rebuilt z is -0.8.
constexpr uint32_t kPackedDirectionFields[4] = {92, 96, 104, 108};
uint32_t Bit(bool on, uint32_t bit) { return on ? (1u << bit) : 0u; }
uint32_t FlagOf(uint32_t word, uint32_t bit) { return (word >> bit) & 1u; }

// One presence bit, then the packed direction only when the vector is not exactly zero, since a
// zero vector has no direction to pack. A reader must test the bit before it reads a vector.
void WriteOptionalUnit(const Vec3& v, BitWriter* w) {
  const bool present = v.x != 0.0f || v.y != 0.0f || v.z != 0.0f;
  BitWriter_WriteBits(w, present ? 1u : 0u, 1);
  if (present) {
    const float f[3] = {v.x, v.y, v.z};
    BitWriter_WriteUnitVector(w, f);
  }
}

}  // namespace

// ---- PlayerNetState -----------------------------------------------------------------

void PlayerNetState_Build(PlayerNetState* s, Actor* a) {
  *s = PlayerNetState{};
  // Without a body the state stays at its defaults: zero vectors, the identity rotation and
  // cleared flags.
  if (!a) return;
  s->lookDir = Actor_GetLookPoint(a);
  Vec3 v{0, 0, 0};
  a->GetVelocity(&v);
  const float speed = Vec3_Length(v);
  // Only the length comes from the body's real velocity; the direction is that of aimPoint. A body
  // moving at (0, 0, 3) with aimPoint (1, 0, 0) sends (3, 0, 0).
  s->velocity = Vec3_Scale(a->aimPoint, speed);
  s->position = a->GetPosition();
  Matrix3_ToQuat(&s->rotation, a->GetOrientation());
  s->speedMode = Actor_GetSpeedMode(a);
  s->postureState = a->posture;
  s->isFlag5 = (a->flags & kActorFlag5) != 0;
  s->isFlag7 = (a->flags & kActorFlag7) != 0;
  s->isStance0 = Actor_IsStance(a, 0);
  s->isStance1 = Actor_IsStance(a, 1);
  s->isStance3 = Actor_IsStance(a, 3);
  s->isFlag6 = (a->flags & kActorFlagAirborne) != 0;
  s->idle = (a->flags & 0x400u) != 0;
  s->ledgeBelow = (a->flags & 0x400000u) != 0;
  // Only the low three bits are kept, which is the width both wire forms allow for the move state.
  s->moveState = a->moveMode & 7u;
}

// The fields carry no tags, so their order and widths are the format: a change here needs the same
// change in PlayerNetState_Read. The masks cut each number to its width. The eight flags go stance
// first, an order different from that of the raw form.
void PlayerNetState_Write(const PlayerNetState& s, BitWriter* w) {
  WriteOptionalUnit(s.lookDir, w);
  BitWriter_WritePackedFloat(w, s.velocity.x);
  BitWriter_WritePackedFloat(w, s.velocity.y);
  BitWriter_WritePackedFloat(w, s.velocity.z);
  NetBits_WriteQuantisedVector(s.position, w);
  BitWriter_WriteBits(w, Quat_Compress32(s.rotation), 32);
  BitWriter_WriteBits(w, s.speedMode & 3u, 2);
  BitWriter_WriteBits(w, s.postureState & 15u, 4);
  const uint8_t bits[8] = {s.isStance0, s.isStance1, s.isStance3, s.isFlag5, s.isFlag6, s.isFlag7, s.idle, s.ledgeBelow};
  for (uint8_t b : bits) BitWriter_WriteBits(w, b ? 1u : 0u, 1);
  BitWriter_WriteBits(w, s.moveState & 7u, 3);
}

bool PlayerNetState_Read(PlayerNetState* s, BitReader* r) {
  if (BitReader_ReadBit(r)) {
    float f[3] = {0, 0, 0};
    BitReader_ReadUnitVector(r, f);
    s->lookDir = Vec3{f[0], f[1], f[2]};
  }
  BitReader_ReadPackedFloat(r, &s->velocity.x);
  BitReader_ReadPackedFloat(r, &s->velocity.y);
  BitReader_ReadPackedFloat(r, &s->velocity.z);
  NetBits_ReadQuantisedVector(&s->position, r);
  Quat_Decompress32(BitReader_ReadBits(r, 32), &s->rotation);
  s->speedMode = BitReader_ReadBits(r, 2);
  s->postureState = BitReader_ReadBits(r, 4);
  uint8_t* bits[8] = {&s->isStance0, &s->isStance1, &s->isStance3, &s->isFlag5,
                      &s->isFlag6,   &s->isFlag7,   &s->idle,      &s->ledgeBelow};
  for (uint8_t* b : bits) *b = BitReader_ReadBit(r) ? 1 : 0;
  s->moveState = BitReader_ReadBits(r, 3);
  // The fields are already in *s when this check runs, so after a false result the caller must not
  // use s.
  return PlayerNetState_IsFinite(*s);
}

// The raw layout is look 0, velocity 12, position 24, rotation 36, speed mode 52, posture 56,
// eight flag bytes from 60 and move state 68, which ends at 72. The vector copies rely on Vec3
// being three adjacent floats.
void PlayerNetState_WriteRaw(const PlayerNetState& s, uint8_t out[kPlayerNetStateRawBytes]) {
  std::memset(out, 0, kPlayerNetStateRawBytes);
  std::memcpy(out + 0, &s.lookDir, 12);
  std::memcpy(out + 12, &s.velocity, 12);
  std::memcpy(out + 24, &s.position, 12);
  // The components are named one by one, so the wire order x, y, z, w does not depend on how Quat
  // lays them out.
  const float q[4] = {s.rotation.x, s.rotation.y, s.rotation.z, s.rotation.w};
  std::memcpy(out + 36, q, 16);
  PutU32(out, 52, s.speedMode);
  PutU32(out, 56, s.postureState);
  const uint8_t bits[8] = {s.isFlag5, s.isFlag7, s.isStance0, s.isStance1, s.isStance3, s.isFlag6, s.idle, s.ledgeBelow};
  std::memcpy(out + 60, bits, 8);
  PutU32(out, 68, s.moveState);
}

bool PlayerNetState_ReadRaw(PlayerNetState* s, const uint8_t* b, uint32_t size) {
  if (!b || size < kPlayerNetStateRawBytes) return false;
  // Decoding goes into a temporary, so a refused message leaves the caller's state as it was.
  PlayerNetState t;
  std::memcpy(&t.lookDir, b + 0, 12);
  std::memcpy(&t.velocity, b + 12, 12);
  std::memcpy(&t.position, b + 24, 12);
  float q[4];
  std::memcpy(q, b + 36, 16);
  t.rotation = Quat{q[0], q[1], q[2], q[3]};
  t.speedMode = GetU32(b, 52);
  t.postureState = GetU32(b, 56);
  uint8_t* bits[8] = {&t.isFlag5, &t.isFlag7, &t.isStance0, &t.isStance1,
                      &t.isStance3, &t.isFlag6, &t.idle, &t.ledgeBelow};
  // Any nonzero byte becomes 1, so the flags hold 0 or 1 whatever the sender stored. The pointer
  // order must match the byte order in PlayerNetState_WriteRaw.
  for (uint32_t i = 0; i < 8; ++i) *bits[i] = b[60 + i] ? 1 : 0;
  t.moveState = GetU32(b, 68) & 7u;
  if (!PlayerNetState_IsFinite(t)) return false;
  *s = t;
  return true;
}

// Covers all 13 floats of the state. Both readers end with it, because one NaN or infinity would
// spread through any later arithmetic on the body.
bool PlayerNetState_IsFinite(const PlayerNetState& s) {
  return Finite3(s.lookDir) && Finite3(s.velocity) && Finite3(s.position) && std::isfinite(s.rotation.x) &&
         std::isfinite(s.rotation.y) && std::isfinite(s.rotation.z) && std::isfinite(s.rotation.w);
}

// The first set flag wins, so stance 0 together with stance 3 gives 0. Type 2 has no flag of its
// own and is what remains when none is set.
uint32_t PlayerNetState_PostureType(const PlayerNetState& s) {
  if (s.isStance0) return 0;
  if (s.isStance1) return 1;
  if (s.isStance3) return 3;
  return 2;
}

// ---- the creation record ---------------------------------------------------------------

float CharacterNet_RebuildZ(float x, float y, bool positive) {
  // Packing can push x and y slightly past unit length; the clamp then gives 0 instead of the
  // square root of a negative number. With x 0.8 and y 0.61 the remainder is -0.0121, so z is 0.
  const float z = std::sqrt(std::fmax(0.0f, 1.0f - x * x - y * y));
  return positive ? z : -z;
}

// Edits a record that already holds the brainless values: it reads the flag word back from the
// record, so that word must be written first. On the early return those values stand.
void CharacterCreateRecord_FillBrain(uint8_t* record, Character* c) {
  BrainRecordPart part;
  if (!c->behaviour || !AiService_Get()->AIActorBrain_CreateRecordPart(c->behaviour, c->guid, &part)) return;
  uint32_t flags = GetU32(record, kCreateFlags);
  // The brainless form's quiet, ledge and move-state bits give way.
  flags &= ~((1u << 15) | (1u << 17) | (1u << 18) | (1u << 19) | (1u << 21) | (7u << 22));
  // The brainless move state fills bits 22 to 24, so it has to be cleared before bit 24 can mark
  // the brain form. A move state of 5 had set bits 22 and 24; afterwards only bit 24 is left.
  flags |= Bit(part.knows1000, 17) | Bit(part.knows1001, 18) | Bit((part.alertBit & 1u) != 0, 21) | (1u << 24);
  PutU32(record, kCreateFlags, flags);
  PutU32(record, kCreateAlert, part.alert);
  PutU32(record, kCreateTarget, part.target);
  PutF32(record, kCreateWeight1000, part.weight1000);
  PutF32(record, kCreateWeight1001, part.weight1001);
  // The tracked id goes out only while the brain is running; otherwise the word is all ones, the
  // same "none" that the initial state writes.
  PutU32(record, kCreateTracked, (c->behaviour->flags & kBrainFlagRunning) ? uint32_t(part.tracked) : 0xFFFFFFFFu);
}

// Writes all 176 bytes, so the caller need not clear the record first. The brain part comes after
// the defaults it replaces, and the two end times come last.
void CharacterCreateRecord_Fill(uint8_t* record, Character* c) {
  // The GameEntity creation block: the state flags, orientation, position,
  // health and the blueprint entry, team and script value.
  uint8_t state[kGameObjNetStateBytes] = {};
  // The physical state has its own layout, so it is written to a scratch block and only the needed
  // fields are moved to their places in the record.
  PhysicalObject_WriteNetState(c, state);
  PutU32(record, 0, GetU32(state, kNetStateFlags));
  std::memcpy(record + 4, state + kNetStateRotation, 16);
  std::memcpy(record + 20, state + kNetStatePosition, 12);
  PutF32(record, 32, GetF32(state, kNetStateHealth));
  PutU32(record, 36, c->blueprintEntry);
  PutU32(record, 40, c->faction);
  PutU32(record, 44, c->scriptValue);
  PutU32(record, 48, c->carriedId);

  const uint32_t m = c->modeFlags;
  // Bits 7, 8 and 9 name posture types 0, 1 and 3; none of them set means another type, as with
  // the stance flags of PlayerNetState. Bits 9 and 10 also decide below whether the end times are
  // filled. Bit 15 is inverted: it is set while quietFlag is clear.
  uint32_t flags = Bit(Character_IsPlayer(c), 0) | (FlagOf(m, 2) << 1) | (FlagOf(m, 3) << 2) |
                   Bit(c->facing.z >= 0.0f, 3) | Bit(c->aimOffset.z >= 0.0f, 4) | (FlagOf(m, 1) << 5) |
                   (FlagOf(m, 6) << 6) | Bit(c->postureType == 0, 7) | Bit(c->postureType == 1, 8) |
                   Bit(c->postureType == 3, 9) | Bit(c->reviverId != kEntityGuidNone || c->reviveRepost > 0.0f, 10) |
                   Bit(c->linkedCharacterId != kEntityGuidNone, 11) | (FlagOf(m, 7) << 12) | (FlagOf(m, 8) << 13) |
                   (FlagOf(m, 9) << 14) | (FlagOf(c->stateFlags, 9) << 16) | (FlagOf(c->stateFlags, 11) << 20) |
                   (FlagOf(m, 19) << 25) | (FlagOf(m, 21) << 26);
  // Without a brain: the quiet flag, the ledge bit and the move state.
  flags |= Bit(!c->quietFlag, 15) | (FlagOf(m, 12) << 19) | (((m >> 14) & 7u) << 22);

  PutF32(record, kCreateAnimStart, kAnimStartUnset);
  PutU32(record, kCreateAnimIndex, 0xFFFFFFFFu);
  std::memset(record + kCreateAnimPosition, 0, 12);
  const float identity[4] = {0, 0, 0, 1};
  std::memcpy(record + kCreateAnimRotation, identity, 16);
  PutU32(record, kCreateAnimFlags, 0);
  PutF32(record, kCreateFacing, c->facing.x);
  PutF32(record, kCreateFacing + 4, c->facing.y);
  PutF32(record, kCreateFacing + 8, c->facing.z);
  PutF32(record, kCreateAim, c->aimOffset.x);
  PutF32(record, kCreateAim + 4, c->aimOffset.y);
  PutF32(record, kCreateAim + 8, c->aimOffset.z);
  PutU32(record, kCreateNoise, c->noiseLevel);
  PutU32(record, kCreatePosture, c->postureState);
  PutU32(record, kCreateFlags, flags);
  PutU32(record, kCreateSeatFlags, c->seatFlags & 0x1FFFu);
  PutU32(record, kCreateStateFlags, c->stateFlags & 0xFu);
  // The sample time of the transform: when the last remote state came (see
  // stateSampleTime), for the others' copies as for this machine's.
  PutF32(record, kCreateStateTime, c->stateSampleTime);
  PutU32(record, kCreatePlayerInfo, c->playerInfoId);
  // From here to the target are the values of a Character without a brain: no alert, both weights
  // 1, nothing tracked and no target.
  PutU32(record, kCreateAlert, 0);
  PutF32(record, kCreateWeight1000, 1.0f);
  PutF32(record, kCreateWeight1001, 1.0f);
  PutF32(record, kCreateFlagCarry, c->flagCarryStart);
  PutU32(record, kCreateTracked, 0xFFFFFFFFu);
  PutU32(record, kCreateTarget, kEntityGuidNone);
  CharacterCreateRecord_FillBrain(record, c);
  const float now = GameClock_Time();
  // Remaining times become absolute game-clock times: at 100 with 12.5 left the record says 112.5,
  // and 0 means the state does not apply. The local flags still serve here, because the brain part
  // leaves bits 9 and 10 alone.
  PutF32(record, kCreateDownedEnd, (flags & (1u << 9)) ? now + c->incapacitatedLeft : 0.0f);
  PutF32(record, kCreateReviveEnd, (flags & (1u << 10)) ? now + c->reviveTimer : 0.0f);
}

namespace {
void SendCreateRecord(Character* c, const Vec3* position, const Matrix3* orientation) {
  uint8_t record[kCharacterCreateRecordBytes] = {};
  CharacterCreateRecord_Fill(record, c);
  // The override needs both pointers and must follow the fill, which writes the Character's own
  // transform at the same offsets 4 and 20.
  if (position && orientation) {
    Quat q;
    Matrix3_ToQuat(&q, *orientation);
    std::memcpy(record + 4, &q, 16);
    std::memcpy(record + 20, position, 12);
  }
  if (NetMessage* m = NetMessage_Alloc(152, kCharacterCreateRecordBytes, c->classId, record)) {
    m->destination = kNetDestLocalObject;
    m->target = c->guid;
    NetMessage_Route(m, true, true);
  }
  // Must come after the fill: the record carries modeFlags bit 9 as its flag bit 14, and clearing
  // it earlier would lose it.
  c->modeFlags = (c->modeFlags | 1u) & ~0x200u;
}
}  // namespace

void Character_SendCreate(Character* c) { SendCreateRecord(c, nullptr, nullptr); }

void Character_SendCreateAt(Character* c, const Vec3& position, const Matrix3& orientation) {
  SendCreateRecord(c, &position, &orientation);
}

bool CharacterNet_DescribeClass(uint32_t messageType, uint32_t classId) {
  if (messageType != 152) return false;
  NetMsgDescService* s = NetMsgDescService_Get();
  NetMsgDesc* d = s->Create(152, classId, 32, kCharacterCreateRecordBytes);
  if (!d) return false;
  // The GameEntity's block: flags, orientation, position, health, ids.
  GameEntityBody_AddReplicationFieldsB(d);
  // The animation record and the Character's own fields.
  NetMsgDesc_AddAnimRequestFields(d);
  for (uint32_t at : kPackedDirectionFields) s->AddField(d, 13, at, 0x20020820u, 1, 0, -1.0f, 1.0f);
  // The offsets from here on are the kCreate constants written as numbers, from kCreateNoise (116)
  // to kCreateReviveEnd (172). Moving a field in the header means changing it here too.
  s->AddField(d, 14, 116, 2, 1, 0x20, 0.0f, 0.0f);
  s->AddField(d, 14, 120, 4, 1, 0x20, 0.0f, 0.0f);
  s->AddField(d, 16, 124, 0x20011c20u, 28, 0, 0.0f, 0.0f);
  s->AddField(d, 16, 128, 0x20010d20u, 13, 0, 0.0f, 0.0f);
  s->AddField(d, 14, 132, 2, 1, 0x08, 0.0f, 0.0f);
  s->AddField(d, 13, 136, 0x20011a20u, 1, 0, 0.001f, 65535.0f);
  s->AddField(d, 18, 140, 32, 1, 0, 0.0f, 0.0f);
  s->AddField(d, 14, 144, 2, 1, 0x20, 0.0f, 0.0f);
  s->AddField(d, 13, 148, 0x20010820u, 1, 0, -1.0f, 1.0f);
  s->AddField(d, 13, 152, 0x20010820u, 1, 0, -1.0f, 1.0f);
  s->AddField(d, 13, 156, 0x20011a20u, 1, 0, 0.001f, 65535.0f);
  s->AddField(d, 5, 160, 32, 1, 0, 0.0f, 0.0f);
  s->AddField(d, 18, 164, 32, 1, 0, 0.0f, 0.0f);
  s->AddField(d, 13, 168, 0x20011a20u, 1, 0, 0.001f, 65535.0f);
  s->AddField(d, 13, 172, 0x20011a20u, 1, 0, 0.001f, 65535.0f);
  s->Finalise(d);
  return true;
}

// One zero-initialised table for the whole process. Callers get a pointer to the live entries, so
// a write through it shows in the next initial state; valid indices are 0 to 7.
Vec3* CharacterNet_TeamBases() {
  static Vec3 bases[kTeamBaseCount] = {};
  return bases;
}

uint8_t* CharacterNet_TeamBaseFlags() {
  static uint8_t flags[kTeamBaseCount] = {};
  return flags;
}

// ---- the initial state ---------------------------------------------------------------------

uint32_t CharacterNet_AnimStartWord(float t) {
  // Truncation toward zero; the conversion is defined only inside the
  // unsigned range, so the unset time and anything outside it send 0.
  if (!(t >= 0.0f) || t >= 4294967040.0f) return 0;
  // Here t is at least 0 and below 4294967040, the last float before 2^32; a NaN has already
  // failed the first test. 12.9 is sent as 12.
  return uint32_t(t);
}

// A stream without tags, like the packed player state: the reader must take the same fields in the
// same order and widths, so inserting or widening one shifts everything after it.
void Character_WriteInitialState(Character* c, BitWriter* w) {
  WriteOptionalUnit(c->facing, w);
  WriteOptionalUnit(c->aimOffset, w);
  // The animation record a Character keeps is the unset one.
  BitWriter_WriteBits(w, CharacterNet_AnimStartWord(kAnimStartUnset), 32);
  BitWriter_WriteBits(w, 0xFFFFFFFFu, 32);
  NetBits_WriteQuantisedVector(Vec3{0, 0, 0}, w);
  BitWriter_WriteBits(w, Quat_Compress32(Quat{0, 0, 0, 1}), 32);
  BitWriter_WriteBits(w, 0, 3);
  NetBits_WriteOptionalId(c->playerInfoId, w);
  // Four bits of value in an eight-bit field; the upper four are zero.
  BitWriter_WriteBits(w, c->stateFlags & 0xFu, 8);
  BitWriter_WriteBits(w, Character_IsPlayer(c) ? 1u : 0u, 1);
  BitWriter_WriteBits(w, FlagOf(c->stateFlags, 9), 1);
  BitWriter_WriteBits(w, Character_IsCorpse(c) ? 1u : 0u, 1);
  // Written whether or not the corpse bit before it is set, so the reader must not make it depend
  // on that bit.
  NetBits_WriteOptionalUInt32(c->deadPoseAnim, w);
  BitWriter_WriteBits(w, FlagOf(c->stateFlags, 12), 1);
  BitWriter_WriteBits(w, FlagOf(c->modeFlags, 2), 1);
  BitWriter_WriteBits(w, c->noiseLevel & 7u, 3);
  // The posture type travels as a number here, not as the three separate bits of the creation
  // record.
  BitWriter_WriteBits(w, c->postureType & 7u, 3);
  // The seven appearance keys are split: 0 to 2 here, 3 to 6 after the vehicle id.
  for (uint32_t i = 0; i < 3; ++i) NetBits_WriteOptionalUInt32(c->appearanceKeys[i], w);
  BitWriter_WriteBits(w, 0xFFFFFFFFu, 32);  // the tracked id: none
  // Lowest bit first; these are the 13 bits that the creation record keeps with its mask 0x1FFF.
  for (uint32_t i = 0; i < 13; ++i) BitWriter_WriteBits(w, FlagOf(c->seatFlags, i), 1);
  NetBits_WriteOptionalId(c->vehicleId, w);
  for (uint32_t i = 3; i < 7; ++i) NetBits_WriteOptionalUInt32(c->appearanceKeys[i], w);
  NetBits_WriteOptionalId(c->claimId, w);
  BitWriter_WriteBits(w, c->homeFromBody ? 1u : 0u, 1);
  BitWriter_WriteBits(w, FlagOf(c->stateFlags, 15), 1);
  NetBits_WriteOptionalId(c->partnerId, w);
  NetBits_WriteOptionalId(c->carrierId, w);
  BitWriter_WriteBits(w, FlagOf(c->modeFlags, 21), 1);
  const uint32_t type = GameType_Current();
  // The team count is not written, so the reader must know both the game type and the count to
  // find the end.
  if (type == 8 || type == 12) {
    const uint32_t teams = GameType_GetTeamCount();
    for (uint32_t t = 0; t < teams; ++t) {
      // Teams past the table send a zero base, which keeps three floats per team: with 10 teams, 8
      // and 9 send zeros.
      const Vec3 base = t < kTeamBaseCount ? CharacterNet_TeamBases()[t] : Vec3{0, 0, 0};
      BitWriter_WritePackedFloat(w, base.x);
      BitWriter_WritePackedFloat(w, base.y);
      BitWriter_WritePackedFloat(w, base.z);
    }
  }
}

void Character::WriteState(BitWriter* w) {
  // Nothing separates the two parts, so the reader has to consume exactly the entity's bits before
  // the Character's.
  GameEntity_WriteStateBits(this, w);
  Character_WriteInitialState(this, w);
}
