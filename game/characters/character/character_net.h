// The Character on the other machines: the player's replicated body state
// (`PlayerNetState`, messages 32822 plain and 32823 bit-packed), the
// 176-byte creation record of message 152 and the Character's part of the
// initial state that a joining machine reads into its body.
//
//   PlayerNetState s;
//   PlayerNetState_Build(&s, body);
//   PlayerNetState_Write(s, &writer);            // 32823
//   if (!PlayerNetState_Read(&s, &reader)) ...   // refused: non-finite values
//
//   uint8_t record[kCharacterCreateRecordBytes];
//   CharacterCreateRecord_Fill(record, c);       // then message 152
#pragma once
#include <cstdint>

#include "foundation/math/quat.h"
#include "foundation/math/vec.h"

class Character;
struct Actor;
struct BitReader;
struct BitWriter;

struct PlayerNetState {
  Vec3 lookDir{0, 0, 0};
  Vec3 velocity{0, 0, 0};
  Vec3 position{0, 0, 0};
  Quat rotation{0, 0, 0, 1};
  uint32_t speedMode = 0;
  uint32_t postureState = 0;
  uint8_t isFlag5 = 0, isFlag7 = 0, isStance0 = 0, isStance1 = 0, isStance3 = 0, isFlag6 = 0;
  uint8_t idle = 0, ledgeBelow = 0;
  uint32_t moveState = 0;
};
// The plain form's fields: the first 72 bytes of message 32822's 88.
constexpr uint32_t kPlayerNetStateRawBytes = 72;

void PlayerNetState_Build(PlayerNetState* s, Actor* body);
void PlayerNetState_Write(const PlayerNetState& s, BitWriter* w);
// The exact inverse of the write; bits past the end read as zeros and a
// clear look bit keeps `lookDir` as it was. False when a position,
// rotation, look or velocity component is not finite.
bool PlayerNetState_Read(PlayerNetState* s, BitReader* r);
// The plain little-endian form of message 32822. ReadRaw refuses a size
// below 72 bytes and non-finite values.
void PlayerNetState_WriteRaw(const PlayerNetState& s, uint8_t out[kPlayerNetStateRawBytes]);
bool PlayerNetState_ReadRaw(PlayerNetState* s, const uint8_t* bytes, uint32_t size);
bool PlayerNetState_IsFinite(const PlayerNetState& s);
// The posture type the stance bools name (0, 1, 3, else 2).
uint32_t PlayerNetState_PostureType(const PlayerNetState& s);

// The creation record of message 152 (byte offsets).
constexpr uint32_t kCharacterCreateRecordBytes = 176;
constexpr uint32_t kCreateAnimStart = 52, kCreateAnimIndex = 56, kCreateAnimPosition = 60, kCreateAnimRotation = 72,
                   kCreateAnimFlags = 88, kCreateFacing = 92, kCreateAim = 104, kCreateNoise = 116,
                   kCreatePosture = 120, kCreateFlags = 124, kCreateSeatFlags = 128, kCreateStateFlags = 132,
                   kCreateStateTime = 136, kCreatePlayerInfo = 140, kCreateAlert = 144, kCreateWeight1000 = 148,
                   kCreateWeight1001 = 152, kCreateFlagCarry = 156, kCreateTracked = 160, kCreateTarget = 164,
                   kCreateDownedEnd = 168, kCreateReviveEnd = 172;
constexpr float kAnimStartUnset = -1.0e30f;

// The GameEntity creation block, then the Character's fields and flag word.
void CharacterCreateRecord_Fill(uint8_t* record, Character* c);
// The brain's words of the record (alert, target, tracked id, awareness
// weights and the knowledge and alert bits, bit 24 set); nothing while the
// Character has no brain or the AI gives no part for it.
void CharacterCreateRecord_FillBrain(uint8_t* record, Character* c);
// Rebuilds the z of a unit vector from x and y and the sign bit.
float CharacterNet_RebuildZ(float x, float y, bool positive);
// Posts message 152 with the record to every machine, marks the Character
// created (modeFlags bit 0) and clears modeFlags bit 9.
void Character_SendCreate(Character* c);
// The same record with the body's own place (position and orientation)
// in its transform: the record of a death, which tells the other machines
// where the soldier's fall begins (the Character follows its body a frame
// behind).
void Character_SendCreateAt(Character* c, const Vec3& position, const Matrix3& orientation);
// The network-descriptor callback of classes 32769 and 32770: true (the
// descriptor built) for message type 152 only.
bool CharacterNet_DescribeClass(uint32_t messageType, uint32_t classId);

// The Character's part of the initial state, after the GameEntity's bits.
void Character_WriteInitialState(Character* c, BitWriter* w);
// The animation start time as the 32-bit whole number of seconds the
// initial state carries: the unset time and values outside the unsigned
// range travel as 0.
uint32_t CharacterNet_AnimStartWord(float t);

// The game's table of team base positions in the flag games (types 8 and
// 12) and its companion bytes, cleared when an entry is replicated.
constexpr uint32_t kTeamBaseCount = 8;
Vec3* CharacterNet_TeamBases();
uint8_t* CharacterNet_TeamBaseFlags();

// Applies a decoded remote player state to the Character (game state 8
// only, nothing while stateFlags bit 9 is set).
void Character_ApplyPlayerNetState(Character* c, const PlayerNetState& s, float time);
