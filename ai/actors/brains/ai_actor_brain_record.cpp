// The brain's part of its Character's creation record: what network
// clients learn of a soldier's awareness (its alert state and bit, its
// target, how far it has each co-op player and whether it knows them).
#include <cmath>

#include "ai/actors/brains/ai_actor_brain.h"
#include "ai/actors/brains/ai_actors.h"
#include "ai/actors/brains/ai_player_list.h"
#include "ai/actors/perception/ai_targeting.h"
#include "ai/actors/perception/known_target.h"
#include "game/characters/character/character.h"
#include "game/characters/character/character_registry.h"

namespace {
// A weight of 100 travels as 1.0: the client reads it as no value.
constexpr float kNoWeight = 100.0f;

float RecordWeight(const AIKnownTarget* r) {
  if (!r) return kNoWeight;
  switch (r->kind) {
    case 0:
    case 2:
      return std::isfinite(r->distance) && r->distance >= 0.0f ? r->distance : kNoWeight;
    case 1:
      return 0.0f;
    default:
      return kNoWeight;
  }
}

// The brain measures a player it prefers by its filter, the player it
// targets when he is not of its side, and every player in mode 2.
bool MeasuresPlayer(AIActorBrain* brain, uint32_t characterId, uint32_t targetId) {
  AITargeting* t = brain->targeting;
  if (t->mode == 2 || AITargetFilter_Matches(t, characterId)) return true;
  if (characterId != targetId || !brain->character) return false;
  Character* player = CharacterRegistry_Find(characterId);
  return player && Character_GetTeam(player) != Character_GetTeam(brain->character);
}
}  // namespace

bool AIActorBrain_FillRecordPart(AIActorBrain* brain, BrainRecordPart* out) {
  if (!brain || !out || !brain->targeting) return false;
  BrainRecordPart part;
  part.alert = brain->alertState >= 0 && brain->alertState <= 3 ? uint32_t(brain->alertState) : 0u;
  part.alertBit = brain->justAlerted & 1u;
  part.target = brain->GetTargetId();
  for (const AIPlayerEntry& e : AIPlayerList_Current()) {
    if (e.player == 999) {
      part.weight1000 = part.weight1001 = 1.0f;
      continue;
    }
    AIKnownTarget* known = AIKnowledge_FindTarget(brain->targeting, e.characterId, false);
    const float weight = MeasuresPlayer(brain, e.characterId, part.target) ? RecordWeight(known) : kNoWeight;
    const bool active = known && known->state != kAIKnownUnconfirmed && known->state != kAIKnownDismissed;
    if (e.player == 1000) {
      part.weight1000 = weight * 0.01f;
      part.knows1000 = active;
    } else {
      part.weight1001 = weight * 0.01f;
      part.knows1001 = active;
    }
  }
  *out = part;
  return true;
}
