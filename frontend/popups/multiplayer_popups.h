// The multiplayer status popups: static message boxes that follow the
// co-operative partner, the lobby, the network link, the game's disconnect
// reason, the quick-match search and the restart handshake, tell the user
// what happens and steer between the multiplayer pages.
//
// The partner, lobby, link and game-error popups queue themselves (their
// IsWanted is asked every frame while they are not queued); the quick-match
// search is queued by the pages that start it and the restart question by
// the checkpoint handshake:
//   QuickMatchSearchPopup_Open();
//   RestartRequestPopup_Open(kRestartPartnerAsks, reason);
//
// Built by FrontEndPopups_Construct in their registration order. Main
// thread only.
#pragma once
#include <cstdint>

#include "gui/manager/message_box.h"

// Texts of the popups ("Menu" unless said).
constexpr uint32_t kPartnerSyncingText = 0xF8F02AD2u;
constexpr uint32_t kPartnerLeftLobbyText = 0x97913F2Du;
constexpr uint32_t kPartnerLeftText = 0x454262A2u;
constexpr uint32_t kNetLinkMenuText = 0x90B4C473u;  // link error 517
// Pages the popups open, close and link.
constexpr uint32_t kQuickMatchPage = 0xBC024757u;
constexpr uint32_t kServerSettingsPageA = 0x982AD5DDu;
constexpr uint32_t kServerSettingsPageB = 0x38CCDE50u;
constexpr uint32_t kPlayerCardPage = 0x7CF2BD71u;

class CoopPartnerPopup final : public MessageBox {
 public:
  CoopPartnerPopup() : MessageBox(64, 0, 0) {}
  bool IsWanted() override;
  void OnShow() override;
  int32_t OnFrame() override;
  int32_t OnAccept() override;
  bool PopulateDialog() override;

  float elapsed = 0.0f;
};
bool CoopPartner_IsSyncing();
bool CoopPartner_IsShortOfPlayers();

class LobbyStatusPopup final : public MessageBox {
 public:
  LobbyStatusPopup() : MessageBox(64, 0, 0) {}
  bool IsWanted() override;
  void OnShow() override;
  int32_t OnFrame() override;
  int32_t OnAccept() override;
  int32_t OnDecline() override;
  void OnClose() override;
  bool PopulateDialog() override;

  int32_t rememberedState = 0;
  int32_t rememberedError = 0;
  uint32_t rememberedTime = 0;
};
void LobbyStatusPopup_Snapshot(LobbyStatusPopup* popup);

class NetLinkStatusPopup final : public MessageBox {
 public:
  NetLinkStatusPopup() : MessageBox(64, 0, 0) {}
  bool IsWanted() override;
  void OnShow() override;
  int32_t OnFrame() override;
  int32_t OnAccept() override;
  void OnClose() override;
  bool PopulateDialog() override;

  float connectedDelay = 0.5f;
  int32_t shownCode = 0;
  bool fullLinkDropped = false;
  bool joinAfterConnect = false;
};
// The text of a link status or error code (null: none): 5 reads as 1 and
// 516 as 1029; 517 is a "Menu" text; the others are "Network" texts named
// "Netlink_0x%03x" ("_DAZ" appended for 512..1027).
const char16_t* NetLinkError_FindText(int32_t code);

class GameErrorPopup final : public MessageBox {
 public:
  GameErrorPopup() : MessageBox(2, 0, 0) {}
  bool IsWanted() override;
  void OnShow() override;
  int32_t OnFrame() override;
  int32_t OnAccept() override;
  bool PopulateDialog() override;
};

class QuickMatchSearchPopup final : public MessageBox {
 public:
  QuickMatchSearchPopup() : MessageBox(80, 0, 0) {}
  void OnShow() override;
  int32_t OnFrame() override;
  int32_t OnAccept() override;
  int32_t OnDecline() override;
  bool PopulateDialog() override;

  int32_t automatchState = 0;
  bool cancelRequested = false;
};

enum : int32_t {
  kRestartPartnerAsks = 0,    // the partner asks this machine
  kRestartWaitForPartner = 1  // this machine asked and waits
};
class RestartRequestPopup final : public MessageBox {
 public:
  RestartRequestPopup() : MessageBox(8, 0, 0) {}
  void OnShow() override;
  int32_t OnFrame() override;
  int32_t OnAccept() override;
  int32_t OnDecline() override;
  bool PopulateDialog() override;

  int32_t mode = kRestartPartnerAsks;
  int32_t reason = 0;
  float answerDelay = 1.0f;
  float lastClock = 0.0f;
};

CoopPartnerPopup* CoopPartnerPopup_Get();
LobbyStatusPopup* LobbyStatusPopup_Get();
NetLinkStatusPopup* NetLinkStatusPopup_Get();
GameErrorPopup* GameErrorPopup_Get();
QuickMatchSearchPopup* QuickMatchSearchPopup_Get();
RestartRequestPopup* RestartRequestPopup_Get();

// Queues the quick-match search (false when it is queued already).
bool QuickMatchSearchPopup_Open();
// Closes every message box, then shows the restart question (mode and the
// request's reason); false when there is no popup or the queue refused it.
bool RestartRequestPopup_Open(int32_t mode, int32_t reason);
// The partner's restart request (game message 32866) as it arrives: asked
// only in a co-operative game for a reason of 0..2; anything else is
// dropped with a console line (false).
bool RestartRequestPopup_PartnerAsks(int32_t reason);

// Built and taken away by FrontEndPopups_Construct and _Destroy (the first
// two around the campaign-continue notice).
void MultiplayerPopups_ConstructPartner();
void MultiplayerPopups_ConstructRest();
void MultiplayerPopups_Destroy();
