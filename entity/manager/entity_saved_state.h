// The entity framework's part of the checkpoint services: the delayed queue
// as the 100-slot store of the "SMGM" chunk (the store's lower list from
// slot 0 up is the queue's active area, its upper list from slot 99 down the
// entries parked while they are sent), the walk that saves every entity,
// and the entity manager's and the message scripts' resets before a restore. The other services keep the
// absent defaults until their owners extend this class.
#pragma once
#include <cstdint>

#include "resources/saves/saved_state_services.h"

class EntitySavedStateServices : public SavedStateServices {
 public:
  uint32_t DelayedMessageLowerCount() override;
  uint32_t DelayedMessageUpperCount() override;
  void WriteDelayedMessage(uint32_t slot, ChunkWriter* writer) override;
  // The first record empties the queue; records are taken in order into the
  // active area. A record out of order, past the 100 slots or reaching past
  // the chunk is refused.
  bool ReadDelayedMessage(uint32_t index, ChunkReader* reader) override;
  // One "ENTI" chunk for every entity of the entity set that is not
  // removed or pending destruction and that saves itself; the walk defers
  // removals asked meanwhile.
  void SaveEntities(ChunkWriter* writer) override;
  void ResetEntityManagerLevel() override;
  void ClearMessageScripts() override;
  // The effect service's preset mixes lose their entries.
  void ClearScreenEffectMixes() override;
};

// The instance the entity framework installs at start-up.
EntitySavedStateServices* EntitySavedState_Services();
