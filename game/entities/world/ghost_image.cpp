/*
 * Keeps a still copy of a character's model in the world and dissolves it in and out. The
 * GhostImage entity packs its visibility, character, orientation and position into a fixed state
 * and sends it as message 152; GhostImageBody takes that state and copies the character's model.
 * Each update then shows or withdraws the copy by the distance to players and camera, advances the
 * dissolve controller and lists a render hook, through which the renderer calls back to draw. The
 * bodies share g_ghost, which names the model tinted as the partner's.
 */
#include "game/entities/world/ghost_image.h"

#include "animation/services/game_player_local.h"
#include "app/console.h"
#include <cmath>
#include <cstring>
#include <new>

#include "animation/model/attach_node.h"
#include "animation/model/model_instance.h"
#include "animation/playback/anim_node.h"
#include "animation/services/camera_service.h"
#include "game/flow/services/game_entities_player_info.h"
#include "entity/core/entity_set.h"
#include "entity/engine_classes/core/class_object_table.h"
#include "entity/objects/game_object.h"
#include "entity/objects/physical/physical_services.h"
#include "entity/placed/transform_history.h"
#include "foundation/memory/heap.h"
#include "foundation/time/clock.h"
#include "game/entities/effects/bone_effect.h"
#include "game/entities/effects/plane_probe.h"
#include "game/entities/world/wind_world_classes.h"
#include "network/base/net_game.h"
#include "network/base/net_message.h"
#include "render/effects/base/effect_instance.h"
#include "resources/blueprint.h"

namespace {
// ModelInstance_RefreshPose without the skinning hand-off.
constexpr uint32_t kGhostPoseOnly = 0x2000000u;
// The partner's drawn ghost model, the material hook and the trace switch.
struct GhostGlobals {
  ModelInstance* partnerModel = nullptr;
  bool materialHook = false;
  bool trace = false;
};
GhostGlobals g_ghost;

// "Entities.TraceGhosts": a line when the ghost's visibility or shown flag
// changes and every frame its dissolve runs, with the controller's state
// and dissolve amount (state 9: no controller).
void GhostTrace(const GhostImageBody* b, const char* what) {
  if (!g_ghost.trace) return;
  Console_PrintfNarrow("Entities.TraceGhosts: frame %u ghost %u %s: visible %d shown %d at (%.2f %.2f %.2f) state %u %.3f",
                       FrameClock_Get().frameCounter, b->guid, what, b->visible ? 1 : 0, b->shown ? 1 : 0,
                       double(b->ghostPosition.x), double(b->ghostPosition.y), double(b->ghostPosition.z),
                       b->probe ? b->probe->state : 9u, b->probe ? double(b->probe->amount) : 0.0);
}

ClassObjectTable* GhostImageTable() {
  static ClassObjectTable table;
  static bool made = ClassObjectTable_Init(&table, 16);
  (void)made;
  return &table;
}

bool GhostFinite(const float* f, uint32_t n) {
  for (uint32_t i = 0; i < n; ++i)
    if (!std::isfinite(f[i])) return false;
  return true;
}

// The dissolve controller's bone effect follows the model again before a
// transition starts.
void GhostReattachBoneEffect(GhostImageBody* b) {
  if (EffectInstance* e = Fx_FindDirectEffect(b->probe->boneEffectId))
    BoneEffect_AttachToModel(static_cast<BoneEffect*>(e), b->model);
}

void GhostDissolve(GhostImageBody* b, float speed, bool effects) {
  GhostReattachBoneEffect(b);
  PlaneProbe_BeginRise(b->probe, speed, effects);
}

// The nearest player character's distance to the ghost (1e30: none).
float GhostNearestPlayer(const Vec3& at) {
  GameEntitiesPlayerInfo* s = GameEntitiesPlayerInfo_Get();
  float best = 1e30f;
  for (uint32_t i = 0, n = s->PlayerInfo_Count(); i < n; ++i) {
    PlayerInfoView v;
    if (!s->PlayerInfo_Get(i, &v) || !v.bodyExists) continue;
    const Vec3 p{v.position[0], v.position[1], v.position[2]};
    best = std::fmin(best, std::sqrt(Vec3_DistanceSq(p, at)));
  }
  return best;
}

// The camera far enough by the view's scale; without a camera nothing is
// near.
bool GhostCameraClear(const Vec3& at) {
  Vec3 camera;
  float halfFov = 0, scale = 1;
  if (!CameraService_Get()->ActiveCamera(&camera, &halfFov, &scale)) return true;
  // The scale is applied to the distance before the test: 10 units at a scale of 0.5 count as 5.
  return std::sqrt(Vec3_DistanceSq(camera, at)) * scale > kGhostCameraClearance;
}

// Whether the ghost copies the local player's own character.
bool GhostIsLocalPlayers(uint32_t character) {
  GameEntitiesPlayerInfo* s = GameEntitiesPlayerInfo_Get();
  uint32_t entity = 999, body = 999;
  // Both ids start at 999, but the comparison runs only after a successful lookup, so two unset
  // ids cannot match.
  return s->PlayerInfo_FindByEntityOrBody(character, &entity, &body) && entity == GamePlayerLocal_Get()->LocalPlayerEntityId();
}
}  // namespace

// ---- the state --------------------------------------------------------------

void GhostImageState_Write(const GhostImageState& s, uint8_t out[kGhostImageStateBytes]) {
  // Bytes 1 to 3 are padding and must be zero: GhostImage_SendStateIfDue compares whole states
  // byte by byte, and stray values there would look like a change.
  std::memset(out, 0, kGhostImageStateBytes);
  out[0] = s.visible ? 1 : 0;
  std::memcpy(out + 4, &s.character, 4);
  const float q[4] = {s.orientation.x, s.orientation.y, s.orientation.z, s.orientation.w};
  std::memcpy(out + 8, q, 16);
  const float p[3] = {s.position.x, s.position.y, s.position.z};
  std::memcpy(out + 24, p, 12);
}

bool GhostImageState_Read(const void* payload, uint32_t length, GhostImageState* out) {
  if (!payload || length < kGhostImageStateBytes) return false;
  const uint8_t* b = static_cast<const uint8_t*>(payload);
  float q[4], p[3];
  std::memcpy(q, b + 8, 16);
  std::memcpy(p, b + 24, 12);
  // The checks come before the first write to out, so a refused state leaves the caller's copy as
  // it was. A NaN let through would spread into the transform and the distance tests.
  if (!GhostFinite(q, 4) || !GhostFinite(p, 3)) return false;
  out->visible = b[0] != 0;
  std::memcpy(&out->character, b + 4, 4);
  // Doubles keep the sum from overflowing: 1e30 squared does not fit a float but fits a double.
  // The result has unit length, so (0, 0, 0, 2) becomes (0, 0, 0, 1), and a quaternion of almost
  // no length becomes the identity, which avoids a division by zero.
  const double len = std::sqrt(double(q[0]) * q[0] + double(q[1]) * q[1] + double(q[2]) * q[2] + double(q[3]) * q[3]);
  out->orientation = len > 1e-6 && std::isfinite(len)
                         ? Quat{float(q[0] / len), float(q[1] / len), float(q[2] / len), float(q[3] / len)}
                         : Quat_Identity();
  out->position = Vec3{p[0], p[1], p[2]};
  return true;
}

// ---- the entity ---------------------------------------------------------------

GhostImage::GhostImage(EntityGuid id) : Entity(kGhostImageClassId, id) {
  ClassObjectTable_Insert(GhostImageTable(), this);
}
GhostImage::~GhostImage() { ClassObjectTable_Remove(GhostImageTable(), this); }

Entity* GhostImage_Create(EntityGuid guid) { return new (std::nothrow) GhostImage(guid); }
GhostImage* GhostImage_FindByGuid(EntityGuid guid) {
  return static_cast<GhostImage*>(ClassObjectTable_Find(GhostImageTable(), guid));
}

GhostImage* GhostImage_Spawn(EntityGuid guid, const Vec3& position, const Matrix3& orientation, uint32_t character) {
  GhostImage* g = new (std::nothrow) GhostImage(guid);
  if (!g) return nullptr;
  g->position = position;
  Matrix3_ToQuat(&g->orientation, orientation);
  g->characterGuid = character;
  return g;
}

bool GhostImage::HandleMessage(NetMessage* m) { return GhostImage_HandleMessage(this, m); }
void GhostImage::NetUpdate() { GhostImage_SendStateIfDue(this); }

namespace {
// Both the due check and the send build the state here, so the bytes compared are the bytes sent.
void GhostStateBytes(const GhostImage* g, uint8_t payload[kGhostImageStateBytes]) {
  GhostImageState s;
  s.visible = g->visible;
  s.character = g->characterGuid;
  s.orientation = g->orientation;
  s.position = g->position;
  GhostImageState_Write(s, payload);
}
}  // namespace

// Sends at once, whatever was sent before. If no message can be allocated, the record of the last
// send is left alone, so a state that was due stays due.
bool GhostImage_SendStateUpdate(GhostImage* g) {
  uint8_t payload[kGhostImageStateBytes];
  GhostStateBytes(g, payload);
  NetMessage* m = NetMessage_Alloc(152, kGhostImageStateBytes, kGhostImageClassId, payload);
  if (!m) return false;
  m->flags |= kNetMessageReliable;
  m->destination = kNetDestLocalObject;
  m->target = g->guid;
  std::memcpy(g->sentState, payload, kGhostImageStateBytes);
  g->stateSent = true;
  g->sentMs = FrameClock_Get().milliseconds;
  return NetMessage_Route(m, true, true);
}

bool GhostImage_SendStateIfDue(GhostImage* g) {
  uint8_t payload[kGhostImageStateBytes];
  GhostStateBytes(g, payload);
  // Every reliable datagram waits in the peer's resend queue until it is
  // acknowledged: ten unchanged states a second would fill it within
  // seconds of a stalled link, and the peer would be dropped. Played
  // alone, every pass still refreshes the ghost's copy of the pose.
  if (!NetGame_IsNetworked()) return GhostImage_SendStateUpdate(g);
  const bool same = g->stateSent && std::memcmp(payload, g->sentState, kGhostImageStateBytes) == 0;
  const int32_t age = FrameClock_Get().milliseconds - g->sentMs;
  // A negative age, from a clock that went back or wrapped, counts as due: sent at 5000 and asked
  // at 4000 gives -1000, and the state goes out without waiting for the clock to catch up.
  if (same && age >= 0 && age < kGhostImageRepeatMs) return false;
  return GhostImage_SendStateUpdate(g);
}

bool GhostImage_HandleMessage(GhostImage* g, NetMessage* m) {
  // Message 156 is answered with the state at once, without regard to the repeat interval.
  if (m && m->type == 156) return GhostImage_SendStateUpdate(g), true;
  return Entity_HandleMessage(g, m);
}

bool GhostImage_BuildNetDescriptor(uint32_t messageType, uint32_t classId) {
  if (messageType != 152) return false;
  NetMsgDescService* service = NetMsgDescService_Get();
  NetMsgDesc* d = service->Create(152, classId, 4, kGhostImageStateBytes);
  if (!d) return false;
  // Offsets and bit widths repeat the layout of GhostImageState_Write and must change with it: 8
  // bits at 0, 32 at 4, four floats (128 bits) at 8 and three floats (96 bits) at 24.
  service->AddField(d, 0, 0, 8, 1, 1, 0.0f, 0.0f);
  service->AddField(d, 5, 4, 32, 1, 1, 0.0f, 0.0f);
  service->AddField(d, 15, 8, 128, 1, 2, 0.01f, 0.0f);
  service->AddField(d, 12, 24, 96, 1, 2, 0.0001f, 0.0f);
  service->Finalise(d);
  return true;
}

// ---- the body -----------------------------------------------------------------

EntitySet* GhostImageBody_Set() {
  static EntitySet set;
  static bool made = (EntitySet_InitRuntime(&set, 4), true);
  (void)made;
  return &set;
}

GhostImageBody* GhostImageBody_FindByGuid(EntityGuid guid) {
  return static_cast<GhostImageBody*>(static_cast<PlacedObject*>(EntitySet_FindRuntimeByGuid(GhostImageBody_Set(), guid)));
}

GhostImageBody::GhostImageBody(EntityGuid id) : EntityCore(kGhostImageClassId, id), PlacedObject(id) {
  hook.body = this;
  // The ghost's place is kept in ghostPosition and ghostRotation, so the base's history is
  // released here. The null keeps later code from using the freed block.
  if (history) {
    TransformHistory_Free(history);
    Heap_Free(history);
    history = nullptr;
  }
  EntitySet_InsertRuntimeUnique(GhostImageBody_Set(), this);
}

// The order matters. The hook is unlisted first so that the renderer cannot call into a dying
// body, and the partner pointer is cleared before its model is deleted. The bone effect's id lives
// in the controller, so the effect is queued for removal before the controller goes, and the
// controller, made with the model, goes before the model.
GhostImageBody::~GhostImageBody() {
  BodyRenderHook_Unlist(&hook);
  if (g_ghost.partnerModel && g_ghost.partnerModel == model) g_ghost.partnerModel = nullptr;
  if (probe) {
    PlaneProbe_Finish(probe);
    Fx_QueueRemove(&probe->boneEffectId);
    PlaneProbe_Destroy(probe);
  }
  delete model;
  EntitySet_RemoveRuntimeBoth(GhostImageBody_Set(), this);
  PlacedObject_LeaveQuerySet(this);
}

bool GhostImageBody::HandleMessage(NetMessage* m) { return GhostImageBody_HandleMessage(this, m); }
void GhostImageBody::Update() { GhostImageBody_Update(this); }
void GhostImageBody::SubmitForRender() { GhostImageBody_Draw(this); }
void GhostImageBody::GetBounds(Aabb* out) { GhostImageBody_UpdateBounds(this, out); }

// The body takes the message's target as its guid and handles the same message at once. If that
// state is refused, the body is still returned, with no copy made.
RuntimeObject* GhostImageBody_CreateOnState(NetMessage* m) {
  if (!m || m->type != 152) return nullptr;
  auto* body = new (std::nothrow) GhostImageBody(m->target);
  if (body) body->HandleMessage(m);
  return body;
}

bool GhostImageBody_HandleMessage(GhostImageBody* b, NetMessage* m) {
  if (!m || m->type != 152) return RuntimeObject_HandleMessage(b, m);
  // An empty state is taken and changes nothing.
  if (!m->payload || m->payloadLength == 0) return true;
  GhostImageState s;
  // The ghost is the host's, or the machine's whose player it copies.
  if (!GameMessage_FromHostOrOwner(m, b->guid) || !GhostImageState_Read(m->payload, m->payloadLength, &s)) return true;
  b->characterGuid = s.character;
  if (s.visible) {
    // The flag keeps the body from entering the update set twice. Hiding does not take it out,
    // because the dissolve still has to be advanced afterwards.
    if (!(b->runtimeFlags & kRuntimeInUpdateSet)) {
      EntitySet_InsertRuntime(EntitySets_RuntimeUpdate(), b);
      b->runtimeFlags |= kRuntimeInUpdateSet | kRuntimeWantsUpdates;
    }
    // b->visible still holds the previous state here. A ghost that reappears starts as not shown,
    // so GhostImageBody_Update brings it in by its distance tests, and a dissolve left from the
    // last hiding is ended first.
    if (!b->visible) {
      b->shown = false;
      if (b->probe && b->probe->state != kPlaneProbeSolid) PlaneProbe_Finish(b->probe);
    }
    GameObject* character = GameObject_FindByGuid(s.character);
    ModelInstance* source = character ? AttachNode_AsModelInstance(character->GetModelInstance()) : nullptr;
    // An existing copy is refreshed in place, so the controller made with it keeps a valid model.
    // When the character or its model is not found, the old copy and its place stay as they are.
    if (source) {
      // The copy keeps the pose the character has now, held still.
      if (!b->model) b->model = ModelInstance_CopyConstruct(source);
      else b->model->CopyFrom(source, false, 0, false);
      if (b->model) {
        ModelInstance_SetStateFlag(b->model, true, true);
        b->ghostPosition = s.position;
        Quat_ToMatrix3(s.orientation, &b->ghostRotation);
        if (b->model->animSet.root) b->model->animSet.root->HandleCommand(1, nullptr);
        // Without the shared definition the ghost shows and hides at once.
        const AttribSet* dissolve = Blueprint_FindProperty(kGhostDissolveTable, kGhostDissolveEntry);
        if (!b->probe && dissolve) b->probe = PlaneProbe_Create(dissolve, b->model, kGhostDissolveEntry);
      }
    }
  } else if (b->visible && b->shown && b->probe) {
    // Hidden by the state while on view, the ghost goes at speed 1 with effects; a player or
    // camera coming too near takes it away at 8 without them, in GhostImageBody_Update. One
    // already withdrawn has nothing left to dissolve.
    GhostDissolve(b, 1.0f, true);
  }
  const bool changed = b->visible != s.visible;
  b->visible = s.visible;
  if (changed) GhostTrace(b, s.visible ? "placed" : "hidden");
  return true;
}

void GhostImageBody_Update(GhostImageBody* b) {
  const bool wasShown = b->shown;
  const uint32_t before = b->probe ? b->probe->state : 9u;
  if (b->visible && b->model) {
    ModelInstance_Update(b->model, GameClock_Step());
    if (b->model->animSet.changeCounter != b->lastAnimCounter) {
      b->lastAnimCounter = b->model->animSet.changeCounter;
      ModelInstance_ProcessAnimEvents(b->model);
    }
  }
  // While the state says hidden, these tests are skipped and only the dissolve below goes on. Each
  // branch starts its transition only when shown flips, so a running one is not started again
  // every frame.
  if (b->visible) {
    if (GhostNearestPlayer(b->ghostPosition) > kGhostPlayerClearance && GhostCameraClear(b->ghostPosition)) {
      if (!b->shown && b->probe) {
        GhostReattachBoneEffect(b);
        PlaneProbe_BeginFall(b->probe, 8.0f, false);
      }
      b->shown = true;
    } else {
      if (b->shown && b->probe) GhostDissolve(b, 8.0f, false);
      b->shown = false;
    }
  }
  b->notSolid = false;
  if (b->probe) {
    if (b->probe->mode == 2 || b->probe->mode == 3) PlaneProbe_UpdatePlaneMode(b->probe);
    else PlaneProbe_Update(b->probe);
    // Finishing comes before the state is read, so notSolid already reflects a transition that
    // ended in this frame.
    if (PlaneProbe_IsAtRest(b->probe)) PlaneProbe_Finish(b->probe);
    b->notSolid = b->probe->state != kPlaneProbeSolid;
  }
  // The renderer's model passes draw the ghost while it is shown or dissolving.
  if (GhostImageBody_Draw(b)) BodyRenderHook_List(&b->hook);
  else BodyRenderHook_Unlist(&b->hook);
  if (b->shown != wasShown) GhostTrace(b, b->shown ? "shown" : "withdrawn");
  else if (b->probe && (b->probe->state == kPlaneProbeRising || b->probe->state == kPlaneProbeFalling))
    GhostTrace(b, "dissolving");
  else if (b->probe && b->probe->state != before && (before == kPlaneProbeRising || before == kPlaneProbeFalling))
    GhostTrace(b, b->probe->state == kPlaneProbeDissolved ? "dissolved" : "solid");
  // The partner's ghost is the one another player's machine tints.
  if (!NetGame_IsNetworked() || GamePlayerLocal_Get()->LocalPlayerEntityId() == 999 ||
      GhostIsLocalPlayers(b->characterGuid))
    return;
  // notSolid holds the claim until the dissolve is over. The release checks for this body's own
  // model, so one ghost does not clear another's claim.
  if ((b->visible && b->shown) || b->notSolid) g_ghost.partnerModel = b->model;
  else if (g_ghost.partnerModel == b->model) g_ghost.partnerModel = nullptr;
}

// Draws nothing: it answers whether the ghost has to be drawn, both for listing the hook and for
// the hook's IsActive. A hidden or withdrawn ghost still counts while its dissolve runs; otherwise
// it would vanish at once.
bool GhostImageBody_Draw(GhostImageBody* b) {
  if (!b->model || GamePlayerLocal_Get()->LocalPlayerEntityId() == 999) return false;
  const bool dissolving = b->probe && b->probe->state != kPlaneProbeSolid && !PlaneProbe_IsAtRest(b->probe);
  return (b->visible && b->shown) || dissolving;
}

void GhostImageBody_DrawModel(GhostImageBody* b) {
  if (!b->model) return;
  ModelInstance_SetTransform(b->model, b->ghostPosition, b->ghostRotation);
  if (!b->probe || !PlaneProbe_Check(b->probe)) {
    // Solid (or without a dissolve definition) the model draws as any
    // other, each pass its own submeshes.
    ModelInstance_RefreshPose(b->model, 0, reinterpret_cast<void*>(intptr_t(-1)));
    return;
  }
  // Dissolving either way, the pose is made ready for the skin-effect pass,
  // which draws the model through the noise with the controller's values.
  ModelInstance_RefreshPose(b->model, kGhostPoseOnly, nullptr);
  const uint32_t frame = FrameClock_Get().frameCounter;
  // The hook can be called several times in a frame. In frame 120 the first call stores 120 and
  // queues the draw; later calls find 120 stored and render the plane effect directly, unless the
  // controller is at rest.
  if (b->hook.drawnFrame != frame) {
    b->hook.drawnFrame = frame;
    PlaneProbe_QueueDraw(b->probe, b->model);
  } else if (!PlaneProbe_IsAtRest(b->probe)) {
    SceneService_Get()->PlaneEffect_Render(b->model, b->probe);
  }
}

bool GhostRenderHook::IsActive() { return body && GhostImageBody_Draw(body); }
void GhostRenderHook::Render() {
  if (body) GhostImageBody_DrawModel(body);
}

// The transform is set here too, so the bounds do not depend on an earlier draw. Without a model
// the caller's box is left unchanged.
void GhostImageBody_UpdateBounds(GhostImageBody* b, Aabb* out) {
  if (!b->model) return;
  ModelInstance_SetTransform(b->model, b->ghostPosition, b->ghostRotation);
  ModelInstance_GetBounds(b->model, out);
}

// May be null. The model belongs to its body and is deleted with it, so fetch the pointer anew for
// each use.
ModelInstance* GhostImage_PartnerModel() { return g_ghost.partnerModel; }
bool* GhostImage_TraceFlag() { return &g_ghost.trace; }
void GhostImage_SetMaterialHook(bool installed) { g_ghost.materialHook = installed; }

bool GhostImage_ModelColour(const ModelInstance* model, float out4[4]) {
  // Null is tested on its own because partnerModel is null while no partner's ghost is on view,
  // and two nulls would match. On false out4 is untouched; otherwise the colour is opaque red.
  if (!g_ghost.materialHook || !model || model != g_ghost.partnerModel) return false;
  out4[0] = 1.0f;
  out4[1] = 0.0f;
  out4[2] = 0.0f;
  out4[3] = 1.0f;
  return true;
}
