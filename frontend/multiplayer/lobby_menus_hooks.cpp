/*
 * Supplies the default answers for the lobby hooks and holds the pointer through which callers
 * reach the current hooks object. That pointer is never null, because installing null selects the
 * built-in default.
 */
#include "frontend/multiplayer/lobby_menus_hooks.h"

#include "animation/services/net_service.h"
#include "game/flow/levels/level_lists.h"
#include "game/multiplayer/base/server_settings.h"

namespace {
LobbyMenusHooks g_lobbyHooksDefault;
LobbyMenusHooks* g_lobbyHooks = &g_lobbyHooksDefault;
}  // namespace

uint32_t LobbyMenusHooks::LobbyMenus_GetLobbyLevelCount() {
  return LevelList_Count(2);  // the co-op campaign list
}

void LobbyMenusHooks::LobbyMenus_ResetServerSettings() { ServerSettings_SetDefaults(ServerSettings_Active()); }

uint32_t LobbyMenusHooks::LobbyMenus_BuildSearchFilters(LobbySearchFilter* out, uint32_t capacity) {
  const LobbySearchSlots* slots = NetService_Get()->LobbySearch_Slots();
  uint32_t n = 0;
  // Filters are packed in key order: if only keys 1 and 4 are set, out[0] and out[1] receive them
  // and 2 is returned.
  for (uint32_t k = 0; k < kLobbySearchKeyCount && n < capacity && n < 6; ++k) {
    if (slots->keys[k] == -1) continue;
    out[n].key = int32_t(k);
    out[n].comparison = 0;
    out[n].value = slots->keys[k];
    ++n;
  }
  return n;
}

LobbyMenusHooks* LobbyMenusHooks_Get() { return g_lobbyHooks; }
void LobbyMenusHooks_Install(LobbyMenusHooks* hooks) { g_lobbyHooks = hooks ? hooks : &g_lobbyHooksDefault; }
