// The end-to-end runs' hook on vehicles: a hit of a given strength on one
// of a vehicle's weak points (or on no part), as a bullet of the player's
// would land it.
#include "game/vehicles/vehicle_test_hooks.h"

#include "game/flow/services/damage_record.h"
#include "app/console.h"
#include "app/console_registry.h"
#include "game/vehicles/bases/vehicle.h"
#include "physics/bodies/physics_handle.h"

namespace {

// Reads one decimal number and leaves p just behind it, so repeated calls walk through a
// space-separated argument text. On failure out keeps its old value, though p may already have
// moved.
bool ParseNumber(const char*& p, int64_t* out) {
  while (*p == ' ') ++p;
  bool negative = false;
  if (*p == '-') negative = true, ++p;
  int64_t v = 0;
  uint32_t digits = 0;
  while (*p >= '0' && *p <= '9' && digits < 9) v = v * 10 + (*p++ - '0'), ++digits;
  // The loop takes at most nine digits, so a tenth lands here as a character that is neither a
  // space nor the end: "1234567890" is refused. Accepted values therefore fit the later casts to
  // uint32_t and int.
  if (!digits || (*p != ' ' && *p != '\0')) return false;
  *out = negative ? -v : v;
  return true;
}

bool HitVehicle(const char* value, bool noArgument, bool help) {
  constexpr const char kName[] = "Corvane.Test.HitVehicle";
  if (help) {
    Console_PrintfNarrow("Hits a vehicle as a bullet would: %s <vehicle> <attacker> <amount> <weak point, -1 none>", kName);
    return true;
  }
  int64_t id = 0, attacker = 0, amount = 0, weak = -1;
  // The calls must stay in this order, since each continues where the last one stopped. Text
  // behind the fourth number is not looked at, and every negative weak point, not just -1, means
  // none.
  if (noArgument || !value || !ParseNumber(value, &id) || !ParseNumber(value, &attacker) ||
      !ParseNumber(value, &amount) || !ParseNumber(value, &weak) || id < 0 || attacker < 0 || amount <= 0) {
    Console_PrintfNarrow("%s: give the vehicle, the attacker, the amount and the weak point (-1: none)", kName);
    return false;
  }
  Vehicle* v = Vehicle_Find(uint32_t(id));
  if (!v) {
    Console_PrintfNarrow("%s: no vehicle %u", kName, uint32_t(id));
    return false;
  }
  uint32_t part = 0;
  if (weak >= 0) {
    // Key 0 stands for no weak point, so an index at or past the count ends in the same refusal as
    // a point without a key.
    part = weak < int64_t(v->GetWeakPointCount()) ? v->GetWeakPointKey(uint32_t(weak)) : 0;
    if (!part) {
      Console_PrintfNarrow("%s: vehicle %u has no weak point %d", kName, v->guid, int(weak));
      return false;
    }
  }
  // The hit lands whatever the level made of the vehicle's damage switch.
  v->localFlags |= kPhysLocalDamageable;
  DamageRecord r;
  r.header[0] = uint32_t(attacker);
  r.header[1] = kEntityGuidNone;
  r.header[2] = v->guid;
  DamageRecord_SetAmount(&r, float(amount));
  DamageRecord_SetDirection(&r, Vec3{0, 0, 1});
  DamageRecord_SetHitPoint(&r, v->handle ? PhysicsHandle_GetPosition(v->handle) : v->position);
  r.body[11] = part;
  const float unknownDistance = -1.0f;
  DamageRecord_SetFloat(&r.tail, unknownDistance);
  const bool taken = v->ApplyDamageRecord(r, false, 0);
  Console_PrintfNarrow("%s: vehicle %u %s, health %.0f%s", kName, v->guid, taken ? "hit" : "not hit",
                       double(v->health), v->destroyed ? ", destroyed" : "");
  // True says the command ran; whether the vehicle took the hit is told only by the printed line.
  return true;
}

}  // namespace

void VehicleTestHooks_Register() {
  Console_RegisterNewCommand(u"Corvane.Test.HitVehicle",
                             ConsoleCommand_InitStringArg(new ConsoleCommand, u"Corvane.Test.HitVehicle", &HitVehicle));
}
