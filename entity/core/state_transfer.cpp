/*
 * Supplies the two callbacks the network game uses to send a running world to a joiner. One lists
 * GUIDs, the other looks each GUID up afresh, since an entity may have stopped or gone in between.
 */
#include "entity/core/state_transfer.h"

#include "entity/core/entity_core.h"
#include "entity/core/entity_set.h"
#include "network/base/net_game.h"

uint32_t StateTransfer_CollectEntities(uint32_t* guids, uint32_t capacity) {
  uint32_t n = 0;
  EntitySetListWalk walk(EntitySets_All(), true);
  while (void* member = walk.Next()) {
    const Entity* e = static_cast<Entity*>(member);
    if (!EntityCore_IsRunning(e)) continue;
    if (guids) {
      // Capacity limits only a filled buffer; a count without one runs to the end.
      if (n >= capacity) break;
      guids[n] = e->guid;
    }
    ++n;
  }
  return n;
}

void StateTransfer_AnnounceEntity(uint32_t playerId, uint32_t guid) {
  NetGame* game = NetGame_Get();
  if (!game || NetGame_MachineOfPlayer(playerId) <= 0) return;
  Entity* e = Entity_FindByGuid(guid);
  if (!e || !EntityCore_IsRunning(e) || !e->IsReplicated() || !e->HasRuntimeClass()) return;
  // Whatever the announcement routes goes to the joiner alone.
  const uint32_t keep = game->redirectPlayer;
  // Saved and put back, so a redirection already in force outlives this call.
  game->redirectPlayer = playerId;
  e->SendRuntimeCreate(playerId, !Entity_IsGuidInUse(e));
  game->redirectPlayer = keep;
}

void StateTransfer_InstallHooks() {
  NetWorldTransferHooks_Install(&StateTransfer_CollectEntities, &StateTransfer_AnnounceEntity);
}
