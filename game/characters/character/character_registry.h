// The Character registry and what stands on it: adding and removing by
// entity id (one live Character per id), the thrown-projectile registry the
// Character's message handler looks up, the motion box each Character keeps
// up to date, and the tree of motion boxes (character_tree.h) that volumes,
// triggers and traps query.
//
//   CharacterRegistry_Add(c);            // the Character's constructor
//   Character_UpdateMotionBox(c);        // each frame
//   const CharacterTree* t = CharacterTree_Get();
//
// The registry itself is the Character's EntitySet (CharacterRegistry(),
// 16 buckets); walks over it defer removals to the end of the outermost
// walk.
#pragma once
#include <cstdint>

#include "foundation/math/aabb.h"
#include "foundation/math/vec.h"

struct Matrix3;

class Character;
class EntityCore;
struct CharacterTree;
struct EntitySet;

// The motion box a Character keeps: the points behind and ahead of it along
// its motion, the squared query radius, and the oriented box between them.
struct CharacterMotionBox {
  Vec3 front{0, 0, 0};
  Vec3 back{0, 0, 0};
  float radiusSq = 0.0f;
  OrientedBox box{};
};

// False when a live Character already holds the id (id 999 is never
// searched: it is always added).
bool CharacterRegistry_Add(Character* character);
// False when the Character is not registered; during a walk the node is
// only flagged and goes when the walk ends.
bool CharacterRegistry_Remove(Character* character);
void CharacterRegistry_Clear();
int32_t CharacterRegistry_Count();
// A number that changes whenever a Character is added, removed or cleared.
uint32_t CharacterRegistry_Serial();

// Thrown projectiles by id (64 buckets), filled by the projectiles.
EntitySet* ProjectileRegistry();
EntityCore* ProjectileRegistry_Find(uint32_t id);

// In game type 12, marks every registered Character alive and not pending
// destruction with modeFlags bit 23.
void Character_MarkAllLive();

// From the physics body's shape bounds, position, velocity and
// orientation (the player's own Character without a body of its own uses
// its Actor's); nothing without a body or shape.
void Character_UpdateMotionBox(Character* character);
// The box of a body with that shape moving at that velocity (a zero or
// unreadable velocity counts as still); noise levels 1 and 2 stretch the
// front 1 and 2 m beyond the body, other levels keep the front it had.
void CharacterMotionBox_Compute(CharacterMotionBox* box, const Aabb& shape, const Vec3& position, const Vec3& velocity,
                                const Matrix3& orientation, uint32_t noiseLevel);
// The axis-aligned bounds of the motion box; always true.
bool Character_GetMotionBounds(Character* character, Aabb* out);

// The tree over the live Characters, built or refitted for this frame.
const CharacterTree* CharacterTree_Get();
// Releases the tree (level end and program end).
void CharacterTree_Release();
