// What the lobby pages do with the lobby system's events and data
// messages, and the ten-line message history the automatch status reads.
#include <cstring>
#include <initializer_list>

#include "animation/services/net_service.h"
#include "app/console.h"
#include "foundation/text/name_hash.h"
#include "foundation/text/text_format.h"
#include "foundation/time/clock.h"
#include "frontend/controller/front_end_world.h"
#include "frontend/controller/frontend_net_game.h"
#include "frontend/controller/frontend_popups.h"
#include "frontend/lobby/lobby_game_data.h"
#include "frontend/lobby/lobby_menus.h"
#include "frontend/multiplayer/multiplayer_root.h"
#include "frontend/multiplayer/server_settings_page.h"
#include "game/flow/game_flow.h"
#include "game/flow/game_state.h"
#include "game/flow/levels/game_type.h"
#include "game/flow/services/mp_service.h"
#include "game/flow/services/game_multiplayer_setup.h"
#include "game/flow/services/game_multiplayer_social.h"
#include "game/multiplayer/base/server_settings.h"
#include "gui/manager/gui_menu.h"
#include "resources/text/text_table.h"

namespace {

// Turns lobby notifications into changes of the shared LobbyMenuState, calls on the network and
// social services, and lines in the message history. Lobby events handle state changes, joins and
// departures; the two message handlers answer whether they consumed a message. Automatch events
// update counters and either add a line at once or arm a timer, which LobbyMenus_UpdateAutomatch
// counts down frame by frame. The history is a ring that is written at its newest slot and printed
// from the oldest line on.
constexpr uint32_t kEvMenuTable = 0x0033155Fu;
constexpr uint32_t kEvJoinedText = 0xC41F1554u;
constexpr uint32_t kEvLeftText = 0x464474D2u;
constexpr uint32_t kEvNetworkTable = 0x6DE15A2Eu;
constexpr uint32_t kEvRestrictedText = 0x059032B4u;

NetService* EvNet() { return NetService_Get(); }
LobbySystemRecord* EvSys() { return NetService_Get()->LobbySystem_Record(); }
bool EvAdversarialMenus() { return !GameType_IsSinglePlayer() && GameType_IsFrontEndAdversarial(); }
// States 0 and 10 count as not running, so joins and departures add history lines only between
// them.
bool EvAutomatchRuns() {
  const int32_t s = EvSys()->automatchState;
  return s != 0 && s != 10;
}

// The lobby's host member id (false without a lobby).
bool EvHost(uint32_t* host) {
  LobbyView* view = new LobbyView;
  // The id is written out even when the read fails, so a caller has to test the result first, as
  // EvFromHost does.
  const bool present = LobbyList_Read(view);
  *host = view->hostMemberId;
  delete view;
  return present;
}
// This machine has a member in the lobby.
bool EvHasLocalMember() {
  LobbyView* view = new LobbyView;
  bool local = false;
  // The loop is bounded by the array size as well as by the member count, so a larger count cannot
  // read past the view.
  if (LobbyList_Read(view))
    for (uint32_t i = 0; i < view->memberCount && i < kLobbyViewMembers; ++i)
      if (view->members[i].flags & kLobbyMemberLocal) local = true;
  delete view;
  return local;
}
bool EvFromHost(uint32_t sender) {
  uint32_t host = 0;
  return EvHost(&host) && sender == host;
}

// Answers 0 when the menu table has no text for the formatted name, which lets the caller try the
// next name; the text pointer is written only on a find.
uint32_t EvReasonKey(const char* format, int32_t reason, const char16_t** text) {
  char name[20];
  String_Format(name, format, sizeof name, 1, reason);
  const uint32_t key = NameHash_Compute(name);
  const char16_t* found = TextTable_Find(kEvMenuTable, key);
  if (found && text) *text = found;
  return found ? key : 0;
}

}  // namespace

bool LobbyMessages_AddV(uint32_t textKey, FormatArgList& values) {
  LobbyMenuState& s = LobbyMenus_State();
  // Every refusal comes before the ring moves, so a failed add leaves the history as it was.
  if (!s.history || textKey == 0) return false;
  const char16_t* format = TextTable_Find(kEvMenuTable, textKey);
  if (!format) return false;
  // Once all slots are used the count stays put and each new line overwrites the oldest.
  s.historyNewest = (s.historyNewest + 1) % kLobbyHistorySlots;
  String_VFormatWide(s.history[s.historyNewest], format, kLobbyHistoryLength, values, 1);
  if (s.historyCount < kLobbyHistorySlots) ++s.historyCount;
  return true;
}

bool LobbyMessages_Print(uint32_t index) {
  const LobbyMenuState& s = LobbyMenus_State();
  if (!s.history || index >= s.historyCount) return false;
  // Index 0 is the oldest line. With ten slots, newest 2 and count 5, index 0 gives 0 + 2 - 5 + 1
  // = -2, which wraps to slot 8, and index 4 gives slot 2. As slots are worked out from newest and
  // count, setting the count to 0 is enough to empty the history.
  int32_t slot = int32_t(index + s.historyNewest) - int32_t(s.historyCount) + 1;
  if (slot < 0) slot += int32_t(kLobbyHistorySlots);
  const char16_t* text = s.history[slot];
  if (index + 1 != s.historyCount) {
    Console_Print(text);
    return true;
  }
  // Only the newest line gets moving dots, in a cycle of 1024 ms: at 2600 ms the remainder is 552,
  // which shows two.
  const uint32_t c = uint32_t(Time_GetMilliseconds()) % 1024u;
  const char16_t* dots = c < 255 ? u"" : (c < 510 ? u"." : (c < 765 ? u".." : u"..."));
  Console_Printf(u"%s%s", text, dots);
  return true;
}

uint32_t LobbyMessages_FindReasonText(int32_t reason, const char16_t** text) {
  if (reason == -1) reason = EvSys()->leaveReason;
  // The adversarial text is preferred, then the common one, then both again for reason 1. Reason 8
  // in the adversarial menus tries AMP_8, 8, AMP_1 and 1. If none has a text, the key of the last
  // is still returned and the text pointer stays untouched.
  for (int32_t r : {reason, 1}) {
    if (EvAdversarialMenus())
      if (uint32_t key = EvReasonKey("Lobby_NDR_AMP_%d", r, text)) return key;
    if (uint32_t key = EvReasonKey("Lobby_NDR_%d", r, text)) return key;
  }
  return NameHash_Compute("Lobby_NDR_1");
}

void LobbyMenus_OnLobbyEvent(int32_t kind, uint32_t data, const LobbyMemberView* member) {
  NetService* net = EvNet();
  LobbyMenuState& s = LobbyMenus_State();
  if (kind == 0) {
    const int32_t state = net->LobbyState();
    // Cleared when the lobby is gone, so that the next one can warn again.
    if (state == 0 || state == 19) s.restrictedWarned = 0;
    if (state == 19) {
      GameMultiplayerSocial_Get()->ResetChat();
      if (EvSys()->leaveReason != 0) LobbyMessages_Add(LobbyMessages_FindReasonText(-1, nullptr));
    }
    // Read, change, write back: only byte 1 carries the lobby state, and the other bytes must
    // survive.
    uint8_t local[28];
    LobbyLocalData_Read(local);
    local[1] = uint8_t(state);
    LobbyLocalData_Write(local);
    const bool playing = GameFlow_Vars().mode.current == 1;
    if (state == 7 && net->LobbyExists()) {
      if (net->Lobby_FlagsByte() & 0x80) net->Lobby_ClearFlagsBit7();
      if (playing) {
        // The lobby's game ended under the running match: the front end's
        // loading marks this player as finishing and the end page opens.
        GameMultiplayerSetup_Get()->Rules_ResetRoundState();
        MultiplayerRootState& mp = MultiplayerRoot_State();
        mp.matchInterrupted = true;
        mp.matchEndTime = GameClock_Time();
        FrontendNetGame* w = FrontendNetGame_Get();
        if (w->NetGame_Exists()) w->NetGame_End();
      }
      // The lobby's settings become the live ones (a record the host should
      // not have sent is refused there, changing nothing).
      LobbyGameData record;
      // The apply also answers false for a record without a level, so the settings take effect
      // only once the host has chosen one.
      if (net->LobbyExists() && net->Lobby_ReadGameData(record.bytes) && LobbyMenus_ApplyGameData(record))
        ServerSettings_Apply(ServerSettings_Active());
      const int32_t joinInProgress = net->Lobby_JoinInProgressByte();
      // A negative value is skipped, and the service is told only of a real change.
      if (joinInProgress >= 0 && (joinInProgress != 0) != EvSys()->joinInProgress) {
        EvSys()->joinInProgress = joinInProgress != 0;
        net->Lobby_JoinInProgressChanged(joinInProgress != 0);
      }
      // For a member this overwrites the 1 a successful apply has just set; it returns to 1 when
      // LobbyMenus_SyncSettings next applies the record.
      s.settingsKnown = net->Lobby_IsHost() ? 1 : 0;
    }
    if (playing && data == 7) {
      // A migration under the running match: the level is left.
      GameState_NetworkFailure(8, GameClock_Time());
      s.pendingNotice = 8;
    }
    return;
  }
  if (!member) return;
  const bool remote = !(member->flags & kLobbyMemberLocal);
  if (kind == 3) {
    if (!remote) {
      s.settingsKnown = net->Lobby_IsHost() ? 1 : 0;
      uint8_t local[28];
      std::memcpy(local, member->gameData, 27);
      local[27] = 0;
      LobbyLocalData_Write(local);
      EvSys()->preGameSettingsChanged = true;
      EvSys()->inMatchSettingsChanged = false;
      // The host is warned when its own connection is of the most
      // restricted kind (others may not reach it): once a lobby, though
      // the member changes often.
      if (net->Lobby_IsHost() && !s.restrictedWarned && net->LobbyMember_ConnectionCheck(member->memberId) == 3) {
        s.restrictedWarned = 1;
        FrontendPopups_Get()->FrontEndPopup_Open(kEvRestrictedText, kEvNetworkTable, 1, nullptr, nullptr, 3);
      }
    }
    if (EvAutomatchRuns() && remote) LobbyMessages_Add(kEvJoinedText, member->name);
    if (remote && EvHasLocalMember()) GameMultiplayerSocial_Get()->ChatLog_PlayerJoined(member->name);
    if (EvSys()->gamePhase == 6 && FrontendNetGame_Get()->NetGame_Exists()) {
      // A member joining the running match: its in-match record starts
      // from the first member's round values.
      uint8_t record[kLobbyMemberDataSize] = {};
      LobbyView* view = new LobbyView;
      // When the first member is the joiner itself there are no round values to take over, and the
      // record stays zero.
      if (LobbyList_Read(view) && view->memberCount > 0 && view->members[0].memberId != member->memberId)
        std::memcpy(record + 4, view->members[0].gameData + 32, 8);
      delete view;
      if (GameType_Current() == 13) net->LobbyPlayer_SetTeamById(member->playerId, 0);
      // The record is written by the host alone, while the team for type 13 is set on whichever
      // machine handles the event.
      if (net->Lobby_IsHost()) net->LobbyPlayer_SetCustomData(member->playerId, record);
    }
    s.joinGraceTime = LobbyMenus_Now() + 10.0f;
    // Without a countdown this sends 0, which clears the receiver's start time. Receivers take
    // type 14 from the host only, so a member's copy is dropped there.
    const float remaining = LobbyMenus_RemainingCountdown();
    uint8_t body[4];
    std::memcpy(body, &remaining, 4);
    net->Lobby_SendData(14, body, 4);
  } else if (kind == 4) {
    if (EvAutomatchRuns() && remote) LobbyMessages_Add(kEvLeftText, member->name);
    if (remote && EvHasLocalMember()) GameMultiplayerSocial_Get()->ChatLog_PlayerLeft(member->name);
    // An open card for the departing member would show someone no longer present; id 0 means no
    // card.
    if (s.cardMemberId != 0 && s.cardMemberId == member->memberId) {
      s.cardMemberId = 0;
      const uint32_t card = NameHash_Compute("PlayerCard");
      if (GUIMenu_IsPageOpen(card)) GUIMenu_ClosePage(card, false);
    }
    if (FrontendNetGame_Get()->NetGame_Exists() && net->Lobby_IsHost()) net->NetGame_KickPlayer(member->playerId, 1);
  }
}

bool LobbyMenus_OnHostMessage(uint32_t sender, uint32_t type, const uint8_t* body, uint32_t size) {
  if (type < 13) return false;
  // Consumed without effect: the peer handler is where these two types act.
  if (type == 13 || type == 14) return true;
  if (type == 32906 || type == 32908) {
    GameMultiplayerSocial_Get()->Vote_OnLobbyMessage(sender, type, body, size);
    return true;
  }
  return false;
}

bool LobbyMenus_OnPeerMessage(uint32_t sender, uint32_t type, const uint8_t* body, uint32_t size) {
  switch (type) {
    case 13:
    case 14:
    case 32907:
    case 32909:
    case 32912:
      // What ends the level, sets the start time or speaks for the teams
      // comes from the lobby's host alone.
      if (!EvFromHost(sender)) return true;
      break;
    default: return false;
  }
  if (type == 13) {
    if (!body || size < 1) return true;
    GameFlowVars& v = GameFlow_Vars();
    // Exactly one of the two flags ends up set: a first byte of 1 picks the checkpoint, any other
    // value the restart.
    v.restoreFromCheckpoint = body[0] == 1 ? 1 : 0;
    v.restartFromStart = body[0] != 1 ? 1 : 0;
    GameState_Request(9);
    return true;
  }
  if (type == 14) {
    LobbyMenus_ReceiveStartTime(body, size);
    return true;
  }
  if (type == 32912)
    GameMultiplayerSocial_Get()->Chat_OnLobbyMessage(sender, body, size);
  else
    GameMultiplayerSocial_Get()->Vote_OnLobbyMessage(sender, type, body, size);
  return true;
}

void LobbyMenus_OnAutomatchEvent(int32_t kind, uint32_t data) {
  LobbyMenuState& s = LobbyMenus_State();
  if (kind == 1) {
    ++s.progressTicks;
    return;
  }
  if (kind == 2) {
    s.lobbiesFound = data;
    return;
  }
  if (kind == 3) {
    s.historyCount = 0;
    return;
  }
  if (kind != 0) return;
  // Both states share one word: 0x00020004 means state 4 entered from state 2.
  const int32_t next = int32_t(data & 0xFFFFu), previous = int32_t(data >> 16);
  s.delayedStatusTimer = 0.0f;
  s.automatchNew = next;
  s.automatchPrevious = previous;
  switch (next) {
    case 0:
      s.historyCount = 0;
      s.attempts = 0;
      s.lobbiesFound = 0;
      s.progressTicks = 0;
      break;
    case 1:
    case 3:
    // These states get their line only after two seconds, so one that passes quickly adds nothing.
    case 6: s.delayedStatusTimer = 2.0f; break;
    case 2:
      ++s.attempts;
      LobbyMessages_Add(s.lobbiesFound <= 1 ? 0x63D5D36Au : 0x22B84F43u, s.attempts, s.lobbiesFound);
      break;
    case 4:
      // Coming from state 2, the attempt line just added stays the newest and the attempt count is
      // kept.
      if (previous == 2) break;
      s.attempts = 0;
      LobbyMessages_Add(s.lobbiesFound == 1 ? 0x06DD563Eu : 0x81FA5C17u, s.lobbiesFound, previous);
      break;
    case 7: LobbyMessages_Add(0x5686D48Fu); break;
    case 9: LobbyMessages_Add(0x16C2913Du); break;
    case 10:
      s.attempts = 0;
      s.lobbiesFound = 0;
      // A member starts with an empty history here, while the host keeps its lines.
      if (!EvNet()->Lobby_IsHost()) {
        s.historyCount = 0;
        s.progressTicks = 0;
      }
      break;
    default: break;
  }
}

// Answers true once the automatch has ended, in state 10 or 11; until then LobbyMenus_Update skips
// the rest of its step. State 11 also asks to quit.
bool LobbyMenus_UpdateAutomatch() {
  LobbyMenuState& s = LobbyMenus_State();
  if (EvSys()->automatchState == 11) {
    s.quitRequested = 1;
    return true;
  }
  if (s.delayedStatusTimer >= 0.0f && s.automatchNew != s.automatchPrevious) {
    uint32_t key = 0;
    // State 1 entered from 6 adds no line, as 6 uses the same text.
    if (s.automatchNew == 6 || (s.automatchNew == 1 && s.automatchPrevious != 6)) key = 0xE22F8EDEu;
    else if (s.automatchNew == 3) key = 0xDDEFC933u;
    if (key) {
      s.delayedStatusTimer -= FrameClock_Get().frameDelta;
      if (s.delayedStatusTimer <= 0.0f) {
        LobbyMessages_Add(key);
        // A negative timer keeps the line from repeating on later frames; the next state event
        // sets it again.
        s.delayedStatusTimer = -1.0f;
      }
    }
  }
  return EvSys()->automatchState == 10;
}
