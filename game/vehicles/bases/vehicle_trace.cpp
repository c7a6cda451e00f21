// The vehicles' play trace: one line per vehicle with where its body is,
// how it drives, its crew, its target and its health.
#include <cstdio>

#include "app/console.h"
#include "foundation/time/clock.h"
#include "game/vehicles/bases/vehicle.h"
#include "game/vehicles/classes/armed_vehicles.h"
#include "game/vehicles/rigs/vehicle_rig.h"
#include "physics/bodies/physics_handle.h"

namespace {
constexpr float kTraceInterval = 1.0f;
}  // namespace

// "Corvane.TraceVehicles" follows every vehicle in play, the armed ones too
// (it showed the tank and the armoured car only beside
// "Corvane.TraceArmedVehicles", so a run with it alone seemed to drop the
// line that turned it on); the armed trace follows the armed ones.
bool Vehicle_Tracing(const Vehicle* v) {
  if (WheeledVehicles_Trace()) return true;
  return (v->classId == kVehicleClassTank || v->classId == kVehicleClassArmouredCar) && ArmedVehicles_Trace();
}

void Vehicle_TracePlay(Vehicle* v) {
  if (!Vehicle_Tracing(v)) return;
  VehicleTraceState now;
  now.time = GameClock_Time();
  now.driveState = v->driveState;
  now.crew = v->CountOccupants();
  now.target = Vehicle_BrainTarget(v);
  now.health = v->health;
  now.destroyed = v->destroyed;
  const VehicleTraceState& was = v->traced;
  const bool changed = !was.shown || now.driveState != was.driveState || now.crew != was.crew ||
                       now.target != was.target || now.health != was.health || now.destroyed != was.destroyed;
  if (!changed && now.time - was.time < kTraceInterval) return;
  now.shown = true;
  v->traced = now;
  // The body's place: where the physics has it, which is what others run into.
  const Vec3 p = v->handle ? PhysicsHandle_GetPosition(v->handle) : v->position;
  // An armed vehicle's turret: where its rig has turned it (a fraction of a
  // half turn from straight ahead) and the side it turns by.
  char turret[48] = "";
  VehicleBody* body = VehicleBody_Find(v->guid);
  VehicleRig* rig = body ? static_cast<VehicleRig*>(body->attachment) : nullptr;
  float at = 0.0f;
  if (rig && !now.destroyed && rig->TurretPosition(&at)) {
    const VehicleGunRecord& aim = v->gunRecords[0];
    std::snprintf(turret, sizeof turret, ", turret %.2f %s", double(at), aim.sideFlag ? "left" : "right");
  }
  Console_PrintfNarrow("Vehicle %u: at %.3f %.3f %.3f, speed %.2f, drive %u, steer %.2f, crew %u, target %u, health %.0f%s%s",
                       v->guid, p.x, p.y, p.z, v->speed, now.driveState, v->GetSteerAngle(), now.crew, now.target,
                       now.health, turret, now.destroyed ? ", wrecked" : "");
}
