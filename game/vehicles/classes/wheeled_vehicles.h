// The two unarmed wheeled vehicles: the passenger car (class 32797, four
// occupants, four doors) and the troop truck (class 32790, eight soldiers,
// two cab doors, the unload once it stands with a target). Each is a level
// entity on `Vehicle` that seats its occupants once they all exist, and an
// in-world body on `WheeledVehicleBody` that mirrors the class record, runs
// its rig and drives the engine voices until the engine is switched off.
//
//   PassengerCar* car = PassengerCarRegistry_Find(id);
//   car->occupantIds[0] = driverId;             // from the level record
//   PassengerCarBody* body = PassengerCarBodyRegistry_Find(id);
#pragma once
#include <cstdint>

#include "ai/actors/brains/ai_vehicle_brain.h"
#include "game/flow/game_message_kinds.h"
#include "game/vehicles/bases/vehicle.h"
#include "game/vehicles/classes/vehicle_parts.h"
#include "game/vehicles/classes/vehicle_sounds.h"

class WheeledRig;

constexpr uint32_t kPassengerCarRecordBytes = 104;
constexpr uint32_t kTruckRecordBytes = 108;
constexpr uint32_t kPassengerCarSaveVersion = 2;
constexpr uint32_t kTruckSaveVersion = 3;
constexpr uint32_t kVehicleDoorMessage = kGameMsgVehicleDoor;
constexpr uint32_t kVehicleAttrEngineOffSound = 0xCF47C9CEu;
constexpr uint32_t kSeatAttrAction = 0x611596E7u;
constexpr uint32_t kPassengerCarSeats = 4;
constexpr uint32_t kTruckSeats = 8;
// The truck's cab doors: the first two of its parts, the driver's (side 1,
// which switches the engine off) and the other.
constexpr uint32_t kTruckPartCabDoorSide1 = 0xD07A72F0u, kTruckPartCabDoorSide0 = 0x9D638521u;

// ---- the shared body ---------------------------------------------------------------

class WheeledVehicleBody : public VehicleBody {
 public:
  WheeledVehicleBody(uint16_t classId, EntityGuid guid);
  ~WheeledVehicleBody() override;

  float GetPlayerKnowledge(uint32_t /*playerId*/) override { return 1e30f; }
  float GetSteerAngle() override { return steerAngle; }
  bool ModelHasBone(uint32_t bone) override;
  void AfterDestroyed() override;
  void UpdateModel() override {}
  bool HandleMessage(NetMessage* message) override;
  void Update() override;
  void OnDestroyNotice() override;
  void OnActivated() override;  // the body's activation
  void Start() override;

  // The class's rig, parts and sound constants.
  virtual WheeledRig* CreateRig() = 0;
  virtual void RegisterParts(const AttribSet* blueprint) = 0;
  virtual bool ApplyRecord(const uint8_t* record, uint32_t length, float time) = 0;
  virtual bool IsMoving() = 0;
  virtual float FrontDistance() = 0;
  virtual float RearDistance() = 0;

  WheeledRig* Rig() const { return static_cast<WheeledRig*>(attachment); }

  VehicleSoundSet sounds;
  Vec3 steerDirection{0, 0, 0};
  Vec3 desiredMove{0, 0, 0};
  float steerAngle = 0.0f;
  uint8_t engineOff = 0;
  uint8_t engineOffSoundPlayed = 0;
};

// Activation: rig made and initialised, parts registered and the rig
// built unless destroyed, then the sound set read.
void WheeledVehicleBody_Activate(WheeledVehicleBody* body);
// The sound step of a frame: the engine-off one-shot once, else the engine
// voices.
void WheeledVehicleBody_UpdateSound(WheeledVehicleBody* body);
// The rig is stopped and destroyed (destruction messages, leaving).
void WheeledVehicleBody_DropRig(WheeledVehicleBody* body);
// The steer angle, steering direction and desired move at 76..103.
bool WheeledVehicleBody_ReadSteering(WheeledVehicleBody* body, const uint8_t* record, uint32_t length,
                                     uint32_t need);

// ---- passenger car ------------------------------------------------------------------

class PassengerCar : public Vehicle {
 public:
  explicit PassengerCar(EntityGuid guid);
  ~PassengerCar() override;

  void SetSteerAngle(float angle) override { steerAngle = angle; }
  float GetSteerAngle() override { return steerAngle; }
  void SetSteerDirection(const Vec3& d) override { steerDirection = d; }
  Vec3 GetSteerDirection() override { return steerDirection; }
  void DismountDoor(bool flag, uint32_t side, uint32_t rear) override;
  void OnOccupantLeaves(EntityGuid id) override;
  void AfterDestroyed() override;
  void AfterWreckCreated() override;
  uint32_t GetWreckVariant(bool hit, uint32_t index) override;
  void EnableUpdates() override;
  void Update() override;
  void Load(ChunkReader* reader) override;
  void Save(ChunkWriter* writer) override;
  void NetUpdate() override;

  EntityGuid occupantIds[kPassengerCarSeats] = {999, 999, 999, 999};
  uint8_t seated = 0;
  float steerAngle = 0.0f;
  Vec3 steerDirection{0, 0, 0};
  bool inClassRegistry = false;
};

class PassengerCarBody : public WheeledVehicleBody {
 public:
  explicit PassengerCarBody(EntityGuid guid);
  ~PassengerCarBody() override;
  WheeledRig* CreateRig() override;
  void RegisterParts(const AttribSet* blueprint) override;
  bool ApplyRecord(const uint8_t* record, uint32_t length, float time) override;
  bool IsMoving() override { return speed != 0.0f; }
  float FrontDistance() override { return 2.2f; }
  float RearDistance() override { return 2.4f; }

  uint32_t partValues[9] = {};
  bool inClassRegistry = false;
};

PassengerCar* PassengerCarRegistry_Find(EntityGuid id);
PassengerCarBody* PassengerCarBodyRegistry_Find(EntityGuid id);
bool PassengerCar_Load(PassengerCar* car, ChunkReader* reader);
void PassengerCar_Save(PassengerCar* car, ChunkWriter* writer);
void PassengerCar_SeatOccupants(PassengerCar* car);
void PassengerCar_WriteRecord(PassengerCar* car, uint8_t record[kPassengerCarRecordBytes]);
bool PassengerCar_SendFullState(PassengerCar* car);
// The door key of a dismount (0 without a blueprint).
uint32_t PassengerCar_DoorKey(PassengerCar* car, bool flag, uint32_t side, uint32_t rear);
Entity* PassengerCar_Create(EntityGuid guid);
RuntimeObject* PassengerCarBody_Create(NetMessage* message);

// ---- truck ----------------------------------------------------------------------------

class Truck : public Vehicle {
 public:
  explicit Truck(EntityGuid guid);
  ~Truck() override;

  void SetSteerAngle(float angle) override { steerAngle = angle; }
  float GetSteerAngle() override { return steerAngle; }
  void SetSteerDirection(const Vec3& d) override { steerDirection = d; }
  Vec3 GetSteerDirection() override { return steerDirection; }
  void DismountSeat0(bool flag) override;
  void DismountSeat1(bool flag) override;
  void OnOccupantLeaves(EntityGuid id) override;
  void AfterDestroyed() override;
  void AfterWreckCreated() override;
  uint32_t GetWeakPointCount() override { return 2; }
  uint32_t GetWeakPointKey(uint32_t index) override;
  uint32_t GetWreckVariant(bool hit, uint32_t index) override;
  void EnableUpdates() override;
  void Update() override;
  void Load(ChunkReader* reader) override;
  void Save(ChunkWriter* writer) override;
  void NetUpdate() override;

  EntityGuid occupantIds[kTruckSeats] = {999, 999, 999, 999, 999, 999, 999, 999};
  float steerAngle = 0.0f;
  Vec3 steerDirection{0, 0, 0};
  uint8_t seated = 0;
  uint8_t unloadWhenStopped = 0;
  uint8_t unloadStarted = 0;
  uint8_t engineOff = 0;
  bool inClassRegistry = false;
};

class TruckBody : public WheeledVehicleBody {
 public:
  explicit TruckBody(EntityGuid guid);
  ~TruckBody() override;
  bool HasEngineShake() override { return true; }
  WheeledRig* CreateRig() override;
  void RegisterParts(const AttribSet* blueprint) override;
  bool ApplyRecord(const uint8_t* record, uint32_t length, float time) override;
  bool IsMoving() override { return driveState != 0; }
  float FrontDistance() override { return 3.0f; }
  float RearDistance() override { return 4.3f; }
  void Update() override;

  uint32_t partValues[14] = {};
  uint8_t switchB = 0, switchC = 0;
  uint8_t engineOffReplicated = 0;
  bool inClassRegistry = false;

  // The weak spot and its bullet-camera key, and the seat action of a
  // seated character.
  bool IsWeakSpot(uint32_t partHash) override;
  uint32_t GetWeakSpotShotKey(uint32_t partHash) override;
  uint32_t GetSeatAnimSet(EntityGuid character) override;
};

Truck* TruckRegistry_Find(EntityGuid id);
TruckBody* TruckBodyRegistry_Find(EntityGuid id);
bool Truck_Load(Truck* truck, ChunkReader* reader);
void Truck_Save(Truck* truck, ChunkWriter* writer);
void Truck_SeatOccupants(Truck* truck);
void Truck_WriteRecord(Truck* truck, uint8_t record[kTruckRecordBytes]);
bool Truck_SendFullState(Truck* truck);
// The seat action of a character's seat flags (0: none).
uint32_t TruckBody_GetSeatAction(TruckBody* body, uint32_t seatFlags);
bool TruckBody_IsWeakSpot(TruckBody* body, uint32_t hash);
uint32_t TruckBody_GetWeakSpotShotKey(TruckBody* body, uint32_t hash);
Entity* Truck_Create(EntityGuid guid);
RuntimeObject* TruckBody_Create(NetMessage* message);

// ---- shared by both classes (wheeled_vehicle_seats.cpp) -----------------------------

// The seat set of the vehicle blueprint and the definition key of a seat.
const AttribSet* WheeledVehicle_SeatSet(Vehicle* vehicle);
// Seats the listed occupants (seat flag firstBit + i); false without a
// seat set.
bool WheeledVehicle_SeatOccupants(Vehicle* vehicle, const EntityGuid* ids, uint32_t count, uint32_t firstBit);
// Message 3 routed and message 42 delivered to each listed occupant that
// does not run yet.
void WheeledVehicle_ActivateOccupants(Vehicle* vehicle, const EntityGuid* ids, uint32_t count);
void WheeledVehicle_SyncOccupants(Vehicle* vehicle, const EntityGuid* ids, uint32_t count);
void WheeledVehicle_EjectOccupants(Vehicle* vehicle, const EntityGuid* ids, uint32_t count);
// Whether every listed occupant exists as a runtime object.
bool WheeledVehicle_OccupantsExist(const EntityGuid* ids, uint32_t count);
// The door message 32883 to the vehicle's body; false when not sent.
bool WheeledVehicle_SendDoorMessage(Vehicle* vehicle, uint32_t key, uint8_t side, uint8_t rear);
// The class record's steering part at 76..103.
void WheeledVehicle_WriteSteering(Vehicle* vehicle, uint8_t* record, float steerAngle, const Vec3& steerDirection);
bool WheeledVehicle_SendRecord(Vehicle* vehicle, const uint8_t* record, uint32_t length);
// The class rows of both classes (Vehicles_RegisterClasses).
void WheeledVehicles_RegisterClasses();
// The console trace switch "Corvane.TraceVehicles" of seating and parts,
// registered by WheeledVehicles_Install.
bool WheeledVehicles_Trace();
bool* WheeledVehicles_TraceSwitch();
void WheeledVehicles_Install();
