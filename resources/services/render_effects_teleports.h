// Player teleports and their screen fade; the effect module answers it.
// The null default answers "absent" (see docs/seams.md).
#pragma once
#include "resources/services/render_service.h"

class RenderEffectsTeleports {
 public:
  virtual ~RenderEffectsTeleports() = default;
  // ---- teleports: the player-teleport handler of system message 185 (the
  // destinations of the local players and the fade) and the move of one game
  // object to a teleport destination by its GUID (false: nothing moved).
  virtual void PlayerTeleport_HandleMessage(const NetMessage* /*message*/) {}
  virtual bool PlayerTeleport_MoveObject(uint32_t /*objectId*/, uint32_t /*destinationGuid*/) { return false; }
  // The entity a teleport slot moves (slot 0 the local player, set at level
  // start; 999 none).
  virtual void TeleportFade_SetSlotEntity(uint32_t /*slot*/, uint32_t /*entity*/) {}
};

RenderEffectsTeleports* RenderEffectsTeleports_Get();
void RenderEffectsTeleports_Install(RenderEffectsTeleports* service);
