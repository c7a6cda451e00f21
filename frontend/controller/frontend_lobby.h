// The lobby session: its state, errors and invitations, leaving it, its
// members and host, and the chat's subscriptions.
// The base answers from the real game; tests derive doubles (FrontendAnswers).
#pragma once
#include "frontend/controller/front_end_world.h"

class FrontendLobby {
 public:
  virtual ~FrontendLobby() = default;
  virtual int32_t Lobby_State();
  virtual bool Lobby_SessionExists();
  virtual bool Lobby_SessionJoined() { return false; }
  virtual int32_t Lobby_ErrorCode();
  virtual void Lobby_SetErrorCode(int32_t /*code*/) {}
  virtual bool Lobby_InvitePending();
  virtual bool Lobby_InvitedToGame();
  virtual void Lobby_LeaveIfActive(int32_t reason);
  // Set when the lobby's game ended under a running match.
  virtual bool Lobby_MatchInterrupted();
  virtual bool Lobby_OutsideJoinPending();
  virtual void Lobby_SetShowFriendsOnly(bool on);
  virtual uint32_t Lobby_MemberCount();
  virtual uint8_t Lobby_FlagsByte();
  virtual bool Lobby_IsHost();
  virtual void Chat_UnsubscribeAll() {}
};

FrontendLobby* FrontendLobby_Get();
void FrontendLobby_Install(FrontendLobby* service);
