// The armoured car's and the tank's rows of the entity class table, their
// state-record descriptors and the console trace switch.
#include "app/console_registry.h"
#include "entity/core/entity_registry.h"
#include "entity/objects/physical/physical_services.h"
#include "game/entities/base/game_entity_body.h"
#include "game/vehicles/classes/armed_vehicles.h"
#include "game/vehicles/rigs/armed_rig.h"

namespace {

// Ties the two armed classes to the engine's registries, to the description of message 152 and to
// the console. Each class gets an entity row and a runtime row under the same id and name, and the
// entity row carries the describe function. Both describe functions start with ArmedDescBegin, add
// their own fields from byte 76 on and finalise last. ArmedVehicles_Install separately hooks up
// the trace switch and gives the body classes their rig makers.
constexpr const char kArmouredCarClassName[] = "CORVANE_ENTITYCLASS_ARMOUREDCAR";
constexpr const char kTankClassName[] = "CORVANE_ENTITYCLASS_TANK";

// The console gets this variable's address in ArmedVehicles_Install, so it needs static lifetime;
// other code reads it through ArmedVehicles_Trace.
bool g_armedTrace = false;

void ArmedDescWord(NetMsgDescService* s, NetMsgDesc* d, uint32_t at) { s->AddField(d, 5, at, 32, 1, 1, 0.0f, 0.0f); }
void ArmedDescFraction(NetMsgDescService* s, NetMsgDesc* d, uint32_t at) {
  s->AddField(d, 13, at, 0x20010820u, 1, 0, -1.0f, 1.0f);
}
void ArmedDescVector(NetMsgDescService* s, NetMsgDesc* d, uint32_t at) {
  s->AddField(d, 12, at, 0x60026060u, 1, 0, 1e-8f, 0.0f);
}
// The knowledge fields: two fractions and the 2-bit state word.
void ArmedDescKnowledge(NetMsgDescService* s, NetMsgDesc* d, uint32_t at) {
  ArmedDescFraction(s, d, at);
  ArmedDescFraction(s, d, at + 4);
  s->AddField(d, 14, at + 8, 0x20010220u, 1, 0, 0.0f, 0.0f);
}

// Returns null for a message type other than 152 or when no descriptor could be made, and the
// callers then report false. The body and vehicle fields are added here first, so the callers add
// only the class part.
NetMsgDesc* ArmedDescBegin(uint32_t messageType, uint32_t classId, uint32_t capacity, uint32_t size, NetMsgDescService** s) {
  if (messageType != 152) return nullptr;
  *s = NetMsgDescService_Get();
  NetMsgDesc* d = (*s)->Create(152, classId, capacity, size);
  if (!d) return nullptr;
  GameEntityBody_AddReplicationFieldsC(d);
  VehicleStateDesc_AddBaseFields(d);
  return d;
}

bool DescribeArmouredCar(uint32_t type, uint32_t classId) {
  NetMsgDescService* s = nullptr;
  NetMsgDesc* d = ArmedDescBegin(type, classId, 23, kArmouredCarRecordBytes, &s);
  if (!d) return false;
  // The car adds nine fields. The vectors take 12 bytes each and the knowledge group at 124 takes
  // three words, so the layout ends at 136, which is kArmouredCarRecordBytes.
  s->AddField(d, 13, 76, 0x20010A20u, 1, 0, -7.0f, 7.0f);
  ArmedDescVector(s, d, 80);
  ArmedDescVector(s, d, 92);
  ArmedDescFraction(s, d, 104);
  ArmedDescWord(s, d, 108);
  ArmedDescVector(s, d, 112);
  ArmedDescKnowledge(s, d, 124);
  s->Finalise(d);
  return true;
}

bool DescribeTank(uint32_t type, uint32_t classId) {
  NetMsgDescService* s = nullptr;
  NetMsgDesc* d = ArmedDescBegin(type, classId, 22, kTankRecordBytes, &s);
  if (!d) return false;
  // The tank adds eight fields, one fewer than the car, just as its capacity of 22 is one below
  // the car's 23. Its knowledge group at 112 ends the record at 124, which is kTankRecordBytes.
  ArmedDescFraction(s, d, 76);
  ArmedDescWord(s, d, 80);
  ArmedDescVector(s, d, 84);
  ArmedDescVector(s, d, 96);
  ArmedDescWord(s, d, 108);
  ArmedDescKnowledge(s, d, 112);
  s->Finalise(d);
  return true;
}

}  // namespace

bool ArmedVehicles_Trace() { return g_armedTrace; }

void ArmedVehicles_RegisterClasses() {
  EntityRegistry_RegisterEntity(
      EntityClassEntry{kVehicleClassArmouredCar, kArmouredCarClassName, &ArmouredCar_Create, &DescribeArmouredCar});
  EntityRegistry_RegisterRuntime(
      RuntimeClassEntry{kVehicleClassArmouredCar, kArmouredCarClassName, nullptr, &ArmouredCarBody_Create, nullptr});
  EntityRegistry_RegisterEntity(EntityClassEntry{kVehicleClassTank, kTankClassName, &Tank_Create, &DescribeTank});
  EntityRegistry_RegisterRuntime(RuntimeClassEntry{kVehicleClassTank, kTankClassName, nullptr, &TankBody_Create, nullptr});
}

namespace {
// The rigs read the bodies' turret, aim and hatch fields in place (the
// hatch bytes are written back by the tank's rig).
VehicleRig* MakeTankRig(TankBody* b) {
  // These are addresses of the body's members, not copies, so they hold only while the body
  // exists.
  return TankRig_Create(b, {&b->turretValue, &b->turretMode, &b->aimVector, &b->secondAimVector},
                        {&b->hatchOpenRequest, &b->hatchOpen, &b->hatchCloseRequest});
}
WheeledRig* MakeArmouredCarRig(ArmouredCarBody* b) {
  // The car has no second aimed weapon, so the last pointer is null.
  return ArmouredCarRig_Create(b, {&b->turretValue, &b->turretMode, &b->aimVector, nullptr});
}
}  // namespace

void ArmedVehicles_Install() {
  Console_RegisterVariable(u"Corvane.TraceArmedVehicles", kConsoleVarBool, ConsoleVarDesc_Bool(&g_armedTrace));
  TankBody_SetRigMaker(&MakeTankRig);
  ArmouredCarBody_SetRigMaker(&MakeArmouredCarRig);
}
