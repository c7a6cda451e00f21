// The network game as the front end drives it: made, kept, ended, its
// players, the network's shutdown and the disconnect reason.
// The base answers from the real game; tests derive doubles (FrontendAnswers).
#pragma once
#include "frontend/controller/front_end_world.h"

class FrontendNetGame {
 public:
  virtual ~FrontendNetGame() = default;
  // ---- the network link and the lobby (null: no link, no lobby)
  virtual bool NetGame_Exists();
  virtual bool NetGame_Persists();
  virtual void NetGame_End();
  // Makes the network game object (the game flow's NetGame_Create).
  virtual void NetGame_Create();
  virtual void NetGame_SetLevelLoaded() {}
  virtual uint32_t NetGame_MachineOfPlayer(uint32_t /*playerId*/) { return 0; }
  virtual void NetGame_AppendPendingPlayer(uint32_t /*playerId*/) {}
  virtual void NetGame_AnnouncePlayer(uint32_t /*playerId*/) {}
  // Ends the network link ("Network.NetLink.Status" becomes 4).
  virtual void Network_Shutdown();
  virtual int32_t Game_DisconnectReason() { return 0; }
  virtual void Game_ClearDisconnectReason() {}
  // Byte 27 of the local game data record (written back and marked for
  // sending only when it changes).
  virtual void LocalGameData_SetFinishing(bool /*on*/) {}
};

FrontendNetGame* FrontendNetGame_Get();
void FrontendNetGame_Install(FrontendNetGame* service);
