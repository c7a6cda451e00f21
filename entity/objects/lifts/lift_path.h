// The lift nodes and lift splines a lift travels along, as the lift sees
// them, and the path walks over them. Nodes and splines are entity classes
// of their own ("OrvexEntityClass_LiftNode", "OrvexEntityClass_LiftSpline");
// their owner installs a LiftPathService that finds them by GUID and walks
// the spline set. Without one no node or spline exists.
//
// A spline runs from its start node (position 0) to its end node (1); a
// node lists the splines that leave it. A lift's place is a spline and a
// path time t on it.
//
//   LiftPathService_Install(&chain);
//   EntityGuid s = spline; float t = 0.9f; bool r = false;
//   bool arrived = Lift_Advance(0.5f, &s, &t, &r, false, &pos, &rot, 999, &reached, false);
#pragma once
#include <cstdint>

#include "entity/core/entity_globals.h"
#include "foundation/math/matrix3.h"
#include "foundation/math/quat.h"
#include "foundation/math/vec.h"

class Entity;

constexpr uint8_t kLiftNodeStop = 0x1;         // a lift stops here
constexpr uint8_t kLiftNodeBlocksLinks = 0x2;  // a lift resting here blocks waypoint links

// Lift events (event-link keys).
constexpr uint16_t kLiftEventLeftNode = 115;
constexpr uint16_t kLiftEventReachedNode = 11;
constexpr uint16_t kLiftEventStoppedHere = 353;
constexpr uint16_t kLiftEventStarted = 116;
constexpr uint16_t kLiftEventStopped = 117;
constexpr uint16_t kLiftEventReversed = 118;

constexpr uint32_t kLiftSoundBackward = 0x1u;
struct LiftSoundPoint {
  float distance;  // along the spline
  uint32_t flags;  // bit 0: played when travelling backward
};

class LiftNode {
 public:
  virtual ~LiftNode() = default;
  // The node's entity, which fires the node's events (null: none).
  virtual Entity* NodeEntity() { return nullptr; }
  EntityGuid guid = kEntityGuidNone;
  uint8_t nodeFlags = 0;
  uint32_t splineCount = 0;               // outgoing splines
  const EntityGuid* splines = nullptr;    // their GUIDs
};

class LiftSpline {
 public:
  virtual ~LiftSpline() = default;
  // Whether the spline's entity runs (only running splines are followed).
  virtual bool IsRunning() { return true; }
  // The travel time in seconds (the one the spline's flags select).
  virtual float TravelTime() = 0;
  virtual float Length() = 0;
  // The position along the spline reached after `time` seconds.
  virtual float TimeToPosition(float time) = 0;
  // Position and rotation at a position along the spline; the rotation
  // comes in as the lift's current one.
  virtual void Evaluate(float position, Vec3* outPosition, Quat* inOutRotation) = 0;
  // Plays the sound of one of the sound points.
  virtual void PlaySoundAt(uint32_t /*index*/) {}
  EntityGuid guid = kEntityGuidNone;
  EntityGuid startNode = kEntityGuidNone;
  EntityGuid endNode = kEntityGuidNone;
  uint32_t soundCount = 0;
  const LiftSoundPoint* sounds = nullptr;
};

// The owner's lookups: entries pending destruction count as missing.
class LiftPathService {
 public:
  virtual ~LiftPathService() = default;
  virtual LiftNode* FindNode(EntityGuid /*guid*/) { return nullptr; }
  virtual LiftSpline* FindSpline(EntityGuid /*guid*/) { return nullptr; }
  // The spline set, in its own order.
  virtual uint32_t SplineCount() { return 0; }
  virtual LiftSpline* SplineAt(uint32_t /*index*/) { return nullptr; }
};
void LiftPathService_Install(LiftPathService* service);
LiftPathService* LiftPathService_Get();

// Null for 999, while the level is cleared, and when the service has none.
LiftNode* LiftNode_FindByGuid(EntityGuid guid);
LiftSpline* LiftSpline_FindByGuid(EntityGuid guid);
void Node_PlaySoundAt(LiftSpline* spline, uint32_t index);
// Forward: the first running spline of the node's outgoing list; backward:
// the first running spline of the set that ends at the node. Null: none.
LiftSpline* LiftSpline_NextFromNode(const LiftNode* node, bool reversed);

// Moves (s, t, r) on by dt seconds across nodes, carrying the time left
// over into the next spline; stops at a node with the stop flag (unless
// justStarted), at the target, at a missing node or at the end of the chain
// without ping-pong; turns round at the end with it. position and rotation
// come in as the lift's current transform and leave as the one at the new
// place (unchanged when the spline is missing). A spline whose travel time
// is 0 or less counts as arrival where the lift is; at most
// kLiftAdvanceMaxSteps node crossings are made in one call (the rest of the
// time is dropped). True when the lift arrived.
constexpr uint32_t kLiftAdvanceMaxSteps = 256;
bool Lift_Advance(float dt, EntityGuid* s, float* t, bool* r, bool pingPong, Vec3* position, Matrix3* rotation,
                  EntityGuid target, EntityGuid* reachedNode, bool justStarted);
// Position and rotation at path time t of a spline (the spline's time
// mapping and evaluation; the rotation passes through a quaternion).
void LiftSpline_EvaluateAt(LiftSpline* spline, float t, Vec3* position, Matrix3* rotation);

// Fires the events and plays the sound points passed between (A, x, ra)
// and (B, y, rb): nodes left (115) and reached (11, and 353 at arrival), on
// the node and on the lift. The walk visits each spline at most twice per
// direction's worth of the spline set, so a chain that closes or turns
// round always ends.
void Lift_FirePathEvents(Entity* lift, EntityGuid a, float x, bool ra, EntityGuid b, float y, bool rb,
                         bool arrived);

// Every path event also goes to this observer (tests, tools); null: none.
using LiftEventObserver = void (*)(Entity* entity, EntityGuid guid, uint16_t key);
void LiftPath_SetEventObserver(LiftEventObserver observer);
// Entity_FireEventLinks on the entity (when there is one) and the observer.
void LiftPath_FireEvent(Entity* entity, EntityGuid guid, uint16_t key);
