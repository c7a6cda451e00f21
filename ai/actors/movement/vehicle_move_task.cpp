/*
 * Drives one vehicle along a chain of route splines as a state machine, with 999 standing for no
 * node, spline or vehicle. Update finds the vehicle, runs the current state and passes the results
 * on: velocity and facing to the brain, drive mode, steering and speed to the vehicle service.
 * State 1 places the vehicle at a node, 2 drives, 4 crosses to the following spline, 6 brakes at
 * an end, 7 halts on the spot, 3 and 5 wait. SetState does the work of leaving and entering
 * states; messages act through it or through fields Update reads.
 */
#include "ai/actors/movement/vehicle_move_task.h"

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
#include "foundation/streams/chunk_stream.h"
#include "foundation/streams/record_reader.h"
#include "foundation/time/clock.h"
#include "game/characters/character/character.h"
#include "game/characters/character/character_registry.h"
#include "game/entities/base/entity_registries.h"
#include "network/base/net_message.h"

namespace {

// A quarter turn, 1.57 rad, is blended over about 0.31 s.
constexpr float kHeadingSecondsPerRadian = 0.2f;
// A squared distance: the end counts as reached within about 0.71.
constexpr float kEndReachedSq = 0.5f;
// Distances to the end that stage the stop of state 6: slowing starts below 3, creep speed is held
// between 0.85 and 0.65, and below 0.65 braking may go down to 0.
constexpr float kBrakeFrom = 3.0f;
constexpr float kCreepFrom = 0.85f;
constexpr float kCreepTo = 0.65f;
constexpr float kCreepSpeed = 0.5f;
constexpr float kHaltBrakeDistance = 5.0f;
// The brake factor while the game stands still: large enough that the first
// braking step stops a moving vehicle, finite so a standing one stays at 0.
constexpr float kBrakeUnbounded = 1e30f;

// What a stream gives the task, read before any of it is taken over.
struct SavedDrive {
  int32_t state;
  uint32_t node, spline;
  float maxSpeed, speed, distance, brakeRate;
  uint8_t closeToEnd;
  uint32_t nextSpline, spareWord;
  uint8_t onNextSpline;
  float nextDistance;
  int32_t previousState;
  uint32_t spareWord2;
  uint8_t halting;
  Vec3 previousPosition;
  float acceleration;
  uint8_t haltImmediately, haltPending;
};

void WriteV3(ChunkWriter* w, const Vec3& v) {
  ChunkWriter_WriteF32(w, v.x);
  ChunkWriter_WriteF32(w, v.y);
  ChunkWriter_WriteF32(w, v.z);
}

// Rounding can push the dot product of two unit vectors just past 1, where acos would return NaN.
float Clamp1(float v) { return v < -1.0f ? -1.0f : v > 1.0f ? 1.0f : v; }

// The game's time scale; 0 while paused.
float GameScale() { return FrameClock_Get().paused ? 0.0f : Time_GetScale(); }

}  // namespace

// Without a brain the ids keep their initial values; a brain without an owner gives 999, which
// FindVehicle treats as no vehicle.
VehicleMoveTask::VehicleMoveTask(BTInstance* instance, uint32_t type, AIVehicleBrain* brain)
    : BTNode(instance, type), brain(brain) {
  if (brain) {
    node = brain->currentNodeId;
    vehicleId = brain->owner ? brain->owner->GetGuid() : 999;
  }
}

VehicleMoveTask::~VehicleMoveTask() { VehicleRouteEvents_Free(&played); }

// Refreshes the cached pointer from the id. Frame fails while that pointer is null, so this has to
// run before anything that needs the transform.
bool VehicleMoveTask::FindVehicle() {
  vehicle = vehicleId != 999 ? VehicleRegistry_Find(vehicleId) : nullptr;
  return vehicle != nullptr;
}

bool VehicleMoveTask::Frame(Vec3* position, Matrix3* basis) {
  return vehicle && VehicleService_Get()->Vehicle_Transform(vehicleId, position, basis);
}

// Speed to take off per second, based on the speed at the moment of the call: speed 10, scale 1
// and over 5 give 100 * 0.05 * 5 = 25. The callers store it on entering a state. The last
// comparison is also false for NaN, so both overflow and NaN end at the finite cap.
float VehicleMoveTask::BrakeRate(float over) const {
  const float scale = GameScale();
  const float factor = scale > 0.0f ? 0.05f / scale : kBrakeUnbounded;
  const float rate = speed * speed * factor * over;
  return rate <= kBrakeUnbounded ? rate : kBrakeUnbounded;
}

// Entering state 1 picks the first spline but moves nothing; the next Update places the vehicle. A
// vehicle that can't be found finishes the task as failed, though the call itself still returns
// true.
bool VehicleMoveTask::Start() {
  BTNode::Start();
  if (node != 999) SetState(1);
  VehicleService* vehicles = VehicleService_Get();
  maxSpeed = vehicles->Vehicle_BlueprintFloat(vehicleId, kVehicleMaxSpeedKey, 15.0f);
  acceleration = vehicles->Vehicle_BlueprintFloat(vehicleId, kVehicleAccelerationKey, 1.5f);
  spareWord2 = 0;
  halting = 0;
  Matrix3 basis;
  if (FindVehicle()) Frame(&previousPosition, &basis);
  else Finish(false);
  return true;
}

// Ends the current spline and makes nextSpline the current one. With a successor, the node becomes
// the start of the new spline; without one, it becomes the end node of the old, so a later choice
// of spline starts from where the vehicle stopped.
void VehicleMoveTask::LeaveSpline(int32_t newState) {
  GS2SplineView view;
  const bool had = spline != 999 && EngineEntityService_Get()->GS2Spline_FindById(spline, &view);
  if (had) {
    VehicleRoute_FireEvent(spline, kVehicleRouteLeftKey);
    if (nextSpline == 999) {
      VehicleRoute_FireEvent(view.endNode, kVehicleRouteArrivedKey);
      node = view.endNode;
    }
  }
  // The played list belongs to one spline, so its entries mean nothing on another.
  if (spline != nextSpline) VehicleRouteEvents_Clear(&played);
  spline = nextSpline;
  nextSpline = 999;
  onNextSpline = 0;
  if (spline != 999 && EngineEntityService_Get()->GS2Spline_FindById(spline, &view)) {
    node = view.startNode;
    if (brain) brain->currentNodeId = node;
    VehicleRoute_FireEvent(node, kVehicleRouteArrivedKey);
    // When driving straight on, the node is passed in one go: arrived and left are both fired
    // here.
    if (newState == 2) VehicleRoute_FireEvent(node, kVehicleRouteLeftKey);
  }
}

// Leaves the old state first, then does the entry work of the new one. Update assigns 4 and 5
// directly, as neither has entry work here.
void VehicleMoveTask::SetState(int32_t newState) {
  if (state == 4 || state == 6) LeaveSpline(newState);
  previousState = state;
  state = newState;
  GS2SplineView view;
  // Looked up after LeaveSpline, which may have replaced the spline or set it to 999.
  const bool hasSpline = spline != 999 && EngineEntityService_Get()->GS2Spline_FindById(spline, &view);
  switch (newState) {
    case 0:
    case 1: {
      const uint32_t chosen = VehicleRoute_ChooseSpline(node, nullptr);
      if (chosen != spline) VehicleRouteEvents_Clear(&played);
      spline = chosen;
      break;
    }
    case 2: {
      if (!halting) spareWord2 = 0;
      nextSpline = 999;
      if (!hasSpline) break;
      if (speed < 1.0f) VehicleRoute_PostToVehicle(vehicleId, kVehicleMessageStarting);
      VehicleRoute_FireEvent(spline, kVehicleRouteArrivedKey);
      Vec3 position;
      Matrix3 basis;
      // The distance is measured afresh from where the vehicle stands, so driving can resume after
      // a halt or begin on a new spline without a stale value.
      if (Frame(&position, &basis)) distance = VehicleRoute_ChordDistance(spline, position);
      break;
    }
    case 3: {
      const uint32_t end = hasSpline ? view.endNode : node;
      VehicleRoute_FireEvent(end, kVehicleRouteArrivedKey);
      node = end;
      break;
    }
    case 6:
      if (hasSpline) {
        // The distance must be current before the remaining length is taken from it, because the
        // resulting rate stays fixed for the whole stop.
        Advance(Time_GetFrameElapsed());
        brakeRate = BrakeRate(view.length - distance);
      }
      closeToEnd = 0;
      break;
    case 7:
      // Cleared so that this halt reports its own stop; state 7 keeps running after the vehicle
      // stands.
      stopMessageSent = 0;
      halting = 1;
      brakeRate = BrakeRate(kHaltBrakeDistance);
      break;
    default:
      break;
  }
}

void VehicleMoveTask::HaltSetUp() { SetState(7); }

// Returns true when the message was acted on. Foreign types, messages from another machine and
// payloads that are too short return false and change nothing.
bool VehicleMoveTask::HandleMessage(NetMessage* m) {
  if (!m) return false;
  const uint16_t type = m->type;
  const bool own = type == kVehicleMessageDrive || type == kVehicleMessageHalt || type == kVehicleMessageStopNode ||
                   type == kVehicleMessageMaxSpeed || type == kVehicleMessageHaltNow ||
                   type == kVehicleMessageHaltLater;
  if (!own) return false;
  if (m->sender != kNetMachineLocal) {
    Console_PrintfNarrow("Message %u for the drive task of %u from machine %u refused", uint32_t(type), vehicleId,
                         m->sender);
    return false;
  }
  // The stop node is one 4-byte word; the top speed is a 4-byte float followed by a flag byte.
  const uint32_t need = type == kVehicleMessageStopNode ? 4 : type == kVehicleMessageMaxSpeed ? 5 : 0;
  if (need && (!m->payload || m->payloadLength < need)) {
    Console_PrintfNarrow("Message %u for the drive task of %u dropped: %u payload bytes, %u needed", uint32_t(type),
                         vehicleId, uint32_t(m->payloadLength), need);
    return false;
  }
  switch (type) {
    case kVehicleMessageDrive:
      SetState(2);
      break;
    case kVehicleMessageHalt:
      // While immediate halting is off, the request is only remembered. Update carries it out once
      // a halt-now message has switched immediate halting on.
      if (!haltImmediately) haltPending = 1;
      else if (state != 7) HaltSetUp();
      break;
    case kVehicleMessageStopNode:
      stopNode = BTMessage_Word(m, 0);
      break;
    case kVehicleMessageMaxSpeed: {
      const uint32_t word = BTMessage_Word(m, 0);
      float value;
      std::memcpy(&value, &word, 4);
      maxSpeed = value;
      // A set flag byte makes the vehicle take the new speed at once instead of ramping up to it.
      if (BTMessage_Byte(m, 4)) speed = value;
      break;
    }
    case kVehicleMessageHaltNow:
      haltImmediately = 1;
      break;
    default:
      haltImmediately = 0;
      break;
  }
  return true;
}

// Moves distance and targetPoint on from the movement since previousPosition. Without a transform
// both keep their values.
void VehicleMoveTask::Advance(float dt) {
  Vec3 position;
  Matrix3 basis;
  if (Frame(&position, &basis)) VehicleRoute_Advance(spline, previousPosition, position, dt, &distance, &targetPoint);
}

void VehicleMoveTask::RampSpeed(float dt) { speed = VehicleRoute_RampSpeed(speed, maxSpeed, acceleration, dt); }

// Adding the unit normal before normalising makes the result shrink near the target. On flat
// ground a level target 5 away gives 5/sqrt(26), about 0.98 of the speed, one 1 away about 0.71,
// and a target at the position itself gives zero.
Vec3 VehicleMoveTask::Velocity(const Vec3& target) {
  Vec3 position;
  Matrix3 basis;
  if (!Frame(&position, &basis)) return Vec3{0, 0, 0};
  Vec3 n;
  // Without ground under it the vehicle drives in the horizontal plane.
  if (!VehicleService_Get()->Vehicle_GroundNormal(vehicleId, &n)) n = Vec3{0, 1, 0};
  Vec3_Normalize(&n);
  const Vec3 v = Vec3_Normalized(Vec3_Add(Vec3_Sub(target, position), n));
  return Vec3_Scale(Vec3_PerpendicularComponent(n, v), speed);
}

// Tests the target point, not the vehicle, which may still be short of the end. State 4 covers
// that remaining stretch.
bool VehicleMoveTask::AtSplineEnd() {
  GS2SplineView view;
  if (!EngineEntityService_Get()->GS2Spline_FindById(spline, &view)) return false;
  return Vec3_DistanceSq(targetPoint, VehicleRoute_PointAt(spline, view.length)) < kEndReachedSq;
}

// The steering angle is the one between the vehicle's forward axis and the route's tangent,
// negative when the tangent points away from the right axis. A tangent straight along the right
// axis gives +pi/2, the opposite one -pi/2.
void VehicleMoveTask::Steer() {
  VehicleService* vehicles = VehicleService_Get();
  Vec3 position;
  Matrix3 basis;
  if (!Frame(&position, &basis)) return;
  if (spline == 999) {
    vehicles->Vehicle_SetSteering(vehicleId, 0.0f);
    return;
  }
  Vec3 t{0, 0, 0};
  EngineEntityService* gs2 = EngineEntityService_Get();
  // Once the target point lies on the next spline, the tangent has to come from there too, or the
  // wheels would still follow the old one.
  if (onNextSpline) gs2->GS2Spline_TangentAtDistance(nextSpline, nextDistance, &t);
  else gs2->GS2Spline_TangentAtDistance(spline, distance + kVehicleRouteLookAhead, &t);
  // A tangent without length has no direction; the steering stays as last set.
  if (Vec3_Normalize(&t) <= 0.0f) return;
  const Vec3 f = Vec3_Normalized(Matrix3_Column(basis, 2));
  const Vec3 r = Vec3_Normalized(Matrix3_Column(basis, 0));
  float angle = std::acos(Clamp1(Vec3_Dot(f, t)));
  if (Vec3_Dot(r, t) < 0.0f) angle = -angle;
  vehicles->Vehicle_SetSteering(vehicleId, angle);
}

// Halts a truck that stops on targets as soon as its brain has one. States 3, 5 and 7 are left out
// because the vehicle is already waiting or halting; without that, state 7 would be entered again
// on each Update.
bool VehicleMoveTask::CheckTruckTarget() {
  if (!vehicle || vehicle->classId != kVehicleClassTruck || state == 3 || state == 5 || state == 7) return false;
  if (!VehicleService_Get()->Vehicle_StopOnTarget(vehicleId)) return false;
  if (!brain || !brain->targeting || brain->targeting->CurrentTargetId() == 999) return false;
  HaltSetUp();
  return true;
}

// The blend time grows with the angle between the current heading and the point, so the turning
// rate stays about the same for small and large turns.
void VehicleMoveTask::HeadTowards(const Vec3& point) {
  Vec3 position;
  Matrix3 basis;
  if (!Frame(&position, &basis)) return;
  Vec3 d = Vec3_Sub(point, position);
  if (Vec3_Normalize(&d) <= 0.0f) return;
  DirectionBlend_SetDuration(&heading, d,
                             kHeadingSecondsPerRadian * std::acos(Clamp1(Vec3_Dot(d, heading.current))));
}

// Hands the brain a velocity; a zero vector makes the vehicle stand.
void VehicleMoveTask::Look(const Vec3& velocity) {
  if (brain) brain->SetActorVelocity(velocity, BTCommandPriority{0, 0});
}

void VehicleMoveTask::Update(float dt) {
  if (!FindVehicle()) {
    Finish(false);
    return;
  }
  // The rest of this Update is skipped; braking starts with the next one.
  if (CheckTruckTarget()) return;
  // Uses the distance reached by the previous Update, before the state below moves it on.
  VehicleRoute_RunSplineEvents(&played, spline, distance);
  if (haltImmediately && haltPending) {
    haltPending = 0;
    HaltSetUp();
  }
  VehicleService* vehicles = VehicleService_Get();
  const float scale = GameScale();
  Vec3 position;
  Matrix3 basis;
  if (!Frame(&position, &basis)) return;
  GS2SplineView view;
  const bool hasSpline = spline != 999 && EngineEntityService_Get()->GS2Spline_FindById(spline, &view);
  uint32_t mode = 0;
  switch (state) {
    case 1: {
      Vec3 at;
      Matrix3 frame;
      // Without a frame for the node the state stays 1 and the next Update tries again.
      if (!VehicleRoute_NodeFrame(node, &at, &frame)) return;
      vehicles->Vehicle_SetTransform(vehicleId, at, frame);
      // The placement is a jump. Taking it over as the previous position keeps the next Advance
      // from counting it as driven distance.
      previousPosition = position = at;
      basis = frame;
      DirectionBlend_SetNow(&heading, Matrix3_Column(frame, 2));
      const uint32_t placedAt = node;
      if (spline == 999) {
        previousState = state;
        state = 5;
      } else {
        VehicleRoute_FireEvent(placedAt, kVehicleRouteLeftKey);
        SetState(2);
      }
      VehicleRoute_FireEvent(placedAt, kVehicleRouteArrivedKey);
      break;
    }
    case 2:
      if (!hasSpline) {
        previousState = state;
        state = 5;
        break;
      }
      // Speed and target point are brought up to date first, as the velocity is built from both.
      RampSpeed(dt);
      Advance(dt);
      Look(Velocity(targetPoint));
      HeadTowards(targetPoint);
      mode = 4;
      if (AtSplineEnd()) {
        const uint32_t end = view.endNode;
        nextSpline = end != 999 ? VehicleRoute_ChooseSpline(end, nullptr) : 999;
        // A missing end node, no spline leading on, or the requested stop node each end the drive
        // here.
        if (end == 999 || nextSpline == 999 || end == stopNode) {
          // The vehicle stops at this end: no spline follows it.
          nextSpline = 999;
          SetState(6);
        } else {
          previousState = state;
          state = 4;
        }
      }
      break;
    case 4: {
      Advance(dt);
      bool due = false;
      // The look-ahead reaches past this spline, and the part left over is measured along the
      // next. With length 20 and distance 18, 2 remain, so the target lies the look-ahead minus 2
      // into the next spline. This follows Advance because it replaces the target set there.
      if (hasSpline && view.length <= distance + kVehicleRouteLookAhead && nextSpline != 999) {
        nextDistance = kVehicleRouteLookAhead - (view.length - distance);
        targetPoint = VehicleRoute_PointAt(nextSpline, nextDistance);
        onNextSpline = 1;
        // True once the distance has reached the full length, when the vehicle itself, not just
        // its target, is at the end.
        due = nextDistance >= kVehicleRouteLookAhead;
      }
      RampSpeed(dt);
      Look(Velocity(targetPoint));
      HeadTowards(targetPoint);
      mode = 4;
      if (due) {
        halting = 0;
        SetState(2);
      }
      break;
    }
    case 6: {
      Advance(dt);
      const Vec3 e = hasSpline ? VehicleRoute_PointAt(spline, view.length) : position;
      const float h = Vec3_Length(Vec3_Sub(e, position));
      // The creep speed is a floor here, so the vehicle still rolls up to the end instead of
      // stopping short of it.
      if (!closeToEnd && h < kBrakeFrom) {
        speed -= dt * brakeRate;
        if (speed < kCreepSpeed) speed = kCreepSpeed;
      }
      if (h < kCreepTo) {
        closeToEnd = 1;
        speed -= dt * brakeRate;
        if (speed < 0.0f) speed = 0.0f;
      } else if (h < kCreepFrom) {
        closeToEnd = 0;
        speed = kCreepSpeed;
      }
      speed *= scale;
      Look(Velocity(e));
      HeadTowards(e);
      mode = 4;
      if (speed == 0.0f) {
        // SetState(3) leaves the spline through LeaveSpline, which moves the node to the end just
        // reached.
        VehicleRoute_PostToVehicle(vehicleId, kVehicleMessageStopped);
        halting = 0;
        SetState(3);
      }
      break;
    }
    case 7:
      if (speed > 0.0f) {
        // With a rate of 25 and a step of 0.1 s, a speed of 10 drops to 7.5. The negated test
        // below also turns NaN into 0.
        speed -= dt * brakeRate;
        if (!(speed > 0.0f)) speed = 0.0f;
        // The target is straight ahead of the vehicle, so it brakes in its own direction rather
        // than along the route.
        targetPoint = Vec3_Add(position, Vec3_Scale(Matrix3_Column(basis, 2), kVehicleRouteLookAhead));
        Look(Velocity(targetPoint));
        HeadTowards(targetPoint);
        mode = 4;
      }
      if (speed <= 0.0f) {
        // Reported once per halt. Update doesn't leave state 7 by itself; a drive message does.
        if (!stopMessageSent) {
          stopMessageSent = 1;
          VehicleRoute_PostToVehicle(vehicleId, kVehicleMessageStopped);
          Character* driver = CharacterRegistry_Find(vehicles->Vehicle_DriverId(vehicleId));
          if (driver && driver->health <= 0.0f) {
            static const uint8_t kAllSeats[8] = {1, 1, 1, 1, 1, 1, 1, 1};
            vehicles->Vehicle_AttachOccupantsToSeats(vehicleId, kAllSeats);
          }
        }
        Look(Vec3{0, 0, 0});
        mode = 0;
      }
      break;
    case 3:
    case 5:
      // Waiting vehicles ask for a spline on each Update and set off when one is offered. A stop
      // node suppresses this until a message sets it back to 999.
      if (stopNode == 999) {
        const uint32_t chosen = VehicleRoute_ChooseSpline(node, nullptr);
        if (chosen != 999) {
          if (chosen != spline) VehicleRouteEvents_Clear(&played);
          spline = chosen;
          SetState(2);
        }
      }
      Look(Vec3{0, 0, 0});
      break;
    default:
      break;
  }
  vehicles->Vehicle_SetDriveMode(vehicleId, mode);
  // While the game stands still the last position is kept as the starting point for the next
  // measured movement.
  if (scale != 0.0f) Frame(&previousPosition, &basis);
  // Tests the state after any change above, so a vehicle that has just stopped at an end is no
  // longer turned or steered.
  if (state != 0 && state != 3) {
    DirectionBlend_Update(&heading, dt);
    Steer();
    if (brain) brain->SetActorFacing(heading.current, BTCommandPriority{0, 0});
  }
  vehicles->Vehicle_SetSpeedField(vehicleId, speed);
}

// ---- the saved state

void VehicleMoveTask::Save(ChunkWriter* w) {
  // Load reads these fields in exactly this order. Fields added in later versions need a version
  // test there.
  ChunkWriter_WriteU32(w, kVehicleMoveTaskVersion);
  BTNode::Save(w);
  ChunkWriter_WriteU32(w, uint32_t(state));
  ChunkWriter_WriteU32(w, node);
  ChunkWriter_WriteU32(w, spline);
  ChunkWriter_WriteF32(w, maxSpeed);
  ChunkWriter_WriteF32(w, speed);
  ChunkWriter_WriteF32(w, distance);
  ChunkWriter_WriteF32(w, brakeRate);
  ChunkWriter_WriteU8(w, closeToEnd);
  ChunkWriter_WriteU32(w, nextSpline);
  ChunkWriter_WriteU32(w, spareWord);
  ChunkWriter_WriteU8(w, onNextSpline);
  ChunkWriter_WriteF32(w, nextDistance);
  ChunkWriter_WriteU32(w, uint32_t(previousState));
  ChunkWriter_WriteU32(w, spareWord2);
  ChunkWriter_WriteU8(w, halting);
  WriteV3(w, previousPosition);
  Vec3 position;
  // Without a vehicle Frame leaves this identity in place, and the saved forward direction is its
  // third column.
  Matrix3 basis = Matrix3_Identity();
  FindVehicle();
  Frame(&position, &basis);
  const Vec3 forward = Matrix3_Column(basis, 2);
  WriteV3(w, forward);
  ChunkWriter_WriteF32(w, acceleration);
  ChunkWriter_WriteU8(w, haltImmediately);
  ChunkWriter_WriteU8(w, haltPending);
  ChunkWriter_WriteU32(w, played.count);
  for (uint32_t i = 0; i < played.count; ++i) ChunkWriter_WriteU32(w, played.indices[i]);
}

bool VehicleMoveTask::Load(ChunkReader* reader) {
  RecordReader in{reader};
  const uint32_t version = in.U32();
  if (!in.ok) return false;
  if (!BTNode::Load(reader)) return false;
  // A newer layout can't be read: only the base node's part is taken over and the task keeps its
  // present values.
  if (version > kVehicleMoveTaskVersion) {
    FindVehicle();
    return true;
  }
  // Values are collected here first, so a stream that fails below leaves the task's own fields
  // untouched, though the base node is already loaded.
  SavedDrive f;
  f.state = int32_t(in.U32());
  f.node = in.U32();
  f.spline = in.U32();
  f.maxSpeed = in.F32();
  f.speed = in.F32();
  f.distance = in.F32();
  f.brakeRate = in.F32();
  f.closeToEnd = in.U8() != 0;
  f.nextSpline = in.U32();
  f.spareWord = in.U32();
  f.onNextSpline = in.U8() != 0;
  f.nextDistance = in.F32();
  f.previousState = int32_t(in.U32());
  f.spareWord2 = in.U32();
  f.halting = in.U8() != 0;
  f.previousPosition = in.V3();
  const Vec3 forward = in.V3();
  // Older streams lack the fields from here on; the present values stand in for them.
  f.acceleration = version >= 2 ? in.F32() : acceleration;
  f.haltImmediately = version == 3 ? in.U8() != 0 : haltImmediately;
  f.haltPending = version == 3 ? in.U8() != 0 : haltPending;
  const uint32_t count = version == 3 ? in.U32() : 0;
  // The product is taken in 64 bits: a count of 0x40000000 would wrap to 0 in 32 bits and pass as
  // an empty list.
  if (in.ok && !in.Has(uint64_t(count) * 4)) {
    Console_PrintfNarrow("Drive task of %u: %u played events, more than the stream holds", vehicleId, count);
  }
  if (!in.ok) return false;
  // Update and SetState know the states 0 to 7; another number would match no case and leave the
  // vehicle idle.
  if (f.state < 0 || f.state > 7) {
    Console_PrintfNarrow("Drive task of %u: saved state %d is no drive state", vehicleId, f.state);
    return false;
  }
  state = f.state;
  node = f.node;
  spline = f.spline;
  maxSpeed = f.maxSpeed;
  speed = f.speed;
  distance = f.distance;
  brakeRate = f.brakeRate;
  closeToEnd = f.closeToEnd;
  nextSpline = f.nextSpline;
  spareWord = f.spareWord;
  onNextSpline = f.onNextSpline;
  nextDistance = f.nextDistance;
  previousState = f.previousState;
  spareWord2 = f.spareWord2;
  halting = f.halting;
  previousPosition = f.previousPosition;
  acceleration = f.acceleration;
  haltImmediately = f.haltImmediately;
  haltPending = f.haltPending;
  // The blend itself isn't stored; the heading restarts at the saved forward direction of the
  // vehicle.
  DirectionBlend_SetNow(&heading, forward);
  DirectionBlend_Update(&heading, 0.0f);
  VehicleRouteEvents_Clear(&played);
  for (uint32_t i = 0; i < count; ++i) VehicleRouteEvents_Add(&played, in.U32());
  // The pointer isn't in the stream and is found again from the id set at construction.
  FindVehicle();
  return true;
}
