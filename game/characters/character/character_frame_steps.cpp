// The Character's stimulus, respawn-request, anchor and retirement steps.
#include "game/characters/character/character_frame_steps.h"

#include "game/characters/services/game_entities_player_teams.h"
#include "game/characters/services/game_entities_areas.h"
#include "entity/core/entity_set.h"
#include "foundation/time/clock.h"
#include "game/characters/actor/actor.h"
#include "game/characters/character/character.h"
#include "game/characters/character/character_update.h"
#include "game/flow/game_message_kinds.h"
#include "game/flow/levels/game_type.h"
#include "game/flow/levels/lobby_flag.h"
#include "game/flow/services/ai_service.h"
#include "network/base/net_message.h"

namespace {
constexpr uint16_t kRespawnRequestType = kGameMsgSpawnRequest;

bool CharStepCountsForStimulus(uint32_t kind) {
  return kind == 1 || kind == 2 || kind == 0x10000u || kind == 0x10002u;
}
}  // namespace

// Keeps the kind of the strongest stimulus that counts for the player's Character, or 0 when none
// does. It is worked out afresh on each call.
void Character_UpdateStimulusKind(Character* c) {
  if (!Character_IsPlayer(c)) return;
  c->stimulusKind = 0;
  AiService* ai = AiService_Get();
  const uint32_t count = ai->AIStimuli_CountFor(c->guid);
  float best = 0.0f;
  bool found = false;
  for (uint32_t i = 0; i < count; ++i) {
    uint32_t kind = 0;
    float strength = 0.0f;
    if (!ai->AIStimuli_At(c->guid, i, &kind, &strength) || !CharStepCountsForStimulus(kind)) continue;
    // The first match is taken whatever its strength. On a tie the later one wins: strengths 0.4,
    // 0.9 and 0.9 pick the third.
    if (!found || strength >= best) {
      best = strength;
      c->stimulusKind = kind;
      found = true;
    }
  }
}

// Repeats the respawn request at intervals for a non-player Character outside single player, as
// long as one is wanted. The countdown runs only after all the tests above it pass, so it pauses
// while one of them fails.
void Character_UpdateRespawnRequest(Character* c) {
  if (Character_IsPlayer(c) || GameType_IsSinglePlayer()) return;
  const Actor* body = Character_FindBody(c);
  // A running body that has not gone to ragdoll means there is nothing to respawn yet.
  if (body && !body->ragdollLatched && EntityCore_IsRunning(body)) return;
  if (GameFlow_LobbyFlag()) return;
  if (!GameEntitiesPlayerTeams_Get()->PlayerInfo_RespawnRequested(c->playerInfoId)) return;
  if (c->respawnCountdown > 0.0f) {
    c->respawnCountdown -= GameClock_Step();
    if (c->respawnCountdown < 0.0f) c->respawnCountdown = 0.0f;
  }
  // Tested after the step above, so the request goes out in the same frame the countdown reaches
  // zero, and at once when it starts at zero.
  if (c->respawnCountdown <= 0.0f) {
    Character_NotifyPlayerInfo(c);
    c->respawnCountdown = kRespawnRequestInterval;
  }
}

void Character_NotifyPlayerInfo(Character* c) {
  const uint8_t payload[2] = {1, 0};
  NetMessage* m = NetMessage_Alloc(kRespawnRequestType, sizeof payload, c->classId, payload);
  // A failed allocation loses only this request; the caller restarts the countdown anyway and asks
  // again after the interval.
  if (!m) return;
  m->destination = 0;
  m->target = c->playerInfoId;
  NetMessage_Route(m, true, true);
}

void Character_UpdateAnchor(Character* c) {
  if (c->anchorId == kEntityGuidNone) return;
  bool inside = false;
  // Without an answer for the anchor, the inside bit keeps its last value.
  if (!GameEntitiesAreas_Get()->Anchor_Contains(c->anchorId, c->GetWorldPosition(), &inside)) return;
  if (inside) c->modeFlags |= kCharModeInsideAnchor;
  else c->modeFlags &= ~kCharModeInsideAnchor;
}

void Character_UpdateRetirement(Character* c) {
  // Any one of these keeps the Character updating; diedFlag is set by the damage step for deaths
  // not caused by a bullet.
  if (c->handle || c->carriedByPlayer || c->diedFlag) return;
  if (Character_IsCorpse(c) || (c->health == 0.0f && (c->stateFlags & kCharStateWeaponDropped)))
    Character_UnregisterActive(c);
}

// The flag bit mirrors membership of the update set, which makes repeated calls harmless. Set and
// bit must change together, or a later call would insert twice or skip a removal.
void Character_RegisterActive(Character* c) {
  if (c->regFlags & kEntityRegInUpdateSet) return;
  EntitySet_InsertEntity(EntitySets_Update(), c);
  c->regFlags |= kEntityRegInUpdateSet;
}

void Character_UnregisterActive(Character* c) {
  if (!(c->regFlags & kEntityRegInUpdateSet)) return;
  EntitySet_RemoveEntityBoth(EntitySets_Update(), c);
  c->regFlags &= ~kEntityRegInUpdateSet;
}

