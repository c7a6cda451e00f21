/*
 * Match events become entries of the mode-notice queue here, each with its sound and, for a drop,
 * a fade to black. An event passes through HudNotice_PostModeEvent, which updates the shared
 * HudMpState, picks an event number and hands the entry to HudNotice_Insert; HudNotice_FlagTextKey
 * later turns that number into a text key. Questions about players, teams and flags go through a
 * replaceable table of function pointers, with the game's own services as the fallback. The reward
 * popup is separate: it writes to the HudObject and gives way to a shot score that is showing.
 */
#include "hud/indicators/hud_mode_notices.h"

#include <cstdlib>

#include "foundation/text/text_format.h"
#include "game/characters/actor/actor.h"
#include "game/entities/players/player_info.h"
#include "game/entities/players/player_record.h"
#include "game/flow/levels/game_type.h"
#include "game/flow/services/mp_service.h"
#include "game/flow/services/game_multiplayer_flags.h"
#include "game/flow/services/game_multiplayer_game_settings.h"
#include "game/player/manager/local_player_manager.h"
#include "hud/core/hud_feedback.h"
#include "hud/core/hud_object.h"
#include "hud/core/hud_vars.h"
#include "hud/shotscore/shot_score.h"
#include "render/scene/world/screen_fade.h"
#include "resources/services/audio_service.h"
#include "resources/services/audio_voices.h"
#include "resources/text/text_table.h"

namespace {

constexpr uint32_t Nt_kNobody = kEntityGuidNone;

HudMpState Nt_g_mp;
HudNoticeWorld Nt_g_world;

// ---- the game's answers

PlayerInfo* Nt_InfoOf(uint32_t id) { return id == Nt_kNobody ? nullptr : PlayerInfo_FindById(id); }
// Two lookups: the id must have player info before the actor registry is asked, so an unknown id
// or nobody's id gives null.
Actor* Nt_ActorOf(uint32_t id) {
  PlayerInfo* p = Nt_InfoOf(id);
  return p ? ActorRegistry_Find(p->playerId) : nullptr;
}
bool Nt_GamePlayerPresent(uint32_t id) { return Nt_InfoOf(id) && Nt_ActorOf(id); }
bool Nt_GameCarriesFlag(uint32_t id) {
  Actor* a = Nt_ActorOf(id);
  return a && a->carriesFlag != 0;
}
// Player info can exist without a record; that case answers kPlayerTeamNone, as an unknown id
// does.
uint32_t Nt_GameTeamOf(uint32_t id) {
  PlayerInfo* p = Nt_InfoOf(id);
  return p && p->record ? p->record->team : kPlayerTeamNone;
}
// The local id is reached through the local body's actor. Without a manager, a body or its actor
// the result is nobody's id, for which Nt_GameLocalRecord answers false and Nt_GameLocalTeam
// answers kPlayerTeamNone.
uint32_t Nt_LocalPlayerId() {
  LocalPlayerManager* m = LocalPlayerManager_Get();
  Actor* a = m && m->bodyId != kEntityGuidNone ? ActorRegistry_Find(m->bodyId) : nullptr;
  return a ? a->playerId : Nt_kNobody;
}
bool Nt_GameLocalRecord() { return Nt_InfoOf(Nt_LocalPlayerId()) != nullptr; }
uint32_t Nt_GameLocalTeam() { return Nt_GameTeamOf(Nt_LocalPlayerId()); }
uint32_t Nt_GameObjectiveTeam() {
  const int32_t t = GameMultiplayerGameSettings_Get()->GameMode_ActiveTeam();
  // A negative active team means none and has to be caught before the cast, which would turn -1
  // into 4294967295.
  return t < 0 ? kPlayerTeamNone : uint32_t(t);
}
bool Nt_GameFlag(uint32_t, uint32_t*, uint32_t*) { return false; }
void Nt_GamePlaySound(uint32_t hash) {
  AudioVoices* audio = AudioVoices_Get();
  int32_t handle = -1;
  // A hash without a definition plays nothing.
  if (const AudioSoundDefinition* d = audio->FindDefinition(hash)) audio->PlayUnplaced(d, &handle, 1.0f, Nt_kNobody);
}
void Nt_GameStartFade() { ScreenFade_Start(kScreenFadeToColour, 1.0f, 0xFF000000u, 255, true); }

// The wrappers from here on test their own pointer, so a world may replace some answers and leave
// the rest to the game.
bool Nt_PlayerPresent(uint32_t id) { return Nt_g_world.playerPresent ? Nt_g_world.playerPresent(id) : Nt_GamePlayerPresent(id); }
bool Nt_CarriesFlag(uint32_t id) { return Nt_g_world.carriesFlag ? Nt_g_world.carriesFlag(id) : Nt_GameCarriesFlag(id); }
uint32_t Nt_TeamOf(uint32_t id) { return Nt_g_world.teamOf ? Nt_g_world.teamOf(id) : Nt_GameTeamOf(id); }
bool Nt_LocalRecord() { return Nt_g_world.localRecord ? Nt_g_world.localRecord() : Nt_GameLocalRecord(); }
uint32_t Nt_LocalTeam() { return Nt_g_world.localTeam ? Nt_g_world.localTeam() : Nt_GameLocalTeam(); }
uint32_t Nt_ObjectiveTeam() { return Nt_g_world.objectiveTeam ? Nt_g_world.objectiveTeam() : Nt_GameObjectiveTeam(); }
bool Nt_Flag(uint32_t id, uint32_t* team, uint32_t* carrier) {
  return Nt_g_world.flag ? Nt_g_world.flag(id, team, carrier) : Nt_GameFlag(id, team, carrier);
}
void Nt_Sound(uint32_t hash) {
  if (Nt_g_world.playSound) Nt_g_world.playSound(hash);
  else Nt_GamePlaySound(hash);
}
void Nt_Fade() {
  if (Nt_g_world.startFade) Nt_g_world.startFade();
  else Nt_GameStartFade();
}

// Kind 5 entries carry their meaning in eventType. HudNotice_Insert tells them from leader notices
// by a nonzero eventType, which Nt_Append leaves unset.
HudNoticeEntry Nt_ModeEvent(uint32_t playerId, uint32_t type) {
  HudNoticeEntry e;
  e.subjectId = playerId;
  e.kind = 5;
  e.eventType = type;
  e.requestedState = 1;
  return e;
}

// The hooks' notices go at the end unless the queue is full or absent.
void Nt_Append(uint32_t playerId, uint32_t kind) {
  HudNoticeEntry e;
  e.subjectId = playerId;
  e.kind = kind;
  e.requestedState = 1;
  HudNoticeQueue_InsertAt(HudNoticeQueue_Count(), e);
}

// In mode 2 the queue's length says whether a score is showing, in other modes the current score's
// timer does. A running death timer counts in both.
bool Nt_ShotScoreShowing() {
  if (HudShotScore_Mode() == 2) return HudShotScore_QueueCount() > 0 || HudShotScore_DeathTimer() > 0.0f;
  return HudShotScore_Current().timer > 0.0f || HudShotScore_DeathTimer() > 0.0f;
}

bool Nt_ShowPopup(HudObject* popup, uint32_t table, uint32_t key, const char16_t* progress) {
  // The refusal comes before the first write, so a popup that is already open keeps its title,
  // time and progress.
  if (!popup || Nt_ShotScoreShowing()) return false;
  popup->rewardPopupTitleTable = table;
  popup->rewardPopupTitleKey = key;
  // An earlier popup's literal title has to go, because HudRewardPopup_Title prefers that text to
  // the table key stored above.
  popup->rewardPopupTitleText[0] = 0;
  popup->rewardPopupTimer = 10.0f;
  String_FormatWide(popup->rewardPopupProgress, u"%s", 32, 1, progress);
  Hud_State().rewardPopupPending = 1;
  return true;
}

}  // namespace

HudMpState& HudMp_State() { return Nt_g_mp; }
void HudMp_Reset() {
  // The state owns the notice text. It is freed before the assignment below, which would lose the
  // pointer, and by its own release function when it has one.
  if (Nt_g_mp.notice.text) {
    if (Nt_g_mp.notice.release) Nt_g_mp.notice.release(Nt_g_mp.notice.text);
    else std::free(Nt_g_mp.notice.text);
  }
  Nt_g_mp = HudMpState{};
}

void HudMp_EndPendingNotice() {
  Nt_g_mp.overlayState = 2;
  Nt_g_mp.overlayFactors[0] = Nt_g_mp.overlayFactors[1] = 0.5f;
  Nt_g_mp.overlayLevel = 255;
  Nt_g_mp.overlayColour = 0xFF000000u;
  Nt_g_mp.overlayOffset = 0.0f;
  Nt_g_mp.noticeCountdown = -1.0f;
  Nt_g_mp.noticePending = false;
}

// The table is copied, so the caller's struct may go out of scope afterwards. Null brings back the
// game's own answers.
void HudNotice_SetWorld(const HudNoticeWorld* world) { Nt_g_world = world ? *world : HudNoticeWorld{}; }

// Mode events keep their order at the front and leader notices wait behind them. The result is
// that of the queue's own insertion.
bool HudNotice_Insert(const HudNoticeEntry& notice) {
  const uint32_t n = HudNoticeQueue_Count();
  HudNoticeEntry* head = HudNoticeQueue_At(0);
  if (head && head->eventType != 0) {
    // With a mode event at the head, the new entry goes before the first entry whose eventType is
    // 0, or at the end if there is none. For event, event, leader it lands at index 2.
    uint32_t at = n;
    for (uint32_t i = 1; i < n; ++i)
      if (HudNoticeQueue_At(i)->eventType == 0) {
        at = i;
        break;
      }
    return HudNoticeQueue_InsertAt(at, notice);
  }
  // A leader notice on show is ended at once to make room. Its shown time is read first, and the
  // end request is processed by the update before the request may be set back to 1. At 2.0 s it
  // returns if it was alone (limit 2.5 s), but is finished if others were waiting (limit 1.5 s).
  if (head && head->state == 2) {
    const float shown = head->timer;
    head->requestedState = 3;
    HudNoticeEntry_Update(head);
    // Shown too briefly: it comes back after the new one.
    if (shown < (n == 1 ? 2.5f : 1.5f)) head->requestedState = 1;
  }
  return HudNoticeQueue_InsertAt(0, notice);
}

// The three flags are tested in the order reset, carrier died, captured, and the first one set
// decides. With none set the event is a pickup or a drop, told apart by whether id carries a flag
// at the time of the call.
void HudNotice_PostModeEvent(bool carrierDied, bool flagReset, bool flagCaptured, uint32_t id, float value,
                             bool silentReset) {
  // Without a queue the whole event is ignored: no state changes, no sound and no fade.
  if (HudNoticeQueue_Capacity() == 0) return;
  const uint32_t type = GameType_Current();
  HudVars& v = Hud_Vars();
  if (flagReset) {
    HudNotice_Insert(Nt_ModeEvent(id, 6));
    if (type == 12 && !silentReset && Nt_LocalRecord()) {
      // The return is told to the player manager (message 32833, value 1)
      // by the rules; here the pending value clears.
      Nt_g_mp.flagPending = 0;
      // HudNotice_LiftFlagFade waits for this byte before it lifts the black.
      Nt_g_mp.flagChanged = 1;
    }
    (void)v;
    Nt_Sound(kNoticeSoundReset);
    return;
  }
  if (carrierDied) {
    if (type == 12) {
      Nt_g_mp.carrier = Nt_kNobody;
      Nt_g_mp.hasCarrier = false;
    }
    HudNotice_Insert(Nt_ModeEvent(id, 7));
    Nt_Sound(kNoticeSoundTaken);
    return;
  }
  if (flagCaptured) {
    uint32_t flagTeam = kPlayerTeamNone, carrier = Nt_kNobody;
    uint32_t event = 0, subject = id;
    if (Nt_Flag(id, &flagTeam, &carrier) && Nt_LocalRecord()) {
      // For a capture, id names the flag. A flag of the local team gives event 8 with its carrier
      // as the subject, another team's flag gives event 9.
      if (flagTeam == Nt_LocalTeam()) {
        event = 8;
        subject = carrier;
      } else {
        event = 9;
      }
    }
    HudNotice_Insert(Nt_ModeEvent(subject, event));
    Nt_Sound(kNoticeSoundTaken);
    return;
  }
  // Game type 8 returns from this branch in all cases, so the carrier, deadline and fade state
  // below stay untouched.
  if (type == 8) {
    if (!Nt_PlayerPresent(id)) return;
    if (Nt_CarriesFlag(id)) {
      HudNotice_Insert(Nt_ModeEvent(id, 1));
      Nt_Sound(kNoticeSoundTaken);
    } else {
      HudNotice_Insert(Nt_ModeEvent(id, 2));
      Nt_Sound(Nt_TeamOf(id) == Nt_LocalTeam() ? kNoticeSoundOurs : kNoticeSoundTheirs);
    }
    return;
  }
  if (id != Nt_kNobody && Nt_CarriesFlag(id)) {
    Nt_g_mp.carrier = id;
    Nt_g_mp.hasCarrier = true;
    // The one flag is taken: on a client too, whose rules then tell no
    // defence of this placement.
    if (type == 12) GameMultiplayerFlags_Get()->Flag_MarkTaken();
    HudNotice_Insert(Nt_ModeEvent(id, 1));
    Nt_Sound(kNoticeSoundTaken);
    return;
  }
  // The flag was dropped, or (nobody's, in game type 12) it stood its
  // defence time: the notice carries when.
  if (type == 12 && id == Nt_kNobody) Nt_g_mp.oneFlagNoticeTime = value;
  // The drop is recorded before the check for a local record, so the state stays current even when
  // no notice, sound or fade follows.
  Nt_g_mp.returnDeadline = value;
  Nt_g_mp.hasCarrier = false;
  Nt_g_mp.carrier = Nt_g_mp.droppedFlag = Nt_kNobody;
  Nt_g_mp.dropTime = 0.0f;
  if (!Nt_LocalRecord()) return;
  const bool own = Nt_LocalTeam() == Nt_ObjectiveTeam();
  const bool player = id != Nt_kNobody;
  // The event depends on whether the local team is the objective team and whether a player is
  // named: own team gives 5 with a player and 4 without, otherwise 2 and 3. With both teams 0 and
  // nobody's id the event is 4, which plays the "ours" sound.
  const uint32_t event = own ? (player ? 5u : 4u) : (player ? 2u : 3u);
  HudNotice_Insert(Nt_ModeEvent(id, event));
  Nt_Sound(event == 2 || event == 4 ? kNoticeSoundOurs : kNoticeSoundTheirs);
  Nt_Fade();
  // Marks the black as a flag notice's doing, so that HudNotice_LiftFlagFade leaves other fades
  // alone.
  if (type == 12) Nt_g_mp.flagFaded = true;
}

void HudNotice_LiftFlagFade() {
  if (GameType_Current() != 12 || !Nt_g_mp.flagChanged) return;
  // The byte is used up even when there is no fade to lift, so one return of the flag lifts the
  // black at most once.
  Nt_g_mp.flagChanged = 0;
  // The fade may have been replaced since the notice, so its present state is checked too.
  if (Nt_g_mp.flagFaded && ScreenFade_Get()->state == kScreenFadeToColour)
    ScreenFade_Start(kScreenFadeFromColour, 0.5f, 0xFF000000u, 255, true);
  Nt_g_mp.flagFaded = false;
}

void HudNotice_PostDMLeader(uint32_t playerId) { Nt_Append(playerId, 1); }
// Team 0 gives kind 2 and team 1 kind 3; other values give kind 0. A team notice has no player as
// its subject.
void HudNotice_PostTeamLead(uint32_t team) { Nt_Append(Nt_kNobody, team == 0 ? 2u : team == 1 ? 3u : 0u); }
void HudNotice_PostShotLeader(uint32_t playerId) { Nt_Append(playerId, 4); }

uint32_t HudNotice_FlagTextKey(const HudNoticeEntry& head) {
  const uint32_t type = GameType_Current();
  const uint32_t local = Nt_LocalPlayerId();
  // Nobody's id is ruled out before the team comparison, so an event without a player is not taken
  // for a team-mate's.
  const bool mate = head.subjectId != Nt_kNobody && Nt_TeamOf(head.subjectId) == Nt_LocalTeam();
  switch (head.eventType) {
    case 1:
      // A pickup has three texts: the local player's own, a team-mate's and anyone else's.
      if (mate) return head.subjectId == local ? 0x0DC921CEu : 0x267CB09Fu;
      return 0x70EF80D3u;
    case 2:
      if (head.subjectId == Nt_kNobody) return 0;
      // In game type 12 a drop reads the same whichever team the player belongs to.
      return mate || type == 12 ? 0xA81339C8u : 0x70AB9314u;
    case 3: return 0xAF2C9C63u;
    case 4: return 0xE31A46C1u;
    case 5: return 0x70AB9314u;
    case 6: {
      if (type != 12) return 0x2E270FFEu;
      uint32_t team = kPlayerTeamNone, carrier = Nt_kNobody;
      if (!Nt_LocalRecord() || !Nt_Flag(Nt_g_mp.droppedFlag, &team, &carrier)) return 0;
      return team == Nt_LocalTeam() ? 0x7030CB20u : 0x2E270FFEu;
    }
    case 7: return 0x5F86AA96u;
    case 8: return head.subjectId == local && mate ? 0x621DF520u : 0xA951D484u;
    case 9: return 0x61562F05u;
    default: return 0;
  }
}

bool HudRewardPopup_ShowProgressFloat(HudObject* popup, uint32_t table, uint32_t key, float current, float target) {
  char16_t progress[32];
  String_FormatWide(progress, u"%.1f / %.1f", 32, 1, double(current), double(target));
  return Nt_ShowPopup(popup, table, key, progress);
}

bool HudRewardPopup_ShowProgressCount(HudObject* popup, uint32_t table, uint32_t key, uint32_t current,
                                      uint32_t target) {
  char16_t progress[32];
  String_FormatWide(progress, u"%u / %u", 32, 1, current, target);
  return Nt_ShowPopup(popup, table, key, progress);
}

bool HudRewardPopup_ShowProgressTitled(HudObject* popup, const char16_t* title, bool isFloat, float current,
                                       float target) {
  const bool shown = isFloat ? HudRewardPopup_ShowProgressFloat(popup, 0, 0, current, target)
                             : HudRewardPopup_ShowProgressCount(popup, 0, 0, uint32_t(current), uint32_t(target));
  // The text is written after the popup opens, because opening it clears the text. A refused popup
  // is left alone, and a null title leaves the lookup to table 0, key 0.
  if (shown && title) String_FormatWide(popup->rewardPopupTitleText, u"%s", 64, 1, title);
  return shown;
}

// Literal text wins over the table key. A null popup or a failed lookup gives an empty string, so
// the result is not null.
const char16_t* HudRewardPopup_Title(const HudObject* popup) {
  if (popup && popup->rewardPopupTitleText[0]) return popup->rewardPopupTitleText;
  const char16_t* t = popup ? TextTable_Find(popup->rewardPopupTitleTable, popup->rewardPopupTitleKey) : nullptr;
  return t ? t : u"";
}
