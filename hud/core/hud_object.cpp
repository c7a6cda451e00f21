/*
 * Runs the local player's HUD from one file-wide state block and a table of display variables that
 * other HUD code reads. Constructing an object reads the tuning, makes the awareness model, starts
 * the shared threat tracker and prompt queue, and records the object as current; destructing the
 * current one shuts those services down. In between, the update advances timers, fades, cutscene
 * suppression, posture flags and progress values, passing the object to the separate read-out and
 * indicator modules. Objective events arrive by their own functions, which store posts, forward
 * them to the notification module and restart the information timer that the update counts down. A
 * reset replaces the whole state.
 */
#include "hud/core/hud_object.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "animation/services/camera_service.h"
#include "app/console.h"
#include "app/console_registry.h"
#include "app/window.h"
#include "entity/engine_classes/objectives/objective_marker.h"
#include "entity/engine_classes/objectives/objective_runtime.h"
#include "entity/objects/game_object.h"
#include "foundation/streams/attrib_set.h"
#include "foundation/text/name_hash.h"
#include "foundation/time/clock.h"
#include "game/cameras/cutscene/cutscene_player.h"
#include "game/cameras/view/camera.h"
#include "game/characters/actor/actor.h"
#include "game/characters/actor/actor_control.h"
#include "game/characters/actor/actor_queries.h"
#include "game/characters/moves/stance_moves.h"
#include "game/characters/shared/player_character_services.h"
#include "game/flow/game_flow.h"
#include "game/flow/levels/game_type.h"
#include "game/flow/player_queries.h"
#include "game/flow/profile/benchmark.h"
#include "game/flow/services/game_player_controllers.h"
#include "game/flow/services/gui_service.h"
#include "game/flow/services/mp_service.h"
#include "game/flow/services/game_multiplayer_difficulty.h"
#include "game/flow/services/game_multiplayer_scores.h"
#include "game/flow/services/game_multiplayer_stats.h"
#include "hud/core/hud_feedback.h"
#include "hud/core/hud_readouts.h"
#include "hud/core/hud_vars.h"
#include "hud/indicators/hud_indicators.h"
#include "hud/indicators/hud_mode_notices.h"
#include "game/multiplayer/base/mp_rules_hooks.h"
#include "hud/pages/in_game_pages.h"
#include "hud/shotscore/shot_score.h"
#include "gui/elements/menu_element.h"
#include "gui/widgets/menu_widget.h"
#include "animation/services/game_weapons_records.h"
#include "game/weapons/items/weapon_holder.h"
#include "hud/map/hud_notifications.h"
#include "hud/prompts/hud_prompts.h"
#include "hud/threat/hud_threat.h"
#include "render/core/frame/stereo_resources.h"
#include "render/scene/stereo/stereo_pass.h"
#include "render/scene/world/screen_fade.h"
#include "resources/blueprint.h"

namespace {

// The one state block shared by the functions here; Hud_State hands out a reference to it, so
// other modules can change it between two updates.
HudState g_state;

constexpr uint32_t kHudBlueprintClass = 0x000194F7u;
constexpr uint32_t kHudTuningKey = 0x94FD5E8Fu;
constexpr uint32_t kPlayerGroup = 0xC53E9AE1u;
constexpr uint32_t kEffectPresetBlueprint = 0xAE79C325u;
constexpr uint32_t kEffectPresetAttribute = 0x7A1617D9u;
constexpr uint32_t kLungDurationKey = 0xB794FAAEu;
constexpr float kPi = 3.14159265f;
constexpr float kFadeInTime = 0.3f;
constexpr float kRemainingNoticeTime = 5.0f;

const AttribSet* TuningSet() { return Blueprint_FindProperty(kHudBlueprintClass, kHudTuningKey); }
uint32_t BinocularsPage() { return NameHash_Compute("Binoculars"); }

bool IsMultiplayer() { return !GameType_IsSinglePlayer(); }
// While this holds, both the constructor's enabling step and Hud_SetEnabled(true) leave the HUD as
// it is. Disabling does not ask it.
bool HudBlocked() {
  return CameraService_Get()->BulletCam_ShotRunning() || GameFlow_Vars().levelEndPending || Benchmark_IsRunning();
}
bool CutsceneRunning() { return CameraService_Get()->Cutscene_Playing() || Cutscene_CameraCutsceneCount() > 0; }

// The scope page and the "Binoculars" page go when open.
void CloseScopePages() {
  GuiService* gui = GuiService_Get();
  const uint32_t binoculars = BinocularsPage();
  if (gui->GUIMenu_IsPageOpen(binoculars)) gui->GUIMenu_ClosePage(binoculars, true);
}

// Clears the enable flag and closes pages, but leaves suppressedByCutscene alone. The caller sets
// that mark itself when the HUD is meant to come back after a cutscene.
void DisableAndClose() {
  Hud_Vars().enable = false;
  Hud_CloseHudPage(true);
  CloseScopePages();
}

// Restarts the fade-in when a screen fade is in effect; with no fade it returns and the HUD keeps
// its alpha. A reward popup still running is marked pending. A null hud is accepted and skips the
// popup part.
void ArmFade(HudObject* hud) {
  if (ScreenFade_Get()->state == kScreenFadeNone) return;
  g_state.alphaFadeTimer = 0.0f;
  if (hud && hud->rewardPopupTimer > 0.0f) g_state.rewardPopupPending = 1;
}

// Notification storage (its module keeps its own lists later).
constexpr uint32_t kMaxPosts = 64;
// Posts in order of arrival, oldest first. The entries below g_postCount are the valid ones; those
// above it may hold stale data.
HudNotificationPost g_posts[kMaxPosts];
uint32_t g_postCount = 0;

// Records the post and shows it at once. A kind of 0 sets the first of the two flags passed on,
// and a kind of 1 or an update sets the second, so kind 0 with update sets both. The information
// timer is then topped up without restarting the text entries.
void PostNotification(uint32_t objectiveId, uint32_t kind, bool update) {
  // A full table drops its oldest post: entries 1 to 63 move down one place and the new post takes
  // index 63. The ranges overlap, which is why this is memmove and not memcpy.
  if (g_postCount == kMaxPosts) {
    std::memmove(g_posts, g_posts + 1, sizeof(g_posts) - sizeof(g_posts[0]));
    --g_postCount;
  }
  g_posts[g_postCount++] = {objectiveId, kind, update};
  HudNotification_ShowObjective(objectiveId, 0, kind == 0, kind == 1 || update);
  HudObjective_RefreshInfo(false);
}

// Objective events and show or hide calls read these again, so the values come from the tuning set
// on those paths and not from the HUD object's construction.
void ReadObjectiveSettings() {
  const AttribSet* s = TuningSet();
  g_state.listCount = AttribSet_GetInt(s, 0xA6D89815u, 8);
  g_state.objectiveInfoTime = AttribSet_GetFloat(s, 0xBD04B588u, 5.0f);
  g_state.objectiveMarkerTime = AttribSet_GetFloat(s, 0xC877DA1Eu, 1.0f);
}

// An objective shows in the HUD unless hidden; a limit makes it timed.
bool ObjectiveShowsInHud(const ObjectiveRuntime* o) { return !o->hidden; }
bool ObjectiveTimed(const ObjectiveRuntime* o) { return o->limit > 0.0f; }
bool ObjectiveActive(const ObjectiveRuntime* o) { return o->state == 1 && !o->hidden; }

// Step 8.4: the current objective. One that is still active shows its
// information again when it stands at a new place in the mission's
// sequence; once it is over, every active primary objective becomes
// current in turn, the last listed winning.
void UpdateCurrentObjective() {
  // The objective is kept as a guid and looked up on each pass, so one that no longer exists falls
  // through to the search below just as a finished or hidden one does.
  ObjectiveRuntime* current = ObjectiveRuntime_FindByGuid(EntityGuid(g_state.currentObjective));
  if (current && ObjectiveActive(current)) {
    const int32_t sequence = ObjectiveRuntime_Sequence(current);
    // Comparing with the last sequence shown makes the refresh happen once per change of place
    // instead of on each update, which would hold the information timer at its full value.
    if (sequence != g_state.shownSequence) {
      HudObjective_RefreshInfo(true);
      g_state.shownSequence = sequence;
    }
    return;
  }
  // If no objective qualifies, the old guid stays in place. A newly chosen one has its sequence
  // compared on the next update, and its information is refreshed then.
  for (uint32_t i = 0; i < ObjectiveList_Count(); ++i) {
    ObjectiveRuntime* o = ObjectiveList_At(i);
    if (o && ObjectiveActive(o) && ObjectiveRuntime_IsPrimary(o)) g_state.currentObjective = uint32_t(o->guid);
  }
}

// Counts up while the flag is set and clears both at the limit. With a limit of 2.0, a timer at
// 1.99 and a step of 0.02 reaches 2.01, so the flag drops and the timer is ready at 0 for the next
// showing.
void AdvanceTimed(bool* flag, float* timer, float limit, float dt) {
  if (!*flag) return;
  *timer += dt;
  if (*timer >= limit) {
    *flag = false;
    *timer = 0.0f;
  }
}

// Handles game types 1, 4 and 5; for others it returns before touching the display flag or the
// remembered count. Type 1 shows the notice for as long as the count is within the threshold,
// while 4 and 5 show it for a limited time at chosen counts.
void RemainingNotice(float dt) {
  const uint32_t type = GameType_Current();
  if (type != 1 && type != 4 && type != 5) return;
  HudVars& v = Hud_Vars();
  const int32_t n = GameMultiplayerScores_Get()->Rules_RemainingCount();
  if (n < 1 || v.displayWaveDescription) v.displayRemainingEnemies = false;
  if (type == 1) {
    if (n >= 1 && n <= g_state.tuning.remainingEnemiesThreshold) v.displayRemainingEnemies = true;
  } else if ((type == 4 && n <= 10) || (type == 5 && n <= 3)) {
    // The timer starts on the change to a marked count. In type 4, going from 6 to 5 starts five
    // seconds and going from 5 to 4 starts nothing new; in type 5 the marks are 3, 2 and 1.
    const bool mark = type == 4 ? (n == 1 || n == 5 || n == 10) : (n >= 1 && n <= 3);
    if (n != g_state.remainingLast && mark) g_state.remainingTimer = kRemainingNoticeTime;
    // Time is taken off only while the HUD is enabled and no warm-up is active, so the notice does
    // not use up its five seconds when it cannot be seen.
    if (g_state.remainingTimer > 0.0f && v.enable && !Game_IsWarmupActive()) {
      v.displayRemainingEnemies = true;
      g_state.remainingTimer -= dt;
      if (g_state.remainingTimer <= 0.0f) {
        g_state.remainingTimer = 0.0f;
        v.displayRemainingEnemies = false;
      }
    }
  }
  // Stored after the tests above, which need the previous count to see a change.
  g_state.remainingLast = n;
}

// Step 25: the timed actions of the body in their order of test (corpse
// search first; the three after it are raised by their actions), then the
// hit-scope flash and the fifth action, which end themselves.
constexpr float kActionTimes[6] = {0.9f, 1.6f, 2.4f, 1.0f, 0.3f, 2.0f};
// Chooses one action to drive the single circular bar. The first flag set in index order wins and
// returns, so a lower index hides a higher one. The corpse-search flag is copied from the body on
// each call; flags 1 to 3 are read here but not cleared.
void ProgressMetric(HudObject* hud) {
  HudVars& v = Hud_Vars();
  Actor* a = hud->actor;
  v.playerIsSearchingCorpse = a && a->searchActive;
  g_state.timedAction[0] = v.playerIsSearchingCorpse ? 1 : 0;
  const float now = GameClock_Time();
  // Elapsed time as a fraction of the action's length, held between 0 and 1. Action 1 lasts 1.6
  // seconds, so 0.4 seconds after its start the bar stands at 0.25.
  auto metric = [&](int i) {
    const float t = (now - g_state.actionStart[i]) / kActionTimes[i];
    return t < 0.0f ? 0.0f : t > 1.0f ? 1.0f : t;
  };
  for (int i = 0; i < 4; ++i) {
    if (!g_state.timedAction[i]) continue;
    v.circularProgressMetric = metric(i);
    return;
  }
  for (int i = 4; i < 6; ++i) {
    if (!g_state.timedAction[i]) continue;
    v.circularProgressMetric = metric(i);
    // These two have nothing else in this function to end them, so the full bar clears the flag.
    // The value 1.0 is still left for this frame, and the bar goes to 0 on a later idle pass.
    if (v.circularProgressMetric >= 1.0f) g_state.timedAction[i] = 0;
    return;
  }
  // With no action running, all start times follow the clock. Once a flag is raised this block is
  // no longer reached, so the start stays at the last idle update and the elapsed time grows from
  // there.
  for (int i = 0; i < 6; ++i) {
    g_state.actionStart[i] = now;
    g_state.actionEnd[i] = now + kActionTimes[i];
  }
  v.circularProgressMetric = 0.0f;
}

// Step 24: through the binoculars in a co-operative game, prompt 82 is
// queued with value 999.
void CoopBinocularsPrompt() {
  if (GameType_IsSinglePlayer() || Game_IsAdversarial() || !Hud_Vars().lookingThroughBins) return;
  HudPrompt_QueueAction(82, nullptr, 999);
}

}  // namespace

HudState& Hud_State() { return g_state; }

// Overwrites the state as a whole, including the pointer to the current object, without deleting
// that object; its owner still has to do so. The modules that keep state of their own are reset
// one by one after it.
void HudState_Reset() {
  g_state = HudState();
  HudVars_Reset();
  HudNoticeQueue_Destroy();
  HudReadouts_Reset();
  HudCoop_ResetAlarm();
  HudObjective_ClearPosts();
}

// Starts from a default-built struct, so nothing from an earlier read remains. The last argument
// of each getter is the fallback value for its attribute.
void HudTuning_Read(HudTuning* t, bool adversarial) {
  const AttribSet* s = TuningSet();
  *t = HudTuning();
  t->weaponDisplayHold = AttribSet_GetFloat(s, 0xF5B380F4u, 6.0f);
  t->awarenessDrop[2] = AttribSet_GetFloat(s, 0x426FD8F2u, 1.0f);
  t->awarenessDrop[0] = AttribSet_GetFloat(s, 0x72D6987Fu, 0.5f);
  t->awarenessDrop[1] = AttribSet_GetFloat(s, 0x99A4DE3Eu, 0.3f);
  t->awarenessMaxTilt = AttribSet_GetFloat(s, 0x98CF8DEDu, 10.0f);
  t->awarenessTiltTime = AttribSet_GetFloat(s, 0x8B2BD88Bu, 1.0f);
  t->tiltPitchUp = AttribSet_GetFloat(s, 0x0C55E575u, 14.0f);
  t->tiltPitchDown = AttribSet_GetFloat(s, 0x7CC011E3u, 12.5f);
  t->ammoMarkerRange = AttribSet_GetFloat(s, 0xB72C1B68u, 20.0f);
  t->ammoMarkerFade = AttribSet_GetFloat(s, 0x2E5B01F7u, 5.0f);
  t->referenceSpread = AttribSet_GetFloat(s, 0xF3F55DABu, 0.3491f);
  // A zero stored in the data gets past the getter's fallback, so it is replaced here and later
  // code does not see a reference spread of 0.
  if (t->referenceSpread == 0.0f) t->referenceSpread = 0.3491f;
  t->waveDescriptionTime = AttribSet_GetFloat(s, 0x23AF7613u, 5.0f);
  t->roundStatsTime = AttribSet_GetFloat(s, 0x7A375A1Bu, 2.0f);
  t->partCollectedTime = AttribSet_GetFloat(s, 0x12989E64u, 4.0f);
  t->placePartWarningTime = AttribSet_GetFloat(s, 0x6D83ACF6u, 4.0f);
  t->remainingEnemiesThreshold = AttribSet_GetInt(s, 0xD78104CDu, 10);
  t->objectiveMarkerRange = AttribSet_GetFloat(s, 0xFD5B1B87u, 100.0f);
  t->incapSounds[0] = AttribSet_GetHash(s, 0x5F6BC6C3u, 0);
  t->incapSounds[1] = AttribSet_GetHash(s, 0x3F109080u, 0);
  t->incapSounds[2] = AttribSet_GetHash(s, 0x4AEB9736u, 0);
  t->runningOutTime = AttribSet_GetFloat(s, 0xA9A53CF4u, 60.0f);
  t->shotScoreDistance = AttribSet_GetFloat(s, 0xAC6B6D13u, 100.0f);
  t->shotScoreBonus = AttribSet_GetFloat(s, 0x1C34C14Du, 2.0f);
  // Adversarial games ignore the attribute and use a minimum of 0.
  t->shotScoreMinimum = adversarial ? 0.0f : AttribSet_GetFloat(s, 0xAFE48BB9u, 10.0f);
  t->windFull = AttribSet_GetFloat(s, 0xFA59CF16u, 50.0f);
  t->teamFadeStart = AttribSet_GetFloat(s, 0xEA4AE4AEu, 10.0f);
  t->teamFadeLength = AttribSet_GetFloat(s, 0xC34D6E69u, 100.0f);
  // The attribute is a full angle in degrees, and the field is half of it in radians: the default
  // 32 becomes 16 degrees, about 0.279.
  t->teamNameHalfAngle = AttribSet_GetFloat(s, 0xB8F4F973u, 32.0f) * 0.5f * kPi / 180.0f;
}

HudObject::~HudObject() { HudObject_Destruct(this); }

HudObject* HudObject_Create(Actor* actor) {
  HudObject* hud = new HudObject;
  HudObject_Construct(hud, actor);
  return hud;
}

// Bit 0 of flags chooses between deleting the object, whose destructor runs HudObject_Destruct,
// and tearing it down in place, where the memory stays with the caller.
void HudObject_Destroy(HudObject* hud, uint32_t flags) {
  if (!hud) return;
  if (flags & 1) delete hud;
  else HudObject_Destruct(hud);
}

// Fills an object and makes it the current one. The tuning is read before the steps that depend on
// it, and g_state.current is set before the page request. The allocations made here are released
// by HudObject_Destruct, so that has to run before the same object is constructed again.
void HudObject_Construct(HudObject* hud, Actor* actor) {
  HudVars& v = Hud_Vars();
  // 1. The screen rectangle of the camera's viewport, the body.
  int32_t w = 0, h = 0;
  Window_GetBackBufferSize(&w, &h);
  const Camera* cam = Camera_Current();
  // Without a camera the rectangle is the whole back buffer. With a 1920 by 1080 buffer, a
  // horizontal scale of 0.5 and an offset of 0.5, the width is 960 and the left edge is at 960.
  const float sx = cam ? cam->viewportScaleX : 1.0f, sy = cam ? cam->viewportScaleY : 1.0f;
  hud->screenWidth = float(w) * sx;
  hud->screenHeight = float(h) * sy;
  hud->left = float(w) * (cam ? cam->viewportOffsetX : 0.0f);
  hud->top = float(h) * (cam ? cam->viewportOffsetY : 0.0f);
  hud->actor = actor;
  hud->playerId = actor ? actor->guid : 0;
  hud->damageDirectionLifetime = 1.0f;
  // 2.
  v.isAiming = v.showAimReticule = v.fadeReticuleOnWeaponUse = false;
  v.showGrenadeIndicator = 0;
  // 3. The effect preset (kept when missing) and the tuning.
  if (const AttribSet* preset = Blueprint_FindProperty(kPlayerGroup, kEffectPresetBlueprint))
    g_state.effectPreset = AttribSet_GetHash(preset, kEffectPresetAttribute, 0);
  HudTuning_Read(&g_state.tuning, Game_IsAdversarial());
  const AttribSet* s = TuningSet();
  static const uint32_t kHealthKeys[6] = {0xA2490FC9u, 0xA9FAB528u, 0x598A663Bu,
                                          0xAA34443Cu, 0x81EB334Du, 0xD295114Eu};
  for (int i = 0; i < 6; ++i) hud->healthEffect[i] = AttribSet_GetFloat(s, kHealthKeys[i], 0.0f);
  hud->progressBarImage[0] = AttribSet_GetHash(s, 0xBFBF2A34u, 0);
  hud->progressBarImage[1] = AttribSet_GetHash(s, 0x0DC612B8u, 0);
  // 4.
  g_state.awarenessTiltTimer = 0.0f;
  g_state.weaponHoldTimer = 0.0f;
  v.displayWeaponsAndAmmo = false;
  v.displayAwarenessMeter = true;
  // 5. The awareness model's holder (none while the model is not loaded);
  // 6. current, the hook.
  HudAwarenessModel_Destroy(hud->awarenessModel);
  hud->awarenessModel = HudAwarenessModel_Create();
  g_state.current = hud;
  ObjectiveMarkerPositionHook_Install(&HudObject_EntityPositionHook);
  // 7.
  hud->damageDirectionCapacity = 16;
  // Zeroed storage owned by the object and released with std::free in HudObject_Destruct. Its
  // length has to match damageDirectionCapacity set just above.
  hud->damageDirections = static_cast<HudDamageDirection*>(std::calloc(16, sizeof(HudDamageDirection)));
  // 8. The shared tracker and prompt queue, made by the first object.
  HudThreatTracker_Init(hud->playerId);
  g_state.threatTracker = HudThreat_Tuning();
  HudPrompt_Create();
  g_state.promptQueue = HudPrompt_Manager();
  // 9.
  hud->rewardPopupProgress[0] = 0;
  // 10.
  if (!HudBlocked()) {
    // Enabling comes together with page 0 and the fade. When the HUD is blocked at this point, the
    // object is still built in full and a later Hud_SetEnabled(true, 0) does the same three
    // things.
    v.enable = true;
    InGamePage_Request(0, 0);
    ArmFade(hud);
  }
  // 11.
  HudShotScore_Reset();
  HudIndicator_ResetTrail();
  v.objectiveOffset = 0;
  v.deathFadeTimer = 0;
  v.carryingPart = v.displayPartCollectedMessage = v.displaySearchProgressBar = false;
  v.displayRemainingEnemies = v.displayRoundStats = v.displayWaveDescription = false;
  v.displayBleedoutTimer = v.displayResusitationProgress = v.rifleZoomToggled = false;
  v.displayShotScore = v.displayShotScoreForLocalPlayerDeath = v.displayShotScoreForLocalPlayerTagAssist = false;
  v.displayPetalGraph = v.waveComplete = v.displayWaveCountDownTimer = false;
  v.displayPlayerStats = v.displaySPPlayerStats = false;
  v.waveNumber = 0;
  g_state.lastKills = 0;
  v.localPlayerKillsChanged = v.tagHarvestHandScoreChanged = v.tagHarvestBankedScoreChanged = false;
  g_state.lastHandScore = g_state.lastBankedScore = 0;
  g_state.alphaFadeTimer = 0.0f;
  v.displayWindMeter = true;
  v.buddyDistanceParametric = 1.0f;
  v.displayPlayerKills = GameType_Current() == 1;
  // A count of -1 is below 1, which RemainingNotice takes as nothing left to announce.
  if (!IsMultiplayer()) GameMultiplayerScores_Get()->Rules_SetRemainingCount(-1);
  // 12.
  v.emptyLungSaturateAtDuration = AttribSet_GetFloat(GameMultiplayerDifficulty_Get()->Difficulty_GetTacticalBlueprint(),
                                                     kLungDurationKey, v.emptyLungSaturateAtDuration);
  // 13.
  g_state.scopeDisplayAmmo = 0;
  g_state.scopeAmmoTimer = 0.0f;
  // 14. The marker base alpha: the element of slot 28 of page 8 while that
  // page is loaded, else 1.
  const MenuElement* base = InGamePage_GetCachedElement(kIndicatorSlotWaypoint, kIndicatorPage, true);
  g_state.objectiveMarkerBaseAlpha = base ? base->colour[3] : 1.0f;
  // 15.
  if (IsMultiplayer() && Game_IsAdversarial()) {
    // Adversarial rules report changes of leader, leading team and longest shot through these
    // hooks. The lambda drops the two float arguments, since the notice needs just the player's
    // id.
    MpRulesHooks& hooks = MpRules_Hooks();
    hooks.leaderPlayerChanged = &HudNotice_PostDMLeader;
    hooks.leadingTeamChanged = &HudNotice_PostTeamLead;
    hooks.longestShotChanged = [](uint32_t playerId, float, float) { HudNotice_PostShotLeader(playerId); };
    HudNoticeQueue_Create();
  }
}

void HudObject_Destruct(HudObject* hud) {
  // 1.
  HudAwarenessModel_Destroy(hud->awarenessModel);
  hud->awarenessModel = nullptr;
  // A second call on the same object stops here, because the first one cleared the actor, the
  // array and the current pointer. This lets HudObject_Destroy without the delete bit be followed
  // later by a real delete.
  if (!hud->actor && !hud->damageDirections && g_state.current != hud) return;
  // 2. The current object takes the shared services with it.
  if (!g_state.current || g_state.current == hud) {
    // Reached only by the current object or when there is none. An older object destroyed after a
    // newer one has been constructed must leave these services running, since the newer one is
    // using them.
    HudThreatTracker_Shutdown();
    g_state.threatTracker = nullptr;
    HudPrompt_Destroy();
    g_state.promptQueue = nullptr;
    g_state.current = nullptr;
    ObjectiveMarkerPositionHook_Install(nullptr);
    DisableAndClose();
  }
  // 3.
  std::free(hud->ownedBuffer);
  hud->ownedBuffer = nullptr;
  HudObjective_ClearPosts();
  if (HudShotScore_Mode() == 1) HudShotScore_Shutdown();
  // 4.
  std::free(hud->damageDirections);
  hud->damageDirections = nullptr;
  hud->damageDirectionCount = hud->damageDirectionCapacity = 0;
  // Cleared together with the array above; both being null is part of the early-return test at the
  // top.
  hud->actor = nullptr;
}

// Turning on is refused while the HUD is blocked, and turning off is not. An index of 16 or more
// enables the HUD without requesting a page, and only page 0 restarts the fade-in.
void Hud_SetEnabled(bool enable, uint32_t pageIndex) {
  if (enable) {
    if (HudBlocked()) return;
    Hud_Vars().enable = true;
    if (pageIndex < 16) InGamePage_Request(pageIndex, 0);
    if (pageIndex == 0) ArmFade(g_state.current);
    return;
  }
  DisableAndClose();
}

// The per-frame step for one object. The body may be null, so the parts that read it are guarded
// one by one while timers, fades and notices still run. The order matters: cutscene suppression
// comes before the step that lifts it, and posture is set after the refusal flags have been aged.
void HudObject_Update(HudObject* hud) {
  if (!hud) return;
  HudVars& v = Hud_Vars();
  const float dt = GameClock_Step();
  Actor* a = hud->actor;
  HudPrompt_Update(dt);
  // The local player's info prompts go once their time is up (the player
  // manager's step before the entity update retires the owner-less ones
  // only).
  HudPrompt_RetireExpiredInfo();
  // 1.
  int32_t w = 0, h = 0;
  Window_GetBackBufferSize(&w, &h);
  if (const Camera* cam = Camera_Current()) {
    hud->left = float(w) * cam->viewportOffsetX;
    hud->top = float(h) * cam->viewportOffsetY;
  }
  // 2.
  RemainingNotice(dt);
  HudNotice_LiftFlagFade();
  // 3. Through the scope the stereo pair shows only with "Stereo3DScoped"
  // (or in a cutscene, or a bullet-camera shot).
  bool stereo = true;
  if (PlayerController* pc = a ? Actor_GetControllerIfPlayer(hud->playerId) : nullptr)
    if (GamePlayerControllers_Get()->Controller_ViewMode(pc) == 3 && !StereoResources_Get()->scoped &&
        !CameraService_Get()->BulletCam_ShotRunning())
      stereo = CutsceneRunning();
  Stereo_SetAllowed(stereo);
  // 5. The local kill count.
  if (IsMultiplayer() || GameType_Current() == 1) {
    const int32_t kills = GameMultiplayerStats_Get()->Stats_LocalKills();
    // The flag compares against the count from the previous update, so it is true for one update
    // after a change.
    v.localPlayerKillsChanged = kills != g_state.lastKills;
    g_state.lastKills = kills;
  }
  // 6. Tag Harvest: the local record's two scores against the last seen.
  if (GameType_Current() == 9 || GameType_Current() == 10) {
    int32_t hand = 0, banked = 0;
    if (GameMultiplayerStats_Get()->Stats_LocalTagScores(&hand, &banked)) {
      v.tagHarvestHandScoreChanged = hand != g_state.lastHandScore;
      v.tagHarvestBankedScoreChanged = banked != g_state.lastBankedScore;
      g_state.lastHandScore = hand;
      g_state.lastBankedScore = banked;
    } else {
      // Without a local record the changed flags go off but the last scores are kept, so the
      // comparison resumes from them when the record returns.
      v.tagHarvestHandScoreChanged = v.tagHarvestBankedScoreChanged = false;
    }
  }
  // 7.
  HudShotScore_Update();
  // 8.
  if (v.enable) {
    if (ScreenFade_Get()->state != kScreenFadeNone) {
      // Holding both alpha and timer at 0 during a screen fade makes the fade-in begin from
      // nothing once the screen clears.
      v.globalAlpha = 0.0f;
      g_state.alphaFadeTimer = 0.0f;
    } else if (g_state.alphaFadeTimer < kFadeInTime) {
      g_state.alphaFadeTimer += dt;
      // The factor is 1 / 0.3, turning elapsed time into a fraction of the fade-in: 0.15 seconds
      // gives about 0.5. The cap matters on the last step, where the timer can pass 0.3.
      const float alpha = g_state.alphaFadeTimer * 3.3333333f;
      v.globalAlpha = alpha < 1.0f ? alpha : 1.0f;
    } else {
      v.globalAlpha = 1.0f;
    }
    if (CutsceneRunning()) {
      // This mark separates a HUD closed by a cutscene from one disabled for another reason; the
      // step after this block brings back just the former. The multiplayer page is closed
      // separately because DisableAndClose does not name it.
      g_state.suppressedByCutscene = 1;
      DisableAndClose();
      GuiService* gui = GuiService_Get();
      if (gui->GUIMenu_IsPageOpen(kHudMpPageId)) gui->GUIMenu_ClosePage(kHudMpPageId, true);
    }
    ActorHudStanceFlags* stance = Actor_HudStanceFlags();
    // Tested before the time is taken off, so the icon shows for the update in which the time runs
    // out. From 0.01 with a step of 0.016 it is shown once more, and the next update hides it and
    // clears the refusal flags.
    v.showNoStanceChangeIcon = stance->indicatorTime != 0.0f;
    stance->indicatorTime -= dt;
    // The test above is for not equal to zero, so a negative remainder would count as still
    // showing; the clamp prevents that.
    if (stance->indicatorTime < 0.0f) stance->indicatorTime = 0.0f;
    if (!v.showNoStanceChangeIcon) stance->canNot[0] = stance->canNot[1] = stance->canNot[2] = 0;
    UpdateCurrentObjective();
    AdvanceTimed(&v.displayWaveDescription, &g_state.waveDescriptionTimer, g_state.tuning.waveDescriptionTime, dt);
    AdvanceTimed(&v.displayRoundStats, &g_state.roundStatsTimer, g_state.tuning.roundStatsTime, dt);
    // Both statistics displays are allowed only between a completed wave and the start of its
    // countdown; outside that gap they are switched off on each enabled update.
    if (!(v.waveComplete && !v.displayWaveCountDownTimer)) v.displayPlayerStats = v.displaySPPlayerStats = false;
    AdvanceTimed(&v.displayPartCollectedMessage, &g_state.partCollectedTimer, g_state.tuning.partCollectedTime, dt);
    AdvanceTimed(&v.displayPlacePartWarningMessage, &g_state.placePartWarningTimer,
                 g_state.tuning.placePartWarningTime, dt);
  }
  // 9. The first frame without a cutscene gives the HUD back.
  if (!v.enable && !CutsceneRunning() && g_state.suppressedByCutscene) {
    g_state.suppressedByCutscene = 0;
    Hud_SetEnabled(true, 0);
    if (IsMultiplayer()) GuiService_Get()->GUIMenu_OpenPage(kHudMpPageId, 0, 0, false);
  }
  // 12. Near miss.
  if (v.nearMissIndicatorActive) {
    hud->nearMissTimer -= dt;
    if (hud->nearMissTimer < 0.0f) {
      hud->nearMissTimer = 0.0f;
      v.nearMissIndicatorActive = false;
    }
  }
  // 10-11. The mode notices' head, the damage directions.
  HudNoticeQueue_Step();
  HudObject_UpdateReticule(hud);
  HudObject_UpdateExplosiveTimer(hud);
  HudObject_UpdateHeartAndBreath(hud);
  HudObject_UpdateWindMeter(hud);
  HudDamageIndicator_Update();
  if (IsMultiplayer()) HudCoop_UpdateIncapacitation(hud);
  // 13.
  HudObject_UpdateBulletDropMarker(hud);
  // 14. The reward popup runs on the GUI's real-time clock.
  if (hud->rewardPopupTimer > 0.0f && !Game_IsPaused() && Time_GetScale() > 0.0f)
    hud->rewardPopupTimer -= FrameClock_Get().frameDelta;
  // 15. The full-screen health effect.
  HudHealthEffect_Update(hud);
  // 16.
  if (a) v.remainingHealth = Actor_HealthRatio(a);
  // Reset ahead of the read-outs so that the index from the previous update does not carry over.
  v.scopeIndex = -1;
  // 17-19. The weapon and item read-outs; the weapons display hold.
  if (a) HudReadouts_Update(hud);
  HudObject_UpdateWeaponDisplay(hud, dt);
  // 20.
  if (a) {
    // The heading comes from the x and z parts of the orientation's third column, leaving out the
    // vertical part. A direction of x = 1, z = 0 gives atan2(-1, 0), about -1.571. The length test
    // avoids dividing by zero when the direction is vertical.
    const Matrix3 m = a->GetOrientation();
    float fx = m.m[0][2], fz = m.m[2][2];
    const float len = std::sqrt(fx * fx + fz * fz);
    if (len > 0.0f) {
      fx /= len;
      fz /= len;
    }
    v.playerDirection = std::atan2(-fx, fz) + 0.0f;  // no "-0" facing straight ahead
  }
  // 21. The objective notifications.
  HudNotification_Update();
  v.objectiveOffset = HudNotification_Offset();
  // 22. The objective-info timer.
  if (g_state.infoShown || g_state.listShown) {
    // A reference, so the changes below are written to the state. Above objectiveInfoTime the
    // timer is held until the list is shown and all notifications have finished; from that value
    // down to 0 it runs off, and at 0 the information is hidden. HudObjective_RefreshInfo raises
    // it to exactly the limit, which counts down at once.
    float& t = g_state.infoTimer;
    if (t > g_state.objectiveInfoTime) {
      if (g_state.listShown && HudNotification_AllFinished()) {
        t = 0.0f;
        g_state.infoShown = g_state.listShown = 0;
        HudNotification_HideObjectiveInfo();
      }
    } else if (t > 0.0f) {
      t -= dt;
    } else {
      g_state.infoShown = g_state.listShown = 0;
      t = 0.0f;
      HudNotification_HideObjectiveInfo();
    }
  }
  // 23. Posture, while no refusal is shown.
  ActorHudStanceFlags* stance = Actor_HudStanceFlags();
  // Entries 0 to 2 are rebuilt from nothing, so at most one of them is set: crouched, prone, or
  // neither of the two. Entry 3 is not written here; when set, it keeps the other three clear.
  stance->playerIs[0] = stance->playerIs[1] = stance->playerIs[2] = 0;
  if (a && !stance->canNot[0] && !stance->canNot[1] && !stance->canNot[2] && !stance->playerIs[3]) {
    if (a->stance == kStanceProne) stance->playerIs[1] = 1;
    else if (a->stance == kStanceCrouch) stance->playerIs[0] = 1;
    else stance->playerIs[2] = 1;
  }
  // 24, 25.
  CoopBinocularsPrompt();
  ProgressMetric(hud);
  // The footstep flag holds for one frame; a pickup shows the weapons and
  // their ammunition.
  g_state.footstepFlag = 0;
  if (g_state.pickupFlag) {
    // Cleared before the reveal so that one pickup restarts the weapon display hold once.
    g_state.pickupFlag = 0;
    Hud_RevealWeapons();
  }
}

void Hud_ShowWeaponChoice(uint32_t weaponId) {
  g_state.unavailableWeapon = weaponId;
  Hud_Vars().displayPetalGraph = true;
  g_state.weaponHighlightTimer = 0.0f;
}

// Opens the petal graph first and then looks for the item, so the graph appears even when the item
// is not found or sits outside the weapon-group slot. In those cases no place is lit.
void Hud_HighlightWeaponSlot(uint32_t itemId) {
  HudObject* hud = Hud_Current();
  if (!hud) return;
  HudVars& v = Hud_Vars();
  v.displayPetalGraph = true;
  g_state.weaponHighlightTimer = 0.0f;
  WeaponHolder* holder = hud->actor ? hud->actor->weaponHolder : nullptr;
  WeaponSlot* slot = holder ? WeaponHolder_FindSlot(holder, kWeaponGroupWeapon) : nullptr;
  WeaponItem* item = slot ? WeaponHolder_FindItem(holder, itemId) : nullptr;
  if (!item || item->slot != slot) return;
  // The wheel's three places on the "hud" page by the weapon's type: the
  // rifle (1), the pistol (2), the others (3 to 5).
  const int32_t c = item->weaponType;
  // Index into kSlots, whose order is its own: type 1 lights element 48, type 2 element 50, and
  // type 4, for instance, gives index 2 and element 49. Other types give -1 and leave the widgets
  // as they were.
  const int32_t lit = c == 1 ? 0 : c == 2 ? 1 : c >= 3 && c <= 5 ? 2 : -1;
  if (lit < 0) return;
  static const uint32_t kSlots[3] = {48, 50, 49};
  for (int32_t k = 0; k < 3; ++k) {
    MenuElement* e = InGamePage_GetCachedElement(kSlots[k], 0, false);
    // The widget check has to come before the static_cast, as a cached element may be of another
    // kind. The two places not chosen are set back to normal in the same pass, so one highlight
    // remains.
    if (e && MenuElement_IsWidget(e)) MenuWidget_SetState(static_cast<MenuWidget*>(e), k == lit ? kWidgetFocused : kWidgetNormal);
  }
  // Places 0 and 2 have a pressed modifier and place 1 has none. The modifiers stay set until
  // Hud_ClearWeaponChoice.
  if (lit == 0) v.riflePressedModifier = true;
  if (lit == 2) v.nextWeaponPressedModifier = true;
}

void Hud_ClearWeaponChoice() {
  HudVars& v = Hud_Vars();
  v.riflePressedModifier = v.nextWeaponPressedModifier = false;
}

void Hud_RevealWeapons() {
  Hud_Vars().displayWeaponsAndAmmo = true;
  // Restarting the hold gives the weapons their full display time again, even if they were already
  // showing.
  g_state.weaponHoldTimer = 0.0f;
}

// ---- objectives

void HudObjective_OnObjectiveEvent(ObjectiveRuntime* o, bool fromUpdate, uint32_t eventType, bool flag,
                                   uint32_t valueA, uint32_t valueB) {
  // First-use setup, done once per state. The settings are read first because the reservation
  // needs listCount, and a count of zero or less reserves nothing.
  if (!g_state.listsReserved) {
    ReadObjectiveSettings();
    HudNotification_LockSettings();
    HudObjective_ClearPosts();
    HudNotification_Reserve(g_state.listCount > 0 ? uint32_t(g_state.listCount) : 0u);
    g_state.listsReserved = 1;
  }
  if (!o || !ObjectiveShowsInHud(o) || ObjectiveTimed(o)) return;
  if ((eventType != 1 && eventType != 2) || o->textKey == 0) return;
  // Update events post kind 1 unless the objective's state is 2, and do not look at the flag or
  // the two values.
  if (fromUpdate) {
    if (o->state != 2) PostNotification(o->guid, 1, false);
    return;
  }
  // Event 1 with the flag set and values 3 and 5 posts kind 0 as an update; event 2 posts kind 0
  // and is not an update. In the else branch eventType can only be 1, so it serves directly as the
  // kind.
  if (eventType == 2 || flag) PostNotification(o->guid, 0, valueA != valueB && eventType != 2);
  else PostNotification(o->guid, eventType, false);
}

void HudObjective_OnObjectiveShown(ObjectiveRuntime* o, bool show) {
  if (g_state.listsReserved) ReadObjectiveSettings();
  if (!o) return;
  if (!show) {
    // Removes the objective's posts in place and keeps the order of the rest. Posts for ids 4, 7,
    // 4, 9 with 4 hidden become 7, 9 and the count becomes 2.
    uint32_t kept = 0;
    for (uint32_t i = 0; i < g_postCount; ++i)
      if (g_posts[i].objectiveId != o->guid) g_posts[kept++] = g_posts[i];
    g_postCount = kept;
    HudNotification_RemoveObjective(o->guid);
  } else if (o->textKey != 0) {
    PostNotification(o->guid, 0, false);
  }
}

// Does nothing without a current HUD object, though posts are still recorded by then. The timer is
// only ever raised: a value above the limit is being held by the update and is left as it is.
void HudObjective_RefreshInfo(bool resetList) {
  if (!g_state.current) return;
  g_state.infoShown = 1;
  if (g_state.infoTimer < g_state.objectiveInfoTime) g_state.infoTimer = g_state.objectiveInfoTime;
  if (resetList) HudNotification_RestartTextEntries();
}

uint32_t HudObjective_CurrentId() { return g_state.currentObjective; }

namespace {
bool HudObjective_TestCurrent(bool help) {
  if (help) {
    Console_PrintfNarrow("Prints the objective the HUD follows: Corvane.Test.HudObjective");
    return true;
  }
  const ObjectiveRuntime* o = ObjectiveRuntime_FindByGuid(EntityGuid(g_state.currentObjective));
  if (!o) {
    Console_PrintfNarrow("Corvane.Test.HudObjective: none");
    return true;
  }
  Console_PrintfNarrow("Corvane.Test.HudObjective: current %u, number %d, state %u, %s, information %s",
                       uint32_t(o->guid), o->number, o->state, ObjectiveRuntime_IsPrimary(o) ? "primary" : "secondary",
                       g_state.infoShown ? "shown" : "hidden");
  return true;
}
}  // namespace

void HudObjective_RegisterTestHook() {
  Console_RegisterNewCommand(u"Corvane.Test.HudObjective",
                             ConsoleCommand_InitNoArg(new ConsoleCommand, u"Corvane.Test.HudObjective",
                                                      &HudObjective_TestCurrent));
}

// Posts each active objective that has text. Unlike HudObjective_OnObjectiveEvent, it does not
// leave out timed ones. It also reveals the weapons with a fresh hold time.
void HudObjective_ShowAllInfo() {
  for (uint32_t i = 0; i < ObjectiveList_Count(); ++i) {
    ObjectiveRuntime* o = ObjectiveList_At(i);
    if (o && ObjectiveActive(o) && o->textKey != 0) PostNotification(o->guid, 0, false);
  }
  Hud_Vars().displayWeaponsAndAmmo = true;
  g_state.weaponHoldTimer = 0.0f;
  g_state.showAll = 1;
}

// Orders by ascending key: 5 against 8 gives -3, which puts the first before the second. A null on
// either side gives 1.
int32_t HudObjectiveInfo_Compare(const HudObjectiveSortKey* a, const HudObjectiveSortKey* b) {
  if (!a || !b) return 1;
  return a->sortKey - b->sortKey;
}

// Installed by the constructor and removed when the current object is destructed. If the target
// cannot be found, the marker keeps its last position.
void HudObject_EntityPositionHook(ObjectiveMarkerRuntime* marker) {
  GameObject* target = GameObject_FindByGuid(marker->target);
  if (!target) return;
  marker->position = target->GetPosition();
}

uint32_t HudObjective_PostCount() { return g_postCount; }
// Returns null past the end. The pointer leads into the shared table, where a removal or a post
// into a full table moves entries, so it should not be kept across such calls.
const HudNotificationPost* HudObjective_PostAt(uint32_t i) { return i < g_postCount ? &g_posts[i] : nullptr; }
void HudObjective_ClearPosts() {
  // Setting the count to 0 is enough to empty the table, since readers are bounded by it; the
  // notification module keeps its own entries and is cleared separately.
  g_postCount = 0;
  HudNotification_ClearAll();
}

