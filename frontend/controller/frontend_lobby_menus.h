// The lobby system and its menus: started, stepped, shut down and left,
// their session kind and settings, and the lobby's message lines.
// The base answers from the real game; tests derive doubles (FrontendAnswers).
#pragma once
#include "frontend/controller/front_end_world.h"

class FrontendLobbyMenus {
 public:
  virtual ~FrontendLobbyMenus() = default;
  virtual bool LobbySystem_Initialised();
  virtual bool LobbyMenus_Initialised();
  virtual bool LobbyMenus_Active();
  virtual void LobbyMenus_Shutdown();
  // The lobby step; true when the lobby menus are to be left.
  virtual bool LobbyMenus_Update();
  virtual bool LobbyMenus_QuitRequested();
  virtual void LobbyMenus_ResetState();
  // The lobby menus' launch-abort flag and the rules' match end time (0:
  // the match has not ended).
  virtual bool LobbyMenus_LaunchAbort();
  // The lobby pages' controller: set up, its settings known, the session
  // kind taken from the front end's, and leaving the lobby.
  virtual void LobbyMenus_Initialise();
  virtual bool LobbyMenus_SettingsKnown();
  virtual void LobbyMenus_SetSessionKind();
  virtual void LobbyMenus_LeaveLobby();
  // The leave-reason text of a lobby error (null: none) and the newest line
  // of the lobby's message history (null: none).
  virtual const char16_t* LobbyMessages_FindReasonText(int32_t /*code*/) { return nullptr; }
  virtual const char16_t* LobbyMessages_NewestLine() { return nullptr; }
  // The game type of the shared session settings.
  virtual int32_t Session_GameType();
};

FrontendLobbyMenus* FrontendLobbyMenus_Get();
void FrontendLobbyMenus_Install(FrontendLobbyMenus* service);
