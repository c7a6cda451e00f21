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
