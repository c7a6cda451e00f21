/*
 * Decides by message type, and for one type by a lookup of the target, whether an undeliverable
 * message is consumed.
 */
#include "game/entities/messages/orphan_filter.h"

#include "entity/core/entity_globals.h"
#include "entity/core/entity_set.h"
#include "game/flow/game_message_kinds.h"
#include "network/base/net_message.h"

// The target is compared with kEntityGuidNone first, so 178 without one returns false with no
// lookup.
bool Game_IsOrphanMessageAccepted(NetMessage* m) {
  if (!m) return false;
  switch (m->type) {
    case 3: case 4: case 8: case 26: case 29: case 30: case 179: case 180: case 183: case 184: case 186: case 187:
    case 191: case kGameMsgProjectileLaunch: case kGameMsgSlotSwitch: case kGameMsgSlotSwitchNow:
    case kGameMsgBodyHitRaw: case kGameMsgBodyHitPacked: case kGameMsgHitInfoPacked: case kGameMsgHitInfoRaw:
      return true;
    case 178:
      return m->target != kEntityGuidNone && !EntitySet_FindRuntimeByGuid(EntitySets_Runtime(), m->target);
    default:
      return false;
  }
}
