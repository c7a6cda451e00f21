// The records the GameWeapons seams hand over (see docs/seams.md).
#pragma once
#include <cstdint>

struct Actor;
class Character;
struct NetMessage;
struct Vec3;
struct AttribSet;
struct Aabb;
struct Matrix3;
class EntityCore;
class ObjectModel;
class ModelInstance;
class ChunkReader;
using ChunkWriter = ChunkReader;
// A character's, vehicle's or turret's weapon holder, made and owned by the
// weapons; the characters hold it by pointer only.
struct WeaponHolder;

// The weapon holder's groups.
constexpr uint32_t kWeaponGroupWeapon = 0xD0CDC21Cu;  // NameHash("weapon")
constexpr uint32_t kWeaponGroupItem = 0x00317B13u;    // NameHash("item")

// The camera fields of a weapon item: sight fields of view in degrees (at
// full zoom, at zoom 0, over the shoulder), its zoom level, and its two aim
// offsets and three shoulder offsets (stance 0 moving, stance 1, standing)
// in the character's frame.
struct WeaponCameraFields {
  float fovFull = 75.0f;
  float fovZoom0 = 75.0f;
  float fovShoulder = 75.0f;
  float zoom = 1.0f;
  float aimA[3] = {};
  float aimB[3] = {};
  float shoulderStance0Moving[3] = {};
  float shoulderStance1[3] = {};
  float shoulderStanding[3] = {};
};

// Where a hit landed, as a damage or hit-info record gives it.
struct BodyHitInfo {
  float position[3] = {};
  float direction[3] = {};
  float normal[3] = {};
  uint32_t effectKey = 0;
  uint32_t surfaceKey = 0;
  uint32_t attackerGuid = 999;
  int32_t boneHash = -1;
};

// A damage record as messages 32855 and 32856 carry it: six header words
// (word 1 the attacker's entity id, word 3 the victim's), one 8-byte field,
// sixteen body words, six bytes, one tail word, packed little-endian.
struct DamageRecord {
  uint32_t header[6] = {};
  uint32_t field8[2] = {};
  uint32_t body[16] = {};
  uint8_t bytes[6] = {};
  uint8_t pad[2] = {};
  uint32_t tail = 0;
};
constexpr uint32_t kDamageRecordWireSize = 6 * 4 + 8 + 16 * 4 + 6 + 4;

// What an impact record gives the impact's player: the source definition
// (its effect set), the point, direction and normal, the impact definition,
// the material, the entity credited and the camera shake.
struct ImpactInfo {
  uint32_t sourceDef = 0;
  float position[3] = {};
  float direction[3] = {};
  float normal[3] = {};
  uint32_t impactDef = 0;
  uint32_t materialId = 0;
  uint32_t owner = 999;
  uint32_t shakeDef = 0;
};

// The kind of a holder's slot groups among its children.
constexpr uint32_t kWeaponGroupKind = 4;

// Whether an item is in use by its state word (item state in bits 4-7, use
// code in bits 13-16, action code in bits 17-20): strict, item state 6 with
// action code 6; else item state 5 to 7, action code 6, or use code 6 while
// the item state is neither 0 nor 3.
inline bool WeaponItem_IsInUse(uint32_t word, bool strict) {
  const uint32_t state = (word >> 4) & 0xFu, use = (word >> 13) & 0xFu, action = (word >> 17) & 0xFu;
  if (strict) return state == 6 && action == 6;
  return (state >= 5 && state <= 7) || action == 6 || (use == 6 && state != 0 && state != 3);
}
