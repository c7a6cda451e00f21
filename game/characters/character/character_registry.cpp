// The Character registry's add and remove, the projectile registry, the
// motion boxes and the tree's once-a-frame upkeep over the live Characters.
#include "game/characters/character/character_registry.h"

#include <cmath>

#include "animation/services/game_player_local.h"
#include "app/console.h"
#include "entity/core/entity_set.h"
#include "foundation/math/matrix3.h"
#include "foundation/memory/heap.h"
#include "foundation/time/clock.h"
#include "game/characters/actor/actor.h"
#include "game/characters/character/character.h"
#include "game/characters/character/character_tree.h"
#include "game/characters/game_characters.h"
#include "game/flow/levels/game_type.h"
#include "physics/bodies/physics_handle.h"
#include "physics/characters/char_physics.h"
#include "physics/geometry/box_volume.h"
#include "physics/geometry/oriented_box.h"

namespace {
// Set up lazily by ProjectileRegistry(), so code here reaches it through that function rather than
// by name.
EntitySet g_projectiles;
bool g_projectilesReady = false;

constexpr uint32_t kGameTypeAllLive = 12;

// The Characters of this frame's tree walk; grows as the registry does.
Character** g_walkList = nullptr;
// Slots in g_walkList. It is zero exactly when the list is null, which makes the first Character
// of a walk trigger the allocation.
uint32_t g_walkCapacity = 0;

// Bumped whenever a Character joins or leaves the registry.
uint32_t g_registrySerial = 0;

// The cast goes through Entity because a void pointer has to return to the type it was stored as
// before static_cast can adjust it to the derived class.
Character* AsCharacter(void* member) { return static_cast<Character*>(static_cast<Entity*>(member)); }

bool MotionBoundsOf(Character* c, Aabb* out) { return Character_GetMotionBounds(c, out); }

// The Characters of a walk that is still open (the caller ends it).
uint32_t CollectLive(EntitySetListWalk& walk) {
  uint32_t n = 0;
  while (void* m = walk.Next()) {
    // Grows before the write, so slot n always exists. With 64 slots, the 65th Character allocates
    // 128, copies 64 pointers and frees the old block.
    if (n == g_walkCapacity) {
      const uint32_t capacity = g_walkCapacity ? g_walkCapacity * 2 : 64;
      Character** grown = static_cast<Character**>(Heap_AllocArray(sizeof(Character*), capacity));
      // The old list is still intact here, so a failed allocation returns the n Characters
      // gathered so far.
      if (!grown) break;
      for (uint32_t i = 0; i < n; ++i) grown[i] = g_walkList[i];
      Heap_Free(g_walkList);
      g_walkList = grown;
      g_walkCapacity = capacity;
    }
    g_walkList[n++] = AsCharacter(m);
  }
  return n;
}
}  // namespace

bool CharacterRegistry_Add(Character* c) {
  if (!c) return false;
  if (c->guid != kEntityGuidNone && EntitySet_FindEntityByGuid(CharacterRegistry(), c->guid)) return false;
  if (!EntitySet_InsertEntity(CharacterRegistry(), c)) return false;
  ++g_registrySerial;
  return true;
}

bool CharacterRegistry_Remove(Character* c) {
  // A failed removal returns before the serial or the tree is touched.
  if (!c || !EntitySet_RemoveEntityBoth(CharacterRegistry(), c)) return false;
  ++g_registrySerial;
  // A leaf must never outlive its Character: the next request rebuilds the
  // tree without it instead of refitting over a freed one.
  CharacterTree* tree = CharacterTree_Instance();
  if (tree->nodes) tree->releaseRequested = true;
  return true;
}

void CharacterRegistry_Clear() {
  EntitySet_Clear(CharacterRegistry());
  ++g_registrySerial;
}

uint32_t CharacterRegistry_Serial() { return g_registrySerial; }

int32_t CharacterRegistry_Count() { return EntitySet_Count(CharacterRegistry()); }

EntitySet* ProjectileRegistry() {
  // The flag takes the result of the init, so a failed one is tried again on the next call.
  if (!g_projectilesReady) g_projectilesReady = EntitySet_Init(&g_projectiles, 6);
  return &g_projectiles;
}

EntityCore* ProjectileRegistry_Find(uint32_t id) { return EntitySet_FindByGuid(ProjectileRegistry(), id); }

void Character_MarkAllLive() {
  if (GameType_Current() != kGameTypeAllLive) return;
  EntitySetListWalk walk(CharacterRegistry(), true);
  while (void* m = walk.Next()) {
    Character* c = AsCharacter(m);
    // The bit is only ever set here; a Character that fails the test keeps whatever value it had.
    if (c->GetHealth() > 0.0f && !EntityCore_IsPending(c)) c->modeFlags |= kCharModeMarkedLive;
  }
}

// ---- motion box ------------------------------------------------------------------------------

void Character_UpdateMotionBox(Character* c) {
  PhysicsHandle* h = c->handle;
  Vec3 position, velocity;
  Matrix3 orientation;
  if (h) {
    position = c->GetWorldPosition();
    velocity = c->GetVelocity();
    orientation = c->GetOrientation();
  } else {
    // The player's own Character moves with its body's physics.
    if (!GamePlayerLocal_Get()->IsLocalPlayerEntity(c->guid)) return;
    Actor* body = Character_FindBody(c);
    h = body && body->charPhysics ? body->charPhysics->handle : nullptr;
    if (!h) return;
    position = PhysicsHandle_GetPosition(h);
    velocity = PhysicsHandle_GetLinearVelocity(h);
    orientation = PhysicsHandle_GetOrientation(h);
  }
  if (!h->shape) return;
  CharacterMotionBox_Compute(&c->motionBox, h->shape->box, position, velocity, orientation, c->noiseLevel);
  // Stamped only after a computed box, so an older number here means the early returns left the
  // box as it was.
  c->motionBoxFrame = FrameClock_Get().frameCounter;
}

void CharacterMotionBox_Compute(CharacterMotionBox* box, const Aabb& shape, const Vec3& position, const Vec3& velocity,
                                const Matrix3& orientation, uint32_t noiseLevel) {
  CharacterMotionBox& m = *box;
  const float depth = std::fabs(shape.maxZ - shape.minZ);
  const float back = -0.5f * depth;
  const float speed = Vec3_Length(velocity);
  Matrix3 axes;
  float halfLength;
  // A NaN speed fails this comparison too and takes the still branch.
  if (speed > 0.0f) {
    const Vec3 dir = Vec3_Scale(velocity, 1.0f / speed);
    // The back point comes first because the front is measured from it. With depth 0.6 and noise
    // level 1, back lies 0.3 behind the position and front 1.6 further on, 1.3 ahead. The span of
    // 1.6 gives a half length of 0.8 and a radiusSq of 4.8 squared, 23.04.
    m.back = Vec3_Add(position, Vec3_Scale(dir, back));
    if (noiseLevel == 1) m.front = Vec3_Add(m.back, Vec3_Scale(dir, depth + 1.0f));
    else if (noiseLevel == 2) m.front = Vec3_Add(m.back, Vec3_Scale(dir, depth + 2.0f));
    const float span = Vec3_Length(Vec3_Sub(m.front, m.back));
    m.radiusSq = (3.0f * span) * (3.0f * span);
    Matrix3_FromDirection(&axes, dir);
    halfLength = span * 0.5f;
  } else {
    // Column 2 is the forward axis, so a still body's box runs along its facing instead of its
    // motion.
    const Vec3 fwd = Matrix3_Column(orientation, 2);
    m.back = Vec3_Add(position, Vec3_Scale(fwd, back));
    m.front = Vec3_Add(position, Vec3_Scale(fwd, 0.5f * depth));
    m.radiusSq = 0.0f;
    axes = orientation;
    halfLength = (shape.maxZ - shape.minZ) * 0.5f;
  }
  // Width and height shrink to 95 percent while the length stays whole: a shape 0.8 wide gets a
  // half extent of 0.38.
  m.box.halfExtents = Vec4{0.95f * (shape.maxX - shape.minX) * 0.5f, 0.95f * (shape.maxY - shape.minY) * 0.5f,
                           halfLength, 0.0f};
  const Vec3 centre = Vec3_Scale(Vec3_Add(m.front, m.back), 0.5f);
  m.box.centre = Vec4{centre.x, centre.y, centre.z, 1.0f};
  // The axes keep the order of halfExtents, with the length along axis 2. Their w is 0 as
  // directions, while the centre has 1 as a point.
  for (int i = 0; i < 3; ++i) {
    const Vec3 a = Matrix3_Column(axes, i);
    m.box.axes[i] = Vec4{a.x, a.y, a.z, 0.0f};
  }
}

bool Character_GetMotionBounds(Character* c, Aabb* out) {
  // Reads the stored box without recomputing it, so the bounds are as fresh as the last
  // Character_UpdateMotionBox.
  Bounds_FromOrientedBox(c->motionBox.box, out);
  return true;
}

// ---- the tree ---------------------------------------------------------------------------------

const CharacterTree* CharacterTree_Get() {
  CharacterTree* tree = CharacterTree_Instance();
  int step;
  uint32_t n;
  {
    // The walk stays open over the build: a Character removed meanwhile
    // keeps its node until the walk ends.
    EntitySetListWalk walk(CharacterRegistry(), true);
    n = CollectLive(walk);
    // g_walkList is read only after CollectLive returns, since growing replaces the array.
    step = CharacterTree_Step(tree, FrameClock_Get().frameCounter, g_walkList, n, &MotionBoundsOf);
  }
  // A step of 0 is not traced; 1 is reported as built and other values as refitted.
  if (step != 0 && n > 0 && GameCharacters_Tracing())
    Console_PrintfNarrow("Corvane.TraceCharacters: character tree %s (%u characters, %u nodes)",
                         step == 1 ? "built" : "refitted", n, tree->nodeCount);
  return tree;
}

void CharacterTree_Release() {
  CharacterTree_ReleaseNodes(CharacterTree_Instance());
  Heap_Free(g_walkList);
  g_walkList = nullptr;
  // Has to be reset along with the pointer: a leftover capacity would make CollectLive skip the
  // allocation and write through null.
  g_walkCapacity = 0;
}
