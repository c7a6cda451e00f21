/*
 * Finds enemies that are starting to notice the local player and draws a turned marker for each. A
 * meter update scans the running AI actors and the tanks and armoured cars, keeps one indicator
 * per target GUID in a hash set, then steps or deletes each indicator. A step moves it between
 * states: 1 and 2 while the target is still noticing, 3 while it fades out, 0 when it is finished.
 * The page and scope renderers share one set of HUD values, filled just before each draw. Tracking
 * needs HudThreatTracker_Init first, since the tuning it makes also switches the meter on.
 */
#include "hud/threat/hud_threat.h"

#include <cmath>
#include <vector>

#include "ai/actors/brains/ai_actor_brain.h"
#include "ai/actors/perception/ai_targeting.h"
#include "ai/actors/perception/known_target.h"
#include "app/console_registry.h"
#include "audio/voices/sound_def.h"
#include "audio/voices/sound_voice.h"
#include "entity/core/entity_set.h"
#include "foundation/containers/hash_set.h"
#include "foundation/streams/attrib_set.h"
#include "foundation/time/clock.h"
#include "game/characters/actor/actor.h"
#include "game/characters/actor/actor_alert.h"
#include "game/characters/character/character.h"
#include "game/entities/ai_markup/squad_entity.h"
#include "game/entities/base/entity_registries.h"
#include "game/entities/base/game_entity_body.h"
#include "game/flow/profile/benchmark.h"
#include "game/player/manager/local_player_manager.h"
#include "game/characters/actor/actor_queries.h"
#include "animation/services/camera_service.h"
#include "foundation/math/matrix3.h"
#include "gui/elements/menu_image.h"
#include "gui/manager/gui_menu.h"
#include "hud/pages/in_game_pages.h"
#include "resources/blueprint.h"

namespace {

constexpr uint32_t kThreatHudGroup = 0x000194F7u;  // "hud"
constexpr uint32_t kThreatTuningKey = 0x94FD5E8Fu;
constexpr uint32_t kThreatSpotted = 0xA5D59B81u, kThreatDetected = 0xF908C329u, kThreatRange = 0x4BDEFEB6u;
// Applied to the distance before it is divided by the range, so closeness falls a little faster
// than in a straight line.
constexpr float kThreatExponent = 1.05f;
// The threat page (in-game page 1) with its frame and image, and the
// scope page's image.
constexpr uint32_t kThreatPage = 1, kThreatSlotFrame = 19, kThreatSlotImage = 20;
constexpr uint32_t kThreatScopePage = 2, kThreatSlotScope = 21;
constexpr uint16_t kThreatImageType = 1001;
constexpr uint16_t kThreatClassTank = 32791, kThreatClassArmouredCar = 32798;

// Null until the tracker is initialised and again after shutdown. Tracking, sounds and the meter
// update do nothing while it is null.
HudThreatTuning* g_threatTuning = nullptr;
// One set of values for all indicators, and the console variables point into it. It holds
// whichever indicator was drawn last.
HudAwarenessVars g_threatVars;
HudThreatSource g_threatSource;
void (*g_threatSound)(uint32_t) = nullptr;

// The set hands back a bare pointer that is cast straight to HudThreatIndicator, so pointers of
// that base type are what must be stored. The target must not change while the indicator is in the
// set, because it is the key.
uint32_t ThreatKey(const void* item) { return static_cast<const HudThreatIndicator*>(item)->target; }

// The set of indicators by target GUID, made by static initialisation.
struct ThreatSet {
  ThreatSet() { HashSet_Init(&set, 32, &ThreatKey); }
  ~ThreatSet() { HashSet_Destroy(&set); }
  HashSet set;
};
ThreatSet g_threatSet;

// The local player's body.
bool LocalPlayerPosition(Vec3* out) {
  // Answers false and leaves the output untouched when there is no manager, no body id or no such
  // actor.
  LocalPlayerManager* m = LocalPlayerManager_Get();
  Actor* a = m && m->bodyId != kEntityGuidNone ? ActorRegistry_Find(m->bodyId) : nullptr;
  if (!a) return false;
  *out = static_cast<GameObject*>(a)->GetPosition();
  return true;
}

// A soldier's detection of the local player: the countdown of its sight
// record of the player's body while the record is still noticing him; no
// record, or one that has seen him, counts as far past every threshold.
float SightDetection(GameEntityBody* body) {
  LocalPlayerManager* m = LocalPlayerManager_Get();
  if (!m || m->bodyId == kEntityGuidNone) return kAIKnownNoTimer;
  AIActorBrain* brain = Squad_BrainOf(CharacterRegistry_Find(body->guid));
  const AIKnownTarget* r = brain ? AIKnowledge_FindTarget(brain->targeting, m->bodyId, true) : nullptr;
  // Only an unconfirmed record gives its timer. The large value returned otherwise is never below
  // a normal threshold, so such a soldier gets no new indicator, and an existing one fades out.
  return r && r->state == kAIKnownUnconfirmed ? r->timer : kAIKnownNoTimer;
}
// An actor's threshold is the AI value of its alert state.
float AlertThreshold(GameEntityBody* body) {
  return Actor_GetAlertStateAIValue(ActorRegistry_Find(body->guid));
}

const HudThreatSource& Source() {
  static const HudThreatSource kGame{&SightDetection, &AlertThreshold, &LocalPlayerPosition};
  // The detection function decides for the whole set: without it the game's three functions are
  // used, even if the other pointers were filled in.
  return g_threatSource.detection ? g_threatSource : kGame;
}

void PlaySound(uint32_t id) {
  if (!g_threatTuning) return;
  // A hook takes the sound's place and gets the id even if no sound definition has it.
  if (g_threatSound) {
    g_threatSound(id);
    return;
  }
  if (SoundDef* def = SoundDef_Find(id)) Sound_Play(def, nullptr, nullptr, 1.0f, 999);
}

void CopyVars(const HudThreatIndicator* i) {
  g_threatVars.visionTimer = i->visionTimer;
  g_threatVars.distance = i->closeness;
  g_threatVars.fadeIn = i->fadeIn;
  g_threatVars.fadeOut = i->fadeOut;
}

}  // namespace

HudThreatTuning* HudThreat_Tuning() { return g_threatTuning; }
HudAwarenessVars& HudAwareness_Vars() { return g_threatVars; }
void HudThreat_SetSource(const HudThreatSource* s) { g_threatSource = s ? *s : HudThreatSource(); }
void HudThreat_SetSoundHook(void (*play)(uint32_t)) { g_threatSound = play; }

// Deleting an indicator is enough to untrack it; the set never keeps a pointer to a destroyed one.
HudThreatIndicator::~HudThreatIndicator() { HudThreatTracker_Remove(this); }

// The state machine itself, free of game lookups: time, detection, threshold and positions all
// come from the caller. Either position may be null, in which case closeness and angle keep their
// last values.
void HudThreatIndicator_Step(HudThreatIndicator* t, float dt, float detection, float threshold, const Vec3* player,
                             const Vec3* enemy) {
  // A requested state takes effect at the start of a step, so each sound plays once per change and
  // not on every frame spent in the state. State 2 has no sound.
  if (t->requestedState != t->state) {
    if (g_threatTuning) {
      if (t->requestedState == 1) PlaySound(g_threatTuning->spottedSound);
      if (t->requestedState == 3) PlaySound(g_threatTuning->detectedSound);
    }
    t->state = t->requestedState;
  }
  // Also ends the step in which a request for 0 was just applied; the meter deletes the indicator
  // on its next update.
  if (t->state <= 0) return;
  if (t->state == 3) {
    t->fadeOut += dt;
    // Fades from the closeness saved on entering state 3. With 0.6 saved, a fadeOut of 0.25 shows
    // 0.45. Once fadeOut reaches 1, after a second, state 0 is requested.
    t->closeness = (1.0f - t->fadeOut) * t->savedCloseness;
    if (t->fadeOut >= 1.0f) t->requestedState = 0;
    t->visionTimer = 1.0f;
    t->fadeIn = 1.0f;
    return;
  }
  t->fadeIn += dt;
  if (t->fadeIn > 1.0f) t->fadeIn = 1.0f;
  t->fadeOut = 0.0f;
  // Passing the threshold counts only after the one-second fade-in, so an enemy who spots the
  // player at once still shows a full marker first. The exact comparison with 1 works because the
  // clamp above assigns exactly 1.
  if (detection > threshold && t->fadeIn == 1.0f) {
    t->savedCloseness = t->closeness;
    t->requestedState = 3;
    return;
  }
  // Detection that drops to exactly 0 turns a newly spotted target into state 2. Both states run
  // the same code from here on.
  if (detection == 0.0f && t->state == 1) t->requestedState = 2;
  if (detection < threshold) {
    // A threshold of 0 or below counts as reached.
    const float r = threshold > 0.0f ? detection / threshold : 1.0f;
    // Runs from 0.8 with no detection down to 0 at the threshold. Detection 1 against a threshold
    // of 4 gives 0.75 x 0.8 = 0.6.
    t->visionTimer = r <= 0.0f ? 0.8f : r >= 1.0f ? 0.0f : (1.0f - r) * 0.8f;
  }
  if (!player || !enemy) return;
  Vec3 d{player->x - enemy->x, player->y - enemy->y, player->z - enemy->z};
  const float len = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
  // Without tuning, or with a range of 0 or less, 50 is used, which also keeps the division below
  // valid.
  const float range = g_threatTuning && g_threatTuning->range > 0.0f ? g_threatTuning->range : 50.0f;
  // With a range of 50, an enemy 10 away gives 10^1.05 = 11.2 and a closeness of about 0.78. It
  // reaches 0 at about 41.5 and goes below 0 further out.
  t->closeness = 1.0f - std::pow(len, kThreatExponent) / range;
  if (t->closeness > 1.0f) t->closeness = 1.0f;
  const float h = std::sqrt(d.x * d.x + d.z * d.z);
  // Height is ignored. The angle is 0 for an enemy on the player's +x side and -pi/2 for one
  // toward +z. Directly above or below there is no direction, so 0 is used instead of dividing by
  // zero.
  t->angle = h != 0.0f ? std::atan2(d.z / h, -d.x / h) : 0.0f;
}

void HudThreatIndicator::Update(GameEntityBody* body) {
  const HudThreatSource& s = Source();
  Vec3 player{0, 0, 0};
  const bool havePlayer = s.playerPosition && s.playerPosition(&player);
  const Vec3 enemy = body ? static_cast<GameObject*>(body)->GetPosition() : Vec3{0, 0, 0};
  // Positions are passed only when they are known; the zero vectors above are placeholders that
  // the step never sees.
  HudThreatIndicator_Step(this, GameClock_Step(), body ? s.detection(body) : 0.0f, body ? s.threshold(body) : 0.0f,
                          havePlayer ? &player : nullptr, body ? &enemy : nullptr);
}

// The threat page's image, turned toward the enemy and drawn at its own
// rectangle while the page is loaded; its scripts read the four values.
void HudThreatIndicator::RenderHud() {
  if (!GUIMenu_FindPage(InGamePageTable_PageId(kThreatPage))) return;
  // The frame is only checked for, not drawn: without it the image is not drawn either.
  if (!InGamePage_GetCachedElement(kThreatSlotFrame, kThreatPage, true)) return;
  MenuElement* image = InGamePage_GetCachedElement(kThreatSlotImage, kThreatPage, true);
  // The cast to MenuImage below is valid only for an element of this type.
  if (!image || image->typeId != kThreatImageType) return;
  // Must come just before the draw, because the next indicator overwrites the same values and
  // draws the same image again.
  CopyVars(this);
  static_cast<MenuImage*>(image)->angle = angle;
  image->Draw(0xFFFFFFFFu, 0, nullptr);
}

float HudThreat_ScopeAngle(const Vec3& aim, const Vec3& player, const Vec3& target) {
  Matrix3 m;
  // Turns the aim into a side axis and an ahead axis, so the angle is relative to where the player
  // looks and not to the world.
  Matrix3_FromDirection(&m, aim);
  const Vec3 side = Matrix3_Column(m, 0), ahead = Matrix3_Column(m, 2);
  float dx = target.x - player.x, dz = target.z - player.z;
  const float len = std::sqrt(dx * dx + dz * dz);
  if (len > 0.0f) dx /= len, dz /= len;
  float r = dx * side.x + dz * side.z;
  float a = dx * ahead.x + dz * ahead.z;
  const float n = std::sqrt(r * r + a * a);
  if (n > 0.0f) r /= n, a /= n;
  // Uses the same convention as the page's image: a target along the side axis gives 0 and one
  // straight ahead gives -pi/2. Dividing by n removes the shortening that a raised or lowered aim
  // causes in the flat components.
  return std::atan2(-a, r);
}

// A dead target's indicator finishes.
void HudActorThreatIndicator::Update(GameEntityBody* body) {
  Actor* a = body ? ActorRegistry_Find(body->guid) : nullptr;
  // Set before the base update, which applies it in the same step: the state drops to 0 with no
  // fade-out, and the next meter update deletes the indicator.
  if (a && (a->health <= 0.0f || Actor_IsDead(a))) requestedState = 0;
  HudThreatIndicator::Update(body);
}
// A destroyed vehicle's indicator finishes (its body is marked dead).
void HudVehicleThreatIndicator::Update(GameEntityBody* body) {
  if (body && (body->bodyFlags & kBodyFlagDead)) requestedState = 0;
  HudThreatIndicator::Update(body);
}
namespace {
// The scope draws an indicator while its target has not passed the
// threshold and the player holds an item: the scope page's image turned
// from the player's aim toward the target.
void RenderInScope(HudThreatIndicator* i, GameEntityBody* body) {
  if (!body) return;
  const HudThreatSource& s = Source();
  // Read afresh at draw time, so the scope hides a target that has passed the threshold even while
  // its page marker is still fading out.
  if (s.detection(body) > s.threshold(body)) return;
  LocalPlayerManager* m = LocalPlayerManager_Get();
  Actor* player = m && m->bodyId != kEntityGuidNone ? ActorRegistry_Find(m->bodyId) : nullptr;
  if (!player || !Actor_GetWeaponItem(player)) return;
  MenuElement* image = InGamePage_GetCachedElement(kThreatSlotScope, kThreatScopePage, true);
  if (!image || image->typeId != kThreatImageType) return;
  CopyVars(i);
  PlayerCameraView view;
  // Without a camera view the aim falls back to the world's +z direction.
  const Vec3 aim = CameraService_Get()->PlayerCamera_View(player, &view) ? view.aim : Vec3{0, 0, 1};
  static_cast<MenuImage*>(image)->angle = HudThreat_ScopeAngle(
      aim, static_cast<GameObject*>(player)->GetPosition(), static_cast<GameObject*>(body)->GetPosition());
  image->Draw(0xFFFFFFFFu, 0, nullptr);
}
}  // namespace
void HudActorThreatIndicator::RenderScope() {
  // Looked up again by GUID, since no body is passed in and the target may have gone since the
  // last update.
  Actor* a = ActorRegistry_Find(target);
  if (!a || !Actor_IsAIBody(a) || Actor_IsPlayerControlled(a) || a->health <= 0.0f) return;
  RenderInScope(this, a);
}
void HudVehicleThreatIndicator::RenderScope() {
  // A destroyed vehicle's body is marked dead.
  GameEntityBody* body = GameEntityBodyRegistry_Find(target);
  if (!body || (body->bodyFlags & kBodyFlagDead)) return;
  RenderInScope(this, body);
}

// ---- the tracker

void HudThreatTracker_Init(uint32_t playerId) {
  // A repeated call keeps the existing object and only refreshes it. If the blueprint property is
  // not found, the sounds and range stay as they were.
  if (!g_threatTuning) g_threatTuning = new HudThreatTuning;
  g_threatTuning->playerId = playerId;
  const AttribSet* s = Blueprint_FindProperty(kThreatHudGroup, kThreatTuningKey);
  if (!s) return;
  g_threatTuning->spottedSound = AttribSet_GetHash(s, kThreatSpotted, 0);
  g_threatTuning->detectedSound = AttribSet_GetHash(s, kThreatDetected, 0);
  g_threatTuning->range = AttribSet_GetFloat(s, kThreatRange, 50.0f);
}

void HudThreatTracker_Shutdown() {
  std::vector<EntityGuid> guids;
  {
    // Only GUIDs are gathered here, and the block ends the walk before any deletion, because each
    // destructor takes its indicator out of this same set.
    HashSetWalk walk(&g_threatSet.set);
    while (void* item = walk.Next()) guids.push_back(static_cast<HudThreatIndicator*>(item)->target);
  }
  for (EntityGuid g : guids) delete HudThreatTracker_Find(g);
  delete g_threatTuning;
  g_threatTuning = nullptr;
}

// On false, for null, a target already tracked or a failed insertion, the caller still owns the
// indicator. On true it belongs to the tracker, which deletes it when it finishes or at shutdown.
bool HudThreatTracker_Add(HudThreatIndicator* i) {
  if (!i || HudThreatTracker_Contains(i->target)) return false;
  return HashSet_Add(&g_threatSet.set, i);
}
bool HudThreatTracker_Remove(HudThreatIndicator* i) { return HashSet_Remove(&g_threatSet.set, i); }
bool HudThreatTracker_Contains(EntityGuid guid) { return HudThreatTracker_Find(guid) != nullptr; }
HudThreatIndicator* HudThreatTracker_Find(EntityGuid guid) {
  return static_cast<HudThreatIndicator*>(HashSet_Find(&g_threatSet.set, guid));
}
uint32_t HudThreatTracker_Count() {
  uint32_t n = 0;
  HashSetWalk walk(&g_threatSet.set);
  while (walk.Next()) ++n;
  return n;
}

HudThreatIndicator* HudThreatTracker_Track(EntityGuid guid, bool vehicle) {
  // The scan calls this every frame for the same targets. Refusing a known GUID keeps that
  // indicator's state and fades going instead of starting them over.
  if (!g_threatTuning || HudThreatTracker_Contains(guid)) return nullptr;
  HudThreatIndicator* i = vehicle ? static_cast<HudThreatIndicator*>(new HudVehicleThreatIndicator(guid))
                                  : static_cast<HudThreatIndicator*>(new HudActorThreatIndicator(guid));
  if (!HudThreatTracker_Add(i)) {
    delete i;
    return nullptr;
  }
  // Only a request: the first step that applies it also plays the spotted sound.
  i->requestedState = 1;
  return i;
}

// ---- the meter

void HudAwareness_RegisterVariables() {
  // The console gets the addresses of these fields, which stay valid because the object is static.
  HudAwarenessVars& v = g_threatVars;
  Console_RegisterVariable(u"Corvane.HUD.AwarenessMeter.VisionTimer", kConsoleVarFloat,
                           ConsoleVarDesc_Float(&v.visionTimer, 0, 1), 0, false);
  Console_RegisterVariable(u"Corvane.HUD.AwarenessMeter.Distance", kConsoleVarFloat,
                           ConsoleVarDesc_Float(&v.distance, 0, 1), 0, false);
  Console_RegisterVariable(u"Corvane.HUD.AwarenessMeter.FadeIn", kConsoleVarFloat, ConsoleVarDesc_Float(&v.fadeIn, 0, 1),
                           0, false);
  Console_RegisterVariable(u"Corvane.HUD.AwarenessMeter.FadeOut", kConsoleVarFloat,
                           ConsoleVarDesc_Float(&v.fadeOut, 0, 1), 0, false);
}

namespace {
// A soldier of the AI, running, alive and still short of the threshold
// with its detection of the local player gets an indicator.
void TrackSpotters() {
  const HudThreatSource& s = Source();
  Vec3 player{0, 0, 0};
  // With no local player there is nobody to detect, so the registries are not walked at all.
  if (!s.playerPosition || !s.playerPosition(&player)) return;
  EntitySetListWalk actors(ActorRegistry(), true);
  while (void* m = actors.Next()) {
    // The registry stores RuntimeObject pointers, so the cast goes down one class at a time.
    // Casting the bare pointer straight to Actor would skip the address adjustments between the
    // bases.
    Actor* a = static_cast<Actor*>(static_cast<GameObject*>(static_cast<RuntimeObject*>(m)));
    if (!EntityCore_IsRunning(a) || !Actor_IsAIBody(a) || Actor_IsPlayerControlled(a) || a->health <= 0.0f ||
        Actor_IsDead(a))
      continue;
    // Detection equal to the threshold starts no indicator. A target that is already tracked is
    // refused inside the call.
    if (s.detection(a) < s.threshold(a)) HudThreatTracker_Track(a->guid, false);
  }
  // The tanks and armoured cars, running and not destroyed.
  EntitySetBucketWalk vehicles(VehicleBodyRegistry(), true);
  while (void* item = vehicles.Next()) {
    GameEntityBody* v = GameEntityBodyRegistry_Find(static_cast<RuntimeObject*>(item)->guid);
    // Other vehicle classes are skipped, so only these two can get a vehicle indicator.
    if (!v || !EntityCore_IsRunning(v) || (v->classId != kThreatClassTank && v->classId != kThreatClassArmouredCar) ||
        (v->bodyFlags & kBodyFlagDead))
      continue;
    if (s.detection(v) < s.threshold(v)) HudThreatTracker_Track(v->guid, true);
  }
}
}  // namespace

void HudAwareness_UpdateMeter() {
  if (!g_threatTuning) return;
  TrackSpotters();
  // Every indicator is updated or retired. The walk defers removals, so an
  // indicator destroyed inside it is safe.
  HashSetWalk walk(&g_threatSet.set);
  while (void* item = walk.Next()) {
    HudThreatIndicator* i = static_cast<HudThreatIndicator*>(item);
    GameEntityBody* body = GameEntityBodyRegistry_Find(i->target);
    // An indicator whose target no longer exists is deleted without a fade. One that reached state
    // 0 in its last step is deleted here, one update later.
    if (body && i->state != 0) i->Update(body);
    else delete i;
  }
}

void HudAwareness_RenderMeter() {
  // Only the drawing stops during a benchmark; the meter update has no such check and goes on
  // tracking.
  if (Benchmark_IsRequested()) return;
  HashSetWalk walk(&g_threatSet.set);
  while (void* item = walk.Next()) static_cast<HudThreatIndicator*>(item)->RenderHud();
}

void HudAwareness_RenderScope() {
  if (Benchmark_IsRequested()) return;
  // Each indicator applies its own conditions, such as a living target and an item in the player's
  // hands, so the walk can call all of them.
  HashSetWalk walk(&g_threatSet.set);
  while (void* item = walk.Next()) static_cast<HudThreatIndicator*>(item)->RenderScope();
}
