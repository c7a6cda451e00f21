// The shoot-at node (class 32796): a node that names a target for the AI
// and carries two flags the AI reads.
#pragma once
#include <cstdint>

#include "entity/engine_classes/nodes/node.h"
#include "foundation/ids/entity_ids.h"

constexpr uint16_t kShootAtClassId = 32796;
constexpr const char* kShootAtClassName = "CORVANE_ENTITYCLASS_SHOOTAT";
constexpr uint32_t kShootAtVersion = 1;

class ShootAtNode : public Node {
 public:
  explicit ShootAtNode(EntityGuid guid);
  ~ShootAtNode() override;
  void Load(ChunkReader* reader) override;
  void Save(ChunkWriter* writer) override;

  uint8_t flagA = 0;
  uint8_t flagB = 0;
  uint32_t target = kEntityGuidNone;
};

Entity* ShootAtNode_Create(EntityGuid guid);
ShootAtNode* ShootAtNode_FindById(EntityGuid guid);
