// The shared player and character services: game kinds, posture tests,
// clip size, turn offsets, the idle-animation player, footprints and the
// ghost image.
#include "game/characters/shared/player_character_services.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "animation/model/attach_node.h"
#include "app/console.h"
#include "animation/model/model_instance.h"
#include "animation/playback/anim_node.h"
#include "animation/playback/anim_set.h"
#include "animation/playback/blend_link.h"
#include "animation/services/camera_service.h"
#include "game/flow/services/game_entities_ghosts.h"
#include "animation/services/game_entities_contacts.h"
#include "animation/services/game_player_local.h"
#include "game/characters/services/game_weapons_item_state.h"
#include "foundation/math/quat.h"
#include "foundation/memory/heap.h"
#include "foundation/streams/attrib_set.h"
#include "foundation/text/name_hash.h"
#include "foundation/time/clock.h"
#include "foundation/time/random.h"
#include "game/characters/actor/actor.h"
#include "game/characters/actor/actor_queries.h"
#include "game/characters/actor/actor_voice.h"
#include "game/characters/game_characters.h"
#include "game/characters/moves/game_move.h"
#include "game/flow/levels/game_type.h"
#include "game/flow/services/ai_service.h"
#include "game/flow/services/hud_service.h"
#include "game/flow/services/hud_markers.h"
#include "game/flow/services/mp_service.h"
#include "game/flow/services/game_multiplayer_difficulty.h"
#include "physics/geometry/ray_query.h"
#include "physics/queries/ray_cast.h"
#include "physics/world/world_collision.h"
#include "resources/blueprint.h"
#include "resources/materials/material_table.h"
#include "resources/services/render_service.h"
#include "resources/services/render_effects_decals.h"

namespace {
constexpr uint32_t kClipSizeProperty = 0x1DFDA195u;
constexpr int32_t kDefaultClipSize = 10;

constexpr uint32_t kFootprintsBlueprint = 0x677B2554u;  // NameHash("footprints")
constexpr uint32_t kFootprintSurfaces = 0x9FB3A966u;
constexpr uint32_t kFootprintSurfaceType = 0xAC705D67u;
constexpr uint32_t kFootprintDecalSet = 0x21446995u;
constexpr uint32_t kFootprintPlayerDecalSet = 0x49C4AD33u;
constexpr uint32_t kFootprintLeave = 0x164EBB4Bu;
constexpr uint32_t kFootprintTakes = 0x194CA4EFu;
constexpr uint32_t kFootprintPrintsLeft = 0xD9770544u;
constexpr uint32_t kFootprintRange = 0xDE853EF7u;
constexpr int32_t kFootBones[2] = {17, 20};
// Where each foot's sole lies from its bone, in the body's frame.
constexpr Vec3 kFootOffsets[2] = {{0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}};

constexpr uint32_t kGhostEnable = 0x4B4D3068u;  // enable_ghostimage

// The idle time IdleAnimPlayer_Step must gather before a set plays: 0.5 for AI bodies, 3.0 for all
// others.
constexpr float kIdleWaitAI = 0.5f;
constexpr float kIdleWaitOther = 3.0f;
// The fade of the idle rows: the object animation component takes the value
// as the blend time of each row's fade-out.
constexpr float kIdleFadeWeight = 0.1f;
// The fade-in and fade-out of a clip played on request.
constexpr float kIdleClipBlend = 0.2f;
constexpr uint32_t kActorFlagIdle = 0x400u;  // bit 10
// The integer of the body's blueprint entry naming its idle set (the id of
// the animation asset it plays).
const char* const kIdleSetProperty = "IdleSet";

// The table is filled by FootprintTable_Build and searched by FootprintState_OnSurface. The range
// limits FootprintState_ProbeFoot for bodies no player controls, and the switch lets player bodies
// print without having picked up prints first.
FootprintTable g_footprints;
float g_footprintRange = kFootprintDefaultRange;
bool g_footprintSwitch = false;

// Order matters: the same layers listed in another order count as a change and restart the idle
// wait.
bool SameLayers(const AnimLayerList& a, const AnimLayerList& b) {
  if (a.count != b.count) return false;
  for (uint32_t i = 0; i < a.count && i < 16; ++i)
    if (a.layers[i].id != b.layers[i].id || a.layers[i].mode != b.layers[i].mode) return false;
  return true;
}
}  // namespace

bool Game_IsAdversarial() { return !GameType_IsSinglePlayer() && GameType_IsAdversarial(); }
// Co-op is what remains when a game is neither single player nor adversarial, so at most one of
// this and Game_IsAdversarial is true.
bool Game_IsCoop() { return !GameType_IsSinglePlayer() && !GameType_IsAdversarial(); }

bool Actor_IsPosture7(const Actor* a) { return a && Actor_GetPostureCode(a) == kPostureLeavingCover; }
bool Actor_IsPosture4To6(const Actor* a) {
  if (!a) return false;
  const uint32_t p = Actor_GetPostureCode(a);
  // A range test, so it relies on the emerged postures having consecutive codes between these two;
  // a posture inserted among them would be included.
  return p >= kPostureEmergedOver && p <= kPostureEmergedFromSide1;
}
namespace {
// A null body is in no posture. Tests for a single posture pass the same code twice.
bool PostureIs(const Actor* a, uint32_t x, uint32_t y) {
  if (!a) return false;
  const uint32_t p = Actor_GetPostureCode(a);
  return p == x || p == y;
}
}  // namespace
bool Actor_IsPosture1Or2(const Actor* a) { return PostureIs(a, kPostureCoverSide1, kPostureCoverSide2); }
bool Actor_IsPosture1Or13(const Actor* a) { return PostureIs(a, kPostureCoverSide1, kPostureHeadingToSide1); }
bool Actor_IsPosture2Or12(const Actor* a) { return PostureIs(a, kPostureCoverSide2, kPostureHeadingToSide2); }
bool Actor_IsPosture4(const Actor* a) { return PostureIs(a, kPostureEmergedOver, kPostureEmergedOver); }
bool Actor_IsPosture9(const Actor* a) { return PostureIs(a, kPostureEnteringCover, kPostureEnteringCover); }

HudMarker* HudMarkerRegistry_Find(uint32_t entityId) { return HudMarkers_Get()->MarkerRegistry_Find(entityId); }

int32_t WeaponItem_GetClipSize(WeaponHolder* holder, uint32_t itemId) {
  GameWeaponsItemState* weapons = GameWeaponsItemState_Get();
  // The attribute set wins whenever there is one: a set without the property answers 10, and the
  // stored size is not consulted. The stored size serves only items without a set.
  if (const AttribSet* set = weapons->WeaponItem_AttribSet(holder, itemId))
    return AttribSet_GetInt(set, kClipSizeProperty, kDefaultClipSize);
  return weapons->WeaponItem_StoredClipSize(holder, itemId);
}

const Vec4 TurnOffsets[3] = {{0.103f, 0.0f, 0.009f, 0.0f}, {0.296f, 0.0f, 0.079f, 0.0f}, {0.512f, 0.0f, 0.296f, 0.0f}};

// ---- idle animations ----------------------------------------------------------------------------

namespace {
// The player of each body lives with the body's gesture component and is
// found by its body. The list has no bound: a battle holds more bodies than
// any fixed table would, and a player left out of it could never be found
// again to be destroyed.
std::vector<IdleAnimPlayer*>& IdlePlayers() {
  // Built on first use, so a player constructed during static initialization would still find a
  // list to join.
  static std::vector<IdleAnimPlayer*> players;
  return players;
}
}  // namespace

// Registers itself so that IdleAnimPlayer_Of can find it by body. The list holds plain pointers,
// so the destructor must take it out again.
IdleAnimPlayer::IdleAnimPlayer(Actor* body) : owner(body) {
  for (uint32_t i = 0; i < 16; ++i) snapshot.layers[i] = AnimLayer{0, 4};
  IdlePlayers().push_back(this);
}

IdleAnimPlayer::~IdleAnimPlayer() {
  // The player owns its animation component: it is deleted here or in IdleAnimPlayer_Update once
  // it has finished.
  delete component;
  std::vector<IdleAnimPlayer*>& players = IdlePlayers();
  players.erase(std::remove(players.begin(), players.end(), this), players.end());
}

void IdleAnimPlayer::Update(float dt) { IdleAnimPlayer_Update(this, dt); }

IdleAnimPlayer* IdleAnimPlayer_Of(const Actor* actor) {
  for (IdleAnimPlayer* p : IdlePlayers())
    if (p->owner == actor) return p;
  return nullptr;
}

// Returns the set to play this frame, or -1 while the body has not been idle long enough. For an
// AI body with dt 0.125, the fourth idle frame in a row reaches 0.5 and returns setIndex.
int32_t IdleAnimPlayer_Step(IdleAnimPlayer* p, bool idle, const AnimLayerList& layers, int32_t setIndex, float dt) {
  // Changed layers mean the body is doing something else. Clearing idle as well keeps this frame's
  // dt out of the new count, which starts from zero on the next frame.
  if (!SameLayers(layers, p->snapshot)) {
    p->snapshot = layers;
    p->idleTime = 0.0f;
    idle = false;
  }
  p->idleTime = idle ? p->idleTime + dt : 0.0f;
  return p->idleTime >= IdleAnimPlayer_Wait(p) ? setIndex : -1;
}

float IdleAnimPlayer_Wait(const IdleAnimPlayer* p) {
  return p->owner && Actor_IsAIBody(p->owner) ? kIdleWaitAI : kIdleWaitOther;
}

bool IdleAnimComponent_IsPlaying(const IdleAnimPlayer* p) {
  // The wait is tested first because a component can still exist after the idle time was reset,
  // while its rows are on their way out.
  if (!p || IdleAnimPlayer_Wait(p) > p->idleTime) return false;
  // The component's animation ends when it has no animation left to run;
  // the update deletes a finished one on its next step.
  return p->component && !p->component->IsFinished();
}

void IdleAnimPlayer_CreateComponent(IdleAnimPlayer* p) {
  // Does nothing when a component exists, so a running idle is not replaced. The creation may also
  // give null, which callers test through p->component.
  if (p->component || !p->owner) return;
  p->component = p->owner->CreateAnimComponent();
  if (!p->component) return;
  p->component->owner = static_cast<GameObject*>(p->owner);
  p->component->model = p->owner->GetModelInstance();
}

int32_t IdleAnimPlayer_SetIndex(const IdleAnimPlayer* p) {
  // Here -1 stands for no idle set: no owner, no blueprint entry, no matching property, or a
  // property that is not an integer. IdleAnimPlayer_Step passes it through, so such a body plays
  // nothing however long it waits.
  if (!p->owner) return -1;
  static const uint32_t key = NameHash_Compute(kIdleSetProperty);
  const AttribSet* set = Blueprint_FindProperty(p->owner->blueprintKey, p->owner->blueprintEntry);
  // The set of the body's animation state ("IdleSet.Prone" for a lying
  // body) before the plain one: an idle made for a standing body is not
  // played over a lying one.
  AttribValue value{};
  if (!set || !Actor_FindStateProperty(p->owner, set, key, &value, false) || value.type != kAttribType_Int) return -1;
  return value.i;
}

void IdleAnimPlayer_Update(IdleAnimPlayer* p, float dt) {
  Actor* a = p->owner;
  if (!a) return;
  GameMove* move = Actor_GetCurrentMove(a);
  // Option bit 0x100 lets the idle go on under a move; any other current move takes the fading
  // branch below.
  const bool movePlaysIdle = move && (move->options & 0x100u) != 0;
  if ((Actor_HasCurrentMove(a) && !movePlaysIdle) || Actor_IsDead(a) || a->heldBodyId != kEntityGuidNone ||
      a->stance == 3) {
    // The idle rows fade out under a move, a death, a carry or a wound.
    if (p->component)
      for (uint32_t row = 0; row < p->component->RowCount(); ++row) p->component->SetLayerWeight(row, kIdleFadeWeight);
    // IdleAnimPlayer_Step is skipped on this path, so the idle time and the layer snapshot stay as
    // they were until the body is free again.
    return;
  }
  // All three must hold: the idle flag set, posture code 0, and kActorFlag5 clear. Losing one
  // resets the idle time in IdleAnimPlayer_Step.
  const bool idle = (a->flags & kActorFlagIdle) != 0 && Actor_GetPostureCode(a) == 0 && (a->flags & kActorFlag5) == 0;
  // This frame's tags, gathered afresh (the body appends to the list).
  AnimLayerList layers;
  // The defaults must come first, since FillAnimLayers appends to what the list already holds.
  AnimLayerList_Default(&layers);
  a->FillAnimLayers(&layers);
  const int32_t index = IdleAnimPlayer_Step(p, idle, layers, IdleAnimPlayer_SetIndex(p), dt);
  if (!p->component) {
    // With no component and nothing to play there is nothing to fade out either, so no component
    // is made for a body that is still waiting.
    if (index == -1) return;
    IdleAnimPlayer_CreateComponent(p);
    if (!p->component) return;
  }
  // The start time moves only when the index changes. The request below is issued every frame, and
  // a fresh time in it each frame would make it a different request each time.
  const bool changed = index != p->idleIndex;
  if (changed) {
    p->idleIndex = index;
    p->startTime = GameClock_Time();
  }
  // Also runs with index -1, which goes in as 0xFFFFFFFF. An existing component is thus told of
  // the stop and still updated, rather than being dropped at once.
  p->component->Start(layers, AnimSequenceRequest{p->startTime, uint32_t(p->idleIndex), {0, 0, 0, 0}});
  p->component->Update(layers);
  // Read once after the update, because both the trace text and the deletion below depend on it
  // and the trace must come before the component is gone.
  const bool finished = p->component->IsFinished();
  if (changed && GameCharacters_Tracing()) {
    const char* what = index == -1                      ? "stops"
                       : finished                         ? "not found"
                       : IdleAnimComponent_IsPlaying(p) ? "plays"
                                                          : "waits";
    Console_PrintfNarrow("Corvane.TraceCharacters: body %u idle set %d %s", a->guid, index, what);
  }
  if (finished) {
    // idleIndex and startTime outlive the component. If the same index is asked for on the next
    // frame, a new component is made but starts with the old start time, because nothing counts as
    // changed.
    delete p->component;
    p->component = nullptr;
  }
}

// Plays one clip directly on the body's model, beside the component and without touching the idle
// time or idleIndex. Key 0 selects kIdleDefaultAnim; a null player, owner or model plays nothing.
void IdleAnimPlayer_PlayAnim(IdleAnimPlayer* p, uint32_t animKey) {
  ModelInstance* model = p && p->owner ? AttachNode_AsModelInstance(p->owner->GetModelInstance()) : nullptr;
  if (!model) return;
  const uint32_t key = animKey ? animKey : kIdleDefaultAnim;
  // Fades in over 0.2 s while it plays, holds at full weight and fades out
  // over the last 0.2 s, on the idle's layers.
  auto* weight = new PlayingFadeLink();
  // The flag is added to the stage word with an or, so the bits set by the constructor stay.
  weight->stageWord |= kFadePlayOnIn;
  weight->fadeInTime = weight->fadeOutTime = kIdleClipBlend;
  AnimInstance* played = AnimSet_PlayAnim(&model->animSet, key, kIdlePlayFlags, kIdleLayerMask, key, weight, nullptr, model);
  // A key that names no clip of the body plays nothing.
  const bool found = played && played->clip;
  // An instance can come back without a clip. It is removed by its id so that an empty entry does
  // not stay in the model's animation set.
  if (played && !found) AnimSet_RemoveById(&model->animSet, played->id);
  if (GameCharacters_Tracing())
    Console_PrintfNarrow("Corvane.TraceCharacters: body %u idle clip %08x %s", p->owner->guid, key,
                         found ? "plays" : "not found");
}

// ---- footprints ---------------------------------------------------------------------------------

FootprintTable* Footprints_Table() { return &g_footprints; }
float Footprints_Range() { return g_footprintRange; }
void Footprints_SetGlobalSwitch(bool on) { g_footprintSwitch = on; }

void FootprintTable_Release() {
  // The whole table is reset after the free, so neither the old pointer nor the old count can be
  // used by a later surface search.
  Heap_Free(g_footprints.entries);
  g_footprints = FootprintTable();
}

// Walks the blueprint entries twice: first to count those flagged as surfaces, then to fill an
// array of exactly that size. With five entries of which three are flagged, three records are
// allocated and the second walk stops after the third.
void FootprintTable_Build() {
  if (g_footprints.built) return;
  uint32_t count = 0;
  BlueprintIterator it;
  for (BlueprintIterator_Begin(&it, kFootprintsBlueprint); const AttribSet* s = BlueprintIterator_Current(&it);
       BlueprintIterator_Next(&it))
    count += AttribSet_GetBool(s, kFootprintSurfaces, false);
  // Set before the empty case returns, so a blueprint without surfaces is not scanned again on
  // each call.
  g_footprints.built = true;
  if (count == 0) {
    BlueprintIterator_Destroy(&it);
    return;
  }
  g_footprints.entries = static_cast<FootprintEntry*>(Heap_AllocArray(sizeof(FootprintEntry), count));
  uint32_t n = 0;
  BlueprintIterator_Reset(&it);
  // A failed allocation skips the loop and leaves count 0, which FootprintState_OnSurface treats
  // as no table. The test on n keeps the writes inside the array.
  for (; g_footprints.entries && n < count; BlueprintIterator_Next(&it)) {
    const AttribSet* s = BlueprintIterator_Current(&it);
    if (!s) break;
    if (!AttribSet_GetBool(s, kFootprintSurfaces, false)) continue;
    FootprintEntry& e = g_footprints.entries[n++];
    e = FootprintEntry();
    e.setKey = it.propertyKey;
    e.surfaceKey = AttribSet_GetInt(s, kFootprintSurfaceType, 0);
    e.decalKey = AttribSet_GetHash(s, kFootprintDecalSet, 0);
    e.playerDecalKey = AttribSet_GetHash(s, kFootprintPlayerDecalSet, 0);
    e.leaveFootprints = AttribSet_GetBool(s, kFootprintLeave, false);
    e.takesPrints = AttribSet_GetBool(s, kFootprintTakes, false);
    e.printsLeft = AttribSet_GetInt(s, kFootprintPrintsLeft, 0);
  }
  // Takes the number of records really filled, not the number counted, so a second walk that ends
  // early leaves no unfilled record in reach.
  g_footprints.count = n;
  BlueprintIterator_Destroy(&it);
}

void Footprints_LoadSettings() {
  // Only the range comes from the "Settings" entry; the surface records are read by
  // FootprintTable_Build.
  const AttribSet* s = Blueprint_FindProperty(kFootprintsBlueprint, NameHash_Compute("Settings"));
  g_footprintRange = AttribSet_GetFloat(s, kFootprintRange, kFootprintDefaultRange);
}

namespace {
// The bodies' footprint states: a body takes one at its first foot-fall and
// gives it back as it goes, so that the bodies that come and go in a level
// leave the states to the living.
constexpr uint32_t kFootprintStatesMax = 64;
FootprintState* FootprintStates() {
  static FootprintState states[kFootprintStatesMax];
  return states;
}
}  // namespace

// Finds the body's state or takes one for it. The returned pointer is only lent: the slot is
// cleared by FootprintState_Release and may then go to another body.
FootprintState* FootprintState_Of(Actor* actor) {
  FootprintState* states = FootprintStates();
  FootprintState* free = nullptr;
  for (uint32_t i = 0; i < kFootprintStatesMax; ++i) {
    // The search goes on past the first free slot, because released slots leave gaps and the
    // body's own state may lie behind one.
    if (states[i].owner == actor) return &states[i];
    if (!states[i].owner && !free) free = &states[i];
  }
  // With all 64 states taken, slot 0 is taken over. Its former owner loses its print counts and
  // starts afresh at its next request.
  if (!free) free = &states[0];
  *free = FootprintState();
  free->owner = actor;
  return free;
}

// Must run before the body is destroyed or its address reused; otherwise a new body at that
// address would inherit the old feet.
void FootprintState_Release(const Actor* actor) {
  FootprintState* states = FootprintStates();
  for (uint32_t i = 0; i < kFootprintStatesMax; ++i)
    if (states[i].owner == actor) states[i] = FootprintState();
}

// Casts a short ray down from the foot bone and hands the surface it meets to
// FootprintState_OnSurface. A state without an owner, a foot other than 0 or 1, a missing bone or
// a ray that hits nothing leaves the state as it was.
void FootprintState_ProbeFoot(FootprintState* state, uint32_t foot) {
  Actor* a = state->owner;
  if (!a || foot > 1) return;
  if (!Actor_IsPlayerControlled(a)) {
    Vec3 camera;
    Matrix3 cameraFrame;
    const float range = g_footprintRange;
    if (CameraService_Get()->CurrentCameraTransform(&camera, &cameraFrame) && range > 0.0f &&
        Vec3_DistanceSq(camera, a->GetPosition()) / (range * range) > 1.0f) {
      // Both feet are cleared, not just the one asked for, so a body that comes back into range
      // carries no prints from before.
      state->feet[0] = FootprintFoot();
      state->feet[1] = FootprintFoot();
      return;
    }
  }
  // The feet are bones 17 and 20 of the model's skeleton, by index.
  ModelInstance* model = AttachNode_AsModelInstance(a->GetModelInstance());
  Matrix3 boneFrame;
  Vec3 bone;
  if (!model || !ModelInstance_GetBoneTransformByIndex(model, kFootBones[foot], &bone, &boneFrame, true)) return;
  const Matrix3& body = a->GetOrientation();
  Vec3 point = Vec3_Add(bone, Matrix3_MulVec3(body, kFootOffsets[foot]));
  point.y -= 0.1f;  // y points down: 0.1 above the sole
  RayQuery query{};
  query.origin = point;
  query.direction = Vec3{0, 1, 0};
  query.maxDistance = 1.0f;
  query.includeMask = -1;
  RayHit hit{};
  hit.distance = 1.0f;
  const bool world = WorldCollision_RayCast(query, &hit);
  // Kept apart from the world cast on purpose: joined with a logical or, a hit on the world would
  // skip the scenery.
  const bool scenery = Instances_RayCast(query, &hit);
  if (!world && !scenery) return;
  // The hit material's footprint key, else the default surface.
  const MaterialRecord* material = Material_Find(hit.materialId, true);
  const int32_t key = material ? GameEntitiesContacts_Get()->Material_FootprintKey(material->id) : 0;
  // Key 0 stands for a material without a footprint surface of its own, as well as for no material
  // at all.
  const int32_t surface = key != 0 ? key : kFootprintDefaultSurface;
  // Moves the point down to the ground. A bone at y 2.0 starts the ray at 1.9; a hit at distance
  // 0.1 puts the print at 2.0.
  FootprintState_OnSurface(state, foot, surface, Vec3_Add(point, Vec3{0, hit.distance, 0}), body);
}

// Handles one foot-fall: looks up the surface, leaves a print if the foot carries any, then loads
// the foot with new ones. After a surface that gives 6 prints, the next six falls on print-taking
// surfaces that give none use them up.
void FootprintState_OnSurface(FootprintState* state, uint32_t foot, int32_t surfaceKey, const Vec3& point,
                              const Matrix3& orientation) {
  if (foot > 1) return;
  FootprintFoot& f = state->feet[foot];
  f.previousEntry = f.entry;
  f.previousSurface = f.surface;
  f.surface = surfaceKey;
  // Entry 0 is the fallback: a surface missing from the table is treated like the first record.
  // With duplicate surface keys the first one wins.
  f.entry = 0;
  for (uint32_t i = 0; i < g_footprints.count; ++i)
    if (g_footprints.entries[i].surfaceKey == surfaceKey) {
      f.entry = i;
      break;
    }
  // Must come before the indexing below, since an empty table has no record 0 to fall back on.
  if (g_footprints.count == 0) return;
  const FootprintEntry& e = g_footprints.entries[f.entry];
  const bool player = state->owner && Actor_IsPlayerControlled(state->owner);
  if (e.takesPrints && (f.printsToLeave != 0 || (g_footprintSwitch && player))) {
    const bool placed = Footprint_Place(foot, player ? e.playerDecalKey : e.decalKey, point, orientation);
    // Counts down even when the decal is refused, so a failed placement uses up a print.
    --f.printsToLeave;
    if (GameCharacters_Tracing())
      Console_PrintfNarrow("Corvane.TraceCharacters: body %u foot %u print at (%.2f %.2f %.2f) %s",
                           state->owner ? state->owner->guid : 0u, foot, double(point.x), double(point.y),
                           double(point.z), placed ? "placed" : "refused");
  }
  // Comes after the placing, so a surface that both takes and gives prints does not use its own
  // supply on the first fall. The count is only ever raised here: a foot already carrying more
  // keeps them.
  if (e.leaveFootprints && f.printsToLeave < e.printsLeft) f.printsToLeave = e.printsLeft;
}

bool Footprint_Place(uint32_t foot, uint32_t decalKey, const Vec3& point, const Matrix3& orientation) {
  RenderEffectsDecals* effects = RenderEffectsDecals_Get();
  DecalSetInfo set;
  if (!effects->Decal_FindSet(decalKey, &set)) return false;
  // The heading is turned round and brought into one full turn: an angle of 1.5708 gives 4.7124,
  // and -1.5708 gives 7.854, which wraps to 1.5708.
  float yaw = 6.2831853f - std::atan2(orientation.m[0][2], orientation.m[2][2]);
  yaw = std::fmod(yaw, 6.2831853f);
  if (yaw < 0.0f) yaw += 6.2831853f;
  // Replaces the heading completely for sets that ask for a random roll.
  if (set.randomRoll) yaw = Random_Float01() * 6.284f;
  DecalRequest request;
  request.set = decalKey;
  // The foot number picks the variant within the set, so left and right can differ.
  request.variant = foot;
  request.size = 1.0f;
  // The request takes the position relative to the decal origin, not the world position passed in.
  request.position = Vec3_Sub(point, effects->Decal_Origin());
  request.direction = Vec3{0, 1, 0};
  request.yaw = yaw;
  return effects->Decal_Place(request);
}

// ---- ghost image --------------------------------------------------------------------------------

void GhostImage_Create(GhostImageLink* link, uint32_t playerId) {
  link->entityId = GameEntitiesGhosts_Get()->GhostImage_Spawn(playerId);
  link->playerId = playerId;
  // Starts as not shown, in step with no show call having been made; GhostImage_Update changes
  // this flag together with each such call.
  link->visible = 0;
  link->position = Vec3{0, 0, 0};
  link->orientation = Matrix3_Identity();
}

void GhostImage_Update(GhostImageLink* link) {
  const AttribSet* tactical = GameMultiplayerDifficulty_Get()->Difficulty_GetTacticalBlueprint();
  // The image is on unless a tactical blueprint turns it off: no blueprint, or one without the
  // property, leaves it enabled.
  if (tactical && !AttribSet_GetBool(tactical, kGhostEnable, true)) return;
  GameEntitiesGhosts* entities = GameEntitiesGhosts_Get();
  // What the soldiers know is kept by the player's Character (not by the
  // player manager's entity).
  const uint32_t body = link->playerId;
  bool seen = false;
  Vec3 lastKnown;
  const bool lost = AiService_Get()->AIKnowledge_LastLossOfSight(body, &seen, &lastKnown);
  // Being seen outranks an earlier loss of sight. The visible flag limits the hide call to the
  // frame of the change.
  if (seen) {
    if (link->visible) {
      link->visible = 0;
      entities->GhostImage_Show(link->entityId, false, link->position, Quat_Identity());
    }
    return;
  }
  if (lost) {
    // The image stays where sight was first lost. Later frames do not move it until it has been
    // hidden and shown again.
    if (link->visible) return;
    const Actor* a = ActorRegistry_Find(body);
    link->position = lastKnown;
    // If the body is no longer registered, the link's earlier orientation is used, which is the
    // identity until one has been taken. The cast is needed because the registry result is held as
    // const here.
    if (a) link->orientation = const_cast<Actor*>(a)->GetOrientation();
    Quat q;
    Matrix3_ToQuat(&q, link->orientation);
    link->visible = 1;
    entities->GhostImage_Show(link->entityId, true, link->position, q);
  } else if (link->visible) {
    // Neither seen nor lost: there is no last known place to mark, so an image still showing is
    // taken away.
    link->visible = 0;
    entities->GhostImage_Show(link->entityId, false, link->position, Quat_Identity());
  }
}
