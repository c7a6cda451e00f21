/*
 * Drives a tank along a graph of nodes and splines as a twelve-state machine. Update is the
 * per-frame driver: it refreshes the vehicle pointer, lets disablement, targets and a pending halt
 * change the state first, runs the current state, then passes heading, drive mode and speed on to
 * the brain and the vehicle service. SetState does the leaving work of the old state before the
 * entry work of the new one, and that is where node and spline move on. The id 999 means none for
 * vehicles, nodes, splines and targets. Save and Load walk the same field order, so a change to
 * one needs the matching change in the other.
 */
#include "ai/actors/movement/tank_move_task.h"

#include <cmath>
#include <cstring>

#include "ai/actors/brains/ai_vehicle_brain.h"
#include "ai/actors/perception/ai_vehicle_targeting.h"
#include "ai/behaviour/core/bt_messages.h"
#include "ai/behaviour/core/bt_owner.h"
#include "animation/services/engine_entity_service.h"
#include "animation/services/vehicle_service.h"
#include "app/console.h"
#include "entity/core/entity_core.h"
#include "foundation/math/quat.h"
#include "foundation/streams/chunk_stream.h"
#include "foundation/streams/record_reader.h"
#include "foundation/time/clock.h"
#include "game/entities/base/entity_registries.h"
#include "network/base/net_message.h"

namespace {

constexpr float kTankHeadingSecondsPerRadian = 1.25f;
constexpr float kTankEndReachedSq = 0.5f;
// A cosine: 0.95 is about 18 degrees, used both for chords that line up and for the hull having
// reached a direction.
constexpr float kTankStraightDot = 0.95f;
constexpr float kTankRollSpeed = 8.0f;
constexpr float kTankRollRamp = 1.5f;
constexpr float kTankTurnRise = 0.4f;
constexpr float kTankTurnTop = 0.8f;
constexpr float kTankTurnLow = 0.25f;
constexpr float kTankFaceRate = 0.8f;
// Compared with two kinds of squared distance. Between positions it is about 0.32 units; between
// unit directions |a-b|^2 = 2 - 2cos, so 0.1 again means cos 0.95, about 18 degrees.
constexpr float kTankAlignedSq = 0.1f;

// Rounding can push the dot product of two unit vectors just past 1, where acos returns NaN, so
// each acos argument here passes through this clamp or has been clamped already.
float TankClamp1(float v) { return v < -1.0f ? -1.0f : v > 1.0f ? 1.0f : v; }
// Zero while the frame clock is paused, whatever the time scale says.
float TankScale() { return FrameClock_Get().paused ? 0.0f : Time_GetScale(); }

void TankWriteV3(ChunkWriter* w, const Vec3& v) {
  ChunkWriter_WriteF32(w, v.x);
  ChunkWriter_WriteF32(w, v.y);
  ChunkWriter_WriteF32(w, v.z);
}

Vec3 TurnedAbout(const Vec3& axis, float angle, const Vec3& v) {
  Quat q;
  Quat_FromAxisAngle(&q, axis, angle);
  return Quat_Rotated(q, v);
}

// On false, start and end are not written. Callers pass uninitialised vectors, so they must test
// the result before reading them.
bool SplineEnds(uint32_t splineId, GS2SplineView* view, Vec3* start, Vec3* end) {
  if (splineId == 999 || !EngineEntityService_Get()->GS2Spline_FindById(splineId, view)) return false;
  *start = VehicleRoute_PointAt(splineId, 0.0f);
  *end = VehicleRoute_PointAt(splineId, view->length);
  return true;
}

}  // namespace

TankMoveTask::TankMoveTask(BTInstance* instance, uint32_t type, AIVehicleBrain* brain)
    : BTNode(instance, type), brain(brain) {
  // Without a brain both ids stay 999, and FindVehicle then never looks anything up.
  if (brain) {
    node = brain->currentNodeId;
    vehicleId = brain->owner ? brain->owner->GetGuid() : 999;
  }
}

TankMoveTask::~TankMoveTask() { VehicleRouteEvents_Free(&played); }

// Looks the entity up again by id rather than trusting the stored pointer, which could outlive the
// entity. An entity of another class counts as no vehicle.
bool TankMoveTask::FindVehicle() {
  Entity* e = vehicleId != 999 ? VehicleRegistry_Find(vehicleId) : nullptr;
  vehicle = e && e->classId == kVehicleClassTank ? e : nullptr;
  return vehicle != nullptr;
}

// False without a vehicle, leaving the outputs as they were; it relies on FindVehicle having run.
bool TankMoveTask::Frame(Vec3* position, Matrix3* basis) {
  return vehicle && VehicleService_Get()->Vehicle_Transform(vehicleId, position, basis);
}

uint32_t TankMoveTask::Choose(uint32_t nodeId) { return VehicleRoute_ChooseSpline(nodeId, &preferredSpline); }

bool TankMoveTask::Start() {
  BTNode::Start();
  FindVehicle();
  // The state is 0 on a fresh task, so this has no leaving work to do; entering state 1 only picks
  // the spline, and the first Update places the tank.
  if (node != 999) SetState(1);
  VehicleService* vehicles = VehicleService_Get();
  maxSpeed = vehicles->Vehicle_BlueprintFloat(vehicleId, kVehicleMaxSpeedKey, 15.0f);
  acceleration = vehicles->Vehicle_BlueprintFloat(vehicleId, kVehicleAccelerationKey, 1.5f);
  Matrix3 basis;
  Frame(&previousPosition, &basis);
  VehicleRouteEvents_Clear(&played);
  return true;
}

// True means the message was consumed. Foreign types, other machines' messages and short payloads
// all return false before any field changes.
bool TankMoveTask::HandleMessage(NetMessage* m) {
  if (!m) return false;
  const uint16_t type = m->type;
  const bool own = type == kVehicleMessageDrive || type == kVehicleMessageHalt || type == kVehicleMessageStopNode ||
                   type == kVehicleMessageMaxSpeed || type == kVehicleMessagePreferredSpline;
  if (!own) return false;
  if (m->sender != kNetMachineLocal) {
    Console_PrintfNarrow("Message %u for the tank drive task of %u from machine %u refused", uint32_t(type), vehicleId,
                         m->sender);
    return false;
  }
  // The maximum speed message needs five bytes: a four-byte float and a flag byte. Drive and halt
  // carry nothing that is read.
  const uint32_t need = type == kVehicleMessageMaxSpeed ? 5
                        : type == kVehicleMessageStopNode || type == kVehicleMessagePreferredSpline ? 4
                                                                                                     : 0;
  if (need && (!m->payload || m->payloadLength < need)) {
    Console_PrintfNarrow("Message %u for the tank drive task of %u dropped: %u payload bytes, %u needed",
                         uint32_t(type), vehicleId, uint32_t(m->payloadLength), need);
    return false;
  }
  switch (type) {
    case kVehicleMessageDrive:
      // A disabled tank ignores the order, since the next Update would put it straight back into
      // state 10.
      if (!VehicleService_Get()->Vehicle_Disabled(vehicleId)) SetState(2);
      break;
    case kVehicleMessageHalt:
      // The request is only remembered here; Update acts on it once haltImmediately is set.
      if (!haltImmediately) haltPending = 1;
      else if (state != 10) SetState(10);
      break;
    case kVehicleMessageStopNode:
      stopNode = BTMessage_Word(m, 0);
      break;
    case kVehicleMessageMaxSpeed: {
      const uint32_t word = BTMessage_Word(m, 0);
      float value;
      // The word holds the float's bits, so they are copied rather than converted.
      std::memcpy(&value, &word, 4);
      maxSpeed = value;
      // A nonzero flag byte makes the new limit the current speed at once, skipping the ramp.
      if (BTMessage_Byte(m, 4)) speed = value;
      break;
    }
    default:
      preferredSpline = BTMessage_Word(m, 0);
      break;
  }
  return true;
}

// Moves distance and targetPoint on from the last two vehicle positions. Without a transform both
// keep their values.
void TankMoveTask::Advance(float dt) {
  Vec3 position;
  Matrix3 basis;
  if (Frame(&position, &basis)) VehicleRoute_Advance(spline, previousPosition, position, dt, &distance, &targetPoint);
}

void TankMoveTask::RampSpeed(float dt) { speed = VehicleRoute_RampSpeed(speed, maxSpeed, acceleration, dt); }

Vec3 TankMoveTask::Velocity() {
  Vec3 position;
  Matrix3 basis;
  if (!Frame(&position, &basis)) return Vec3{0, 0, 0};
  return Vec3_Scale(Vec3_Normalized(Vec3_Sub(targetPoint, position)), speed);
}

// Measures from the target point, not the hull, and accepts about 0.71 units. The hull may still
// be short of the end, which is why states 3 and 6 drive the remainder.
bool TankMoveTask::AtSplineEnd() {
  GS2SplineView view;
  Vec3 a, b;
  return SplineEnds(spline, &view, &a, &b) && Vec3_DistanceSq(targetPoint, b) < kTankEndReachedSq;
}

// Besides answering, this stores the chosen nextSpline, which SetState takes over on leaving state
// 3 or 6. It must therefore run before either state is entered.
bool TankMoveTask::MustStopAtEnd() {
  GS2SplineView view, next;
  Vec3 a, b, c, d;
  if (!SplineEnds(spline, &view, &a, &b)) return true;
  nextSpline = view.endNode != 999 ? Choose(view.endNode) : 999;
  if (view.endNode == 999 || !SplineEnds(nextSpline, &next, &c, &d) || next.endNode == 999) return true;
  // Compares straight chords, not tangents: this spline's start to end against its end to the next
  // one's end. A bend of 10 degrees gives 0.985 and rolls on; 90 degrees gives 0 and stops. The
  // negated test also turns a NaN into a stop.
  return !(Vec3_Dot(Vec3_Normalized(Vec3_Sub(b, a)), Vec3_Normalized(Vec3_Sub(d, b))) > kTankStraightDot);
}

void TankMoveTask::TurnSetUp(const Vec3& goal) {
  // A turn comes before a fresh spline, so progress and played events restart even when there is
  // no transform to turn from.
  distance = 0.0f;
  VehicleRouteEvents_Clear(&played);
  turnGoal = Vec3_Normalized(goal);
  Vec3 position;
  Matrix3 basis;
  if (!Frame(&position, &basis)) return;
  const Vec3 forward = Matrix3_Column(basis, 2);
  const Vec3 up = Vec3_Normalized(Matrix3_Column(basis, 1));
  const float angle = std::acos(TankClamp1(Vec3_Dot(forward, turnGoal)));
  // These two directions mark where the turn rate stops rising and where it starts falling. For a
  // 90 degree turn they lie 27 and 76.5 degrees from the current forward.
  turnDirection1 = TurnedAbout(up, 0.3f * angle, forward);
  turnDirection2 = TurnedAbout(up, 0.85f * angle, forward);
  turnPhase = 0;
  turnRate = kTankTurnLow;
}

void TankMoveTask::UpdateTurnRate(float dt) {
  Vec3 position;
  Matrix3 basis;
  if (!Frame(&position, &basis)) return;
  const Vec3 forward = Matrix3_Column(basis, 2);
  if (turnPhase == 0) {
    turnRate += dt * kTankTurnRise;
    if (turnRate > kTankTurnTop) turnRate = kTankTurnTop;
    if (Vec3_Dot(forward, turnDirection1) > kTankStraightDot) turnPhase = 1;
  } else if (turnPhase == 1) {
    if (Vec3_Dot(forward, turnDirection2) > kTankStraightDot) turnPhase = 2;
  } else {
    turnRate -= dt * kTankTurnRise;
    if (turnRate < kTankTurnLow) turnRate = kTankTurnLow;
  }
  // The sign follows the side of the goal, read from its dot product with the hull's first axis;
  // the size is the turn rate.
  if (brain) brain->steering = Vec3_Dot(Matrix3_Column(basis, 0), turnGoal) > 0.0f ? turnRate : -turnRate;
}

// Returns the goal direction itself unless it lies more than about 162 degrees from forward on the
// ground plane. Then it returns a direction half the angle away: a goal exactly behind gives 90
// degrees. Callers ask again each frame, so the real goal takes over once the hull has come round
// far enough.
Vec3 TankMoveTask::FlatHeading(const Vec3& goal) {
  Vec3 position;
  Matrix3 basis;
  if (!Frame(&position, &basis)) return Vec3_Normalized(goal);
  const Vec3 forward = Matrix3_Column(basis, 2);
  const Vec3 g = Vec3_Normalized(Vec3{goal.x, 0.0f, goal.z});
  const Vec3 f = Vec3_Normalized(Vec3{forward.x, 0.0f, forward.z});
  const float c = TankClamp1(Vec3_Dot(f, g));
  if (c >= -0.95f) return Vec3_Normalized(goal);
  // Nearly behind: through a side direction rather than straight round.
  return TurnedAbout(Vec3_Normalized(Matrix3_Column(basis, 1)), 0.5f * std::acos(c), f);
}

// Gives 999 when there is no brain or no targeting, so any other result implies that both exist.
uint32_t TankMoveTask::CurrentTarget() {
  AIVehicleTargeting* t = brain ? brain->targeting : nullptr;
  if (!t) return 999;
  return engagingMainTarget ? t->SecondTargetId() : t->FirstTargetId();
}

// The second target takes precedence over the first. The return value tells whether a target
// exists, not whether the state changed.
bool TankMoveTask::CheckTargets() {
  if (vehicle && !VehicleService_Get()->Vehicle_Engages(vehicleId)) return false;
  AIVehicleTargeting* t = brain ? brain->targeting : nullptr;
  if (!t) return false;
  // States 5, 7 and 8 are already stopping for, waiting on or facing a target; entering 7 again
  // each frame would keep them from finishing.
  const bool free = state != 5 && state != 7 && state != 8;
  const uint32_t second = t->SecondTargetId();
  if (second != 999) {
    engagingMainTarget = 1;
    Entity* e = Entity_FindByGuid(second);
    targetIsTank = e && e->classId == kVehicleClassTank;
    if (free) SetState(7);
    return true;
  }
  if (t->FirstTargetId() != 999) {
    targetIsTank = defaultTargetIsTank;
    if (free) SetState(7);
    return true;
  }
  return false;
}

// The blend time grows with the angle still to cover, at 1.25 seconds per radian: 90 degrees takes
// about 1.96 seconds, and a direction already held takes none.
void TankMoveTask::HeadAlong(const Vec3& direction) {
  const Vec3 d = Vec3_Normalized(direction);
  DirectionBlend_SetDuration(&heading, d,
                             kTankHeadingSecondsPerRadian * std::acos(TankClamp1(Vec3_Dot(d, heading.current))));
}

void TankMoveTask::Look(const Vec3& velocity) {
  if (brain) brain->SetActorVelocity(velocity, BTCommandPriority{0, 0});
}

void TankMoveTask::DriveOn() {
  Vec3 position;
  Matrix3 basis;
  if (!Frame(&position, &basis)) return;
  Look(Velocity());
  HeadAlong(Vec3_Sub(targetPoint, position));
}

// The end node must be read before SetState, which replaces the spline. An end node of 999 equals
// an unset stopNode, so that case goes to state 11 as well.
void TankMoveTask::AfterEnd() {
  GS2SplineView view;
  const uint32_t end = spline != 999 && EngineEntityService_Get()->GS2Spline_FindById(spline, &view) ? view.endNode
                                                                                                    : node;
  SetState(end == stopNode || !VehicleRoute_NodeHasSplines(end) ? 11 : 4);
}

void TankMoveTask::SetState(int32_t newState) {
  GS2SplineView view;
  // Runs on leaving 3 or 6 whichever state follows. The node moves to the old spline's end and the
  // brain's copy follows, then nextSpline is taken over and emptied.
  if (state == 3 || state == 6) {
    if (spline != 999 && EngineEntityService_Get()->GS2Spline_FindById(spline, &view)) {
      node = view.endNode;
      if (brain) brain->currentNodeId = node;
      VehicleRoute_FireEvent(spline, kVehicleRouteLeftKey);
    }
    // Played events are indices belonging to one spline, so they are dropped only when the spline
    // really changes.
    if (spline != nextSpline) VehicleRouteEvents_Clear(&played);
    spline = nextSpline;
    nextSpline = 999;
  } else if (state == 4) {
    const bool has = spline != 999 && EngineEntityService_Get()->GS2Spline_FindById(spline, &view);
    VehicleRoute_FireEvent(has ? view.startNode : node, kVehicleRouteLeftKey);
  }
  state = newState;
  Vec3 position{0, 0, 0};
  Matrix3 basis = Matrix3_Identity();
  Frame(&position, &basis);
  Vec3 a, b;
  // Looked up after the leaving work, so the entry code below sees the new spline rather than the
  // one just left.
  const bool hasSpline = SplineEnds(spline, &view, &a, &b);
  switch (newState) {
    case 0:
    case 1:
      spline = Choose(node);
      break;
    case 2:
      if (spline != 999) VehicleRoute_PostToVehicle(vehicleId, kVehicleMessageStarting);
      if (hasSpline) {
        VehicleRoute_FireEvent(spline, kVehicleRouteArrivedKey);
        // Progress is taken from where the tank stands, as it may join the spline part way along.
        distance = VehicleRoute_ChordDistance(spline, position);
      }
      break;
    case 3:
      if (hasSpline) {
        Advance(FrameClock_Get().gameDelta);
        brakeRate = (view.length - distance) * speed * speed / 30.0f;
        previousDirection = Vec3_Normalized(Vec3_Sub(b, position));
      }
      spareByte = 0;
      break;
    case 4:
      if (hasSpline) {
        TurnSetUp(Vec3_Sub(VehicleRoute_PointAt(spline, kVehicleRouteLookAhead), position));
        VehicleRoute_FireEvent(view.startNode, kVehicleRouteArrivedKey);
      }
      Look(Vec3{0, 0, 0});
      break;
    case 7:
    case 10:
      if (hasSpline) {
        Advance(FrameClock_Get().gameDelta);
        // Braking loses 10 units of speed a second, so 15 comes to rest in 1.5 seconds.
        brakeRate = 10.0f;
      }
      break;
    case 8:
      Look(Vec3{0, 0, 0});
      break;
    case 9:
      if (hasSpline) distance = VehicleRoute_ChordDistance(spline, position);
      Look(Vec3{0, 0, 0});
      break;
    case 11: {
      Vec3 at;
      Matrix3 frame;
      if (VehicleRoute_NodeFrame(node, &at, &frame)) TurnSetUp(Matrix3_Column(frame, 2));
      Look(Vec3{0, 0, 0});
      VehicleRoute_FireEvent(node, kVehicleRouteArrivedKey);
      break;
    }
    default:
      break;
  }
}

void TankMoveTask::Update(float dt) {
  FindVehicle();
  VehicleService* vehicles = VehicleService_Get();
  // Disablement comes before targets and halts. Braking itself starts on the next Update, because
  // this one returns here.
  if (vehicle && vehicles->Vehicle_Disabled(vehicleId) && state != 10) {
    SetState(10);
    return;
  }
  CheckTargets();
  VehicleRoute_RunSplineEvents(&played, spline, distance);
  if (haltImmediately && haltPending) {
    haltPending = 0;
    SetState(10);
  }
  Vec3 position;
  Matrix3 basis;
  if (!Frame(&position, &basis)) return;
  const Vec3 forward = Matrix3_Column(basis, 2);
  const float gameDt = FrameClock_Get().gameDelta;
  GS2SplineView view;
  Vec3 a, b;
  // Looked up after the checks above, because a state change there can swap the spline.
  const bool hasSpline = SplineEnds(spline, &view, &a, &b);
  uint32_t mode = 0;
  switch (state) {
    case 1: {
      Vec3 at;
      Matrix3 frame;
      if (!VehicleRoute_NodeFrame(node, &at, &frame)) return;
      vehicles->Vehicle_SetTransform(vehicleId, at, frame);
      previousPosition = at;
      DirectionBlend_SetNow(&heading, Matrix3_Column(frame, 2));
      const uint32_t placedAt = node;
      if (spline != 999) {
        VehicleRoute_FireEvent(placedAt, kVehicleRouteLeftKey);
        SetState(2);
      } else {
        SetState(11);
      }
      VehicleRoute_FireEvent(placedAt, kVehicleRouteArrivedKey);
      break;
    }
    case 2:
      // Returning here, unlike breaking, skips the tail of Update: no drive mode, facing or speed
      // is sent this frame.
      if (!hasSpline) return;
      RampSpeed(dt);
      Advance(dt);
      Look(Velocity());
      mode = 4;
      if (AtSplineEnd()) {
        // MustStopAtEnd has already stored the spline to follow, whichever state is picked.
        SetState(MustStopAtEnd() ? 3 : 6);
      } else {
        HeadAlong(Vec3_Sub(targetPoint, position));
      }
      break;
    case 3: {
      if (!hasSpline) return;
      Advance(dt);
      const float far = Vec3_DistanceSq(b, position);
      if (far >= kTankAlignedSq) RampSpeed(dt);
      else speed = 0.0f;
      const Vec3 d = Vec3_Normalized(Vec3_Sub(b, position));
      // If the direction to the end swings by more than about 154 degrees between two frames, the
      // tank has passed the end point, so its speed is cut.
      if (Vec3_Dot(d, previousDirection) < -0.9f) speed = 0.0f;
      Look(Vec3_Scale(d, speed));
      HeadAlong(d);
      mode = 4;
      previousDirection = d;
      if (far < kTankAlignedSq) {
        VehicleRoute_PostToVehicle(vehicleId, kVehicleMessageStopped);
        AfterEnd();
      }
      break;
    }
    case 4: {
      if (!hasSpline) return;
      const Vec3 h = FlatHeading(Vec3_Sub(VehicleRoute_PointAt(spline, kVehicleRouteLookAhead), position));
      UpdateTurnRate(dt);
      DirectionBlend_StartBySpeed(&heading, h, turnRate);
      mode = 1;
      Look(Vec3{0, 0, 0});
      // Speed is left alone in this state. After a roll-through the hull may already be aligned,
      // and then the first update here returns to driving with that speed kept.
      if (Vec3_DistanceSq(forward, h) < kTankAlignedSq) SetState(2);
      break;
    }
    case 5:
      Look(Vec3{0, 0, 0});
      if (CurrentTarget() == 999 && spline != 999) SetState(9);
      break;
    case 6: {
      if (!hasSpline) return;
      RampSpeed(dt);
      Advance(dt);
      const Vec3 d = Vec3_Normalized(Vec3_Sub(b, position));
      // Moves speed toward 8 without crossing it, on top of the normal ramp. A ramped 7.9 with dt
      // 0.1 gives 8.05, capped to 8.
      if (speed < kTankRollSpeed) speed = std::fmin(speed + kTankRollRamp * dt, kTankRollSpeed);
      else speed = std::fmax(speed - kTankRollRamp * dt, kTankRollSpeed);
      Look(Vec3_Scale(d, speed));
      HeadAlong(d);
      mode = 4;
      if (Vec3_DistanceSq(b, position) < 0.25f) AfterEnd();
      break;
    }
    case 7:
      speed -= gameDt * brakeRate;
      // Lands on exactly zero, which the equality test below depends on.
      if (!(speed > 0.0f)) speed = 0.0f;
      // Advance does not run in this state, so the tank brakes toward the target point found on
      // entry.
      if (hasSpline) DriveOn();
      if (speed == 0.0f) {
        const uint32_t target = CurrentTarget();
        const bool seen = brain && brain->targeting && brain->targeting->TargetVisible(target);
        // Only a tank target is worth turning the hull for, and a first target that is already
        // visible needs no turn either. A second target that is a tank always leads to state 8.
        SetState(!targetIsTank || (!engagingMainTarget && seen) ? 5 : 8);
      }
      break;
    case 8: {
      Look(Vec3{0, 0, 0});
      Vec3 at;
      const uint32_t target = CurrentTarget();
      // The 999 test must stay first: it covers the missing brain or targeting that the second
      // half dereferences.
      if (target == 999 || !brain->targeting->TargetPosition(target, &at)) {
        SetState(spline == 999 ? 5 : 9);
        break;
      }
      const Vec3 h = FlatHeading(Vec3_Sub(at, position));
      HeadAlong(h);
      if (brain) brain->steering = Vec3_Dot(Matrix3_Column(basis, 0), h) > 0.0f ? kTankFaceRate : -kTankFaceRate;
      mode = 1;
      // Both directions are flattened, so a slope or a height difference cannot keep the tank from
      // counting as aligned.
      const Vec3 f = Vec3_Normalized(Vec3{forward.x, 0.0f, forward.z});
      const Vec3 g = Vec3_Normalized(Vec3{h.x, 0.0f, h.z});
      if (Vec3_Dot(f, g) > kTankStraightDot) SetState(5);
      break;
    }
    case 9: {
      Look(Vec3{0, 0, 0});
      if (!hasSpline) return;
      // Aims slightly ahead of the distance computed on entry, so the hull faces along the spline
      // before driving resumes.
      const Vec3 h = FlatHeading(Vec3_Sub(VehicleRoute_PointAt(spline, distance + 0.3f), position));
      HeadAlong(h);
      if (brain) brain->steering = Vec3_Dot(Matrix3_Column(basis, 0), h) > 0.0f ? kTankFaceRate : -kTankFaceRate;
      mode = 1;
      if (Vec3_DistanceSq(forward, h) < kTankAlignedSq) SetState(2);
      break;
    }
    case 10:
      if (!hasSpline) break;
      if (speed > 0.0f) {
        speed -= gameDt * brakeRate;
        if (!(speed > 0.0f)) speed = 0.0f;
        DriveOn();
      }
      if (speed == 0.0f) Look(Vec3{0, 0, 0});
      break;
    case 11: {
      Vec3 at;
      Matrix3 frame;
      if (!VehicleRoute_NodeFrame(node, &at, &frame)) return;
      const Vec3 h = FlatHeading(Matrix3_Column(frame, 2));
      UpdateTurnRate(dt);
      DirectionBlend_StartBySpeed(&heading, h, turnRate);
      mode = Vec3_DistanceSq(forward, h) >= kTankAlignedSq ? 1 : 0;
      Look(Vec3{0, 0, 0});
      // A set stopNode holds the tank here; a stop node message carrying 999 lets it choose a
      // spline and go on.
      if (stopNode == 999) {
        // The spline out of this node (none was left to take here).
        if (spline == 999) spline = Choose(node);
        if (spline != 999) SetState(4);
      }
      break;
    }
    default:
      break;
  }
  // States 2, 3 and 6 pass 4 and turning on the spot passes 1; otherwise the mode stays 0.
  vehicles->Vehicle_SetDriveMode(vehicleId, mode);
  // Kept unchanged while paused or at zero time scale.
  if (TankScale() != 0.0f) Frame(&previousPosition, &basis);
  if (state != 0) {
    DirectionBlend_Update(&heading, dt);
    if (brain) brain->SetActorFacing(heading.current, BTCommandPriority{0, 0});
  }
  vehicles->Vehicle_SetSpeedField(vehicleId, speed);
}

// ---- the saved state

void TankMoveTask::Save(ChunkWriter* w) {
  ChunkWriter_WriteU32(w, kTankMoveTaskVersion);
  BTNode::Save(w);
  ChunkWriter_WriteU32(w, node);
  ChunkWriter_WriteU32(w, uint32_t(state));
  ChunkWriter_WriteU32(w, spline);
  ChunkWriter_WriteU32(w, spareWord);
  ChunkWriter_WriteF32(w, distance);
  TankWriteV3(w, targetPoint);
  ChunkWriter_WriteF32(w, speed);
  ChunkWriter_WriteF32(w, brakeRate);
  ChunkWriter_WriteU32(w, nextSpline);
  ChunkWriter_WriteF32(w, turnRate);
  TankWriteV3(w, turnDirection1);
  TankWriteV3(w, turnDirection2);
  ChunkWriter_WriteU32(w, uint32_t(turnPhase));
  TankWriteV3(w, turnGoal);
  ChunkWriter_WriteU8(w, targetIsTank);
  TankWriteV3(w, sparePoint);
  ChunkWriter_WriteU8(w, spareByte);
  ChunkWriter_WriteF32(w, maxSpeed);
  ChunkWriter_WriteU8(w, engagingMainTarget);
  TankWriteV3(w, previousDirection);
  ChunkWriter_WriteU32(w, stopNode);
  Vec3 position;
  Matrix3 basis = Matrix3_Identity();
  FindVehicle();
  Frame(&position, &basis);
  // The blend itself is not saved; the hull's forward stands in for it and Load restarts the
  // heading from that. Without a transform the identity basis supplies the value.
  TankWriteV3(w, Matrix3_Column(basis, 2));
  ChunkWriter_WriteU32(w, played.count);
  for (uint32_t i = 0; i < played.count; ++i) ChunkWriter_WriteU32(w, played.indices[i]);
  ChunkWriter_WriteF32(w, acceleration);
  ChunkWriter_WriteU32(w, preferredSpline);
  ChunkWriter_WriteU8(w, haltImmediately);
  ChunkWriter_WriteU8(w, haltPending);
  TankWriteV3(w, previousPosition);
}

bool TankMoveTask::Load(ChunkReader* reader) {
  RecordReader in{reader};
  const uint32_t version = in.U32();
  if (!in.ok) return false;
  if (!BTNode::Load(reader)) return false;
  // The rest of a newer record cannot be interpreted, so the fields keep their values and the load
  // still counts as successful.
  if (version > kTankMoveTaskVersion) {
    FindVehicle();
    return true;
  }
  // Staged: taken over only when the stream held the whole record.
  const uint32_t n = in.U32();
  const int32_t st = int32_t(in.U32());
  const uint32_t sp = in.U32();
  const uint32_t spare = in.U32();
  const float dist = in.F32();
  const Vec3 target = in.V3();
  const float spd = in.F32();
  const float brake = in.F32();
  const uint32_t next = in.U32();
  const float rate = in.F32();
  const Vec3 dir1 = in.V3();
  const Vec3 dir2 = in.V3();
  const int32_t phase = int32_t(in.U32());
  const Vec3 goal = in.V3();
  const uint8_t isTank = in.U8() != 0;
  const Vec3 sparePt = in.V3();
  const uint8_t spareB = in.U8() != 0;
  const float maxSpd = in.F32();
  const uint8_t engaging = in.U8() != 0;
  const Vec3 prevDir = in.V3();
  const uint32_t stop = in.U32();
  const Vec3 forward = in.V3();
  const uint32_t count = in.U32();
  // The product is taken in 64 bits: a count of 0x40000000 times 4 would wrap to 0 in 32 bits and
  // pass the check.
  if (in.ok && !in.Has(uint64_t(count) * 4)) {
    Console_PrintfNarrow("Tank drive task of %u: %u played events, more than the stream holds", vehicleId, count);
  }
  if (!in.ok) return false;
  VehicleRouteEvents staged;
  for (uint32_t i = 0; i < count; ++i) VehicleRouteEvents_Add(&staged, in.U32());
  // Fields added by later versions keep their present values when an older record lacks them.
  const float accel = version >= 2 ? in.F32() : acceleration;
  const uint32_t preferred = version >= 3 ? in.U32() : preferredSpline;
  const uint8_t haltNow = version == 5 ? in.U8() != 0 : haltImmediately;
  const uint8_t pending = version == 5 ? in.U8() != 0 : haltPending;
  const Vec3 prevPos = version == 5 ? in.V3() : previousPosition;
  // A failure here leaves this class's fields untouched, though BTNode::Load has already run. The
  // staged list has no other owner yet, so it is freed.
  if (!in.ok || st < 0 || st > 11) {
    if (in.ok) Console_PrintfNarrow("Tank drive task of %u: saved state %d is no drive state", vehicleId, st);
    VehicleRouteEvents_Free(&staged);
    return false;
  }
  node = n;
  state = st;
  spline = sp;
  spareWord = spare;
  distance = dist;
  targetPoint = target;
  speed = spd;
  brakeRate = brake;
  nextSpline = next;
  turnRate = rate;
  turnDirection1 = dir1;
  turnDirection2 = dir2;
  turnPhase = phase;
  turnGoal = goal;
  targetIsTank = isTank;
  sparePoint = sparePt;
  spareByte = spareB;
  maxSpeed = maxSpd;
  engagingMainTarget = engaging;
  previousDirection = prevDir;
  stopNode = stop;
  DirectionBlend_SetNow(&heading, forward);
  DirectionBlend_SampleAt(&heading, 0.0f);
  VehicleRouteEvents_Free(&played);
  // Takes over the staged list, which is not freed on this path; the destructor releases it
  // through played.
  played = staged;
  acceleration = accel;
  preferredSpline = preferred;
  haltImmediately = haltNow;
  haltPending = pending;
  previousPosition = prevPos;
  FindVehicle();
  return true;
}
