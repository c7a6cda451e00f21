// GuardZone (class 57): a node naming the nodes an AI guard may be sent to,
// with a radius and boxes that are kept and saved as they are.
#pragma once
#include "entity/engine_classes/nodes/node.h"

constexpr uint16_t kGuardZoneClassId = 57;
constexpr uint32_t kGuardZoneVersion = 2;

struct GuardZoneBox {
  uint32_t words[10];
};

class GuardZone : public Node {
 public:
  GuardZone(EntityGuid guid, uint16_t classId = kGuardZoneClassId);
  ~GuardZone() override;
  bool IsA(uint32_t cls) override { return cls == kGuardZoneClassId || Node::IsA(cls); }
  void Load(ChunkReader* reader) override;
  void Save(ChunkWriter* writer) override;

  int32_t zoneNodeCount = 0;
  uint32_t* zoneNodes = nullptr;
  float radius = 5.0f;
  bool hasBoxes = false;
  int32_t boxCount = 0;
  GuardZoneBox* boxes = nullptr;
};

Entity* GuardZone_Create(EntityGuid guid);
// One of the zone's available nodes, drawn evenly with Random_Next; null
// when none is available.
Node* GuardZone_PickAvailableNode(GuardZone* zone);
