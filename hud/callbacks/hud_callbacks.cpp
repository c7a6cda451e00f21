/*
 * Answers named HUD script commands. HudCallback_Run decides from the way a command was called
 * whether it should run, then Answer offers the name to four groups of handlers before its own
 * list of names. Most answers are text printed to the console; others draw images or markers, fill
 * the running script's element or set a boolean result. Handlers work from HUD variables, readout
 * state, match rules and one shared shot record, and a few write state back for later commands.
 * The clock and text helpers at the end take their inputs as arguments.
 */
#include "hud/callbacks/hud_callbacks.h"
#include "hud/map/hud_notifications.h"

#include <cmath>

#include <new>

#include "animation/services/lobby_view.h"
#include "animation/services/net_service.h"
#include "app/console.h"
#include "app/console_registry.h"
#include "entity/engine_classes/objectives/objective_runtime.h"
#include "foundation/text/text_format.h"
#include "foundation/time/clock.h"
#include "game/characters/shared/player_character_services.h"
#include "game/entities/players/player_info.h"
#include "game/flow/game_flow.h"
#include "game/flow/levels/game_type.h"
#include "game/flow/player_queries.h"
#include "game/flow/services/mp_service.h"
#include "game/flow/services/game_multiplayer_flags.h"
#include "game/flow/services/game_multiplayer_scores.h"
#include "game/flow/services/game_multiplayer_setup.h"
#include "game/flow/services/game_multiplayer_stats.h"
#include "gui/elements/menu_text.h"
#include "gui/elements/menu_update.h"
#include "hud/core/hud_feedback.h"
#include "hud/core/hud_object.h"
#include "hud/core/hud_readouts.h"
#include "hud/core/hud_vars.h"
#include "hud/indicators/hud_indicators.h"
#include "hud/indicators/hud_mode_notices.h"
#include "hud/shotscore/shot_score.h"
#include "hud/markers/tagging.h"
#include "hud/threat/hud_threat.h"
#include "resources/text/text_table.h"
#include "foundation/streams/attrib_set.h"
#include "game/characters/actor/actor.h"
#include "game/characters/actor/actor_weapons.h"
#include "game/weapons/items/weapon_holder.h"
#include "gui/elements/menu_image.h"
#include "gui/widgets/menu_list.h"
#include "resources/textures/wkxt_table.h"

namespace {

constexpr uint32_t kMenuTable = 0x0033155Fu;
constexpr uint32_t kObjectivesTable = 0x3FA06E5Au;
constexpr uint32_t kNobody = kEntityGuidNone;

// The handlers here only read this record. HudShotScore_Record hands out a mutable reference to
// the same object, so a change made through it shows in the next answer.
HudShotScoreRecord g_shot;

// Exact, case-sensitive match of two non-null strings. The loop stops at the first difference or
// at the end of `a`, so "ab" against "abc" ends by comparing 0 with 'c' and fails.
bool Is(const char16_t* a, const char16_t* b) {
  while (*a && *a == *b) ++a, ++b;
  return *a == *b;
}

// Null when the table has no such text; callers test for that before they print or format it.
const char16_t* MenuTableText(uint32_t key) { return TextTable_Find(kMenuTable, key); }

// Null for nobody and for an id without a player record. The characters are not copied, so use the
// pointer at once and do not store it.
const char16_t* NameOf(uint32_t playerId) {
  if (playerId == kNobody) return nullptr;
  PlayerInfo* p = PlayerInfo_FindById(playerId);
  return p ? p->name : nullptr;
}

void PrintClock(int32_t minutes, int32_t seconds) {
  char16_t text[16];
  HudText_Clock(minutes, seconds, text, 16);
  Console_Print(text);
}

// "<label>: <open><name><close>".
void PrintNamed(const char16_t* label, char16_t open, const char16_t* name, char16_t close) {
  // The format takes strings, so each bracket character is made into a one-character string with
  // its own terminator.
  const char16_t frame[2][2] = {{open, 0}, {close, 0}};
  Console_Printf(u"%s: %s%s%s", label, frame[0], name, frame[1]);
}

// Only picks the pair of bracket characters around the tagger's name in the tag-assist line for a
// kill.
bool IsTeamGame(uint32_t type) {
  return type == 4 || type == 6 || type == 8 || (type >= 10 && type <= 13);
}

// ---- objective timing

// The one-flag game's timer: the carrier's hold left, else the dropped
// flag's time to its return, else an empty line.
void OneFlagTimer() {
  const HudMpState& mp = HudMp_State();
  const float now = GameClock_Time();
  // A carrier without a player record or a registered actor does not end the function; the dropped
  // flag is tried next.
  PlayerInfo* info = mp.hasCarrier && mp.carrier != kEntityGuidNone ? PlayerInfo_FindById(mp.carrier) : nullptr;
  if (Actor* carrier = info ? ActorRegistry_Find(info->playerId) : nullptr) {
    PrintClock(0, HudFlag_HoldLeft(GameMultiplayerFlags_Get()->Rules_FlagCarryLimit(), carrier->flagCarryStart, now));
    return;
  }
  if (mp.droppedFlag != kEntityGuidNone && mp.dropTime > 0.0f) {
    const int32_t left = HudFlag_ReturnLeft(mp.returnLimit, mp.dropTime, now);
    // Whole seconds are split for the clock: 95 left gives 95 / 60 = 1 and 95 % 60 = 35, printed
    // as 01:35.
    PrintClock(left / 60, left % 60);
    return;
  }
  Console_Print(u"");
}

// True once a timer has been handled, false when no objective in the list has one to show. Game
// type 12 never looks at the list.
bool ObjectiveTimer() {
  if (GameType_Current() == 12) {
    OneFlagTimer();
    return true;
  }
  const uint32_t n = ObjectiveList_Count();
  for (uint32_t i = 0; i < n; ++i) {
    ObjectiveRuntime* o = ObjectiveList_At(i);
    // An entry passed over prints an empty string before the search goes on, so a clock found
    // later is the last thing printed.
    if (!o || o->state != 1 || !o->timerShown) {
      Console_Print(u"");
      continue;
    }
    const float left = ObjectiveRuntime_GetTimerValue(o);
    const int32_t m = int32_t(left / 60.0f);
    // Both parts are cut, not rounded: 125.5 seconds gives m = 2 and 125.5 - 120 = 5.5, printed as
    // 02:05.
    PrintClock(m, int32_t(left - 60.0f * float(m)));
    return true;
  }
  return false;
}

// Uses the same test as the list search in ObjectiveTimer but prints nothing. Keep the two tests
// alike, or scripts will be told of a timer that is not drawn.
bool RunningTimedObjective() {
  const uint32_t n = ObjectiveList_Count();
  for (uint32_t i = 0; i < n; ++i)
    if (ObjectiveRuntime* o = ObjectiveList_At(i); o && o->state == 1 && o->timerShown) return true;
  return false;
}

// ---- images drawn into the element whose script runs

// An image key's texture over the element, its whole rectangle; nothing
// for a key without a record or a texture.
void DrawImageKey(uint32_t key) {
  const WkxtRecord* r = key ? WkxtTable_Find(key) : nullptr;
  if (!r || r->slot < 0) return;
  MenuImageParams p;
  p.textureSlot = r->slot;
  p.applyUV = true;  // 0, 0 to 1, 1
  MenuImageParams_ApplyToCurrent(p);
}

// The image key of the body's weapon of a class (0 rifles, 1 pistols, 2 the
// rest), from the item's blueprint; the class's empty image without one.
uint32_t WeaponImageKey(const Actor* actor, uint32_t weaponClass) {
  // Chosen first so that every early exit below gives the same empty picture for the class.
  const uint32_t none = weaponClass == 1 ? kHudEmptyPistolImage : kHudEmptyWeaponImage;
  if (!actor || !actor->weaponHolder) return none;
  const uint32_t id = Actor_GetWeaponIdByClass(actor, weaponClass);
  WeaponItem* item = id ? WeaponHolder_FindItem(actor->weaponHolder, id) : nullptr;
  if (!item) return none;
  const AttribSet* entry = item->BlueprintEntry();
  const uint32_t key = entry ? AttribSet_GetHash(entry, kHudWeaponImageKey, 0) : 0;
  // 0 is also the default asked for above, so a missing attribute and a zero one both end in the
  // empty image.
  return key ? key : none;
}

bool Images(const char16_t* name, int64_t argument) {
  const HudVars& v = Hud_Vars();
  if (Is(name, u"Qel.HUD.RenderWeaponInSlot")) {
    if (v.displayPetalGraph) DrawImageKey(WeaponImageKey(Hud_Current()->actor, uint32_t(argument)));
  } else if (Is(name, u"Qel.HUD.ItemImage")) {
    // The held item's picture on the list-box row being filled. A held
    // item without a picture of its own (or one not loaded) leaves the row
    // empty: the row is filled anew every update, and the picture of the
    // item held before must not stay on it.
    const WkxtRecord* r = HudReadouts_State().itemImage ? WkxtTable_Find(HudReadouts_State().itemImage) : nullptr;
    // Null when no list row is being filled; the command then does nothing but still counts as
    // recognised.
    if (MenuListBoxEntry* row = MenuListBox_PopulatingEntry()) {
      MenuImageParams p;
      p.textureSlot = r && r->slot >= 0 ? r->slot : kMenuImageTextureGone;
      p.applyUV = true;  // 0, 0 to 1, 1
      MenuListBox_SetCurrentEntryImage(row, p);
    }
  } else if (Is(name, u"Qel.HUD.PopulateProgressBarImage")) {
    const HudObject* hud = Hud_Current();
    // The search bar wins when both flags are set. Qel.HUD.ProgressBarText tests them in the same
    // order, which keeps picture and text in agreement.
    if (v.displaySearchProgressBar) DrawImageKey(hud->progressBarImage[0]);
    else if (v.displayResusitationProgress) DrawImageKey(hud->progressBarImage[1]);
  } else {
    return false;
  }
  return true;
}

// ---- the answers

bool Readout(const char16_t* name) {
  const HudVars& v = Hud_Vars();
  const HudReadoutState& r = HudReadouts_State();
  if (Is(name, u"Corvane.CMD.HeartRate")) {
    Console_Printf(u"%d", r.heartRate);
  } else if (Is(name, u"Qel.HUD.RemainingAmmo")) {
    char16_t text[16];
    HudText_Reserve(v.remainingAmmoVar, text, 16);
    Console_Print(text);
  } else if (Is(name, u"Qel.HUD.RemainingAmmoInClip")) {
    Console_Printf(u"%02d", v.remainingAmmoInClipVar);
  } else if (Is(name, u"Qel.HUD.RemainingItems")) {
    Console_Printf(u"%d", v.remainingItemCount);
  } else if (Is(name, u"Qel.HUD.ItemName")) {
    // A missing item name prints an empty string, while a missing weapon name below prints nothing
    // at all.
    Console_Printf(u"%s", r.itemName ? r.itemName : u"");
  } else if (Is(name, u"Qel.HUD.WeaponName")) {
    // A display name is a text of its own, never a format.
    if (r.weaponName) Console_Printf(u"%s", r.weaponName);
  } else if (Is(name, u"Corvane.HUD.PopulateExplosiveTimer")) {
    if (Hud_Current()->actor) Console_Print(u"");
  } else if (Is(name, u"Qel.HUD.RenderBleedoutTimer")) {
    const float x = r.bleedoutSeconds;
    const int32_t m = int32_t(x / 60.0f);
    PrintClock(m, int32_t(x - 60.0f * float(m)));
  } else if (Is(name, u"Qel.HUD.RenderBleedoutText")) {
    const HudObject* hud = Hud_Current();
    // A HUD without an actor counts as not downed and gets the second text.
    const bool down = hud->actor && HudActor_IsDowned(hud->actor);
    if (const char16_t* t = MenuTableText(down ? 0x232DF08Du : 0xEF80A894u)) Console_Print(t);
  } else {
    return false;
  }
  return true;
}

// Returns whether the name belongs to this group. `result` is written only by the two countdown
// commands; the others leave the caller's value and answer by printing.
bool MatchTimers(const char16_t* name, bool* result) {
  const HudVars& v = Hud_Vars();
  const float now = GameClock_Time();
  const HudMatchClock match = HudMatch_Clock();
  if (Is(name, u"Qel.HUD.RenderDeathMatchTimer")) {
    float left = 0;
    bool runningOut = false;
    // Without a positive time limit this is false: no clock is printed and timerRunningOut keeps
    // its last value.
    if (HudMatch_TimeLeft(GameMultiplayerSetup_Get()->TimeLimitMinutes(), match.hasStart, match.start, now,
                          Hud_State().tuning.runningOutTime, &left, &runningOut)) {
      // Refreshed only when this command runs, so a reader of the flag depends on the timer being
      // drawn.
      HudReadouts_State().timerRunningOut = runningOut;
      int32_t m = int32_t(left / 60.0f);
      if (m < 0) m = 0;
      // Takes off the minutes already clamped above: 754.9 seconds gives m = 12 and 34.9, printed
      // as 12:34.
      int32_t s = int32_t(left - 60.0f * float(m));
      PrintClock(m, s < 0 ? 0 : s);
    }
  } else if (Is(name, u"Qel.HUD.RenderSuddenDeathTimer")) {
    // Minutes can be a fixed 0 because HudMatch_SuddenDeathSeconds never returns more than 59.
    if (GameMultiplayerSetup_Get()->TimeLimitMinutes() > 0.0f)
      PrintClock(0, HudMatch_SuddenDeathSeconds(match.suddenDeathEnd, now));
  } else if (Is(name, u"Qel.HUD.RenderSuddenDeathText")) {
    MenuElement* e = MenuElement_CurrentScriptElement();
    // The cast to MenuText further down relies on this type check. With another element, or none,
    // the command ends here as handled.
    if (!e || e->typeId != 1002) return true;
    // The winning team's name is the lobby's; the local team the local
    // member's.
    const char16_t* teamName = nullptr;
    // The allocation may fail and give null; the team name then stays null, which
    // HudSuddenDeath_Text accepts.
    LobbyView* lobby = new (std::nothrow) LobbyView;
    if (lobby && match.winningTeam < kLobbyViewTeams && NetService_Get()->Lobby_Read(lobby))
      teamName = lobby->teams[match.winningTeam].name;
    // 4 stands for no team. It equals no winning team below 4, so a player without a team sees a
    // leader in the other side's colour.
    uint8_t role = 0, team = 4;
    if (!NetService_Get()->Lobby_LocalMemberRoleTeam(&role, &team)) team = 4;
    char16_t text[96];
    uint32_t colour = 0;
    HudSuddenDeath_Text(match.winningTeam, team, MenuTableText(0x3092795Cu), MenuTableText(0xC1F94407u), teamName,
                        text, 96, &colour);
    // teamName comes from this object, so it is freed only after the text has been built. Deleting
    // null does nothing.
    delete lobby;
    MenuText_SetText(static_cast<MenuText*>(e), text);
    // Unpacks bits 16, 8 and 0 into elements 0 to 2 and bits 24 into element 3, scaled to 0..1:
    // 0xFF804020 becomes about 0.50, 0.25, 0.13 and 1.0.
    for (int i = 0; i < 4; ++i) e->colour[i] = float((colour >> (i == 3 ? 24 : 16 - 8 * i)) & 0xFFu) / 255.0f;
  } else if (Is(name, u"Qel.HUD.IsInSuddenDeathMode")) {
    Console_Print(match.suddenDeath ? u"1" : u"0");
  } else if (Is(name, u"Qel.HUD.IsAnyTeamWinning")) {
    Console_Print(match.winningTeam == 4 ? u"0" : u"1");
  } else if (Is(name, u"Qel.HUD.IsDomNewZoneCountdownActive")) {
    *result = GameType_Current() == 11 && v.domNewZonesCountdown != 0.0f;
  } else if (Is(name, u"Qel.HUD.IsDomTotalDomCountdownActive")) {
    *result = GameType_Current() == 11 && v.domTotalDomCountdown != 0.0f;
  } else {
    return false;
  }
  return true;
}

// A record's score: the "Menu" text 0x3E217839 as a format of the whole
// score; in game types 6 and 7 the shot's distance, rounded up.
void PrintShotScore(const ShotScoreRecord& r) {
  const uint32_t type = GameType_Current();
  if (type == 6 || type == 7) {
    Console_Printf(u"%d", int32_t(std::ceil(r.distance)));
    return;
  }
  // The table text is itself the format and must take exactly one integer. Without the text
  // nothing is printed.
  if (const char16_t* format = MenuTableText(0x3E217839u)) Console_Printf(format, int32_t(r.score));
}

bool ShotScores(const char16_t* name) {
  const HudVars& v = Hud_Vars();
  const float minimum = Hud_State().tuning.shotScoreMinimum;
  // The two gates test different scores: a death needs the killer's score to reach the minimum, an
  // assist the shot's own. A score equal to the minimum passes.
  const bool death = v.displayShotScoreForLocalPlayerDeath && g_shot.killerScore >= minimum;
  const bool assist = v.displayShotScoreForLocalPlayerTagAssist && g_shot.score >= minimum;
  if (Is(name, u"Qel.HUD.RenderVictimNameFromShotScore")) {
    const char16_t* label = MenuTableText(0x59B6D9F8u);
    const char16_t* victim = NameOf(g_shot.victimId);
    // Prints nothing when a condition fails, unlike the tag-assist lines below, which then print
    // an empty string.
    if (!GameType_IsSinglePlayer() && Game_IsAdversarial() && v.displayShotScore && label && victim)
      PrintNamed(label, u'\uE902', victim, u'\uE906');
  } else if (Is(name, u"Qel.HUD.RenderKillerNameFromShotScore")) {
    // A player's name is printed as it is: a '%' in it is no format.
    if (death)
      if (const char16_t* killer = NameOf(g_shot.killerId)) Console_Printf(u"%s", killer);
  } else if (Is(name, u"Qel.HUD.RenderShotScoreString")) {
    if (v.displayShotScore || v.displayShotScoreForLocalPlayerTagAssist) {
      char16_t text[261];
      HudShotScore_FormatText(text, 261, HudShotScore_Current());
      Console_Printf(u"%s", text);
    }
  } else if (Is(name, u"Qel.HUD.RenderShotScore")) {
    if (v.displayShotScore || v.displayShotScoreForLocalPlayerTagAssist) PrintShotScore(HudShotScore_Current());
  } else if (Is(name, u"Qel.HUD.RenderShotScoreStringForKiller")) {
    // Starts out empty, so without a death to show the print below still runs and puts out an
    // empty string.
    char16_t text[261] = {};
    if (death) HudShotScore_FormatText(text, 261, HudShotScore_DeathRecord());
    Console_Printf(u"%s", text);
  } else if (Is(name, u"Qel.HUD.RenderShotScoreForKiller")) {
    if (death) PrintShotScore(HudShotScore_DeathRecord());
    else Console_Print(u"");
  } else if (Is(name, u"Qel.HUD.RenderTagAssistForDeath")) {
    const char16_t* label = MenuTableText(0xB9B8B809u);
    const char16_t* tagger = NameOf(g_shot.taggerId);
    if (death && label && tagger) PrintNamed(label, u'\uE902', tagger, u'\uE906');
    else Console_Print(u"");
  } else if (Is(name, u"Qel.HUD.RenderTagAssistForKill")) {
    const char16_t* label = MenuTableText(0xB9B8B809u);
    const char16_t* tagger = NameOf(g_shot.taggerId);
    const bool team = IsTeamGame(GameType_Current());
    if (assist && label && tagger)
      PrintNamed(label, team ? u'\uE901' : u'\uE902', tagger, team ? u'\uE905' : u'\uE906');
    else Console_Print(u"");
  } else if (Is(name, u"Qel.HUD.RenderPlayerKilledPlayerText")) {
    // The names are the table text's arguments, never formats themselves.
    const char16_t* format = MenuTableText(0x56850BA0u);
    const char16_t* killer = NameOf(g_shot.killerId);
    const char16_t* victim = NameOf(g_shot.victimId);
    // The order of arguments is fixed here: the table text must take two strings, killer first and
    // victim second.
    if (assist && format && killer && victim) Console_Printf(format, killer, victim);
    else Console_Print(u"");
  } else {
    return false;
  }
  return true;
}

// The return value is true for every name, known or not. The command's answer is in `result`,
// which keeps the caller's value unless a branch sets it.
bool Answer(const char16_t* name, int64_t argument, bool* result) {
  HudVars& v = Hud_Vars();
  HudObject* hud = Hud_Current();
  // Each group returns true when it knows the name, even if it printed nothing, and the search
  // stops there. A name must therefore belong to one group only.
  if (Readout(name) || MatchTimers(name, result) || ShotScores(name) || Images(name, argument)) return true;
  if (Is(name, u"Qel.HUD.RenderObjectiveTimer")) {
    *result = ObjectiveTimer();
  } else if (Is(name, u"Qel.HUD.RenderObjectiveInfo")) {
    *result = Hud_State().listShown ? HudNotification_RenderObjectiveInfo(argument < 0 ? 0xFFFFFFFFu : uint32_t(argument)) : true;
  } else if (Is(name, u"Qel.HUD.CanRenderObjectiveInfo")) {
    Console_Print(Hud_State().infoShown ? u"1" : u"0");
  } else if (Is(name, u"Qel.HUD.ObjectiveIsTimed")) {
    const bool timed = RunningTimedObjective();
    // Answers twice, as printed text and as the boolean result.
    Console_Print(timed ? u"1" : u"0");
    *result = timed;
  } else if (Is(name, u"Qel.HUD.RenderAwarenessMeter")) {
    if (v.displayAwarenessMeter) HudAwareness_RenderMeter();
  } else if (Is(name, u"Qel.HUD.RenderObjectiveIndicator")) {
    HudIndicator_RenderObjectives();
  } else if (Is(name, u"Qel.HUD.RenderBuddyPosition")) {
    HudIndicator_RenderTeamMates();
  } else if (Is(name, u"Qel.HUD.RenderAmmoIndicators")) {
    HudIndicator_RenderAmmoMarkers();
    HudIndicator_RenderFlags();
  } else if (Is(name, u"Qel.HUD.RenderMultiTagValue")) {
    HudIndicator_RenderTagValues();
  } else if (Is(name, u"Qel.HUD.RenderTagIndicators")) {
    if (Tagging_Manager()) Tagging_DrawAll();
  } else if (Is(name, u"Qel.HUD.UpdateAwarenessMeter")) {
    HudAwareness_UpdateMeter();
  } else if (Is(name, u"Qel.HUD.RenderRewardPopup")) {
    Console_Print(hud->rewardPopupTimer > 0.0f ? u"1" : u"0");
  } else if (Is(name, u"Qel.HUD.UpdateRewardPopup")) {
    Console_Print(Hud_State().rewardPopupPending ? u"1" : u"0");
  } else if (Is(name, u"Qel.HUD.PopulateRewardPopupName")) {
    // Only argument 0 has a title; another value prints nothing and sets the result to false.
    if (argument != 0) *result = false;
    else Console_Printf(u"%s", HudRewardPopup_Title(hud));
  } else if (Is(name, u"Qel.HUD.PopulateRewardPopupProgress")) {
    if (argument != 0) {
      *result = false;
    } else {
      Console_Printf(u"%s", hud->rewardPopupProgress);
      // Printing the progress uses up the pending mark, so Qel.HUD.UpdateRewardPopup answers 0
      // from then on. Printing the title leaves the mark alone.
      Hud_State().rewardPopupPending = 0;
    }
  } else if (Is(name, u"Qel.HUD.WaveDescription_RenderCount")) {
    Console_Printf(u"%u", hud->waveCounters[argument != 0 ? 1 : 0]);
  } else if (Is(name, u"Qel.HUD.RenderRemainingEnemeies")) {
    const int32_t n = GameMultiplayerScores_Get()->Rules_RemainingCount();
    // Exactly one remaining has a text of its own. In game type 1 a count of 0 or less prints an
    // empty string; other game types print nothing.
    const char16_t* format = GameType_Current() == 1 && n > 0 ? MenuTableText(n == 1 ? 0x2BC786A7u : 0xA3B3AFAFu) : nullptr;
    if (GameType_Current() != 1) return true;
    if (format) Console_Printf(format, n);
    else Console_Print(u"");
  } else if (Is(name, u"Qel.HUD.RenderRemainingEnemiesText")) {
    const bool adversarial = !GameType_IsSinglePlayer() && Game_IsAdversarial();
    if (const char16_t* t = MenuTableText(adversarial ? 0xA0C6757Eu : 0xF931530Cu)) Console_Print(t);
  } else if (Is(name, u"Qel.HUD.RenderPartCollectedText")) {
    if (v.displayPartCollectedMessage)
      if (const char16_t* t = MenuTableText(0x4182895Bu)) Console_Print(t);
  } else if (Is(name, u"Qel.HUD.ProgressBarText")) {
    const char16_t* t = nullptr;
    if (v.displaySearchProgressBar) t = MenuTableText(0x81B9651Eu);
    else if (v.displayResusitationProgress)
      t = MenuTableText(hud->actor && HudActor_IsDowned(hud->actor) ? 0x055A8C13u : 0x5A062FF1u);
    else t = u"";
    // With neither bar shown `t` is an empty string and is printed; null means the table lacks the
    // text, and then nothing is.
    if (t) Console_Print(t);
  } else if (Is(name, u"Qel.HUD.RenderGameModesNotifications")) {
    const HudNoticeEntry* head = HudNoticeQueue_At(0);
    const uint32_t type = GameType_Current();
    if (!head) return true;
    if ((type == 9 || type == 10) && v.dogTagStatusChanged) {
      const char16_t* who = NameOf(head->subjectId);
      // This text takes no name, so it is shown even when the player cannot be found; variants 0
      // and 1 need the name.
      if (head->variant == 2) {
        if (const char16_t* t = MenuTableText(0xE5E58565u)) Console_Printf(u"%s", t);
      } else if (head->variant <= 1 && who) {
        // The text is a format of the player's name.
        if (const char16_t* f = MenuTableText(head->variant == 0 ? 0xB423E20Du : 0x38B58AD2u)) Console_Printf(f, who);
      }
    } else if ((type == 8 || type == 12) && v.flagStatusChanged) {
      // A key of 0 means the entry has no text to show.
      if (const uint32_t key = HudNotice_FlagTextKey(*head))
        if (const char16_t* t = MenuTableText(key)) Console_Printf(u"%s", t);
    }
  } else if (Is(name, u"Qel.HUD.RenderDMLeaderName")) {
    const HudNoticeEntry* head = HudNoticeQueue_At(0);
    const char16_t* who = head ? NameOf(head->subjectId) : nullptr;
    const bool leader = v.displayDMLeaderChanged || v.displayDMShotLeaderChanged;
    if (Is(name, u"Qel.HUD.RenderDMLeaderName") && leader && who) Console_Printf(u"%s", who);
    else Console_Print(u"");
  } else if (Is(name, u"Qel.HUD.RenderDMShotLeaderDistance")) {
    // The head notice's player: his longest shot, kept in tenths of metres.
    const HudNoticeEntry* head = HudNoticeQueue_At(0);
    MpScoreRecord record;
    if (v.displayDMShotLeaderChanged && head && GameMultiplayerScores_Get()->ScoreRecord_Get(head->subjectId, &record))
      Console_PrintfNarrow("%3.1fm", double(record.bestDistance) * 0.1);
    else
      Console_Print(u"");
  } else if (Is(name, u"Qel.HUD.PopulateChatBox")) {
    const ConsoleVariable* team = Console_FindVariable(u"Player.UsingTeamChat");
    // The type is checked before the storage is read as a bool. A variable that is missing or of
    // another type counts as team chat being off.
    const bool teamChat = team && team->type == kConsoleVarBool && *static_cast<const bool*>(team->desc.storage);
    if (const char16_t* t = MenuTableText(teamChat ? 0x8A12F9CDu : 0xC12B6ACFu)) Console_Print(t);
  } else if (Is(name, u"Qel.HUD.RenderTagHarvestHandScore")) {
    int32_t hand = 0, banked = 0;
    const uint32_t type = GameType_Current();
    if ((type == 9 || type == 10) && GameMultiplayerStats_Get()->Stats_LocalTagScores(&hand, &banked)) {
      const int32_t limit = GameMultiplayerScores_Get()->Rules_TagHandLimit();
      // Negative values become 0 before the unsigned conversion, since -1 would otherwise print as
      // 4294967295. 3 in hand with a limit of 10 prints 3/10.
      Console_Printf(u"%u/%u", uint32_t(hand < 0 ? 0 : hand), uint32_t(limit < 0 ? 0 : limit));
    }
  } else if (Is(name, u"Qel.HUD.RenderTagHarvestBankedScore")) {
    int32_t hand = 0, banked = 0;
    const uint32_t type = GameType_Current();
    if ((type == 9 || type == 10) && GameMultiplayerStats_Get()->Stats_LocalTagScores(&hand, &banked))
      Console_Printf(u"%u", uint32_t(banked < 0 ? 0 : banked));
  } else if (Is(name, u"Qel.HUD.RenderMPPlayerNames") || Is(name, u"Qel.HUD.PopulateTotalDomCountdown")) {
    return true;
  }
  return true;
}

}  // namespace

// With a size of 0 neither the text nor the colour is written. Otherwise both are set, and a
// missing text is replaced by a visible placeholder.
void HudSuddenDeath_Text(uint32_t winningTeam, uint32_t localTeam, const char16_t* noLeader, const char16_t* leaderFormat,
                         const char16_t* teamName, char16_t* out, uint32_t size, uint32_t* colour) {
  if (!size) return;
  out[0] = 0;
  static const char16_t kMissing[] = u"MISSING TEXT";
  if (winningTeam >= 4) {
    *colour = kHudSuddenDeathNoLeader;
    const char16_t* t = noLeader ? noLeader : kMissing;
    uint32_t i = 0;
    // Copies at most 31 characters and keeps room for the terminator: a size of 10 takes 9. A
    // plain copy also leaves a '%' in the text as it is.
    for (; t[i] && i < 31 && i + 1 < size; ++i) out[i] = t[i];
    out[i] = 0;
    return;
  }
  *colour = winningTeam == localTeam ? kHudSuddenDeathOurTeam : kHudSuddenDeathTheirTeam;
  if (!leaderFormat) {
    String_FormatWide(out, u"%s", size, 1, kMissing);
    return;
  }
  char16_t name[33] = {};
  // Cuts the name to 32 characters; the zeroed 33rd ends it. A null team name becomes an empty
  // one.
  for (uint32_t i = 0; teamName && teamName[i] && i < 32; ++i) name[i] = teamName[i];
  String_FormatWide(out, leaderFormat, size, 1, static_cast<const char16_t*>(name));
}

// A start time of 0 means the match has no start yet, and HudMatch_TimeLeft then reports the full
// limit.
HudMatchClock HudMatch_Clock() {
  HudMatchClock c;
  GameMultiplayerScores* mp = GameMultiplayerScores_Get();
  c.start = GameFlow_Vars().gameStartTime;
  c.hasStart = c.start != 0.0f;
  c.suddenDeath = mp->Rules_SuddenDeath(&c.suddenDeathEnd);
  c.winningTeam = mp->Rules_LeadingTeam();
  return c;
}
HudShotScoreRecord& HudShotScore_Record() { return g_shot; }

void HudText_Reserve(int32_t reserve, char16_t* out, uint32_t size) {
  // Shorter numbers are padded to three digits: 7 gives 007, 9999 stays 9999, and 10000 gives inf.
  if (reserve >= 10000) String_FormatWide(out, u"inf", size, 1);
  else String_FormatWide(out, u"%03d", size, 1, reserve);
}

// Two digits are a minimum width, not a limit, so 125 minutes print as 125:00.
void HudText_Clock(int32_t minutes, int32_t seconds, char16_t* out, uint32_t size) {
  String_FormatWide(out, u"%02d:%02d", size, 1, minutes, seconds);
}

// Both outputs are written only when this returns true; callers must not read them after false.
bool HudMatch_TimeLeft(float limitMinutes, bool hasStart, float start, float now, float threshold, float* secondsLeft,
                       bool* runningOut) {
  const float limit = limitMinutes * 60.0f;
  // Written as a negated test so that a NaN limit is refused along with zero and negative ones.
  if (!(limit > 0.0f)) return false;
  float t = limit;
  if (hasStart) {
    // A limit of 600 started at 100 leaves 600 + 100 - 400 = 300 at time 400. The clamps hold the
    // result at 0 after the end and at the limit if `now` lies before the start.
    t = limit + start - now;
    if (t < 0.0f) t = 0.0f;
    if (t > limit) t = limit;
  }
  *secondsLeft = t;
  *runningOut = t < threshold;
  return true;
}

int32_t HudMatch_SuddenDeathSeconds(float end, float now) {
  const float left = end - now;
  const int32_t c = left > 0.0f ? int32_t(left) : 0;
  // The cap keeps the value within a clock's seconds field: with 75 seconds left it shows 59 until
  // less than 59 remain.
  return c > 59 ? 59 : c;
}

int32_t HudFlag_HoldLeft(int32_t holdLimit, float pickedUp, float now) {
  // Time held is cut to whole seconds, so a second must pass in full before the count drops:
  // picked up at 10.0, now 12.9 and a limit of 30 gives 30 - 2 = 28.
  const int32_t held = int32_t(now - pickedUp);
  return held >= holdLimit ? 0 : holdLimit - held;
}

int32_t HudFlag_ReturnLeft(int32_t returnLimit, float dropped, float now) {
  const int32_t gone = int32_t(now - dropped);
  return gone >= returnLimit ? 0 : returnLimit - gone;
}

// Returns the command's boolean answer. A call that is filtered out gives true, the same as a
// command that sets no answer.
bool HudCallback_Run(const char16_t* name, uint32_t kind, int64_t argument, bool hasArgument, bool help) {
  const bool objectiveList = Is(name, u"Qel.HUD.RenderObjectiveInfo") || Is(name, u"Qel.HUD.CanRenderObjectiveInfo") ||
                             Is(name, u"Qel.HUD.ObjectiveIsTimed");
  // These three run only with an argument and pay no heed to `help` or `kind`, unlike the rest.
  if (objectiveList) {
    if (!hasArgument) return true;
  } else {
    if (help) return true;
    const bool eitherWay =
        Is(name, u"Qel.HUD.RenderShotScoreString") || Is(name, u"Qel.HUD.RenderShotScoreStringForKiller");
    // A call of another kind than kHudCommandNone needs an argument, except for the two shot-score
    // strings, which run with or without one.
    if (kind != kHudCommandNone && !hasArgument && !eitherWay) return true;
  }
  // Handlers use the current HUD object without a null check of their own, so this test must stay
  // ahead of Answer.
  if (!Hud_Current()) return true;
  bool result = true;
  Answer(name, argument, &result);
  return result;
}
