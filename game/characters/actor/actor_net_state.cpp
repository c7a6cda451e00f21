// The body's replicated state: the complete block of a copy that is made
// or refreshed, and the update records of message 152.
#include "game/characters/actor/actor_net_state.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "animation/services/game_weapons_holders.h"
#include "app/console.h"
#include "foundation/streams/bit_stream.h"
#include "foundation/streams/chunk_stream.h"
#include "foundation/time/clock.h"
#include "game/characters/actor/actor.h"
#include "game/characters/actor/actor_control.h"
#include "game/characters/actor/actor_movement.h"
#include "game/characters/actor/actor_net_update_steps.h"
#include "game/characters/actor/actor_update.h"
#include "game/characters/actor/actor_voice.h"
#include "game/characters/actor/actor_weapons.h"
#include "game/characters/character/character.h"
#include "game/characters/character/character_appearance.h"
#include "game/characters/character/character_net.h"
#include "game/characters/character/corpse_loot.h"
#include "entity/objects/services/object_model.h"
#include "foundation/streams/attrib_set.h"
#include "foundation/containers/string.h"
#include "foundation/text/name_hash.h"
#include "resources/blueprint.h"
#include "game/characters/moves/actor_move_set.h"
#include "game/characters/moves/actor_moves.h"
#include "game/entities/base/game_entity_body.h"
#include "game/flow/game_flow.h"
#include "game/flow/levels/game_type.h"
#include "game/flow/services/mp_service.h"
#include "game/flow/services/game_multiplayer_teams.h"
#include "network/base/net_bits.h"
#include "network/base/net_game.h"

namespace {

// The largest state block a body sends (the entity's state stream).
constexpr uint32_t kMaxStateBlock = 352;
// This is a mask, while SetFlag takes a bit number. Actor_ApplyNetState writes the same flag with
// SetFlag(a, 18, ...), so the two must change together.
constexpr uint32_t kFlagNetDriven = 1u << 18;

bool Finite3(const Vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// One bit tells whether a direction follows. Without it the result is the zero vector, which
// passes the finite check in ActorNetState_Decode and so reaches the body as a zero direction.
Vec3 ReadOptionalUnit(BitReader* r) {
  if (!BitReader_ReadBit(r)) return Vec3{0, 0, 0};
  float f[3] = {0, 0, 0};
  BitReader_ReadUnitVector(r, f);
  return ActorNet_Renormalise(Vec3{f[0], f[1], f[2]});
}

// Takes the bit's number, not its mask: SetFlag(a, 5, true) ors in 0x20.
void SetFlag(Actor* a, uint32_t bit, bool on) {
  if (on) a->flags |= 1u << bit;
  else a->flags &= ~(1u << bit);
}

// Copies the bytes because a field in a byte record need not be aligned. There is no bounds check
// here: Actor_ApplyNetUpdate compares the record's size with kCharacterCreateRecordBytes before
// its first read.
uint32_t U32(const uint8_t* r, uint32_t at) {
  uint32_t v;
  std::memcpy(&v, r + at, 4);
  return v;
}
float F32(const uint8_t* r, uint32_t at) {
  float v;
  std::memcpy(&v, r + at, 4);
  return v;
}
bool Bit(uint32_t word, uint32_t bit) { return ((word >> bit) & 1u) != 0; }
// `at` is a byte offset and `count` a number of floats, so a count of 7 covers 28 bytes.
bool RecordFloatsFinite(const uint8_t* r, uint32_t at, uint32_t count) {
  for (uint32_t i = 0; i < count; ++i)
    if (!std::isfinite(F32(r, at + 4 * i))) return false;
  return true;
}

// The body belongs to the local player and is not driven from the network.
bool OwnAndNotDriven(const Actor* a) { return Actor_IsLocalPlayers(a) && !(a->flags & kFlagNetDriven); }

void MakeWeaponHolder(Actor* a) {
  if (a->weaponHolder) return;
  Actor_CreateWeaponHolder(a);
}

// Stores the value times 100, with a full 1.0 replaced by 1e30: 0.5 becomes 50, 1.0 becomes 1e30.
// A negative time stands for the current game time.
void PushNetValue(InterpolatedFloat* v, float value, float time) {
  const float scaled = value * 100.0f;
  InterpolatedFloat_AddSample(v, scaled == 100.0f ? 1e30f : scaled, time < 0.0f ? GameClock_Time() : time);
}

}  // namespace

// Compares the squared length with 1, so a vector that is already unit within 1e-5 comes back
// unchanged bit for bit. A length of 1.01 gives 1.0201 and is normalised; the zero vector stays
// zero and is never divided by its length.
Vec3 ActorNet_Renormalise(Vec3 v) {
  const float sq = Vec3_LengthSq(v);
  if (sq > 0.0f && std::fabs(sq - 1.0f) >= 1e-5f) Vec3_Normalize(&v);
  return v;
}

// Small differences keep the local value, so a countdown does not jitter with each record. Stored
// 12.4 against replicated 11.9 stays 12.4; against 10.9 the gap is 1.5 and 10.9 is taken. A gap of
// exactly 1 also keeps the stored value.
void ActorNet_AdoptTime(float* stored, float replicated) {
  if (std::fabs(*stored - replicated) > 1.0f) *stored = replicated;
}

// Fills only `s` and leaves the body alone, so the caller can still refuse the block. The fields
// carry no tags: each read starts where the last one ended, and adding, dropping or reordering one
// shifts everything after it unless the writer changes alike.
bool ActorNetState_Decode(BitReader* r, ActorNetState* s) {
  s->look = ReadOptionalUnit(r);
  s->aim = ReadOptionalUnit(r);
  s->animStart = float(BitReader_ReadBits(r, 32));
  s->animIndex = BitReader_ReadBits(r, 32);
  NetBits_ReadQuantisedVector(&s->animPosition, r);
  Quat_Decompress32(BitReader_ReadBits(r, 32), &s->animRotation);
  s->animFlags = BitReader_ReadBits(r, 3);
  s->controllerId = NetBits_ReadOptionalId(r);
  // Eight bits are read but two are kept, since callers or this value straight into the body's
  // flags, where higher bits would set unrelated ones. A received 6 becomes 2.
  s->support = BitReader_ReadBits(r, 8) & 3u;
  s->playerBody = BitReader_ReadBit(r);
  s->netDriven = BitReader_ReadBit(r);
  s->dead = BitReader_ReadBit(r);
  s->deadPose = NetBits_ReadOptionalUInt32(r);
  s->flag26 = BitReader_ReadBit(r);
  s->flag5 = BitReader_ReadBit(r);
  s->speedMode = BitReader_ReadBits(r, 3);
  s->stance = BitReader_ReadBits(r, 3);
  for (uint32_t& k : s->skinKeys) k = NetBits_ReadOptionalUInt32(r);
  s->trackedId = int32_t(BitReader_ReadBits(r, 32));
  s->spawnFlags = 0;
  // Thirteen single bits, lowest first; the count matches the 0x1FFF mask with which
  // Actor_ApplyNetState merges them into the body's flags.
  for (uint32_t i = 0; i < 13; ++i) s->spawnFlags |= uint32_t(BitReader_ReadBit(r)) << i;
  s->vehicleId = NetBits_ReadOptionalId(r);
  s->faceKey = NetBits_ReadOptionalUInt32(r);
  s->headAttachKey = NetBits_ReadOptionalUInt32(r);
  s->rankKey = NetBits_ReadOptionalUInt32(r);
  s->elementsKey = NetBits_ReadOptionalUInt32(r);
  s->claimId = NetBits_ReadOptionalId(r);
  s->homeFromBody = BitReader_ReadBit(r);
  s->weaponsDropped = BitReader_ReadBit(r);
  s->heldBodyId = NetBits_ReadOptionalId(r);
  s->holderId = NetBits_ReadOptionalId(r);
  s->corpsePlaced = BitReader_ReadBit(r);
  s->teamCount = 0;
  // The bases are present only in game types 8 and 12, and their number comes from this machine's
  // game type, not from the block. Both sides must therefore agree on the type and the team count
  // before the block is read.
  const uint32_t type = GameType_Current();
  if (type == 8 || type == 12) {
    const uint32_t teams = GameType_GetTeamCount();
    for (uint32_t t = 0; t < teams; ++t) {
      Vec3 p;
      BitReader_ReadPackedFloat(r, &p.x);
      BitReader_ReadPackedFloat(r, &p.y);
      BitReader_ReadPackedFloat(r, &p.z);
      // Every team's three floats are read, but those beyond the array's size are dropped, so
      // teamCount never exceeds kActorNetTeamBases.
      if (t < kActorNetTeamBases) s->teamBases[s->teamCount++] = p;
    }
  }
  const Quat& q = s->animRotation;
  // Checked once everything is read: one NaN or infinity in a direction, the animation's place or
  // a stored team base refuses the whole block.
  bool ok = Finite3(s->look) && Finite3(s->aim) && Finite3(s->animPosition) && std::isfinite(q.x) &&
            std::isfinite(q.y) && std::isfinite(q.z) && std::isfinite(q.w);
  for (uint32_t t = 0; t < s->teamCount; ++t) ok = ok && Finite3(s->teamBases[t]);
  return ok;
}

// The direction replaces the old one at once; unlike the look there is no blending, and the time
// is ignored. A direction that is not finite leaves the last good one.
void Actor_PushAimSample(Actor* a, const Vec3& direction, float /*time*/) {
  if (Finite3(direction)) a->aimPoint = direction;
}

// Starts from the body's own blueprint entry. A player body with index 3 takes "CharSounds_Vok3"
// instead, and index 0 keeps the own entry. Once the numbered entry is chosen there is no falling
// back, so the result can be null and callers must test it.
const AttribSet* ActorNet_VoiceEntry(Actor* a, int32_t index) {
  const AttribSet* entry = Blueprint_FindProperty(a->blueprintKey, a->blueprintEntry);
  // The index is compared unsigned: a negative one (no lobby player) fails.
  if (Actor_IsPlayerBody(a) && index != 0 && uint32_t(index) <= uint32_t(Character_GetTotalCharacters())) {
    char name[40];
    std::snprintf(name, sizeof name, "CharSounds_Vok%d", index);
    entry = Blueprint_FindProperty(NameHash_Compute("CharSounds"), NameHash_Compute(name));
  }
  return entry;
}

int32_t ActorNet_VoiceIndex(const Actor* a) {
  // Single player uses the selected character's number. Other game types that are not adversarial
  // give 0, which makes ActorNet_VoiceEntry keep the body's own entry.
  if (GameType_IsSinglePlayer()) return int32_t(Character_SelectedNumber());
  if (!GameType_IsAdversarial()) return 0;
  // The character the body's lobby player chose; -1 without that player.
  int32_t choice = -1;
  return GameMultiplayerTeams_Get()->Lobby_CharacterChoice(a->playerId, &choice) ? choice : -1;
}

namespace {
constexpr uint32_t kAttachmentNameTable = 0x843A3731u;

// The part name an attachment-name entry gives: its first text value.
const char* AttachmentPartName(uint32_t key) {
  // Key 0 means no part and gives null, as does an unknown key. Entries that are not text, or are
  // empty text, are passed over until a usable one is found.
  const AttribSet* entry = key ? Blueprint_FindProperty(kAttachmentNameTable, key) : nullptr;
  if (!entry) return nullptr;
  for (uint32_t i = 0; i < entry->count; ++i) {
    const AttribValue& v = entry->entries[i].value;
    if (v.type == kAttribType_String && v.str && v.str->data && v.str->data[0]) return v.str->data;
  }
  return nullptr;
}

void AttachAppearancePart(ObjectModel* model, uint32_t key) {
  if (const char* name = AttachmentPartName(key)) model->AttachSetPartByName(name);
}
}  // namespace

void ActorNet_AttachAppearance(Actor* a, uint32_t headAttachKey, uint32_t elementsKey) {
  ObjectModel* model = a->GetModelInstance();
  if (!model || !model->HasAttachmentSet()) return;
  AttachAppearancePart(model, headAttachKey);
  const AttribSet* elements = elementsKey ? Blueprint_FindProperty(kCharactersBlueprint, elementsKey) : nullptr;
  if (!elements) return;
  for (uint32_t i = 0; i < elements->count; ++i) {
    // The body's id picks the parts, so machines that share the id and the table agree without
    // sending the choice. Entry i is taken when i + 1 divides the id: id 6 takes entries 0, 1, 2
    // and 5. Entry 0 is taken by every body, and reordering the table changes who wears what.
    if (a->guid % (i + 1) != 0) continue;
    // A name-hash value, or a text value taken by its name hash.
    const AttribValue& v = elements->entries[i].value;
    uint32_t key = 0;
    if (v.type == kAttribType_Hash) key = v.hash;
    else if (v.type == kAttribType_String && v.str && v.str->data) key = NameHash_Compute(v.str->data);
    if (key) AttachAppearancePart(model, key);
  }
}

void ActorNet_ApplyVoiceAndTuning(Actor* a) {
  const int32_t index = ActorNet_VoiceIndex(a);
  if (const AttribSet* entry = ActorNet_VoiceEntry(a, index)) {
    const uint32_t base = NameHash_Compute("base");
    // Another player's body reads its sounds from a different key than the local player's and the
    // soldiers' bodies do; both fall back to "base" when the entry lacks the key.
    const bool remotePlayer = Actor_IsPlayerBody(a) && !Actor_IsPlayerControlled(a);
    const uint32_t key = remotePlayer ? AttribSet_GetHash(entry, 0x2751B0FFu, base)
                                      : AttribSet_GetHash(entry, NameHash_Compute("ActorSounds"), base);
    Actor_LoadVoiceKeys(a, key);
  }
  const uint32_t player = NameHash_Compute("Player");
  if (const AttribSet* health = Blueprint_FindProperty(player, NameHash_Compute("Health"))) {
    // The tuning values are percentages of the body's maximum health: with maxHealth 150 and the
    // default 20 the level is 30. They are computed here once, so a later change of maxHealth does
    // not move them.
    a->lowHealthMixLevel = a->maxHealth * 0.01f * AttribSet_GetFloat(health, 0xEB92699Cu, 20.0f);
    a->lowHealthLoopLevel = a->maxHealth * 0.01f * AttribSet_GetFloat(health, 0xA71D9722u, 20.0f);
    a->lowHealthSound = AttribSet_GetHash(health, NameHash_Compute("LowHealth"), 0);
    a->deathMusicState = AttribSet_GetHash(health, 0xF857B7EDu, 0);
  }
  if (const AttribSet* idle = Blueprint_FindProperty(player, 0xCF760BF4u))
    a->idleDelay = AttribSet_GetFloat(idle, 0x7E732530u, 10.0f);
}

// Reads a length, then a block of that many bytes, then optionally the weapon holder's state. A
// length of 0 is a valid empty state: it returns true and changes nothing. False means the block
// was not applied as a whole.
bool Actor_ApplyNetState(Actor* a, ChunkReader* stream, float time) {
  if (ChunkReader_BytesAvailable(stream) < 4) return false;
  uint32_t length = 0;
  ChunkReader_ReadU32(stream, &length);
  if (length == 0) return true;
  // The length is checked against what the stream holds and against the
  // largest block a body sends; the block is read into a fixed buffer.
  if (ChunkReader_BytesAvailable(stream) < length) {
    Console_PrintfNarrow("Body %u: state block of %u bytes in a shorter stream; not read", a->guid, length);
    return false;
  }
  if (length > kMaxStateBlock) {
    Console_PrintfNarrow("Body %u: state block of %u bytes is too long; not read", a->guid, length);
    // The oversized block is stepped over, so the stream stands behind it for whoever reads next.
    ChunkReader_SkipChecked(stream, length);
    return false;
  }
  uint8_t block[kMaxStateBlock];
  if (!ChunkReader_ReadChecked(stream, block, length)) return false;
  BitReader r;
  BitReader_Init(&r, block, length * 8);
  // The body keeps its own category and takes the Character's entry, which
  // its animation controller and moves read their sets from.
  const uint32_t category = a->blueprintKey, ownEntry = a->blueprintEntry;
  // The base's fields come first in the same bit reader, and the decode below continues where they
  // end. This call can change the blueprint key and entry, which is why both were saved above.
  GameEntityBody_ReadStateBits(a, &r, time);
  const uint32_t entry = a->blueprintEntry;
  a->blueprintKey = category;
  a->blueprintEntry = entry ? entry : ownEntry;
  ActorNetState s;
  if (!ActorNetState_Decode(&r, &s)) {
    Console_PrintfNarrow("Body %u: state block with values out of range; not applied", a->guid);
    return false;
  }
  SetFlag(a, 3, false);
  if (s.controllerId != kEntityGuidNone && Game_IsLocalPlayerEntity(s.controllerId)) SetFlag(a, 3, true);
  // Must come before the control set-up: OwnAndNotDriven reads this bit to decide whether the
  // local player's body accepts the sender's support bits.
  SetFlag(a, 18, s.netDriven != 0);
  // The block can only set the dead flag; a block without it does not bring a dead body back.
  if (s.dead) a->flags |= kActorFlagDeadReplicated;
  a->deadPoseAnim = s.deadPose;
  SetFlag(a, 26, s.flag26 != 0);
  // Control set-up.
  if (s.playerBody) {
    // The tests for what already exists let the same function serve a new copy and a refresh: a
    // body that already has its role, controller, holder or move set keeps it.
    if (!Actor_IsPlayerBody(a)) Actor_BecomePlayerBody(a, s.controllerId);
    if (!a->animController) Actor_CreateAnimController(a);
    // The local player's own body keeps its support bits, because this machine decides them,
    // unless the body is driven from the network.
    if (!OwnAndNotDriven(a)) a->flags = (a->flags & ~kActorFlagSupportMask) | s.support;
  } else {
    if (!Actor_IsAIBody(a)) Actor_BecomeAIBody(a, kEntityGuidNone);
    a->flags = (a->flags & ~kActorFlagSupportMask) | s.support;
    if (a->blueprintEntry) {
      if (!a->animController) Actor_CreateAnimController(a);
      Actor_PlayAnimRecord(a, s.animStart, s.animIndex, s.animPosition, s.animRotation, s.animFlags);
    }
  }
  MakeWeaponHolder(a);
  if (!a->moveController) Actor_BuildMoveSet(a);
  Actor_SetLookPoint(a, s.look, GameClock_Time());
  Actor_PushAimSample(a, s.aim, GameClock_Time());
  if (!Actor_IsLocalPlayers(a)) {
    SetFlag(a, 5, s.flag5 != 0);
    Actor_SetSpeedMode(a, s.speedMode);
  }
  a->flags |= 1u << 14;
  Actor_SetStance(a, s.stance, true);
  // The holder's state follows when the sender wrote one.
  if (a->weaponHolder && ChunkReader_BytesAvailable(stream) > 0 &&
      !GameWeaponsHolders_Get()->WeaponHolder_ReadNetState(a->weaponHolder, stream)) {
    // An unread holder state is only reported. The rest of the block is already decoded and still
    // applied, and the function returns true.
    Console_PrintfNarrow("Body %u: weapon holder state not read", a->guid);
  }
  a->trackedId = s.trackedId;
  ActorNet_ApplyVoiceAndTuning(a);
  // Replaces the low 13 bits and keeps those above them, which are not part of the block.
  a->spawnFlags = (a->spawnFlags & ~0x1FFFu) | s.spawnFlags;
  a->spawnVehicleId = s.vehicleId;
  for (uint32_t i = 0; i < 3; ++i) a->appearanceKeys[i] = s.skinKeys[i];
  a->appearanceKeys[3] = s.faceKey;
  a->rankKey = s.rankKey;
  a->elementsKey = s.elementsKey;
  a->headAttachKey = s.headAttachKey;
  a->claimId = s.claimId;
  a->homeFromBody = s.homeFromBody;
  a->weaponsDropped = s.weaponsDropped;
  a->heldBodyId = s.heldBodyId;
  a->holderId = s.holderId;
  a->corpsePlaced = s.corpsePlaced;
  ActorNet_AttachAppearance(a, s.headAttachKey, s.elementsKey);
  if (s.corpsePlaced) Actor_UpdateTeamMarkers(a);
  if (Actor_IsPlayerControlled(a)) {
    // The team bases are shared by the whole game rather than held per body, so only the block of
    // the body the local player controls writes them. The index is held within both the decoded
    // count and the shared array.
    for (uint32_t t = 0; t < s.teamCount && t < kTeamBaseCount; ++t) {
      CharacterNet_TeamBases()[t] = s.teamBases[t];
      CharacterNet_TeamBaseFlags()[t] = 0;
    }
  }
  return true;
}

// The record is checked in full before the body is touched, so a refused one leaves no trace. Then
// come flags and placement, which every body gets; a dead body stops there, and a living one goes
// on to role, animation, weapons, look and timers.
void Actor_ApplyNetUpdate(Actor* a, const uint8_t* rec, uint32_t size, float time, bool allowTeleport) {
  if (!rec || size < kCharacterCreateRecordBytes) {
    Console_PrintfNarrow("Body %u: update record of %u bytes, %u needed; not applied", a->guid, size,
                         kCharacterCreateRecordBytes);
    return;
  }
  const uint32_t A = U32(rec, kCreateFlags);
  const uint32_t B = U32(rec, kCreateSeatFlags);
  const float look[2] = {F32(rec, kCreateFacing), F32(rec, kCreateFacing + 4)};
  const float aim[2] = {F32(rec, kCreateAim), F32(rec, kCreateAim + 4)};
  Vec3 position;
  std::memcpy(&position, rec + 20, 12);
  // Fixed places in the record: the rotation fills bytes 4 to 19, the position bytes 20 to 31.
  const Quat rotation{F32(rec, 4), F32(rec, 8), F32(rec, 12), F32(rec, 16)};
  const float sampleTime = F32(rec, kCreateStateTime);
  // Besides NaN and infinity this refuses a rotation of almost no length, which could not be
  // normalised further down. The dot product is the squared length, so the limit 1e-12 means a
  // length of about 1e-6.
  if (!std::isfinite(look[0]) || !std::isfinite(look[1]) || !std::isfinite(aim[0]) || !std::isfinite(aim[1]) ||
      !Finite3(position) || !std::isfinite(rotation.x) || !std::isfinite(rotation.y) || !std::isfinite(rotation.z) ||
      !std::isfinite(rotation.w) || !(Quat_Dot(rotation, rotation) > 1e-12f) || !std::isfinite(F32(rec, 32)) ||
      !std::isfinite(sampleTime) || !RecordFloatsFinite(rec, kCreateAnimPosition, 7)) {
    Console_PrintfNarrow("Body %u: update record with values out of range; not applied", a->guid);
    return;
  }
  // Asked once, before the record changes any flag, and used three times: for the base's
  // transform, the history sample and the place of death.
  const bool teleport = ActorNetUpdate_Teleports(a, allowTeleport);
  ActorNetUpdate_NetDriven(a, Bit(A, 16));
  SetFlag(a, 23, Bit(A, 20));
  SetFlag(a, 27, Bit(A, 21));
  // The base's block: its transform only when this record may place the
  // body, and then at the sender's state time while the sender applies a
  // remote player's state (bit 5). On a client every record's sample time
  // (the host's, or the state's time as the host put it on its clock) is
  // the host's: the body's history reads it against the host's clock, which
  // counts the frames a loaded machine's game time cuts short.
  const bool client = NetGame_IsNetworked() && !NetGame_IsAuthority();
  GameEntityBody_ApplyNetUpdate(a, rec, size, time, teleport && !Bit(A, 5) && !client);
  PlacedObject_SetQuerySuppressed(a, !Bit(A, 6));
  // With teleport set, an authority or unnetworked game places the body through the base when bit
  // 5 is clear and through a sample at the sender's state time when it is set. A client always
  // uses a sample, at `time` when bit 5 is clear, but then an attached body gets no placement at
  // all.
  if (teleport && (Bit(A, 5) || (client && !a->IsAttached()))) {
    Quat q = rotation;
    Quat_Normalize(&q);
    PlacedObject_SetHostTransformSample(a, position, q, Bit(A, 5) ? sampleTime : time);
  }
  SetFlag(a, 31, Bit(A, 25));
  SetFlag(a, 13, Bit(A, 14));
  a->spawnFlags = (a->spawnFlags & ~0x1FFFu) | (B & 0x1FFFu);
  const uint32_t type = GameType_Current();
  if (type == 8 || type == 12) ActorNetUpdate_CorpsePlaced(a, Bit(A, 26), F32(rec, kCreateFlagCarry));
  if (Actor_IsAIBody(a)) {
    // A network client's own copies of the soldiers send records without
    // their brains' part (bit 24 clear): what the soldier knows stays the
    // host's.
    if (Bit(A, 24) || !NetGame_IsNetworked() || NetGame_IsAuthority()) {
      a->lastHitPart = U32(rec, kCreateAlert);
      a->lastHitId = U32(rec, kCreateTarget);
      // The sender's brain decides the copy's alert state (the awareness
      // count and the tags ask it of the body).
      a->alertState = int32_t(a->lastHitPart & 3u);
      SetFlag(a, 20, Bit(A, 17));
      SetFlag(a, 21, Bit(A, 18));
      PushNetValue(&a->netValueA, F32(rec, kCreateWeight1000), time);
      PushNetValue(&a->netValueB, F32(rec, kCreateWeight1001), time);
    }
  } else {
    SetFlag(a, 24, Bit(A, 15));
    ActorNetUpdate_ScopeOverlay(a);
  }
  // Zero health counts as dead even before the flag arrives. Returning here keeps the record's
  // stance, animation and speed from being laid over the fall.
  if (Actor_IsDeadReplicated(a) || a->health <= 0.0f) {
    // The record's transform is the host's place of the soldier as he died
    // (the one a client's history took above).
    const NetDeathPlace place{position, rotation};
    ActorNetUpdate_FallWhenDead(a, teleport && client && !a->IsAttached() ? &place : nullptr);
    return;
  }
  const uint32_t support = U32(rec, kCreateStateFlags) & 3u;
  // The first set bit wins in the order 7, 8, 9: bit 7 gives stance 0, bit 8 gives 1, bit 9 gives
  // 3, none gives 2. With 8 and 9 both set the stance is 1, though bit 9 still updates the downed
  // time below.
  const uint32_t stance = Bit(A, 7) ? 0 : (Bit(A, 8) ? 1 : (Bit(A, 9) ? 3 : 2));
  if (Bit(A, 0)) {
    if (!Actor_IsPlayerBody(a)) Actor_BindToPlayerRecord(a);
    if (!OwnAndNotDriven(a)) a->flags = (a->flags & ~kActorFlagSupportMask) | support;
  } else {
    if (!Actor_IsAIBody(a)) Actor_BecomeAIBody(a, kEntityGuidNone);
    a->flags = (a->flags & ~kActorFlagSupportMask) | support;
    // A soldier takes speed and stance straight from the record. A player body gets them further
    // down, where the speed first goes through ActorNetUpdate_SpeedMode and the local player's own
    // undriven body is left out.
    Actor_SetSpeedMode(a, U32(rec, kCreateNoise));
    Actor_SetStance(a, stance, true);
  }
  ActorNetUpdate_AnimRecord(a, rec);
  a->trackedId = int32_t(U32(rec, kCreateTracked));
  MakeWeaponHolder(a);
  if (!Actor_IsLocalPlayers(a) || (a->flags & kFlagNetDriven)) {
    SetFlag(a, 22, Bit(A, 19));
    a->moveMode = (A >> 22) & 7u;
    Actor_SetPostureCode(a, U32(rec, kCreatePosture));
    // The record holds only x and y. For a unit vector those fix z except for its sign (0.6 and 0
    // leave 0.8 or -0.8), so one bit accompanies each pair.
    const Vec3 lookDir{look[0], look[1], CharacterNet_RebuildZ(look[0], look[1], Bit(A, 3))};
    const Vec3 aimDir{aim[0], aim[1], CharacterNet_RebuildZ(aim[0], aim[1], Bit(A, 4))};
    const Character* c = CharacterRegistry_Find(a->guid);
    // The look is taken only for other players' bodies, or where no character is registered under
    // the id. A soldier's look and that of the local player's driven body stay as they are, while
    // the aim below is set for them too.
    if ((!c || Character_IsPlayer(c)) && !Actor_IsLocalPlayers(a)) Actor_SetLookPoint(a, lookDir, time);
    Actor_PushAimSample(a, aimDir, time);
    if (Actor_IsPlayerBody(a)) {
      Actor_SetSpeedMode(a, ActorNetUpdate_SpeedMode(a, U32(rec, kCreateNoise)));
      Actor_SetStance(a, stance, false);
      ActorNetUpdate_Airborne(a, Bit(A, 12));
    }
    SetFlag(a, 5, Bit(A, 1));
    SetFlag(a, 7, Bit(A, 2));
    SetFlag(a, 10, Bit(A, 13));
  }
  ActorNetUpdate_EnableBody(a);
  const float now = GameClock_Time();
  // The record carries end times, turned here into time left: an end of 130 at clock 118 gives 12.
  // ActorNet_AdoptTime then keeps a stored 12.6 but replaces 14.
  if (Bit(A, 9)) ActorNet_AdoptTime(&a->downedTimeLeft, F32(rec, kCreateDownedEnd) - now);
  if (Bit(A, 10)) {
    ActorNet_AdoptTime(&a->reviveTimeA, F32(rec, kCreateReviveEnd) - now);
    a->reviveFlags[2] = 1;
  } else {
    // Without bit 10 the revival time is cleared at once, not through ActorNet_AdoptTime, which
    // would keep a remainder of 1 or less.
    a->reviveTimeA = 0.0f;
    a->reviveFlags[2] = 0;
  }
  // The player controlled here is left out, so a record cannot start or stop his own reviving.
  if (!Actor_IsPlayerControlled(a)) Actor_SetReviving(a, Bit(A, 11));
}

bool Actor::ReadState(ChunkReader* stream, float time) { return Actor_ApplyNetState(this, stream, time); }
