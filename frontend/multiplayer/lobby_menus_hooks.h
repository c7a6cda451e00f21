// What the server settings page and the browser ask of the lobby pages'
// controller: the levels a co-op lobby has reached, the default settings,
// lobby creation and the search filters of the lobby keys. The default
// answers as one machine without a lobby system: every co-op level
// reached, creation done at once (nothing is created), filters from the
// search keys. Tests derive a double and install it; null restores the
// default.
#pragma once
#include <cstdint>

struct LobbySearchFilter;

class LobbyMenusHooks {
 public:
  virtual ~LobbyMenusHooks() = default;
  // The co-op campaign levels reached in the lobby.
  virtual uint32_t LobbyMenus_GetLobbyLevelCount();
  // Default settings of the co-operative or adversarial kind into the live
  // record.
  virtual void LobbyMenus_ResetServerSettings();
  virtual void LobbyMenus_Initialise() {}
  virtual void LobbyMenus_SetSessionKind() {}
  virtual void LobbyMenus_CreateLobby() {}
  virtual void LobbyMenus_LeaveMultiplayer() {}
  // Leaving the lobby from its pages, the settings-known flag and the
  // launch-abort flag of the match launch.
  virtual void LobbyMenus_LeaveLobby() {}
  virtual bool LobbyMenus_SettingsKnown() { return false; }
  virtual bool LobbyMenus_LaunchAbort() { return false; }
  // Up to six filters {key index, 0, value} of the search keys that are
  // not -1; the count.
  virtual uint32_t LobbyMenus_BuildSearchFilters(LobbySearchFilter* out, uint32_t capacity);
};

LobbyMenusHooks* LobbyMenusHooks_Get();
void LobbyMenusHooks_Install(LobbyMenusHooks* hooks);
