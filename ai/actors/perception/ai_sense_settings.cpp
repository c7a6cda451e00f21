#include "ai/actors/perception/ai_sense_settings.h"

#include "ai/actors/brains/ai_actor_brain.h"
#include "foundation/streams/attrib_set.h"
#include "foundation/text/name_hash.h"
#include "game/characters/character/character.h"
#include "game/flow/services/mp_service.h"
#include "resources/blueprint.h"

namespace {

constexpr uint32_t kSpecialSoundRangeKey = 0xf8b6a098u;
constexpr uint32_t kMemoryScaleKey = 0xce0eb98du;
constexpr float kHearingMemoryDefault = 30.0f;
const char* const kStateNames[4] = {"Passive", "Suspicious", "Alert", "Aggressive"};

// The block the actor's blueprint names under "AI.<sense>.<state>".
const AttribSet* FindBlock(const AISenseSettings* s, const char* sense, uint32_t state) {
  Character* c = s->brain ? s->brain->character : nullptr;
  if (!c || state >= 4) return nullptr;
  const AttribSet* actor = Blueprint_FindProperty(c->blueprintEntry, c->blueprintKey);
  if (!actor) return nullptr;
  NameHash key = NameHash_Continue(NameHash_Continue(NameHash_Compute("AI."), sense), ".");
  key = NameHash_Continue(key, kStateNames[state]);
  const uint32_t blueprint = AttribSet_GetHash(actor, key, 0);
  return blueprint ? Blueprint_FindRootProperty(blueprint) : nullptr;
}

}  // namespace

uint32_t AISenseSettings_SenseState(const AISenseSettings* s) {
  if (!s->brain) return 0;
  return s->brain->justAlerted ? 2u : uint32_t(s->brain->alertState);
}

void AISenseSettings_Refresh(AISenseSettings* s) {
  const uint32_t state = AISenseSettings_SenseState(s);
  if (s->visionState != state) {
    s->vision = FindBlock(s, "Vision", state);
    s->visionState = state;
  }
  if (s->hearingState != state) {
    s->hearing = FindBlock(s, "Hearing", state);
    s->hearingState = state;
  }
  if (s->touchState != state) {
    s->touch = FindBlock(s, "Touch", state);
    s->touchState = state;
  }
}

float AISenseSettings_GetHearingRange(const AISenseSettings* s, uint32_t kind) {
  if (kind == 0x10004u) return 1e30f;
  const char* key = nullptr;
  const char* scale = nullptr;
  switch (kind) {
    case 1: key = "Range.Footstep"; scale = "HearingFootstepScale"; break;
    case 2: key = "Range.GunFire"; scale = "HearingGunFireScale"; break;
    case 3: key = "Range.Ricochet"; break;
    case 4: key = "Range.Explosion"; break;
    case 0x10000u: key = "Range.Footstep.Fast"; scale = "HearingFootstepScale"; break;
    case 0x10002u: key = "Range.GunFire.Sniper"; scale = "HearingGunFireScale"; break;
    case 0x10003u: key = "Range.Ricochet.Sniper"; break;
    case 0x10001u:
    case 0x10005u: break;
    default: return 0.0f;
  }
  if (!s->hearing) return 0.0f;
  const float range = AttribSet_GetFloat(s->hearing, key ? NameHash_Compute(key) : kSpecialSoundRangeKey, 0.0f);
  if (!scale) return range;
  return range * AttribSet_GetFloat(MpService_Get()->Difficulty_GetAIBlueprint(), NameHash_Compute(scale), 1.0f);
}

float AISenseSettings_HearingMemory(const AISenseSettings* s) {
  return AttribSet_GetFloat(s->hearing, NameHash_Compute("Age.Maximum"), kHearingMemoryDefault) *
         AttribSet_GetFloat(MpService_Get()->Difficulty_GetAIBlueprint(), kMemoryScaleKey, 1.0f);
}
