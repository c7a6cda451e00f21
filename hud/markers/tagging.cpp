/*
 * Runs the tagging of enemies and pinged spots for one active manager, from the aim ray and the
 * tag button to markers, prompts, network messages and console commands. A frame finds the aimed
 * body, applies input, steps the markers in a registry walk, deletes the finished ones, then paces
 * the information panel. Local tags and incoming messages meet in the same tagging call, which
 * makes the marker and records on the body whether the tag was automatic. The active manager holds
 * the settings and aim, while one static state holds the panel, the countdown and the player id.
 * The id 999 stands for no target or no player, and a manager must be created before the per-frame
 * update does anything.
 */
#include "hud/markers/tagging.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "app/console.h"
#include "app/console_registry.h"
#include "foundation/time/clock.h"
#include "foundation/time/random.h"
#include "entity/core/entity_set.h"
#include "game/characters/actor/actor.h"
#include "game/entities/base/game_entity_body.h"
#include "game/entities/base/game_entity_queries.h"
#include "game/flow/levels/game_type.h"
#include "game/flow/profile/stats_block.h"
#include "game/player/controller/player_controller.h"
#include "hud/prompts/hud_prompts.h"
#include "game/player/manager/local_player_manager.h"
#include "hud/markers/hud_marker.h"
#include "hud/markers/marker_data.h"
#include "network/base/net_message.h"
#include "animation/services/camera_service.h"
#include "app/input/input_device.h"
#include "game/entities/players/player_info.h"
#include "game/flow/services/gui_service.h"
#include "foundation/math/matrix3.h"
#include "foundation/math/screen_vector.h"
#include "foundation/streams/attrib_set.h"
#include "foundation/text/name_hash.h"
#include "game/characters/actor/actor_points.h"
#include "game/flow/services/mp_service.h"
#include "game/flow/services/game_multiplayer_difficulty.h"
#include "game/flow/services/game_multiplayer_server_settings.h"
#include "gui/elements/menu_element.h"
#include "hud/pages/in_game_pages.h"
#include "physics/geometry/ray_query.h"
#include "physics/queries/ray_cast.h"
#include "resources/blueprint.h"

namespace {

// Static because the console variables are bound to the addresses of its fields.
TaggingState Tag_g_state;
TaggingManager* Tag_g_manager = nullptr;
// The manager the test hook makes for the local player until the player
// manager owns one.
TaggingManager* Tag_g_hookManager = nullptr;

bool Tag_IsTagVehicleClass(uint16_t c) {
  return c == kTagClassTruck || c == kTagClassTank || c == kTagClassCar || c == kTagClassArmouredCar;
}

// The list must be a snapshot, since a marker leaves its registries as it is destroyed.
void Tag_DeleteMarkers(const std::vector<HudMarker*>& list) {
  for (HudMarker* m : list) delete m;
}

// Carried through the registry walk. Finished markers are collected here and deleted after the
// walk, when the caller no longer steps through the registry.
struct Tag_UpdateContext {
  TaggingManager* manager;
  float dt;
  std::vector<HudMarker*> finished;
};

// "Qel.HUD.Tagging.Trace": a ping placed, received, replaced or ended.
void Tag_TracePing(const HudMarker* m, const char* what) {
  if (!Tag_g_state.trace || !m) return;
  Console_PrintfNarrow("Tagging: ping %u at (%.2f, %.2f, %.2f) %s", m->target, double(m->position.x),
                       double(m->position.y), double(m->position.z), what);
}

// The number alone does not settle it, as an entity id could also be 501 or 502. The marker has to
// be the very object the ping registry holds under that kind.
bool Tag_IsPing(const HudMarker* m) {
  return (m->target == kPingKindLocal || m->target == kPingKindRemote) && PingMarkerRegistry_Find(m->target) == m;
}

// The ping of a kind gives way to a new one of the same kind.
void Tag_DropPing(uint32_t kind) {
  // With no ping of the kind, the trace returns early and deleting null does nothing. The trace
  // reads the marker, so it has to come before the delete.
  HudMarker* old = PingMarkerRegistry_Find(kind);
  Tag_TracePing(old, "replaced");
  delete old;
}

void Tag_StepMarker(HudMarker* m, void* context) {
  Tag_UpdateContext* c = static_cast<Tag_UpdateContext*>(context);
  // The step comes before the test for state 3: a new marker starts with state 3 and 0 requested,
  // so testing first would throw it away before it ever appeared.
  HudMarker_Step(m, c->dt);
  // The walk starts with lookedAt at 999, so it ends up as the aim target only if that target
  // carries a marker.
  if (c->manager->aimTarget != 999 && m->target == c->manager->aimTarget) c->manager->lookedAt = m->target;
  if (m->state == 3) {
    if (Tag_IsPing(m)) Tag_TracePing(m, "ended");
    c->finished.push_back(m);
    // Tells the others that the local player's own tag has ended. Automatic tags belong to no
    // player and end without a message.
    if (m->owner == Tag_g_state.localPlayerId && m->owner != kMarkerNoPlayer) Tagging_SendTagMessage(m->target, false);
  }
}

// The live bodies of the entity set (a snapshot: tagging may change it).
std::vector<GameEntityBody*> Tag_Bodies() {
  std::vector<GameEntityBody*> out;
  EntitySetBucketWalk walk(GameEntityBodyRegistry(), true);
  // The walk hands out untyped RuntimeObject pointers, so the cast passes through that base before
  // going down to the body.
  while (void* item = walk.Next())
    out.push_back(static_cast<GameEntityBody*>(static_cast<RuntimeObject*>(item)));
  return out;
}

// A body without a registered actor, such as a vehicle, counts as not downed.
bool Tag_IsDowned(GameEntityBody* body) {
  Actor* a = ActorRegistry_Find(body->guid);
  return a && Actor_IsDead(a);
}

// Game type 1: the reveal-all countdown, the last enemies tagged
// automatically, and every taggable hostile once the countdown is out (a
// wreck or a dead soldier gets no marker).
void Tag_AutomaticTags(TaggingManager* m, float dt) {
  // The countdown runs whatever the enemy count is, but both kinds of tagging below wait until
  // that count is between 1 and the cap.
  TaggingState& s = Tag_g_state;
  if (s.revealAllCountdown > 0.0f) s.revealAllCountdown -= dt;
  if (!(s.revealAllCountdown > 0.0f)) {
    s.revealAllCountdown = 0.0f;
    s.revealAllDue = true;
  }
  const int32_t n = GameEntity_RemainingHostileEnemies();
  // With the default cap of 5, six remaining enemies get no automatic tags and five do. A
  // countdown that has run out stays due until the count falls into this range.
  if (n < 1 || n > m->autoTagCap) return;
  // Skips the scan over all bodies once there are at least as many character markers as enemies
  // left.
  if (int32_t(CharacterTagRegistry_Count()) < n) {
    for (GameEntityBody* b : Tag_Bodies()) {
      if (!EntityCore_IsRunning(b) || b->GetHealth() <= 0.0f || Tag_IsDowned(b)) continue;
      // The body must already carry the auto-tag flag. A tag by the player or from the network
      // clears that flag, so this loop does not bring such a tag back after it ends.
      if ((b->bodyFlags & kMarkerBodyHasMarker) || !(b->bodyFlags & kMarkerBodyAutoTag)) continue;
      Tagging_TagEntityById(m, b->guid, kMarkerNoPlayer, false, false);
    }
  }
  if (s.revealAllDue && !s.revealAllDone) {
    for (GameEntityBody* b : Tag_Bodies())
      if (Tagging_IsTaggableBody(b) && b->IsHostileToLocalPlayer(true) && !MarkerRegistry_Find(b->guid))
        Tagging_TagEntityById(m, b->guid, kMarkerNoPlayer, false, false);
    // Set even if nothing was tagged, so the reveal runs once until Tagging_Reset clears the flag.
    s.revealAllDone = true;
  }
}

bool Tag_Finite(const Vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// Co-op network play: neither single-player nor adversarial.
bool Tag_IsCoop() { return !GameType_IsSinglePlayer() && !GameType_IsAdversarial(); }

// The game settings' tagging switch.
bool Tag_SwitchOn() { return GameMultiplayerServerSettings_Get()->ServerSettings_Tagging(); }
bool Tag_PageOpen(uint32_t index) { return GuiService_Get()->GUIMenu_IsPageOpen(InGamePageTable_PageId(index)); }

// The optics' view: the camera's position and the player's aim.
bool Tag_OpticsRay(Vec3* origin, Vec3* direction) {
  // Fails without a registered local actor or a camera transform. When the player camera gives no
  // view, the direction is column 2 of the camera's orientation.
  LocalPlayerManager* l = LocalPlayerManager_Get();
  Actor* body = l && l->bodyId != kEntityGuidNone ? ActorRegistry_Find(l->bodyId) : nullptr;
  Matrix3 orientation;
  if (!body || !CameraService_Get()->CurrentCameraTransform(origin, &orientation)) return false;
  PlayerCameraView view;
  *direction = CameraService_Get()->PlayerCamera_View(body, &view) ? view.aim : Matrix3_Column(orientation, 2);
  return true;
}

}  // namespace

TaggingState& Tagging_State() { return Tag_g_state; }
TaggingManager* Tagging_Manager() { return Tag_g_manager; }

// The blueprint's hash is computed once, but the record is chosen on each call because the game
// type can differ between calls.
const AttribSet* Tagging_SettingsRecord() {
  static const uint32_t kBlueprint = NameHash_Compute(kTagSettingsBlueprint);
  return Blueprint_FindProperty(kBlueprint, NameHash_Compute(GameType_IsAdversarial() ? kTagSettingsAdversarialRecord
                                                                                      : kTagSettingsRecord));
}

// Each attribute falls back to the value the manager already holds, so a missing one keeps its
// default. Without a settings record nothing changes.
void Tagging_LoadSettings(TaggingManager* m) {
  const AttribSet* s = m->settings;
  if (!s) return;
  m->revealTime = AttribSet_GetFloat(s, NameHash_Compute(kTagAttrRevealTime), m->revealTime);
  m->tagLifetime = AttribSet_GetFloat(s, NameHash_Compute(kTagAttrLifetime), m->tagLifetime);
  m->autoTagCap = AttribSet_GetInt(s, NameHash_Compute(kTagAttrCap), m->autoTagCap);
  m->tagWindow = AttribSet_GetFloat(s, NameHash_Compute(kTagAttrWindow), m->tagWindow);
  m->revealAllTime = AttribSet_GetFloat(s, NameHash_Compute(kTagAttrRevealAll), m->revealAllTime);
}

// Overwrites the whole manager, then makes it the active one. The settings are loaded before the
// countdown is copied, so a configured reveal time takes effect. The caller keeps ownership of the
// object.
void Tagging_Create(TaggingManager* m, uint32_t localPlayerId) {
  *m = TaggingManager{};
  m->settings = Tagging_SettingsRecord();
  Tagging_LoadSettings(m);
  Tag_g_state.localPlayerId = localPlayerId;
  Tag_g_state.revealAllCountdown = m->revealAllTime;
  Tag_g_manager = m;
}

// Sets the timer, the count and the six flags together: Tagging_RevealNextRow relies on the count
// matching the number of flags set.
void Tagging_ClearPanel() {
  Tag_g_state.lookTimer = 0.0f;
  Tag_g_state.rowsRevealed = 0;
  for (bool& r : Tag_g_state.rowShown) r = false;
}

// Removes every marker, whoever owns it, and sends no untag messages. Setting the player id to 999
// makes Tagging_Update return early until Tagging_Create runs again.
void Tagging_Reset(TaggingManager* m) {
  m->lookedAt = m->previousLookedAt = 999;
  for (HudMarker* marker : HudMarkerRegistry_List())
    if (GameEntityBody* body = GameEntityBodyRegistry_Find(marker->target)) body->bodyFlags &= ~kMarkerBodyHasMarker;
  Tag_DeleteMarkers(HudMarkerRegistry_List());
  Tagging_ClearPanel();
  Tag_g_state.revealAllDue = Tag_g_state.revealAllDone = false;
  Tag_g_state.lookCooldown = 0.0f;
  HudMarker_CurrentTagDistance() = 1.0f;
  // Another manager may have become the active one since, and it stays in place.
  if (Tag_g_manager == m) Tag_g_manager = nullptr;
  Tag_g_state.localPlayerId = 999;
}

// Shows one more of the six rows: index 4 first, then the others in random order.
void Tagging_RevealNextRow() {
  TaggingState& s = Tag_g_state;
  if (s.rowsRevealed >= 6) return;
  if (s.rowsRevealed == 0) {
    s.rowShown[4] = true;
  } else {
    // Draws again until it meets a hidden row. The loop ends because rowsRevealed is below 6 here,
    // so at least one flag is still clear. With rows 4 and 1 shown, a draw of 4 or 1 is repeated.
    for (;;) {
      const uint32_t row = (Random_Next() >> 1) % 6;
      if (!s.rowShown[row]) {
        s.rowShown[row] = true;
        break;
      }
    }
  }
  ++s.rowsRevealed;
}

// Toggles the tag on the aimed body once per press, x being the action's value. A press uses up
// the latch only while a body is aimed at, so holding the button and sweeping onto a target tags
// it on arrival. Releasing the button arms the latch again.
void Tagging_ApplyTagAction(TaggingManager* m, float x) {
  GameEntityBody* body = m->aimTarget != 999 ? GameEntityBodyRegistry_Find(m->aimTarget) : nullptr;
  if (body && x > 0.0f) {
    if (m->inputLatch) {
      const uint32_t id = body->guid;
      if (MarkerRegistry_Find(id)) {
        // The player's own tags only, and never in adversarial games.
        if (!(body->bodyFlags & kMarkerBodyAutoTag) && !GameType_IsAdversarial()) {
          Tagging_Untag(id);
          Tagging_SendTagMessage(id, false);
        }
      } else if (Tagging_TagEntityById(m, id, Tag_g_state.localPlayerId, false, true)) {
        Stats_Add(kTagStatTags, 1);
        // The co-op spotter's first tag of a body counts once.
        if (Tag_IsCoop() && !(body->bodyFlags & kMarkerBodySpotterCounted)) {
          const PlayerInfo* info = PlayerInfo_FindById(Tag_g_state.localPlayerId);
          if (info && info->role == kTagSpotterRole) {
            Stats_Add(kTagStatSpotterTags, 1);
            body->bodyFlags |= kMarkerBodySpotterCounted;
          }
        }
        HudPrompt_RemoveTutorial(kTagTutorialPrompt);
        Tagging_SendTagMessage(id, true);
      }
    }
    m->inputLatch = false;
  }
  if (!(x > 0.0f)) m->inputLatch = true;
}

void Tagging_HandleInput(TaggingManager* m) {
  LocalPlayerManager* l = LocalPlayerManager_Get();
  PlayerController* pc = l ? l->Controller : nullptr;
  if (!pc) return;
  // A blocked action reads as 0, which Tagging_ApplyTagAction takes as a release, so the latch is
  // armed again when the block ends.
  const float x = PlayerCtrl_IsActionBlocked(pc, kTagAction) ? 0.0f : PlayerController_GetActionValue(pc, kTagAction);
  Tagging_ApplyTagAction(m, x);
  // A ping, only in co-op network games; with a pad only through the
  // scope or the binoculars with their page up.
  if (!Tag_IsCoop()) return;
  if (Input_PadActive()) {
    const bool scope = pc->viewMode == kTagViewScope && Tag_PageOpen(kTagScopePage);
    const bool binoculars = pc->viewMode == kTagViewBinoculars && Tag_PageOpen(kTagBinocularsPage);
    if (!scope && !binoculars) return;
  }
  if (PlayerCtrl_IsActionBlocked(pc, kTagPingAction) || PlayerController_GetActionValue(pc, kTagPingAction) == 0.0f)
    return;
  Vec3 origin, direction, hit, normal;
  if (!Tag_OpticsRay(&origin, &direction) || !Tagging_TracePing(origin, direction, &hit, &normal)) return;
  if (Tag_SwitchOn()) {
    // The old ping must go first: the registry refuses a second ping of the same kind, and the new
    // one would be thrown away.
    Tag_DropPing(kPingKindLocal);
    Tag_TracePing(Tagging_PlacePing(hit, normal, kPingKindLocal), "placed");
  }
  Tagging_SendPingMessage(hit, normal);
}

// The order matters. The aim is found first because input acts on it, and input precedes the walk
// so that a fresh tag is stepped and noticed as looked at in the same frame.
void Tagging_Update(TaggingManager* m, float dt) {
  TaggingState& s = Tag_g_state;
  if (!m || s.localPlayerId == 999 || !Tag_SwitchOn()) return;
  Tagging_UpdateAimTarget(m);
  Tagging_HandleInput(m);
  m->previousLookedAt = m->lookedAt;
  m->lookedAt = 999;
  Tag_UpdateContext context{m, dt, {}};
  HudMarkerRegistry_Walk(&Tag_StepMarker, &context);
  Tag_DeleteMarkers(context.finished);
  // Taken while the gaze rests on one marker or on none. Moving to a different marker goes to the
  // last branch, which restarts the pause.
  if (m->lookedAt == 999 || m->lookedAt == m->previousLookedAt) {
    // Counts the pause down to below zero with the panel kept empty. With dt 0.125 the change sets
    // 0.375, the next frames give 0.25, 0.125, 0 and -0.125, and the frame after that begins the
    // panel.
    if (s.lookCooldown >= 0.0f) {
      s.lookCooldown -= dt;
      s.lookingAtTag = false;
      Tagging_ClearPanel();
    } else {
      s.lookingAtTag = m->lookedAt != 999;
      if (m->lookedAt == 999) {
        Tagging_ClearPanel();
      } else if (s.lookTimer < m->revealTime) {
        s.lookTimer += dt;
        // Row k, counted from 0, is due at k sixths of the reveal time, and at most one row
        // appears per frame. With the default of 1 second and short frames, the first shows at
        // once, the second after about 0.17 seconds and the sixth after about 0.83.
        if (!(float(s.rowsRevealed) * m->revealTime / 6.0f > s.lookTimer)) Tagging_RevealNextRow();
      }
    }
  } else {
    s.lookCooldown = 0.5f - dt;
    s.lookingAtTag = false;
    Tagging_ClearPanel();
  }
  // Runs after the finished markers are gone, so their bodies can be tagged again in this frame.
  // Markers made here get their first step in the next one.
  if (GameType_Current() == 1) Tag_AutomaticTags(m, dt);
}

// Makes and registers the marker for a body. Answers null when the switch is off, the id already
// has a marker, no such body exists or its class carries no tags. An existing marker keeps its
// owner. The result stays in the registries and may be deleted by any later update or untag, so it
// must not be kept.
HudMarker* Tagging_TagEntityById(TaggingManager* m, uint32_t id, uint32_t owner, bool remote, bool keep) {
  if (!m || !Tag_SwitchOn() || MarkerRegistry_Find(id)) return nullptr;
  GameEntityBody* body = GameEntityBodyRegistry_Find(id);
  if (!body) return nullptr;
  HudMarker* marker = nullptr;
  bool added = false;
  if (body->classId == kTagClassCharacter) {
    marker = new CharacterTagMarker(id, owner, m->tagLifetime);
    added = CharacterTagMarker_Register(marker);
  } else if (Tag_IsTagVehicleClass(body->classId)) {
    marker = new VehicleTagMarker(id, owner, m->tagLifetime, body->classId);
    added = VehicleTagMarker_Register(marker);
  } else {
    return nullptr;
  }
  // A refused marker comes back to its maker.
  if (!added) {
    delete marker;
    return nullptr;
  }
  // Only a tag that is neither remote nor kept counts as automatic. The player's own tag passes
  // keep and clears the flag, which is what later allows it to be removed by hand; a remote tag
  // clears it whatever keep says.
  if (!remote && !keep) body->bodyFlags |= kMarkerBodyAutoTag;
  else body->bodyFlags &= ~kMarkerBodyAutoTag;
  marker->remote = remote ? 1 : 0;
  return marker;
}

// Deletes the marker at once, without its disappearing state. An id without a marker is ignored.
void Tagging_Untag(uint32_t id) { delete MarkerRegistry_Find(id); }
void Tagging_UntagAll() { Tag_DeleteMarkers(HudMarkerRegistry_List()); }
void Tagging_UntagOwnedBy(uint32_t playerId) {
  for (HudMarker* m : HudMarkerRegistry_List()) {
    if (m->owner != playerId) continue;
    // Sent before the delete, as the target id is read from the marker. Only the local player's
    // tags are announced, not those of another player being cleared.
    if (playerId == Tag_g_state.localPlayerId) Tagging_SendTagMessage(m->target, false);
    delete m;
  }
}

// Answers null if a ping of this kind is still registered, so callers drop the old one first.
HudMarker* Tagging_PlacePing(const Vec3& position, const Vec3& normal, uint32_t kind) {
  PingMarker* p = new PingMarker(kind, position, normal);
  if (!PingMarker_Register(p)) {
    delete p;
    return nullptr;
  }
  return p;
}

// Received pings have a kind of their own, so they replace each other but leave the local player's
// ping standing.
HudMarker* Tagging_OnRemotePing(const Vec3& position, const Vec3& normal) {
  Tag_DropPing(kPingKindRemote);
  HudMarker* ping = Tagging_PlacePing(position, normal, kPingKindRemote);
  Tag_TracePing(ping, "received");
  return ping;
}

void Tagging_DrawAll() {
  // Draws from a snapshot of the registry. The aim indicator comes after all markers and copes
  // with there being no manager.
  for (HudMarker* m : HudMarkerRegistry_List()) HudMarker_DrawState(m);
  Tagging_DrawAimIndicator(Tag_g_manager);
}

// Either output may be null. The marker alone decides the result: if its body is gone, the tag is
// reported as not automatic.
bool Tagging_FindTag(uint32_t id, uint8_t* automatic, uint32_t* tagger) {
  const HudMarker* m = MarkerRegistry_Find(id);
  if (!m) return false;
  const GameEntityBody* body = GameEntityBodyRegistry_Find(id);
  if (automatic) *automatic = body && (body->bodyFlags & kMarkerBodyAutoTag) ? 1 : 0;
  if (tagger) *tagger = m->owner;
  return true;
}

bool Tagging_MarkerAge(uint32_t id, float* age) {
  const HudMarker* m = MarkerRegistry_Find(id);
  // A marker in state 2, or asked to go to state 3, gives no age. A fresh one does, although its
  // state field starts at 3, because its requested state is 0.
  if (!m || m->state == 2 || m->requestedState == 3) return false;
  if (age) *age = GameClock_Time() - m->createdAt;
  return true;
}

// ---- the optics' aim

bool Tagging_IsTaggableBody(GameEntityBody* body) {
  // Applies to both the aim trace and the reveal of all enemies. Characters must also not be dead
  // by their actor; vehicles need only run and have health left.
  if (!body || !EntityCore_IsRunning(body) || body->GetHealth() <= 0.0f) return false;
  if (body->classId == kTagClassCharacter) return !Tag_IsDowned(body);
  return Tag_IsTagVehicleClass(body->classId);
}

// Answers (0, 0, 0) when there is no body, the actor is missing or dead, or the class carries no
// tags.
Vec3 Tagging_GetTargetPoint(GameEntityBody* body) {
  Vec3 p{0, 0, 0};
  if (!body) return p;
  if (body->classId == kTagClassCharacter) {
    Actor* a = ActorRegistry_Find(body->guid);
    if (a && !Actor_IsDead(a)) Actor_GetTagMarkerPoint(a, &p);
  } else if (Tag_IsTagVehicleClass(body->classId)) {
    // The downcast rests on the class test just above.
    p = static_cast<GameObject*>(body)->GetPosition();
  }
  return p;
}

namespace {
bool Tag_g_probing = false;
// When set, replaces the optics as the source of the aim target.
uint32_t (*Tag_g_aimSource)() = nullptr;

// The ray of the optics: no distance limit, the local player's body never
// hit, the query-in-progress flag raised around it.
bool Tag_Cast(const Vec3& origin, const Vec3& direction, uint32_t flags, RayHit* hit) {
  const float len = Vec3_Length(direction);
  // A zero or non-finite length cannot be normalized, so it counts as a miss before any query is
  // made.
  if (!(len > 0.0f) || !std::isfinite(len)) return false;
  RayQuery q{};
  q.origin = origin;
  q.direction = Vec3{direction.x / len, direction.y / len, direction.z / len};
  LocalPlayerManager* l = LocalPlayerManager_Get();
  q.ignoreGuid = l && l->bodyId != kEntityGuidNone ? l->bodyId : 0;
  q.maxDistance = kRayUnbounded;
  q.flags = flags;
  q.includeMask = -1;
  RayHit_Reset(hit, q);
  // Raised only around the cast, so code that runs inside the query can recognise it through
  // Tagging_ProbeActive.
  Tag_g_probing = true;
  RayQuery_Cast(q, hit);
  Tag_g_probing = false;
  // The distance alone tells a hit from a miss.
  return hit->distance < kRayUnbounded;
}
}  // namespace

bool Tagging_ProbeActive() { return Tag_g_probing; }

// Writes aimTarget only on success, so the caller has to clear it beforehand. A hit on the world
// itself or on something without an owner is no target.
bool Tagging_TraceTarget(const Vec3& origin, const Vec3& direction, TaggingManager* m) {
  RayHit hit;
  if (!m || !Tag_Cast(origin, direction, 0x8008u, &hit) || hit.worldHit || !hit.ownerGuid) return false;
  GameEntityBody* body = GameEntityBodyRegistry_Find(hit.ownerGuid);
  if (!Tagging_IsTaggableBody(body)) return false;
  m->aimTarget = body->guid;
  return true;
}

bool Tagging_TracePing(const Vec3& origin, const Vec3& direction, Vec3* position, Vec3* normal) {
  RayHit hit;
  if (!Tag_Cast(origin, direction, 0x8u, &hit)) return false;
  // The distance was measured along a unit direction, so the same normalization is needed here.
  // For direction (0, 0, 2) and distance 10 the point lies 10 ahead, not 20.
  const Vec3 d = Vec3_Normalized(direction);
  *position = Vec3{origin.x + hit.distance * d.x, origin.y + hit.distance * d.y, origin.z + hit.distance * d.z};
  *normal = hit.normal;
  const float n = Vec3_Length(hit.normal);
  // A normal of length zero is passed on as it is, to avoid dividing by zero.
  if (n > 0.0f) *normal = Vec3{hit.normal.x / n, hit.normal.y / n, hit.normal.z / n};
  return true;
}

// Mirrors what Tagging_ApplyTagAction would do: no prompt for automatic tags, nor for any tagged
// body in adversarial games, since neither can be untagged by hand. The tutorial takes the place
// of the plain tag prompt while it may still be shown.
void Tagging_OfferAimPrompt(TaggingManager* m) {
  GameEntityBody* body = m->aimTarget != 999 ? GameEntityBodyRegistry_Find(m->aimTarget) : nullptr;
  if (!body || (body->bodyFlags & kMarkerBodyAutoTag)) return;
  uint32_t prompt = kTagPromptTag;
  if (MarkerRegistry_Find(body->guid)) {
    if (GameType_IsAdversarial()) return;
    prompt = kTagPromptUntag;
  } else if (HudPrompt_CanShowOnce(kTagTutorialPrompt)) {
    HudPrompt_ShowImmediate(kTagTutorialPrompt, 999);
    return;
  }
  // Called every frame while a target is aimed at, so an active prompt is not queued again.
  if (!HudPrompt_IsActive(prompt)) HudPrompt_QueueAction(prompt, nullptr, 999);
}

void Tagging_UpdateAimTarget(TaggingManager* m) {
  // Cleared first, so that every early return below leaves no target.
  m->aimTarget = 999;
  static const uint32_t kTagPromptSwitchKey = NameHash_Compute(kTagPromptSwitch);
  // Switches off more than the prompt: without an aim target the tag action has no body to work on
  // and the information panel finds no marker.
  if (!AttribSet_GetBool(GameMultiplayerDifficulty_Get()->Difficulty_GetTacticalBlueprint(), kTagPromptSwitchKey, true))
    return;
  // An installed source skips the view mode, the ray and the taggable test; its id is used as
  // given.
  if (Tag_g_aimSource) {
    m->aimTarget = Tag_g_aimSource();
    if (m->aimTarget == 999) return;
  } else {
    LocalPlayerManager* l = LocalPlayerManager_Get();
    PlayerController* pc = l ? l->Controller : nullptr;
    Vec3 origin, aim;
    // Tagging works through the binoculars only; the scope serves for pings.
    if (!pc || pc->viewMode != kTagViewBinoculars || !Tag_OpticsRay(&origin, &aim)) return;
    if (!Tagging_TraceTarget(origin, aim, m)) return;
  }
  Tagging_OfferAimPrompt(m);
}

void Tagging_SetAimSource(uint32_t (*aim)()) { Tag_g_aimSource = aim; }

// Shown for an aimed body without a marker; once tagged, the marker takes its place.
void Tagging_DrawAimIndicator(TaggingManager* m) {
  GameEntityBody* body = m && m->aimTarget != 999 ? GameEntityBodyRegistry_Find(m->aimTarget) : nullptr;
  if (!body || MarkerRegistry_Find(body->guid)) return;
  MenuElement* e = InGamePage_GetCachedElement(kMarkerSlotAim, kMarkerPageIndex, true);
  if (!e) return;
  Vec3 p = Tagging_GetTargetPoint(body);
  if (!ScreenPoint_ProjectMirrored(&p)) return;
  const float w = e->rect[2] - e->rect[0], h = e->rect[3] - e->rect[1];
  // Moves the shared page element, keeping its size, so that its bottom centre sits on the point.
  // A 40 x 20 element at (100, 50) gets the rectangle 80, 30, 120, 50.
  e->rect[0] = p.x - 0.5f * w;
  e->rect[1] = p.y - h;
  e->rect[2] = e->rect[0] + w;
  e->rect[3] = e->rect[1] + h;
  e->Draw(0xFFFFFFFFu, 0, nullptr);
}

// ---- the message

void TagMessage_Write(const TagMessage& t, uint8_t out[36]) {
  // Packed layout: entity at byte 0, tagger at 4, six floats from 8 to 31, flags at 32. Bytes are
  // copied in the machine's own order, so TagMessage_Read must use the same offsets and byte
  // order.
  const float v[6] = {t.position.x, t.position.y, t.position.z, t.normal.x, t.normal.y, t.normal.z};
  std::memcpy(out, &t.entity, 4);
  std::memcpy(out + 4, &t.tagger, 4);
  std::memcpy(out + 8, v, 24);
  std::memcpy(out + 32, &t.flags, 4);
}

bool TagMessage_Read(const uint8_t* p, uint32_t size, TagMessage* out) {
  // A longer payload is accepted and its extra bytes ignored. A short or null one leaves the
  // output untouched.
  if (!p || size < kTagMessageBytes) return false;
  float v[6];
  std::memcpy(&out->entity, p, 4);
  std::memcpy(&out->tagger, p + 4, 4);
  std::memcpy(v, p + 8, 24);
  std::memcpy(&out->flags, p + 32, 4);
  out->position = Vec3{v[0], v[1], v[2]};
  out->normal = Vec3{v[3], v[4], v[5]};
  return true;
}

// Decides from the sender whether a message counts. A member accepts only the host and leaves the
// check of the tagger to it.
bool TagMessage_Accepts(const TagMessage& t, uint32_t sender, const TagAcceptance& rules) {
  if (rules.host) {
    // The host's server relays what a member sends to every machine, its
    // own too, once it has checked the tagger against the sending machine:
    // that copy comes from this machine.
    const bool relayed = sender == kNetMachineLocal;
    // Without a sameMachine rule the ids must be equal: tagger 7 passes from sender 7 but not from
    // another member 9.
    const bool ours = rules.sameMachine ? rules.sameMachine(t.tagger, sender) : t.tagger == sender;
    if (!relayed && !ours) return false;
  } else if (sender != rules.hostPlayerId) {
    return false;
  }
  const bool ping = (t.flags & kTagBitPing) != 0;
  // A ping is judged by its coordinates, since its entity field is 999 by design. Infinite or NaN
  // values would otherwise reach the marker's position.
  if (ping) return Tag_Finite(t.position) && Tag_Finite(t.normal);
  return t.entity != 999;
}

// True means that the message was accepted, not that a marker was made: a tag for an id that
// already has one still answers true.
bool Tagging_OnMessage(const uint8_t* payload, uint32_t size, uint32_t sender, const TagAcceptance& rules) {
  TagMessage t;
  if (!TagMessage_Read(payload, size, &t)) {
    Console_PrintfNarrow("Tagging: tag message of %u bytes dropped", size);
    return false;
  }
  if (!TagMessage_Accepts(t, sender, rules)) {
    Console_PrintfNarrow("Tagging: tag message from %u (tagger %u) dropped", sender, t.tagger);
    return false;
  }
  // The ping bit has to be tested first, because a ping message carries the tag bit as well.
  if (t.flags & kTagBitPing) Tagging_OnRemotePing(t.position, t.normal);
  else if (t.flags & kTagBitTag) Tagging_TagEntityById(Tag_g_manager, t.entity, t.tagger, true, (t.flags & kTagBitKeep) != 0);
  else Tagging_Untag(t.entity);
  return true;
}

namespace {
// If no message can be allocated, the send is dropped silently; the local marker is not affected.
void Tag_Send(const TagMessage& t) {
  uint8_t payload[kTagMessageBytes];
  TagMessage_Write(t, payload);
  NetMessage* m = NetMessage_Alloc(kTagMessageType, kTagMessageBytes, 0, payload);
  if (!m) return;
  m->destination = 0;  // the server
  m->target = Tag_g_state.localPlayerId;
  NetMessage_Route(m, true, true);
}
}  // namespace

void Tagging_SendTagMessage(uint32_t entityId, bool tag) {
  TagMessage t;
  t.entity = entityId;
  t.tagger = Tag_g_state.localPlayerId;
  // An untag is simply a message with no bits set, which the receiver recognises by elimination.
  t.flags = tag ? (kTagBitTag | kTagBitKeep) : 0u;
  Tag_Send(t);
}

void Tagging_SendPingMessage(const Vec3& position, const Vec3& normal) {
  TagMessage t;
  t.entity = 999;
  t.tagger = Tag_g_state.localPlayerId;
  t.position = position;
  t.normal = normal;
  t.flags = kTagBitTag | kTagBitKeep | kTagBitPing;
  Tag_Send(t);
}

// ---- console

namespace {
bool Tag_PopulateTagInfo(int32_t row, bool noArgument, bool help) {
  if (noArgument || help) return true;
  TaggingManager* m = Tag_g_manager;
  // Prints nothing during the pause after a change of gaze, matching the panel, which stays empty
  // until then.
  if (!m || m->lookedAt == 999 || Tag_g_state.lookCooldown > 0.0f || GameType_IsAdversarial()) return false;
  // Looked up by id again because the marker may have been deleted since the last update.
  HudMarker* marker = MarkerRegistry_Find(m->lookedAt);
  if (!marker) return false;
  marker->PrintInfoRow(row);
  return true;
}

// A decimal id of at most 9 digits.
bool Tag_ParseId(const char* p, uint32_t* out) {
  if (!p) return false;
  while (*p == ' ') ++p;
  // Nine digits reach at most 999999999, which fits 32 bits. A tenth digit is left unread and
  // makes the end test fail. Thus " 42 " gives 42, while "42x" and an empty text are refused,
  // leaving the output alone.
  uint32_t v = 0, digits = 0;
  while (*p >= '0' && *p <= '9' && digits < 9) v = v * 10 + uint32_t(*p++ - '0'), ++digits;
  while (*p == ' ') ++p;
  if (!digits || *p) return false;
  *out = v;
  return true;
}

// Answers 0 without a player, not 999, so Tagging_Update does not stop at its no-player test.
uint32_t Tag_LocalPlayerId() {
  LocalPlayerManager* l = LocalPlayerManager_Get();
  return l && l->entityId != kEntityGuidNone ? l->entityId : 0;
}

bool Tag_TagCharacter(const char* value, bool noArgument, bool help) {
  if (help) {
    Console_PrintfNarrow("Tags an entity for the local player: Corvane.Test.TagCharacter <id>");
    return true;
  }
  uint32_t id = 0;
  if (noArgument || !Tag_ParseId(value, &id)) {
    Console_PrintfNarrow("Corvane.Test.TagCharacter: give the entity's id");
    return false;
  }
  // Makes the manager if no frame has done so yet; Tagging_FrameStep then finds it active and
  // makes no second one.
  if (!Tag_g_manager) {
    if (!Tag_g_hookManager) Tag_g_hookManager = new TaggingManager;
    Tagging_Create(Tag_g_hookManager, Tag_LocalPlayerId());
  }
  // Counts as the player's own tag, so it can be removed by hand, but no message is sent to other
  // machines.
  HudMarker* m = Tagging_TagEntityById(Tag_g_manager, id, Tag_g_state.localPlayerId, false, true);
  Console_PrintfNarrow("Corvane.Test.TagCharacter: %u %s", id, m ? "tagged" : "refused");
  return m != nullptr;
}

// Each marker's id, state and rows (the rows its panel would print).
bool Tag_ListTagMarkers(bool help) {
  if (help) return true;
  for (HudMarker* m : HudMarkerRegistry_List()) {
    // A marker past state 2 prints neither on screen nor off screen.
    Console_PrintfNarrow("marker %u state %d%s", m->target, m->state,
                         m->state > 2 ? "" : m->onScreen ? " on screen" : " off screen");
    for (int32_t row = 0; row < 6; ++row) m->PrintInfoRow(row);
  }
  Console_PrintfNarrow("markers %u", HudMarkerRegistry_Count());
  return true;
}
}  // namespace

void Tagging_RegisterVariables() {
  TaggingState& s = Tag_g_state;
  Console_RegisterNewCommand(u"Qel.HUD.Tagging.PopulateTagInfo",
                             ConsoleCommand_InitIntArg(new ConsoleCommand, u"Qel.HUD.Tagging.PopulateTagInfo",
                                                       &Tag_PopulateTagInfo));
  Console_RegisterVariable(u"Qel.HUD.Tagging.IsTagging", kConsoleVarBool, ConsoleVarDesc_Bool(&s.isTagging));
  Console_RegisterVariable(u"Qel.HUD.Tagging.LookingAtTag", kConsoleVarBool, ConsoleVarDesc_Bool(&s.lookingAtTag));
  Console_RegisterVariable(u"Qel.HUD.Tagging.TagTimer", kConsoleVarFloat, ConsoleVarDesc_Float(&s.tagTimer, 0, 1));
  // The names count from 1 and the flags from 0, so the row revealed first, index 4, is the
  // variable ending in Row5.
  static const char16_t* const kRows[6] = {u"Qel.HUD.Tagging.DisplyingRow1", u"Qel.HUD.Tagging.DisplyingRow2",
                                           u"Qel.HUD.Tagging.DisplyingRow3", u"Qel.HUD.Tagging.DisplyingRow4",
                                           u"Qel.HUD.Tagging.DisplyingRow5", u"Qel.HUD.Tagging.DisplyingRow6"};
  for (int i = 0; i < 6; ++i) Console_RegisterVariable(kRows[i], kConsoleVarBool, ConsoleVarDesc_Bool(&s.rowShown[i]));
  Console_RegisterVariable(u"Qel.HUD.Tagging.CurrentTagDistance", kConsoleVarFloat,
                           ConsoleVarDesc_Float(&HudMarker_CurrentTagDistance(), 0, 1));
  Console_RegisterVariable(u"Qel.HUD.Tagging.Trace", kConsoleVarBool, ConsoleVarDesc_Bool(&s.trace));
  Console_RegisterNewCommand(u"Corvane.Test.TagCharacter", ConsoleCommand_InitStringArg(
                                                               new ConsoleCommand, u"Corvane.Test.TagCharacter",
                                                               &Tag_TagCharacter));
  Console_RegisterNewCommand(u"Corvane.Test.ListTagMarkers", ConsoleCommand_InitNoArg(
                                                                 new ConsoleCommand, u"Corvane.Test.ListTagMarkers",
                                                                 &Tag_ListTagMarkers));
}

void Tagging_FrameStep() {
  // The local player's manager, made once its player is there (the test
  // hook's manager is the same one).
  if (!Tag_g_manager) {
    LocalPlayerManager* l = LocalPlayerManager_Get();
    // Waits for a valid player id, since Tagging_Create stores it as the tagger of every local tag
    // and message.
    if (!l || !l->Controller || l->entityId == kEntityGuidNone) return;
    // Tagging_Reset clears the active pointer but not this one, so after a reset the same object
    // is set up again.
    if (!Tag_g_hookManager) Tag_g_hookManager = new TaggingManager;
    Tagging_Create(Tag_g_hookManager, l->entityId);
  }
  Tagging_Update(Tag_g_manager, GameClock_Step());
}

void Tagging_ReleaseHookManager() {
  if (Tag_g_hookManager) {
    // The reset must come before the delete: it removes the markers and drops the active pointer
    // if it refers to this manager.
    Tagging_Reset(Tag_g_hookManager);
    delete Tag_g_hookManager;
    Tag_g_hookManager = nullptr;
  }
}
