// The car's and the truck's rows of the entity class table and their
// state-record descriptors.
#include "app/console_registry.h"
#include "entity/core/entity_registry.h"
#include "entity/objects/physical/physical_services.h"
#include "game/entities/base/game_entity_body.h"
#include "game/vehicles/classes/wheeled_vehicles.h"

namespace {

constexpr const char kPassengerCarClassName[] = "CORVANE_ENTITYCLASS_PASSENGERCAR";
constexpr const char kTruckClassName[] = "CORVANE_ENTITYCLASS_TRUCK";

// Refuses every message type but 152, the state record. Create gets the class id, so the car and
// the truck each have a descriptor of their own with the same leading fields.
bool Describe(uint32_t messageType, uint32_t classId, uint32_t capacity, uint32_t size, bool engineOff) {
  if (messageType != 152) return false;
  NetMsgDescService* s = NetMsgDescService_Get();
  NetMsgDesc* d = s->Create(152, classId, capacity, size);
  if (!d) return false;
  GameEntityBody_AddReplicationFieldsC(d);
  VehicleStateDesc_AddBaseFields(d);
  // Offsets 76, 80 and 92 are the steer angle, steer direction and move that
  // WheeledVehicle_WriteSteering writes and WheeledVehicleBody_ReadSteering reads; a moved field
  // must move in all three places.
  s->AddField(d, 13, 76, 0x20010A20u, 1, 0, -7.0f, 7.0f);
  s->AddField(d, 12, 80, 0x60026060u, 1, 0, 1e-8f, 0.0f);
  s->AddField(d, 12, 92, 0x60026060u, 1, 0, 1e-8f, 0.0f);
  // Offset 104 is just past the end of the car's 104-byte record, so only the truck's 108-byte one
  // can hold this field. It is also the one field by which the capacities 17 and 18 differ.
  if (engineOff) s->AddField(d, 5, 104, 32, 1, 1, 0.0f, 0.0f);
  s->Finalise(d);
  return true;
}

bool DescribePassengerCar(uint32_t type, uint32_t classId) {
  return Describe(type, classId, 17, kPassengerCarRecordBytes, false);
}
bool DescribeTruck(uint32_t type, uint32_t classId) { return Describe(type, classId, 18, kTruckRecordBytes, true); }

}  // namespace

void WheeledVehicles_RegisterClasses() {
  // Each class needs two rows under the same id and name: the entity row with the record
  // descriptor, and the runtime row that creates the body.
  EntityRegistry_RegisterEntity(
      EntityClassEntry{kVehicleClassPassengerCar, kPassengerCarClassName, &PassengerCar_Create, &DescribePassengerCar});
  EntityRegistry_RegisterRuntime(
      RuntimeClassEntry{kVehicleClassPassengerCar, kPassengerCarClassName, nullptr, &PassengerCarBody_Create, nullptr});
  EntityRegistry_RegisterEntity(EntityClassEntry{kVehicleClassTruck, kTruckClassName, &Truck_Create, &DescribeTruck});
  EntityRegistry_RegisterRuntime(RuntimeClassEntry{kVehicleClassTruck, kTruckClassName, nullptr, &TruckBody_Create, nullptr});
}

void WheeledVehicles_Install() {
  Console_RegisterVariable(u"Corvane.TraceVehicles", kConsoleVarBool, ConsoleVarDesc_Bool(WheeledVehicles_TraceSwitch()));
}
