// LiftNodeEntity (class 63): an oriented node at a stop of a lift network.
// Message 72 switches bit 0 of its lift flags; the lifts read the rest.
#pragma once
#include "entity/engine_classes/nodes/oriented_node.h"
#include "entity/objects/lifts/lift_path.h"

constexpr uint16_t kLiftNodeClassId = 63;
constexpr uint16_t kLiftNodeMessageSwitch = 72;

class LiftNodeEntity : public OrientedNode {
 public:
  LiftNodeEntity(EntityGuid guid, uint16_t classId = kLiftNodeClassId);
  ~LiftNodeEntity() override;
  bool IsA(uint32_t cls) override { return cls == kLiftNodeClassId || OrientedNode::IsA(cls); }
  bool HandleMessage(NetMessage* message) override;
  void Load(ChunkReader* reader) override;
  void Save(ChunkWriter* writer) override;

  uint32_t liftFlags = 0;

  // ---- what the lifts see of the node (filled by the lift path service)
  class View : public LiftNode {
   public:
    Entity* NodeEntity() override { return entity; }
    Entity* entity = nullptr;
  };
  View liftView;
};

Entity* LiftNodeEntity_Create(EntityGuid guid);
LiftNodeEntity* LiftNode_FindById(EntityGuid guid);
