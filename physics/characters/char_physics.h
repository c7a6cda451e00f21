// The physics body of a character (and of some vehicle parts): created with
// the character's shape and collision group, switched between its resting
// type and a kinematic (hand-moved) type while any of up to eight reasons
// asks for that, moved and turned each frame from the desired velocity with
// a time step clamped to 0.05 s, its velocity laid on walkable slopes and
// clipped at the player's blocking plane; it records and replays transform
// samples for network replicas and tests characters against each other as
// upright capsules. Every operation that needs the handle does nothing
// without one (the slope and space tests answer true).
//
//   CharPhysics* c = new CharPhysics;
//   CharPhysics_Construct(c, guid, 1, e->shape, e->shapeKind, group);
//   CharPhysics_AcquireFlag(c, 3);              // kinematic while held
//   CharPhysics_Move(c, dt, q, velocity, true);
//   CharPhysics_ReleaseFlag(c, 3, false);       // back to its resting type
//   delete c;                                   // destroys the handle
#pragma once
#include <cstdint>

#include "foundation/math/aabb.h"
#include "foundation/math/quat.h"
#include "foundation/math/vec.h"

class BoxVolume;
struct PhysicsHandle;
struct RayQuery;
struct RayHit;
struct TransformHistory;

// restType value that stands for "the handle's type when the first reason
// is acquired".
constexpr int32_t kCharRestTypeFromHandle = 4;
constexpr float kCharMaxTimeStep = 0.05f;
constexpr uint32_t kCharActorClassId = 32769;

class CharPhysics {
 public:
  CharPhysics() = default;
  CharPhysics(const CharPhysics&) = delete;
  CharPhysics& operator=(const CharPhysics&) = delete;
  virtual ~CharPhysics();

  PhysicsHandle* handle = nullptr;
  int32_t restType = 3;
  Quat orientation{0, 0, 0, 1};
  uint32_t ownerGuid = 999;
  // Written into the body's overlap cache as its exclude mask.
  uint16_t group = 0;
  uint32_t lastStep = 0xFFFFFFFFu;
  float slopeTimer = 0.0f;  // lowered by the time step; read by the owner
  uint8_t kinematicMask = 0;
  int32_t kind = 0;  // 0 or 1 keyframed (1 also clips at the blocking plane), 2 kinematic
};

void CharPhysics_Construct(CharPhysics* c, uint32_t ownerGuid, int32_t kind, BoxVolume* shape, int32_t shapeKind,
                           uint16_t group);
void CharPhysics_SetupBody(CharPhysics* c, int32_t kind, BoxVolume* shape, int32_t shapeKind, uint16_t group);
void CharPhysics_SetShape(CharPhysics* c, BoxVolume* shape, int32_t shapeKind);

// Kinematic reasons, one bit each (0 to 7).
void CharPhysics_AcquireFlag(CharPhysics* c, uint32_t bit);
void CharPhysics_ReleaseFlag(CharPhysics* c, uint32_t bit, bool keepPosition);
// Stores the mask; a non-zero one makes the body kinematic (never restores).
void CharPhysics_SetFlagMask(CharPhysics* c, uint8_t mask);

void CharPhysics_SetMode(CharPhysics* c, int32_t mode);

void CharPhysics_Move(CharPhysics* c, float dt, const Quat& q, Vec3 velocity, bool gravityOn);
void CharPhysics_MoveAndTurn(CharPhysics* c, float dt, const Vec3& axis, float turnRate, const Vec3& localVelocity,
                             bool gravityOn);
void CharPhysics_SetTransform(CharPhysics* c, const Quat& q, const Vec3& position, bool gravityOn);

// Writes the velocity laid on the walkable slope under the actor; true.
bool CharPhysics_AdjustForSlope(CharPhysics* c, float dt, const Vec3& in, Vec3* out);
// Removes the part of v that points into the player's blocking plane (all
// of it while a network respawn countdown runs); true when v is unchanged.
bool CharPhysics_ClipToBlockingPlane(Vec3* v);

void CharPhysics_RecordHistory(CharPhysics* c, TransformHistory* history, bool reset);
void CharPhysics_FollowHistory(CharPhysics* c, TransformHistory* history);

bool CharPhysics_IsSpaceFree(CharPhysics* c, const Vec3& position, const Quat& rotation);
// Both boxes as upright capsules: half height the largest half extent (ties
// to the later axis), radius the second largest; they overlap when their
// vertical spans meet and the centres lie less than rA + rB + 0.01 apart
// horizontally.
bool Capsule_Overlaps(const OrientedBox& a, const OrientedBox& b);

// 2 supported on a surface flagged 0x2000, 1 supported, gravity off or
// standing on an actor, else 0.
int32_t CharPhysics_GetContactState(CharPhysics* c);
int32_t CharPhysics_ResponseForClass(uint32_t classId, bool flag);
