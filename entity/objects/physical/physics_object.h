// PhysicsObject: the engine part of entity class 7, a PhysicalObject whose
// body is described by saved parameters (type, shape kind, gravity scale,
// restitution, friction, damping, mass) and which announces its replicated
// state to its in-world object. The engine registers no creator for class
// 7: the game derives from this class.
//
//   class Barrel : public PhysicsObject {
//    public:
//     explicit Barrel(EntityGuid id) : PhysicsObject(7, id) {}
//   };
#pragma once
#include <cstdint>

#include "entity/objects/physical/physical_object.h"

constexpr uint16_t kPhysicsObjectClassId = 7;
constexpr const char* kPhysicsObjectClassName = "OrvexEntityClass_PhysicsObject";
constexpr uint32_t kPhysicsObjectBlockVersion = 5;

class PhysicsObject : public PhysicalObject {
 public:
  PhysicsObject(uint16_t classId, EntityGuid guid);
  ~PhysicsObject() override;

  bool HandleMessage(NetMessage* /*message*/) override { return false; }
  void Update() override {}
  void Load(ChunkReader* reader) override;
  void Save(ChunkWriter* writer) override;
  void NetUpdate() override;
  void OnTintChanged() override { announced = 0; }

  uint8_t announced = 0;
};

void PhysicsObject_SetBodyType(PhysicsObject* object, int32_t type, bool setBlocker);
void PhysicsObject_Save(PhysicsObject* object, ChunkWriter* writer);
// False when the block was refused (a version above 5, truncated).
bool PhysicsObject_Load(PhysicsObject* object, ChunkReader* reader);
void PhysicsObject_Announce(PhysicsObject* object);
// The same block and body type on a physical object that carries the
// physics part's sent mark itself (the game's physics object, which stands
// on the game entity): the sent mark is cleared when the body turns static.
void PhysicsObject_SetBodyTypeOf(PhysicalObject* object, uint8_t* announced, int32_t type, bool setBlocker);
void PhysicsObject_SavePhysics(PhysicalObject* object, ChunkWriter* writer);
bool PhysicsObject_LoadPhysics(PhysicalObject* object, uint8_t* announced, ChunkReader* reader);

// The registry of physics objects by GUID (256 buckets).
PhysicsObject* PhysicsObjectRegistry_Find(EntityGuid guid);
