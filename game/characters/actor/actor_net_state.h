// The body's replicated state on the machines that do not drive it: the
// complete state block (`ApplyNetState`, the body's ReadState) and the
// update record of message 152 (`ApplyNetUpdate`).
//
//   ActorNetState s;
//   BitReader r; BitReader_Init(&r, bytes, length * 8);
//   if (ActorNetState_Decode(&r, &s)) ...         // the Actor part only
//   Actor_ApplyNetState(body, &stream, time);      // u32 L, L bytes, holder
#pragma once
#include <cstdint>

#include "foundation/math/quat.h"
#include "foundation/math/vec.h"

class ChunkReader;
struct Actor;
struct AttribSet;
struct BitReader;

constexpr uint32_t kActorNetTeamBases = 8;

// The Actor part of the state block, field by field.
struct ActorNetState {
  Vec3 look{0, 0, 0};
  Vec3 aim{0, 0, 0};
  float animStart = 0.0f;
  uint32_t animIndex = 0;
  Vec3 animPosition{0, 0, 0};
  Quat animRotation{0, 0, 0, 1};
  uint32_t animFlags = 0;
  uint32_t controllerId = 999;
  uint32_t support = 0;
  uint8_t playerBody = 0, netDriven = 0, dead = 0;
  uint32_t deadPose = 0;
  uint8_t flag26 = 0, flag5 = 0;
  uint32_t speedMode = 0, stance = 0;
  uint32_t skinKeys[3] = {0, 0, 0};
  int32_t trackedId = -1;
  uint32_t spawnFlags = 0;
  uint32_t vehicleId = 999;
  uint32_t faceKey = 0, headAttachKey = 0, rankKey = 0, elementsKey = 0;
  uint32_t claimId = 999;
  uint8_t homeFromBody = 0, weaponsDropped = 0;
  uint32_t heldBodyId = 999, holderId = 999;
  uint8_t corpsePlaced = 0;
  uint32_t teamCount = 0;
  Vec3 teamBases[kActorNetTeamBases] = {};
};

// A unit direction as the body stores it: renormalised when its squared
// length is off by 1e-5 or more; the zero vector stays zero.
Vec3 ActorNet_Renormalise(Vec3 v);
// Decodes the Actor part (fields 1 to 32; the team bases in game types 8
// and 12). Missing bits read as 0, 999 or absent. False when a decoded
// direction, position or rotation is not finite.
bool ActorNetState_Decode(BitReader* r, ActorNetState* out);
// Reads the body's complete state: u32 L (0: nothing more), L bytes
// bounded by what the stream holds (else nothing is decoded and false),
// then the weapon holder's own state.
bool Actor_ApplyNetState(Actor* a, ChunkReader* stream, float time);
// Applies message 152's 176-byte record (shorter ones are refused).
void Actor_ApplyNetUpdate(Actor* a, const uint8_t* record, uint32_t size, float time, bool allowTeleport);
// Stores an aim direction: in the two-entry history when the body keeps
// one and the sample is newer, else in `aimPoint`.
void Actor_PushAimSample(Actor* a, const Vec3& direction, float time);
// Adopts a replicated remaining time only when it is more than 1 s off.
void ActorNet_AdoptTime(float* stored, float replicated);
// The voice entry of a body: its own blueprint entry, or for a player body
// with a character index I in 1..Character_GetTotalCharacters (compared
// unsigned) the entry "CharSounds_Vok%i" of blueprint CharSounds.
const AttribSet* ActorNet_VoiceEntry(Actor* a, int32_t index);
// The appearance parts of a body whose model has an attachment set: the
// head attachment key and the elements of the appearance set (element i
// only on bodies whose GUID is divisible by i + 1), each looked up in the
// attachment-name table (blueprint 0x843A3731) whose entry's first text
// value names the part. Keys that find nothing attach nothing.
void ActorNet_AttachAppearance(Actor* a, uint32_t headAttachKey, uint32_t elementsKey);
// The voice keys and the low-health and idle tuning of the Player blueprint.
void ActorNet_ApplyVoiceAndTuning(Actor* a);
// The character index of a body's voice set: the selected number in single
// player, the lobby player's choice in an adversarial game (-1 without that
// player), else 0.
int32_t ActorNet_VoiceIndex(const Actor* a);
