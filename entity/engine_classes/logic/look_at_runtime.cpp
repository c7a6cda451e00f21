/*
 * Measures on one machine whether the point is being looked at and turns changes of the result
 * into reports. Message 153 fills the state through HandleMessage; Update then counts down a
 * single timer, which paces requests for the state until it arrives and evaluations afterwards.
 * Evaluate borrows the view service's current view, runs the range, screen or cone and facing
 * tests before the costlier ray casts, and puts the remembered view back. The view service and the
 * hook are file-wide pointers shared by the runtime objects.
 */
#include "entity/engine_classes/logic/look_at_runtime.h"

#include <cmath>
#include <cstring>
#include <new>

#include "animation/services/camera_service.h"
#include "entity/core/entity_set.h"
#include "entity/players/player_entity.h"
#include "foundation/math/screen_vector.h"
#include "foundation/time/clock.h"
#include "foundation/time/random.h"
#include "network/base/net_game.h"
#include "network/base/net_message.h"
#include "physics/geometry/ray_query.h"
#include "physics/queries/ray_cast.h"
#include "physics/world/world_collision.h"

namespace {
// The reference field of view: 1 / (2 atan2(9, 16)).
const float kLookAtReferenceFov = 1.0f / (2.0f * std::atan2(9.0f, 16.0f));

LookAtViewService g_defaultViews;
LookAtViewService* g_views = &g_defaultViews;
LookAtViewHook g_viewHook = nullptr;

float LookAtF32(const uint8_t* p, uint32_t offset) {
  float v;
  std::memcpy(&v, p + offset, 4);
  return v;
}
uint32_t LookAtU32(const uint8_t* p, uint32_t offset) {
  uint32_t v;
  std::memcpy(&v, p + offset, 4);
  return v;
}

bool LookAtRouteToHost(LookAtTriggerRuntime* o, uint16_t type, const void* payload, uint32_t size, EntityGuid target) {
  NetMessage* m = NetMessage_Alloc(type, size, kLookAtTriggerClassId, payload);
  if (!m) return false;
  m->destination = o->guid;
  m->target = target;
  return NetMessage_Route(m, true, true);
}

// Whether the range, screen or cone and facing tests pass for the camera.
bool LookAtTestsPass(LookAtTriggerRuntime* o, const LookAtCamera& c, Vec3* d, float* dist) {
  *d = Vec3_Sub(o->point, c.position);
  *dist = std::sqrt(Vec3_LengthSq(*d));
  // A camera exactly on the point leaves d as the zero vector instead of dividing by zero; every
  // cosine taken from it is then 0.
  if (*dist != 0.0f) *d = Vec3{d->x / *dist, d->y / *dist, d->z / *dist};
  float maxD = o->maxDistance, minD = o->minDistance;
  if (o->flags & kLookAtZoomScales) {
    // The fallback field of view of ViewCamera, atan2(9, 16) or about 0.512, gives k = 1. Half
    // that value gives k = 2, so limits of 2 and 10 become 4 and 20 and a zoomed view may look
    // from twice as far.
    const float k = 1.0f / (c.fov * 2.0f * kLookAtReferenceFov);
    maxD *= k;
    minD *= k;
  }
  if (*dist > maxD || *dist < minD) return false;
  if (o->flags & kLookAtScreenTest) {
    Vec3 p = o->point;
    // A point behind the camera may project into the picture too, so a positive depth is required;
    // the negated comparison also turns away a NaN depth.
    if (!g_views->ProjectToScreen(&p) || !(p.z > 0.0f)) return false;
    const float ax = std::fabs(p.x - 0.5f), ay = std::fabs(p.y - 0.5f);
    // Offsets are taken from the middle of a picture one unit wide and high. A margin of 0.1 gives
    // an edge of 0.45, so x and y must lie between 0.05 and 0.95. A centre of 0.2 then cuts out
    // the square between 0.4 and 0.6; a centre of 0 cuts out nothing.
    const float edge = (1.0f - o->margin) * 0.5f;
    if (ax > edge || ay > edge) return false;
    const float half = o->centre * 0.5f;
    if (ax < half && ay < half) return false;
  } else {
    const float cosine = Vec3_Dot(*d, Matrix3_Column(c.rotation, 2));
    if (cosine < o->margin || cosine > o->centre) return false;
  }
  // d runs from the camera to the point, so it is reversed before it is compared with the point's
  // facing. A threshold of 0.5 wants the camera within 60 degrees of that facing; 1 or more
  // switches the test off.
  if (o->facingThreshold < 1.0f && Vec3_Dot(Vec3{-d->x, -d->y, -d->z}, o->facing) < o->facingThreshold) return false;
  return true;
}

// Casts along d against the world and then against the instances; the point is in sight when
// neither is hit. Both casts end at dist, so geometry behind the point does not hide it.
bool LookAtInSight(const LookAtCamera& c, const Vec3& d, float dist) {
  RayQuery q{};
  q.origin = c.position;
  q.direction = d;
  q.maxDistance = dist;
  q.flags = 8;
  q.includeMask = -1;
  RayHit hit{};
  hit.distance = dist;
  hit.partIndex = hit.subObjectId = -1;
  if (WorldCollision_RayCast(q, &hit)) return false;
  RayHit instances{};
  instances.distance = dist;
  instances.partIndex = instances.subObjectId = -1;
  return !Instances_RayCast(q, &instances);
}
}  // namespace

bool LookAtViewService::ViewCamera(LookAtCamera* out) {
  ScreenServices& screen = ScreenServices_Get();
  out->position = screen.CameraPosition();
  // Only the forward axis is read from the rotation.
  const Vec3 f = screen.CameraForward();
  out->rotation = Matrix3_Identity();
  out->rotation.m[0][2] = f.x;
  out->rotation.m[1][2] = f.y;
  out->rotation.m[2][2] = f.z;
  float fov = 0.0f;
  out->fov = CameraService_Get()->VerticalFieldOfView(&fov) ? fov : 1.0f / (2.0f * kLookAtReferenceFov);
  return true;
}

bool LookAtViewService::ProjectToScreen(Vec3* point) { return Camera_ProjectToScreen(point, false); }

void LookAtViews_Install(LookAtViewService* service) { g_views = service ? service : &g_defaultViews; }
LookAtViewService* LookAtViews_Get() { return g_views; }
void LookAtViewHook_Install(LookAtViewHook hook) { g_viewHook = hook; }

LookAtTriggerRuntime::LookAtTriggerRuntime(EntityGuid id) : EntityCore(kLookAtTriggerClassId, id), RuntimeObject(id) {
  EntitySet_InsertRuntime(EntitySets_RuntimeUpdate(), this);
  runtimeFlags |= kRuntimeInUpdateSet | kRuntimeWantsUpdates;
}

bool LookAtTriggerRuntime::HandleMessage(NetMessage* m) { return LookAtTriggerRuntime_HandleMessage(this, m); }
void LookAtTriggerRuntime::Update() { LookAtTriggerRuntime_Update(this); }

RuntimeObject* LookAtTriggerRuntime_Create(NetMessage* m) {
  if (!m || m->type != 153) return nullptr;
  auto* o = new (std::nothrow) LookAtTriggerRuntime(m->target);
  if (!o) return nullptr;
  // The result is ignored: a state that is too short still leaves an object, which asks for the
  // state itself from its updates.
  o->HandleMessage(m);
  return o;
}

bool LookAtTriggerRuntime_HandleMessage(LookAtTriggerRuntime* o, NetMessage* m) {
  if (!m || m->type != 153) return RuntimeObject_HandleMessage(o, m);
  if (m->payload) {
    // A state shorter than its 56 bytes is dropped whole; no payload at all
    // keeps the defaults.
    if (m->payloadLength < kLookAtStateBytes) return true;
    const uint8_t* p = static_cast<const uint8_t*>(m->payload);
    o->maxDistance = LookAtF32(p, 0);
    o->minDistance = LookAtF32(p, 4);
    o->margin = LookAtF32(p, 8);
    o->centre = LookAtF32(p, 12);
    o->facingThreshold = LookAtF32(p, 16);
    o->mode = LookAtU32(p, 20);
    o->playerIndex = LookAtU32(p, 24);
    o->point = Vec3{LookAtF32(p, 28), LookAtF32(p, 32), LookAtF32(p, 36)};
    o->facing = Vec3{LookAtF32(p, 40), LookAtF32(p, 44), LookAtF32(p, 48)};
    o->flags = (o->flags & ~0xFu) | (LookAtU32(p, 52) & 0xFu);
  }
  o->flags |= kLookAtStateReceived;
  o->timer = 0.2f * Random_NextUnit();
  return true;
}

void LookAtTriggerRuntime_Update(LookAtTriggerRuntime* o) {
  const float step = GameClock_Step();
  if (!(o->flags & kLookAtStateReceived)) {
    o->timer -= step;
    if (o->timer > 0.0f) return;
    o->timer = 1.0f;
    // The host answers the machine of the player named as target: the local
    // player, as the loader's own request names it.
    LookAtRouteToHost(o, 156, nullptr, 0, NetGame_LocalPlayerId());
    return;
  }
  if (!EntityCore_IsRunning(o) || !((o->mode & 1) || o->mode == 4)) return;
  o->timer -= step;
  if (o->timer > 0.0f) return;
  // Adding instead of assigning carries the overshoot over: a timer at -0.03 goes on from 0.17, so
  // the average stays at five evaluations a second.
  o->timer += 0.2f;
  LookAtTriggerRuntime_Evaluate(o);
}

// Counts afresh and reports the old and new count as a pair, which lets the entity add up
// differences from several machines. While the level is clearing no player is walked, so the count
// falls to 0 and a nonzero old count is withdrawn by the report.
void LookAtTriggerRuntime_Evaluate(LookAtTriggerRuntime* o) {
  const int32_t old = o->count;
  o->count = 0;
  const uint32_t remembered = g_views->CurrentView();
  const bool invert = (o->flags & kLookAtInvert) != 0;
  if (!EntityLevel_IsClearing()) {
    EntitySetListWalk walk(PlayerEntities_Registry(), true);
    uint32_t j = 0;
    while (void* member = walk.Next()) {
      Entity* player = static_cast<Entity*>(member);
      if (j != 0 || !((o->mode & 1) || player->guid == 1000 + o->playerIndex)) {
        ++j;
        continue;
      }
      if (g_viewHook && !g_viewHook(j)) {
        ++j;
        continue;
      }
      g_views->SetCurrentView(j);
      LookAtCamera camera;
      if (!g_views->ViewCamera(&camera)) {
        ++j;
        continue;
      }
      Vec3 d{0, 0, 0};
      float dist = 0.0f;
      if (!LookAtTestsPass(o, camera, &d, &dist)) {
        if (invert) ++o->count;
        continue;
      }
      const bool visible = !(o->flags & kLookAtLineOfSight) || LookAtInSight(camera, d, dist);
      if (visible != invert) ++o->count;
      ++j;
    }
  }
  g_views->SetCurrentView(remembered);
  if (o->count != old) {
    const int32_t report[2] = {old, o->count};
    LookAtRouteToHost(o, 173, report, kLookAtReportBytes, o->guid);
  }
}
