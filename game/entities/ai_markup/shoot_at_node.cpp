/*
 * Registers shoot-at nodes from construction to destruction, loads and saves their two flags and
 * target id, and copies a node's data into a view for callers of the game entity service. The
 * service finds nodes through the same registry that the constructor fills.
 */
#include "game/entities/ai_markup/shoot_at_node.h"

#include <new>

#include "animation/services/shoot_at_view.h"
#include "foundation/streams/chunk_stream.h"
#include "game/entities/base/entity_registries.h"
#include "game/entities/game_entities_service.h"

ShootAtNode::ShootAtNode(EntityGuid id) : Node(id, kShootAtClassId) { EntityRegistry_Add(ShootAtRegistry(), this); }

ShootAtNode::~ShootAtNode() { EntityRegistry_Remove(ShootAtRegistry(), this); }

Entity* ShootAtNode_Create(EntityGuid guid) { return new (std::nothrow) ShootAtNode(guid); }

ShootAtNode* ShootAtNode_FindById(EntityGuid guid) {
  Entity* e = ShootAtRegistry_Find(guid);
  // The class check guards the downcast, since the lookup returns a plain Entity.
  return e && e->classId == kShootAtClassId ? static_cast<ShootAtNode*>(e) : nullptr;
}

void ShootAtNode::Load(ChunkReader* r) {
  uint32_t version = 0;
  ChunkReader_ReadU32(r, &version);  // any version reads the same fields
  // The node block lies between the version and the flags, an order that has to match Save.
  Node_LoadBlock(this, r);
  ChunkReader_ReadU8(r, &flagA);
  ChunkReader_ReadU8(r, &flagB);
  ChunkReader_ReadU32(r, &target);
}

void ShootAtNode::Save(ChunkWriter* w) {
  ChunkWriter_WriteU32(w, kShootAtVersion);
  Node_SaveBlock(this, w);
  ChunkWriter_WriteU8(w, flagA);
  ChunkWriter_WriteU8(w, flagB);
  ChunkWriter_WriteU32(w, target);
}

// The AI's gunners read a shoot-at point through the game entity service.
bool GameEntitiesService::ShootAt_Find(uint32_t id, ShootAtView* out) {
  ShootAtNode* n = ShootAtNode_FindById(id);
  if (!n) return false;
  // A null out turns the call into a plain test that the node exists.
  if (!out) return true;
  *out = ShootAtView{};
  out->id = n->guid;
  out->state[0] = n->ownState;
  out->state[1] = n->inheritedState;
  out->position = Vec3{n->position[0], n->position[1], n->position[2]};
  out->hasTarget = n->flagA;
  out->targetsPlayer = n->flagB;
  out->target = n->target;
  return true;
}
