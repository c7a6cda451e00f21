/*
 * Turns a body's alert state into a number through two blueprint lookups: the state picks a key in
 * the body's blueprint, and that key names the "AI" entry holding the value.
 */
#include "game/characters/actor/actor_alert.h"

#include "foundation/streams/attrib_set.h"
#include "game/characters/actor/actor.h"
#include "resources/blueprint.h"

namespace {
constexpr uint32_t kAlertStateKeys[4] = {0xCDB1A9A7u, 0xA847B0DDu, 0xCFFD63DCu, 0xE4B09184u};
constexpr uint32_t kAlertAIClass = 0x00000C28u;  // "AI"
constexpr uint32_t kAlertAIValue = 0x2666301Au;
}  // namespace

float AIAlert_StateValue(const AttribSet* blueprint, int32_t state) {
  // The range test also keeps the state from indexing outside the four keys.
  if (!blueprint || state < 0 || state > 3) return 0.0f;
  const uint32_t key = AttribSet_GetHash(blueprint, kAlertStateKeys[state], 0);
  const AttribSet* ai = key ? Blueprint_FindProperty(kAlertAIClass, key) : nullptr;
  return ai ? AttribSet_GetFloat(ai, kAlertAIValue, 2.0f) : 0.0f;
}

float Actor_GetAlertStateAIValue(const Actor* a) {
  if (!a) return 0.0f;
  return AIAlert_StateValue(Blueprint_FindProperty(a->blueprintKey, a->blueprintEntry), Actor_GetAlertState(a));
}

int32_t Actor_GetAlertState(const Actor* a) { return a ? a->alertState : -1; }
