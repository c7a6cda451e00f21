// The service's AI markup answers: the sniper points and the tactical-node
// graph as the soldiers' tasks read them, from the real entities.
#include "animation/services/sniper_point_view.h"
#include "game/characters/character/character.h"
#include "game/entities/ai_markup/sniper_point.h"
#include "game/entities/ai_markup/tactical_node.h"
#include "game/entities/base/entity_registries.h"
#include "game/entities/game_entities_service.h"

bool GameEntitiesService::SniperPoint_Find(uint32_t id, SniperPointView* out) {
  SniperPoint* p = SniperPoint_FindById(id);
  if (!p) return false;
  // A null out asks only whether the point exists.
  if (!out) return true;
  *out = SniperPointView{};
  out->id = p->guid;
  out->state[0] = p->ownState;
  out->state[1] = p->inheritedState;
  out->flags = p->flags;
  out->position = Vec3{p->position[0], p->position[1], p->position[2]};
  out->facing = Matrix3_Column(OrientedNode_Matrix(p), 2);
  // Entity and view each have their own slot count, so the copy stops at the smaller; view slots
  // beyond it keep the values of the fresh SniperPointView.
  for (uint32_t i = 0; i < kSniperLinkSlots && i < kSniperPointLinks; ++i) out->links[i] = p->links[i];
  out->percentage = p->penaltyPercent;
  out->counterA = int32_t(p->counterA);
  out->counterB = p->counterB;
  out->baseRating = p->baseScore;
  return true;
}

// Here slot receives the sector and index the stance. Both stay untouched when the point or
// character is missing or no stance sees the target.
bool GameEntitiesService::SniperPoint_CanSee(uint32_t id, uint32_t targetId, uint32_t shooterId, uint32_t* slot,
                                             uint32_t* index) {
  SniperPoint* p = SniperPoint_FindById(id);
  Character* target = CharacterRegistry_Find(targetId);
  return p && target && SniperPoint_CanSeeCharacter(p, target, shooterId, slot, index);
}

// In this and the following sector queries, index is the stance asked about and slot the sector.
bool GameEntitiesService::SniperPoint_FindSlot(uint32_t id, uint32_t index, const Vec3& direction, uint32_t* slot) {
  const SniperPoint* p = SniperPoint_FindById(id);
  return p && SniperPoint_SectorForDirection(p, index, direction, slot);
}

uint32_t GameEntitiesService::SniperPoint_SectorOf(uint32_t id, uint32_t index, const Vec3& position) {
  const SniperPoint* p = SniperPoint_FindById(id);
  // A missing point answers 8, the same value as a point with no matching sector, so the caller
  // cannot tell the two apart.
  return p ? SniperPoint_SectorTowards(p, index, position) : kSniperSectorNone;
}

uint32_t GameEntitiesService::SniperPoint_PickLookSlot(uint32_t id, uint32_t index, const Vec3& direction) {
  const SniperPoint* p = SniperPoint_FindById(id);
  return p ? SniperPoint_ChooseAimSector(p, index, direction) : kSniperSectorNone;
}

bool GameEntitiesService::SniperPoint_GetLookPoint(uint32_t id, uint32_t index, uint32_t slot, Vec3* direction) {
  const SniperPoint* p = SniperPoint_FindById(id);
  return p && SniperPoint_RandomDirectionInSector(p, index, slot, direction);
}

void GameEntitiesService::SniperPoint_SetOccupied(uint32_t id, bool occupied) {
  if (SniperPoint* p = SniperPoint_FindById(id)) p->SetOccupied(occupied);
}

bool GameEntitiesService::TacticalNode_Links(uint32_t id, uint32_t* ids, uint32_t max, uint32_t* count) {
  const TacticalNode* n = TacticalNode_FindById(id);
  if (!n) return false;
  // The count is the node's whole list: the route search sizes its link
  // array with max 0 first.
  uint32_t total = 0;
  // Counting goes on past max while writing stops there: with 6 links and max 4, ids gets 4
  // entries and count becomes 6.
  for (const TacticalGuidEntry* e = n->links.head; e; e = e->next, ++total)
    if (ids && total < max) ids[total] = *e->guid;
  if (count) *count = total;
  return true;
}

// Nodes that are not running count as well, so the total is the range of indices for
// TacticalNode_At, not the number of usable nodes.
uint32_t GameEntitiesService::TacticalNodes_Count() {
  uint32_t count = 0;
  EntitySetBucketWalk walk(TacticalNodeRegistry(), true);
  while (walk.Next()) ++count;
  return count;
}

bool GameEntitiesService::TacticalNode_At(uint32_t index, uint32_t* id, Vec3* position) {
  // Each call walks from the start, so an index means the same node only while the registry's
  // members and their order stay unchanged.
  EntitySetBucketWalk walk(TacticalNodeRegistry(), true);
  uint32_t i = 0;
  while (void* member = walk.Next()) {
    if (i++ != index) continue;
    TacticalNode* n = static_cast<TacticalNode*>(static_cast<Entity*>(member));
    // False here does not mean the end of the list: a caller stepping through the indices has to
    // go on up to the count.
    if (!EntityCore_IsRunning(n)) return false;
    if (id) *id = n->guid;
    if (position) *position = Vec3{n->position[0], n->position[1], n->position[2]};
    return true;
  }
  return false;
}
