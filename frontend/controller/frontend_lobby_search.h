// Finding a game: the lobby search's results, the join password, the
// server browser, the automatch and its matchmaking tuning.
// The base answers from the real game; tests derive doubles (FrontendAnswers).
#pragma once
#include "frontend/controller/front_end_world.h"

class FrontendLobbySearch {
 public:
  virtual ~FrontendLobbySearch() = default;
  // The invitation: the lobby search results, the first one offered, the
  // join password, the popup and the join.
  virtual int32_t Lobby_NumSearchResults();
  virtual bool Lobby_FirstResultOffered() { return false; }
  virtual void Lobby_MarkFirstResultOffered() {}
  virtual void Lobby_ClearJoinPassword();
  virtual void ServerBrowser_JoinResult(int32_t index);
  virtual void ServerBrowser_Refresh();
  // The automatch of quick match (0 idle, 10 finished, 6 asks to join).
  virtual int32_t Automatch_State();
  virtual void Automatch_Begin();
  virtual void Automatch_Cancel();
  virtual void Automatch_Accept();
  virtual void FrontendMP_LoadMatchmakingTuning();
};

FrontendLobbySearch* FrontendLobbySearch_Get();
void FrontendLobbySearch_Install(FrontendLobbySearch* service);
