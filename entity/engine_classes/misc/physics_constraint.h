// Placed physics joints: OneBodyPhysicsConstraint (class 94) holds one body
// to the world, TwoBodyPhysicsConstraint (class 95) joins two. A body is
// named by the GUID of a physical object or of a container entity plus a
// block key. The joint itself lives in the physics constraint tables under
// an id from their shared counter; the entity keeps only that id. These
// entities have no runtime object, no per-frame work and no replication,
// and their body carries no entity base block.
//
//   Entity* e = OneBodyPhysicsConstraint_Create(7850);
//   e->Load(reader);                  // files the loaded joint under a new id
//   e->InitialiseState();             // applies the active bit, then Attach
//   PhysicsConstraint* c = PhysicsConstraint_FindByGuid(7850);
//   c->Attach();                      // again, when a container rebuilt its blocks
#pragma once
#include <cstdint>

#include "entity/core/entity_core.h"
#include "foundation/math/vec.h"

struct OneBodyConstraint;
struct TwoBodyConstraint;

constexpr uint16_t kOneBodyPhysicsConstraintClassId = 94;
constexpr uint16_t kTwoBodyPhysicsConstraintClassId = 95;
constexpr uint32_t kPhysicsConstraintVersion = 1;
constexpr int32_t kPhysicsConstraintNoJoint = -1;

// The frames a joint is given anew: the world point and the world frame rows.
struct PhysicsConstraintFrames {
  Vec4 point{0, 0, 0, 0};
  Vec4 rows[3] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}};
};

class PhysicsConstraint : public Entity {
 public:
  PhysicsConstraint(uint16_t classId, EntityGuid guid);
  ~PhysicsConstraint() override;
  bool IsReplicated() override { return false; }
  bool HasRuntimeClass() override { return false; }
  // Applies the own active bit, then attaches.
  void InitialiseState() override;
  // Only Destroy (2): the joint goes and the entity asks to be destroyed.
  bool HandleMessage(NetMessage* message) override;

  virtual void* GetJointChecked() { return GetJoint(); }
  virtual void Attach() = 0;
  // The joint filed under jointId (OneBodyConstraint or TwoBodyConstraint).
  virtual void* GetJoint() = 0;
  virtual bool HasBodies() = 0;
  virtual bool UsesBody(EntityGuid guid) = 0;
  virtual void SetFrames(const PhysicsConstraintFrames& frames) = 0;

  int32_t jointId = kPhysicsConstraintNoJoint;
};

class OneBodyPhysicsConstraint : public PhysicsConstraint {
 public:
  explicit OneBodyPhysicsConstraint(EntityGuid guid);
  ~OneBodyPhysicsConstraint() override;
  void InitialiseState() override;
  void Load(ChunkReader* reader) override;
  void Save(ChunkWriter* writer) override;
  void Attach() override;
  void* GetJoint() override;
  bool HasBodies() override { return bodyGuid != kEntityGuidNone; }
  bool UsesBody(EntityGuid guid) override { return guid == bodyGuid; }
  void SetFrames(const PhysicsConstraintFrames& frames) override;

  OneBodyConstraint* Joint() { return static_cast<OneBodyConstraint*>(GetJoint()); }

  EntityGuid bodyGuid = kEntityGuidNone;
  uint32_t bodyKey = 0;
};

class TwoBodyPhysicsConstraint : public PhysicsConstraint {
 public:
  explicit TwoBodyPhysicsConstraint(EntityGuid guid);
  ~TwoBodyPhysicsConstraint() override;
  void InitialiseState() override;
  void Load(ChunkReader* reader) override;
  void Save(ChunkWriter* writer) override;
  void Attach() override;
  void* GetJoint() override;
  bool HasBodies() override { return bodyGuidA != kEntityGuidNone && bodyGuidB != kEntityGuidNone; }
  bool UsesBody(EntityGuid guid) override { return guid == bodyGuidA || guid == bodyGuidB; }
  void SetFrames(const PhysicsConstraintFrames& frames) override;

  TwoBodyConstraint* Joint() { return static_cast<TwoBodyConstraint*>(GetJoint()); }

  EntityGuid bodyGuidA = kEntityGuidNone;
  EntityGuid bodyGuidB = kEntityGuidNone;
  uint32_t bodyKeyA = 0;
  uint32_t bodyKeyB = 0;
};

Entity* OneBodyPhysicsConstraint_Create(EntityGuid guid);
Entity* TwoBodyPhysicsConstraint_Create(EntityGuid guid);

// A live constraint of either class by GUID: null for 999, for one pending
// destruction and for everything while the entity lock is set.
PhysicsConstraint* PhysicsConstraint_FindByGuid(EntityGuid guid);
// The physics body a constraint's side names, or -1: a physical object's
// body; else the container's block of definition kind 1 with that key and a
// live physics part of kind 2 (the last such block in walk order, the first
// for the second body of a two-body constraint). Naming a container records
// the constraint among the container's constraint users.
int32_t PhysicsConstraint_ResolveBody(PhysicsConstraint* constraint, EntityGuid guid, uint32_t key, bool second);
// Attaches every live constraint of a container's set of constraint users;
// GUIDs that find nothing are skipped. Answers how many were attached.
uint32_t PhysicsConstraints_AttachUsers(const EntityGuid* guids, uint32_t count);
