// The action queries: whether a slot may act and what it reads.
#include "app/input/input_context.h"
#include "game/characters/shared/player_character_services.h"
#include "game/flow/levels/game_type.h"
#include "game/flow/player_queries.h"
#include "game/flow/services/mp_service.h"
#include "game/flow/services/game_multiplayer_setup.h"
#include "game/player/controller/player_controller.h"
#include "network/base/net_game.h"

namespace {
// Movement, fire, alternate weapon and item-use slots. Look slots 0 and 1 are left out, so this
// test alone does not stop the player from turning the view.
bool PaWarmupSlot(uint32_t slot) { return slot == 10 || slot == 11 || (slot >= 33 && slot <= 36); }
}  // namespace

bool PlayerCtrl_IsActionBlocked(const PlayerController* pc, uint32_t slot) {
  if (PaWarmupSlot(slot)) {
    const bool warmup = NetGame_IsNetworked() && Game_IsAdversarial() && Game_IsWarmupActive();
    if (warmup || (GameType_Current() == 12 && GameMultiplayerSetup_Get()->RoundState() != 0)) return true;
  }
  if (pc->blockAllTimer > 0.0f) return true;
  // An out-of-range slot counts as unblocked instead of reading past `actionBlocked`; the value
  // query still gives 0 for it once the slot reaches the context's `actionCount`.
  if (slot >= kPlayerActionCount) return false;
  return pc->actionBlocked[slot] != 0;
}

float PlayerController_GetActionValue(const PlayerController* pc, uint32_t slot) {
  const InputContext* c = pc->currentContext;
  if (PlayerCtrl_IsActionBlocked(pc, slot) || !c || !c->values || slot >= c->actionCount) return 0.0f;
  return c->values[slot];
}

bool PlayerController_IsActionActive(const PlayerController* pc, uint32_t slot) {
  return PlayerController_GetActionValue(pc, slot) != 0.0f;
}

// Goes through the blocked check too, so held input that is blocked counts as no input: while
// `blockAllTimer` is above 0 the result depends on the view mode alone.
bool PlayerController_IsIdle(const PlayerController* pc) {
  static const uint32_t kSlots[] = {1, 0, 10, 11, 33, 35, 34, 36};
  for (uint32_t s : kSlots)
    if (PlayerController_IsActionActive(pc, s)) return false;
  return pc->viewMode != 2 && pc->viewMode != 3 && pc->viewMode != 4;
}
