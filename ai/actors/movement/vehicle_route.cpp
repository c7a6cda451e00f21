/*
 * Picks the spline a vehicle takes out of a GS2 node, measures its progress along it and fires the
 * spline's markers on the way. The functions keep no state of their own: the driven distance, the
 * target point, the preferred spline and the list of played markers belong to the caller. A drive
 * chooses a spline, then ramps the speed, advances the distance and runs the events frame by
 * frame. Played markers are stored by index, so the list has to be cleared when the spline
 * changes. The id 999 means no node, spline or entity throughout.
 */
#include "ai/actors/movement/vehicle_route.h"

#include "animation/services/engine_entity_service.h"
#include "entity/core/entity_core.h"
#include "entity/scripts/message_scripts.h"
#include "foundation/math/quat.h"
#include "foundation/memory/heap.h"
#include "foundation/time/random.h"
#include "network/base/net_message.h"

bool VehicleRouteEvents_Contains(const VehicleRouteEvents* e, uint32_t index) {
  for (uint32_t i = 0; i < e->count; ++i)
    if (e->indices[i] == index) return true;
  return false;
}

// Capacity goes 8, 16, 32 and so on. Duplicates are not looked for; the caller tests with
// VehicleRouteEvents_Contains first.
bool VehicleRouteEvents_Add(VehicleRouteEvents* e, uint32_t index) {
  if (e->count == e->capacity) {
    const uint32_t capacity = e->capacity ? e->capacity * 2 : 8;
    uint32_t* grown = static_cast<uint32_t*>(Heap_AllocArray(sizeof(uint32_t), capacity));
    // The old array is still in place here, so a failed allocation leaves the list valid and
    // unchanged.
    if (!grown) return false;
    for (uint32_t i = 0; i < e->count; ++i) grown[i] = e->indices[i];
    Heap_Free(e->indices);
    e->indices = grown;
    e->capacity = capacity;
  }
  e->indices[e->count++] = index;
  return true;
}

// The array is kept, so the next spline's events reuse its capacity.
void VehicleRouteEvents_Clear(VehicleRouteEvents* e) { e->count = 0; }

void VehicleRouteEvents_Free(VehicleRouteEvents* e) {
  Heap_Free(e->indices);
  *e = VehicleRouteEvents{};
}

// The view is looked up before the states are tested, so `out` is meaningful only when the result
// is true.
bool VehicleRoute_FindSpline(uint32_t splineId, GS2SplineView* out) {
  return splineId != 999 && EngineEntityService_Get()->GS2Spline_FindById(splineId, out) && out->ownState == 1 &&
         out->inheritedState == 1;
}

// Usable links are gathered first, at most 64 of them, so that the weights of stopped or missing
// splines do not enter the sum.
uint32_t VehicleRoute_ChooseSpline(uint32_t nodeId, uint32_t* preferred) {
  GS2NodeView node;
  if (nodeId == 999 || !EngineEntityService_Get()->GS2Node_FindView(nodeId, &node) || !node.links) return 999;
  uint32_t usable[64];
  float weights[64];
  uint32_t count = 0;
  float sum = 0.0f;
  GS2SplineView view;
  for (uint32_t i = 0; i < node.linkCount && count < 64; ++i) {
    if (!VehicleRoute_FindSpline(node.links[i], &view)) continue;
    usable[count] = node.links[i];
    // A node without a weight table gives a sum of 0, which leads to the uniform draw below.
    weights[count] = node.weights ? node.weights[i] : 0.0f;
    sum += weights[count];
    ++count;
  }
  if (count == 0) return 999;
  // A preference that does not leave this node is left set, and so still applies at a later one.
  if (preferred && *preferred != 999) {
    for (uint32_t i = 0; i < count; ++i)
      if (usable[i] == *preferred) {
        *preferred = 999;
        return usable[i];
      }
  }
  // A single way on leaves nothing to draw: the engine's random numbers are
  // kept for the choices that have one.
  if (count == 1) return usable[0];
  if ((node.flags2 & 0x8u) && sum > 0.0f) {
    // The draw is scaled to 0 up to the sum and falls into one weight's share. With weights 1 and
    // 3, a draw of 0.5 gives x = 2: the running total 1 is too small, 4 reaches it, and the second
    // spline is taken.
    const float x = float(Random_Next() >> 1) * (1.0f / 2147483648.0f) * sum;
    float running = 0.0f;
    for (uint32_t i = 0; i < count; ++i) {
      running += weights[i];
      if (x <= running) return usable[i];
    }
    return usable[count - 1];
  }
  return usable[(Random_Next() >> 1) % count];
}

bool VehicleRoute_NodeFrame(uint32_t nodeId, Vec3* position, Matrix3* basis) {
  GS2NodeView node;
  if (nodeId == 999 || !EngineEntityService_Get()->GS2Node_FindView(nodeId, &node)) return false;
  *position = node.position;
  Quat q;
  Quat_Decompress32(node.orientation, &q);
  Quat_ToMatrix3(q, basis);
  return true;
}

// Uses the same usability test as VehicleRoute_ChooseSpline, so true means that a choice at this
// node would not give 999.
bool VehicleRoute_NodeHasSplines(uint32_t nodeId) {
  GS2NodeView node;
  if (nodeId == 999 || !EngineEntityService_Get()->GS2Node_FindView(nodeId, &node) || !node.links) return false;
  GS2SplineView view;
  for (uint32_t i = 0; i < node.linkCount; ++i)
    if (VehicleRoute_FindSpline(node.links[i], &view)) return true;
  return false;
}

Vec3 VehicleRoute_PointAt(uint32_t splineId, float distance) {
  Vec3 point{0, 0, 0};
  Quat frame;
  float reached = 0.0f;
  EngineEntityService_Get()->GS2Spline_PointAtDistance(splineId, distance, &point, &frame, &reached);
  return point;
}

// Projects onto the straight line between the ends, not the curve. From (0,0,0) to (10,0,0), the
// point (4,3,0) gives 40 / 10 = 4, and a point beyond the end gives 10.
float VehicleRoute_ChordDistance(uint32_t splineId, const Vec3& point) {
  GS2SplineView view;
  if (!EngineEntityService_Get()->GS2Spline_FindById(splineId, &view)) return 0.0f;
  const Vec3 a = VehicleRoute_PointAt(splineId, 0.0f);
  const Vec3 chord = Vec3_Sub(VehicleRoute_PointAt(splineId, view.length), a);
  const float length = Vec3_Length(chord);
  // Start and end may coincide, as on a closed loop; dividing by that length would fail.
  if (!(length > 0.0f)) return 0.0f;
  const float along = Vec3_Dot(Vec3_Sub(point, a), chord) / length;
  return along < 0.0f ? 0.0f : along > length ? length : along;
}

// Markers need not be stored in order of distance, so the whole list is searched. With markers at
// 12 and 5 and a distance of 13, the first call fires the one at 5 and the next call the one at
// 12.
void VehicleRoute_RunSplineEvents(VehicleRouteEvents* played, uint32_t splineId, float distance) {
  EngineEntityService* gs2 = EngineEntityService_Get();
  GS2SplineView view;
  if (splineId == 999 || !gs2->GS2Spline_FindById(splineId, &view)) return;
  uint32_t best = 0xFFFFFFFFu;
  float bestDistance = 0.0f;
  for (uint32_t i = 0; i < view.markerCount; ++i) {
    GS2SplineMarker marker;
    if (VehicleRouteEvents_Contains(played, i) || !gs2->GS2Spline_GetMarker(splineId, i, &marker)) continue;
    if (best == 0xFFFFFFFFu || marker.distance < bestDistance) {
      best = i;
      bestDistance = marker.distance;
    }
  }
  if (best == 0xFFFFFFFFu || bestDistance > distance) return;
  gs2->GS2Spline_FireMarker(splineId, best);
  VehicleRouteEvents_Add(played, best);
}

float VehicleRoute_RampSpeed(float speed, float maxSpeed, float acceleration, float dt) {
  if (speed < maxSpeed) return speed + dt * acceleration > maxSpeed ? maxSpeed : speed + dt * acceleration;
  if (speed > maxSpeed) return speed - dt * acceleration < 0.0f ? 0.0f : speed - dt * acceleration;
  return speed;
}

// The distance grows by the real movement in space: from (0,0,0) to (3,0,4) adds 5. With dt at 0
// both outputs keep their values.
void VehicleRoute_Advance(uint32_t splineId, const Vec3& previous, const Vec3& position, float dt, float* distance,
                          Vec3* targetPoint) {
  if (!(dt > 0.0f)) return;
  *distance += Vec3_Length(Vec3_Sub(previous, position));
  *targetPoint = VehicleRoute_PointAt(splineId, *distance + kVehicleRouteLookAhead);
}

void VehicleRoute_FireEvent(uint32_t entityId, uint16_t key) {
  if (Entity* e = entityId != 999 ? Entity_FindByGuid(entityId) : nullptr) Entity_FireEventLinks(e, key);
}

void VehicleRoute_PostToVehicle(uint32_t vehicleId, uint16_t type) {
  Entity* vehicle = Entity_FindByGuid(vehicleId);
  if (!vehicle) return;
  NetMessage* m = NetMessage_Alloc(type, 0, vehicle->classId, nullptr);
  if (m) Entity_PostMessage(vehicle, m, kNetDestLocalObject);
}
