// The HUD's mode notices of multiplayer matches (who leads, who took,
// dropped, returned or captured a flag) in the mode-notice queue, with
// their sounds and the dropped flag's fade to black; the multiplayer
// notice state of the HUD; and the reward popup the statistics open with a
// progress figure.
//
//   HudNotice_PostModeEvent(false, false, false, carrierId, -1.0f, false);
//   HudRewardPopup_ShowProgressCount(hud, kMenuTable, key, 3, 5);  // "3 / 5"
//
// Main thread.
#pragma once
#include <cstdint>

#include "game/flow/services/hud_service.h"

class HudObject;
struct HudNoticeEntry;

// The mode events' sounds.
constexpr uint32_t kNoticeSoundTaken = 0xC22714B3u;
constexpr uint32_t kNoticeSoundOurs = 0x35E4BA30u;
constexpr uint32_t kNoticeSoundTheirs = 0xB0A8A070u;
constexpr uint32_t kNoticeSoundReset = 0x2D498787u;
constexpr uint32_t kGameMsgFlagReturnNotice = 32833;

// The HUD's multiplayer state: the one-flag notice time (-1 none), the
// flag carrier of game type 12 and the dropped flag, the notice effect of
// a body's start and the notice text state.
struct HudMpState {
  float oneFlagNoticeTime = -1.0f;
  uint32_t carrier = 999;
  bool hasCarrier = false;
  bool carrierSeen = false;  // a player carried a flag at the team-mate markers' last call
  float returnDeadline = -1.0f;
  uint32_t droppedFlag = 999;
  float dropTime = 0;      // game time the dropped flag was first seen lying (0: none)
  int32_t returnLimit = 180;  // whole seconds a dropped flag of game type 12 lies before its return
  uint8_t flagChanged = 0;  // the byte after "Qel.HUD.FlagStatusChanged"
  bool flagFaded = false;   // a drop or a defence of the one flag faded the view to black
  uint32_t flagPending = 0;
  // The notice effect of game type 12 at a body's start.
  bool noticePending = false;
  float noticeCountdown = -1.0f;
  uint32_t overlayState = 0;
  float overlayFactors[2] = {0, 0};
  uint32_t overlayLevel = 0, overlayColour = 0;
  float overlayOffset = 0;
  bool deathMatchTimerNearlyComplete = false;  // "Corvane.Multiplayer.DeathMatchTimerNearlyComplete"
  MpNoticeState notice;
};
HudMpState& HudMp_State();
void HudMp_Reset();
// Ends the pending notice of a body's start: its overlay reset.
void HudMp_EndPendingNotice();

// What the notices ask of the match (tests replace it): a player's record
// and entity, whether the player carries a flag, a player's team (4 none),
// the local player's record and team, the mode's objective team, a flag's
// team and carrier; the sound played and the fade started.
struct HudNoticeWorld {
  bool (*playerPresent)(uint32_t playerId) = nullptr;
  bool (*carriesFlag)(uint32_t playerId) = nullptr;
  uint32_t (*teamOf)(uint32_t playerId) = nullptr;
  bool (*localRecord)() = nullptr;
  uint32_t (*localTeam)() = nullptr;
  uint32_t (*objectiveTeam)() = nullptr;
  bool (*flag)(uint32_t flagId, uint32_t* team, uint32_t* carrier) = nullptr;
  void (*playSound)(uint32_t hash) = nullptr;
  void (*startFade)() = nullptr;
};
void HudNotice_SetWorld(const HudNoticeWorld* world);

bool HudNotice_Insert(const HudNoticeEntry& notice);
void HudNotice_PostModeEvent(bool carrierDied, bool flagReset, bool flagCaptured, uint32_t id, float value,
                             bool silentReset);
// Each HUD frame: in game type 12, once the one flag is set out again (the
// flag-changed byte), the black that its drop or its defence faded the view
// to lifts over 0.5 s; a fade that no flag notice began stays.
void HudNotice_LiftFlagFade();
void HudNotice_PostDMLeader(uint32_t playerId);
void HudNotice_PostTeamLead(uint32_t team);
void HudNotice_PostShotLeader(uint32_t playerId);
// The text key the head's flag notice prints (0: nothing).
uint32_t HudNotice_FlagTextKey(const HudNoticeEntry& head);

// The reward popup: refused (false) while a shot score shows; else its
// title (a text table's key, looked up when printed), 10 s and the progress
// "%.1f / %.1f" or "%u / %u".
bool HudRewardPopup_ShowProgressFloat(HudObject* popup, uint32_t titleTable, uint32_t titleKey, float current,
                                      float target);
bool HudRewardPopup_ShowProgressCount(HudObject* popup, uint32_t titleTable, uint32_t titleKey, uint32_t current,
                                      uint32_t target);
// The same with a title given as text (cut to 63 characters); integer
// values are shown whole.
bool HudRewardPopup_ShowProgressTitled(HudObject* popup, const char16_t* title, bool isFloat, float current,
                                       float target);
// The popup's title as printed now (empty without one).
const char16_t* HudRewardPopup_Title(const HudObject* popup);
