// The null default of the seam and the installed pointer.
#include "game/flow/services/game_weapons_damage_records.h"

namespace {
GameWeaponsDamageRecords g_defaultGameWeaponsDamageRecords;
GameWeaponsDamageRecords* g_installedGameWeaponsDamageRecords = &g_defaultGameWeaponsDamageRecords;
}  // namespace

GameWeaponsDamageRecords* GameWeaponsDamageRecords_Get() { return g_installedGameWeaponsDamageRecords; }
void GameWeaponsDamageRecords_Install(GameWeaponsDamageRecords* service) {
  g_installedGameWeaponsDamageRecords = service ? service : &g_defaultGameWeaponsDamageRecords;
}
