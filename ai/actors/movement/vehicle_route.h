// What the vehicles' route driving tasks share: the GS2 places they drive
// (through the engine entity service), the spline choice at a node, the
// events of the spline driven, and the vehicle's frame.
//
//   uint32_t spline = VehicleRoute_ChooseSpline(nodeId, &preferred);   // 999: none
//   VehicleRoute_RunSplineEvents(&played, spline, distance);           // one per call
#pragma once
#include <cstdint>

#include "foundation/math/matrix3.h"
#include "game/flow/game_message_kinds.h"

struct GS2SplineView;

// The indices of the current spline's events already run.
struct VehicleRouteEvents {
  uint32_t* indices = nullptr;
  uint32_t count = 0;
  uint32_t capacity = 0;
};
bool VehicleRouteEvents_Contains(const VehicleRouteEvents* e, uint32_t index);
// False without memory (the event is then not remembered).
bool VehicleRouteEvents_Add(VehicleRouteEvents* e, uint32_t index);
void VehicleRouteEvents_Clear(VehicleRouteEvents* e);
void VehicleRouteEvents_Free(VehicleRouteEvents* e);

// A spline is usable when it exists and runs (both its states 1).
bool VehicleRoute_FindSpline(uint32_t splineId, GS2SplineView* out);
// The spline out of the node (999: none): the preferred one when it is
// usable there (the preference is then cleared), else by the node's weights
// when its weighted flag (bit 3) is set and the usable weights sum above 0,
// else uniformly among the usable ones. Draws the engine's random numbers
// only when there are two usable splines or more.
uint32_t VehicleRoute_ChooseSpline(uint32_t nodeId, uint32_t* preferred);
// Where the node stands and its forward (third column of its orientation).
bool VehicleRoute_NodeFrame(uint32_t nodeId, Vec3* position, Matrix3* basis);
// Whether a usable spline leaves the node (no random number is drawn).
bool VehicleRoute_NodeHasSplines(uint32_t nodeId);
// The spline's point at the distance (the origin when it has none).
Vec3 VehicleRoute_PointAt(uint32_t splineId, float distance);
// The distance of the point's projection on the chord from the spline's
// start to its end point, clamped to the chord.
float VehicleRoute_ChordDistance(uint32_t splineId, const Vec3& point);
// Among the spline's events not yet run, the one nearest the start runs
// when the driven distance has reached it; at most one per call.
void VehicleRoute_RunSplineEvents(VehicleRouteEvents* played, uint32_t splineId, float distance);
// The speed ramp: towards the maximum by acceleration x dt; above it down
// by as much, never below 0.
float VehicleRoute_RampSpeed(float speed, float maxSpeed, float acceleration, float dt);
// With dt > 0: the distance grows by the frame's displacement and the target
// point becomes the spline's point 5 m beyond it.
void VehicleRoute_Advance(uint32_t splineId, const Vec3& previous, const Vec3& position, float dt, float* distance,
                          Vec3* targetPoint);
// Fires the entity's event links under the key (nothing for a missing one).
void VehicleRoute_FireEvent(uint32_t entityId, uint16_t key);
// Posts a bodiless message to the vehicle's own id.
void VehicleRoute_PostToVehicle(uint32_t vehicleId, uint16_t type);

// The event link keys and messages of the route driving.
constexpr uint16_t kVehicleRouteArrivedKey = 11;
constexpr uint16_t kVehicleRouteLeftKey = 115;
constexpr uint16_t kVehicleMessageStopped = kGameMsgVehicleStopped;
constexpr uint16_t kVehicleMessageStarting = kGameMsgVehicleStarting;
constexpr uint16_t kVehicleMessageDrive = kGameMsgVehicleDrive;
constexpr uint16_t kVehicleMessageHalt = kGameMsgVehicleHalt;
constexpr uint16_t kVehicleMessageStopNode = kGameMsgVehicleStopNode;
constexpr uint16_t kVehicleMessageMaxSpeed = kGameMsgVehicleMaxSpeed;
constexpr uint16_t kVehicleMessagePreferredSpline = kGameMsgVehiclePreferredSpline;
constexpr uint16_t kVehicleMessageHaltNow = kGameMsgVehicleHaltNow;
constexpr uint16_t kVehicleMessageHaltLater = kGameMsgVehicleHaltLater;
constexpr uint32_t kVehicleMaxSpeedKey = 0xF47E3E41u;
constexpr uint32_t kVehicleAccelerationKey = 0xF0115480u;
constexpr float kVehicleRouteLookAhead = 5.0f;
