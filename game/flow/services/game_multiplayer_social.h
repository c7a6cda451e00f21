// The match's votes and chat: their steps and resets, ballots, the chat
// log and the lobby messages of both; the multiplayer rules answer it.
// The null default answers "absent" (see docs/seams.md).
#pragma once
#include "game/flow/services/mp_service.h"

class GameMultiplayerSocial {
 public:
  virtual ~GameMultiplayerSocial() = default;
  virtual void VoteStep() {}
  virtual void ChatStep() {}
  virtual void ResetVote() {}
  // A vote runs and the local player has not voted yet (the vote keys
  // count then), and the local player's ballot.
  virtual bool Vote_AwaitsLocalBallot() { return false; }
  virtual void Vote_CastYes() {}
  virtual void Vote_CastNo() {}
  virtual void ResetChat() {}
  // A menu text entry ended with this text: the chat notes whether it is a
  // quoted text.
  virtual void Chat_NoteQuotedText(const char16_t* /*text*/) {}
  // The chat box's system lines of a lobby member joining and leaving.
  virtual void ChatLog_PlayerJoined(const char16_t* /*name*/) {}
  virtual void ChatLog_PlayerLeft(const char16_t* /*name*/) {}
  // The lobby's data messages for the vote and chat rules, with the member
  // that sent them.
  virtual void Vote_OnLobbyMessage(uint32_t /*sender*/, uint32_t /*type*/, const uint8_t* /*body*/, uint32_t /*size*/) {
  }
  virtual void Chat_OnLobbyMessage(uint32_t /*sender*/, const uint8_t* /*body*/, uint32_t /*size*/) {}
};

GameMultiplayerSocial* GameMultiplayerSocial_Get();
void GameMultiplayerSocial_Install(GameMultiplayerSocial* service);
