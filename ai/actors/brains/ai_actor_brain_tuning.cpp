// The actor brain's tuning: the targeting object's distance scoring, the
// soldier's profile (shot placement, bursts, reactions, view and scope
// glint) scaled by the difficulty, and the shared perception tuning.
#include <cmath>

#include "ai/actors/brains/ai_actor_brain.h"
#include "ai/actors/system/ai_tuning.h"
#include "foundation/streams/attrib_set.h"
#include "foundation/time/random.h"
#include "game/flow/services/mp_service.h"
#include "game/flow/services/game_multiplayer_difficulty.h"
#include "resources/blueprint.h"

namespace {

constexpr uint32_t kTuningBlueprintClass = 3112;
constexpr uint32_t kProfileKey = 0xeed4bdecu;
constexpr uint32_t kSharedBlueprint = 0x1af03d73u;
constexpr float kTuningDegrees = 3.14159265359f / 180.0f;

// One row of attribute keys per scoring group. Row g fills scoring[g], so the order of the rows
// matters, and another row also needs the loop bound in ApplySettings raised.
struct ScoringKeys {
  uint32_t first, second, curve, last;
};
constexpr ScoringKeys kScoringKeys[2] = {
    {0x34fdaa02u, 0x9edc4630u, 0xf476934au, 0x88d3c97bu},
    {0xf5b5d312u, 0x5f946f40u, 0x0301183au, 0x7fc6466bu},
};

// Runs only when the settings name a profile that can be found; otherwise these fields keep what
// they held. The last argument of each read is the fallback value.
void ReadProfile(AIActorBrain* b, const AttribSet* p) {
  b->warningShots = AttribSet_GetInt(p, 0xea6e5ee0u, 3);
  b->missRange = AttribSet_GetFloat(p, 0xbaf73013u, 30.0f);
  b->objectMissChanceSuppressing = AttribSet_GetFloat(p, 0xd73226e6u, 50.0f);
  b->objectMissCooldownSuppressing = AttribSet_GetFloat(p, 0xb664f427u, 10.0f);
  b->objectSearchRadius = AttribSet_GetFloat(p, 0x5b73f3e3u, 2.0f);
  b->objectMissChance = AttribSet_GetFloat(p, 0x90280eedu, 25.0f);
  b->objectMissCooldown = AttribSet_GetFloat(p, 0x1c2c0d00u, 20.0f);
  b->surfaceMissChance = AttribSet_GetFloat(p, 0x75139a00u, 50.0f);
  b->hitChance = AttribSet_GetFloat(p, 0xe1c21328u, 0.5f);
  b->hitCurveRange = AttribSet_GetFloat(p, 0xb7943af7u, 250.0f);
  const uint32_t curve = AttribSet_GetHash(p, 0x6e490e33u, 0);
  b->hitCurve = curve ? Blueprint_FindCurve(kTuningBlueprintClass, curve) : nullptr;
  b->burstMin = AttribSet_GetInt(p, 0xbf014a11u, 3);
  b->burstMax = AttribSet_GetInt(p, 0xc4e4cfa3u, 5);
  const float reaction = AttribSet_GetFloat(p, 0xbaf220f1u, 4.0f);
  b->reactionMin = reaction < 2.0f ? 2.0f : reaction;
  b->reactionMax = AttribSet_GetFloat(p, 0x897804e0u, 6.0f);
  // Angles are kept as cosines, which shrink as the angle grows: the 20 degree fallback becomes
  // about 0.94.
  b->viewCosine = std::cos(AttribSet_GetFloat(p, 0xfae157ceu, 20.0f) * kTuningDegrees);
  b->glintInterval = AttribSet_GetFloat(p, 0xbfa5ebbbu, 15.0f);
  b->glintAimCosine = std::cos(AttribSet_GetFloat(p, 0x7a712c05u, 25.0f) * kTuningDegrees);
  // The first wait is drawn from 30 to 100 per cent of the interval just read, so 15 gives 4.5 to
  // 15. That spreads out soldiers who share a profile.
  b->glintTimer = (0.3f + 0.7f * Random_Float01()) * b->glintInterval;
  // The difficulty adds warning shots (never to a negative sum) and scales
  // the hit chance.
  const AttribSet* difficulty = GameMultiplayerDifficulty_Get()->Difficulty_GetAIBlueprint();
  const int32_t shots = b->warningShots + AttribSet_GetInt(difficulty, 0x3531d745u, 0);
  // A negative sum is dropped, not clamped to zero: 3 with -2 gives 1, but 3 with -5 stays 3.
  if (shots >= 0) b->warningShots = shots;
  // Scales the value read from the profile above, so applying the settings again does not compound
  // the factor.
  b->hitChance *= AttribSet_GetFloat(difficulty, 0x36845fd2u, 1.0f);
}

}  // namespace

// The path filter's defaults come first because the profile bit is laid over the filter at the
// end.
void AIActorBrain::ApplySettings(const AttribSet* settings) {
  SetPathFilterDefaults();
  for (uint32_t g = 0; g < 2; ++g) {
    const ScoringKeys& k = kScoringKeys[g];
    ScoringGroup& s = scoring[g];
    s.first = AttribSet_GetFloat(settings, k.first, 1.0f);
    s.second = AttribSet_GetFloat(settings, k.second, 2.0f);
    const uint32_t curve = AttribSet_GetHash(settings, k.curve, 0);
    s.curve = curve ? Blueprint_FindCurve(kTuningBlueprintClass, curve) : nullptr;
    s.last = AttribSet_GetFloat(settings, k.last, 100.0f);
    // An explicit 0 counts as unset and becomes the same 100 as a missing key.
    if (s.last == 0.0f) s.last = 100.0f;
  }
  const uint32_t profile = AttribSet_GetHash(settings, kProfileKey, 0);
  if (const AttribSet* p = profile ? Blueprint_FindProperty(kTuningBlueprintClass, profile) : nullptr) ReadProfile(this, p);
  AITuning* t = AITuning_Get();
  // These values are global, not the brain's: each brain that applies settings writes them again.
  // Without the blueprint the angles stay as they are.
  if (const AttribSet* shared = Blueprint_FindProperty(kTuningBlueprintClass, kSharedBlueprint)) {
    t->sharedRange = AttribSet_GetFloat(shared, 0x0674393du, 16.0f);
    t->coneAngleB = AttribSet_GetFloat(shared, 0x3b06a3ecu, 10.0f) * kTuningDegrees;
    t->coneAngleA = AttribSet_GetFloat(shared, 0x9e0c64dau, 10.0f) * kTuningDegrees;
  }
  // Derived outside the branch, so the sines match the angles whether or not these were just read.
  // An angle of 10 degrees gives sin 5, about 0.087.
  t->coneSinHalfA = std::sin(t->coneAngleA * 0.5f);
  t->coneSinHalfB = std::sin(t->coneAngleB * 0.5f);
  profileState = 2;
  if (AttribSet_GetBool(settings, kAIPathFilterProfileKey, false)) pathFilter.linkMask |= kAIPathFilterProfileBit;
  else pathFilter.linkMask &= ~kAIPathFilterProfileBit;
}
