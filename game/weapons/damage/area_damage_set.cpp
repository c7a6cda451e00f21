// The explosion module's 32-bucket set: made at start-up and emptied at
// shutdown. Nothing reads or fills it; it is kept so the module's start-up
// and shutdown do what they always did.
#include "foundation/containers/hash_set.h"
#include "game/weapons/damage/area_damage.h"

namespace {

HashSet g_areaDamageSet;

uint32_t AreaDamageSetKey(const void* item) { return *static_cast<const uint32_t*>(item); }

}  // namespace

void AreaDamageSet_Init() {
  if (!g_areaDamageSet.buckets) HashSet_Init(&g_areaDamageSet, 32, &AreaDamageSetKey);
}

void AreaDamageSet_Clear() { HashSet_Destroy(&g_areaDamageSet); }

const HashSet* AreaDamageSet_Get() { return &g_areaDamageSet; }
