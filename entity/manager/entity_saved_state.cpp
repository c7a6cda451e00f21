/*
 * Connects the checkpoint services to the process-wide delayed queue, entity set, entity manager
 * and screen effect mixes. Saving asks for the queue by slot number and writes just the occupied
 * slots. Restoring feeds records back by consecutive index from 0, with the queue's own active
 * count deciding which index is accepted next. The methods keep no state of their own and work on
 * the global objects.
 */
#include "entity/manager/entity_saved_state.h"

#include "app/console.h"
#include "entity/core/entity_core.h"
#include "entity/core/entity_set.h"
#include "resources/entities/entity_chunk.h"
#include "resources/services/render_service.h"
#include "resources/services/render_effects_fsfx_presets.h"
#include "entity/manager/entity_manager.h"
#include "entity/scripts/delayed_queue.h"
#include "entity/scripts/message_scripts.h"

namespace {
EntitySavedStateServices g_entitySavedStateServices;
}  // namespace

EntitySavedStateServices* EntitySavedState_Services() { return &g_entitySavedStateServices; }

uint32_t EntitySavedStateServices::DelayedMessageLowerCount() {
  return uint32_t(DelayedQueue_Global()->activeCount);
}

uint32_t EntitySavedStateServices::DelayedMessageUpperCount() {
  return uint32_t(DelayedQueue_Global()->firedCount);
}

void EntitySavedStateServices::WriteDelayedMessage(uint32_t slot, ChunkWriter* writer) {
  const DelayedQueue* q = DelayedQueue_Global();
  if (slot >= uint32_t(kDelayedQueueSlots)) return;
  // Active entries fill slots from 0 up and parked ones from the top down, so with 3 active and 2
  // parked of 100, slots 0 to 2 and 98 to 99 are written and the rest are skipped.
  const bool active = slot < uint32_t(q->activeCount);
  const bool parked = slot >= uint32_t(kDelayedQueueSlots - q->firedCount);
  if (active || parked) DelayedMessage_Write(&q->slots[slot], writer);
}

bool EntitySavedStateServices::ReadDelayedMessage(uint32_t index, ChunkReader* reader) {
  DelayedQueue* q = DelayedQueue_Global();
  if (index == 0) DelayedQueue_Clear(q);
  if (index >= uint32_t(kDelayedQueueSlots) || index != uint32_t(q->activeCount)) {
    Console_PrintfNarrow("SMGM: delayed message %u does not fit the queue; refused", index);
    return false;
  }
  if (!DelayedMessage_Read(&q->slots[index], reader)) {
    Console_PrintfNarrow("SMGM: delayed message %u reaches past the chunk; refused", index);
    return false;
  }
  // Counted only after a full read, so a refused record leaves the count behind and later indices
  // are refused as well, until index 0 starts over.
  q->activeCount = int32_t(index + 1);
  q->firedCount = 0;
  return true;
}

void EntitySavedStateServices::SaveEntities(ChunkWriter* writer) {
  EntitySetListWalk walk(EntitySets_All(), true);
  while (void* member = walk.Next()) EntityChunk_Save(reinterpret_cast<EntityHandle*>(static_cast<Entity*>(member)), writer);
}

void EntitySavedStateServices::ResetEntityManagerLevel() { EntityManager_ResetLevel(); }
// The level's message scripts are level data that no saved state holds: a
// restore over the loaded level keeps them (its triggers run them again) and
// empties only the delayed queue, whose pending messages the state brings.
void EntitySavedStateServices::ClearMessageScripts() { DelayedQueue_Clear(DelayedQueue_Global()); }

void EntitySavedStateServices::ClearScreenEffectMixes() {
  RenderEffectsFsfxPresets_Get()->FSFXPresetMix_ClearAllEntries();
}
