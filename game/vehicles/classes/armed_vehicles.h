// The two armed vehicles. The armoured car (class 32798) is a wheeled
// vehicle with two occupants, a turret, two weapons, six weak points that
// pick its wreck and six weak spots for the bullet code and the bullet
// camera. The tank (class 32791) is tracked, with a turret, a gun and a
// second aimed weapon, two weapons, and one crew member outside: the
// commander, who rides at the commander bone, opens and closes the hatch
// and counts the crew by the tank's side.
//
//   Tank* tank = TankRegistry_Find(id);
//   tank->turretValue = angle / pi;         // the AI's turret tasks
//   TankBody* body = TankBodyRegistry_Find(id);
//   body->IsWeakSpot(hitPartHash);          // the bullet code
//
// Both entities make their weapon holder when re-applied (not when
// destroyed) and lose it with the vehicle; both bodies make theirs with the
// first state that reaches them. Each body's rig comes from the maker the
// rig kind installs (TankBody_SetRigMaker, ArmouredCarBody_SetRigMaker).
#pragma once
#include <cstdint>

#include "game/flow/game_message_kinds.h"
#include "game/vehicles/classes/wheeled_vehicles.h"

class VehicleRig;
class Character;
struct WeaponHolder;

constexpr uint32_t kArmouredCarRecordBytes = 136;
constexpr uint32_t kTankRecordBytes = 124;
constexpr uint32_t kArmouredCarSaveVersion = 1;
constexpr uint32_t kTankSaveVersion = 5;
constexpr uint32_t kArmedAttrWeaponKey1 = 0xE8B0EDFCu, kArmedAttrWeaponKey2 = 0x038C3B11u;
constexpr uint32_t kArmedSlotFirst = 0xA4EE0986u, kArmedSlotSecond = 0xD0CDC21Cu;
constexpr uint16_t kTankCommanderHitMessage = kGameMsgVehicleHalt;
constexpr uint16_t kTankHatchOpenMessage = kGameMsgEmerge, kTankHatchCloseMessage = kGameMsgUnemerge;
constexpr uint16_t kTankCommanderSetupMessage = kGameMsgTankCommanderSetup;
constexpr uint16_t kCharacterActionMessage = 186;
constexpr uint32_t kTankCommanderPart = 0x5841BB6Bu;
constexpr uint32_t kTankAttrCommanderBone = 0xEC083DE0u;
constexpr uint32_t kTankAttrSide = 0x843F8D15u;
constexpr uint32_t kTankAttrOptionalParts = 0x267EBFD6u;
constexpr uint32_t kMoveTankCommanderIdle = 0x0A457210u;        // "Corvane_Move_TankCommanderIdle"
constexpr uint32_t kMoveVehicleDeathIdleFromCheckPoint = 0x2066D360u;
constexpr uint32_t kArmouredCarSoundKeys[6] = {0x19AEAF55u, 0x19B0AB52u, 0xC2A2F737u,
                                               0xC2A2F737u, 0xC2A2F737u, 0xC2A2F737u};
constexpr uint32_t kTankSoundKeys[7] = {0x19AEAF55u, 0x19B0AB52u, 0x0A0A5698u, 0x0A0A5698u,
                                        0xBC1A1B00u, 0xF656CFF2u, 0x504E8909u};
constexpr uint32_t kArmedSoundTurret = 4, kArmedSoundElevation = 5, kTankSoundSecondAim = 6;

// ---- what both armed classes share (armed_vehicle_common.cpp) -------------------

// The entity's holder made for it (null when none could be made).
WeaponHolder* ArmedVehicle_CreateEntityHolder(GameEntity* owner);
// Empties the holder and puts the two weapons into their slots.
void ArmedVehicle_CreateWeapons(WeaponHolder* holder, uint32_t weaponKey1, uint32_t weaponKey2);
// Activation event 0 and the holder freed; the pointer cleared.
void ArmedVehicle_DestroyHolder(WeaponHolder** holder);
// A body's first holder, empty with its first flag bit set (nothing when
// destroyed or already made); true when this call made it. Then the two
// slots' current items are selected.
bool ArmedVehicleBody_SetUpHolder(VehicleBody* body, WeaponHolder** holder);
// The holder's messages 32838 to 32841 from the host only.
bool ArmedVehicle_WeaponMessage(EntityGuid id, WeaponHolder* holder, NetMessage* m);
// A later state (message 153) of a body that has read its first: its
// weapons, which the vehicle made after that first state was sent (the
// turret's `turretBytes` are passed over). False for a body that has read
// no state yet (the first one is read whole); a message not from the host
// is refused.
bool ArmedVehicleBody_ReadLaterState(VehicleBody* body, WeaponHolder** holder, NetMessage* m, uint32_t turretBytes);
// The knowledge fields of a class record from the player records and the
// brain's sight records.
void ArmedVehicle_WriteKnowledge(Vehicle* vehicle, uint8_t* record, uint32_t offset1000, uint32_t offset1001,
                                 uint32_t offsetState);
// The class part of the state stream: turret value, mode byte, then the
// extra byte when given (>= 0) and the holder's state unless destroyed.
uint32_t ArmedVehicle_WriteClassState(Vehicle* vehicle, WeaponHolder* holder, float turretValue, uint8_t turretMode,
                                      int32_t extraByte, uint8_t* out, uint32_t capacity);
// Sends a class record as message 152 to the vehicle's body.
bool ArmedVehicle_SendRecord(Vehicle* vehicle, const uint8_t* record, uint32_t length);
// The body's model has the bone.
bool ArmedVehicleBody_ModelHasBone(VehicleBody* body, uint32_t bone);
// The turret voice (4) and the elevation voice (5) at 2 m above the body;
// the traverse voice runs while the rig's turret is more than 0.05 from
// the replicated turret value.
void ArmedVehicle_UpdateTurretSound(VehicleSoundSet* sounds, VehicleBody* body, VehicleRig* rig, float turretValue,
                                    const Vec3& aim, Vec3* previousAim);
// A float3 of a record that is finite.
bool ArmedRecord_Vec3(const uint8_t* record, uint32_t at, Vec3* out);

// ---- the armoured car ------------------------------------------------------------

class ArmouredCar : public Vehicle {
 public:
  explicit ArmouredCar(EntityGuid guid);
  ~ArmouredCar() override;

  bool ApplyDamageRecord(const DamageRecord& record, bool forced, uint32_t extra) override;  // _TakeDamage
  WeaponHolder* GetWeaponHolder() override { return weaponHolder; }
  bool IsHostileToLocalPlayer(bool /*flag*/) override { return true; }
  void SetSteerAngle(float angle) override { steerAngle = angle; }
  float GetSteerAngle() override { return steerAngle; }
  void SetSteerDirection(const Vec3& d) override { steerDirection = d; }
  Vec3 GetSteerDirection() override { return steerDirection; }
  uint32_t CountOccupants() override { return 2; }
  Vec3 GetReferencePoint() override { return referencePoint; }
  uint32_t GetWeakPointCount() override { return 6; }
  uint32_t GetWeakPointKey(uint32_t index) override;
  uint32_t GetWreckVariant(bool hit, uint32_t index) override;
  void OnDestroyNotice() override;  // _LeaveWorld
  void InitialiseState() override;  // _ReapplyEnabled
  bool HandleMessage(NetMessage* message) override;
  void Update() override;
  void ApplyBlueprint(const AttribSet* blueprint) override;
  void EnableUpdates() override;
  void DisableUpdates() override;
  void Load(ChunkReader* reader) override;
  void Save(ChunkWriter* writer) override;
  void NetUpdate() override;  // _SendFullState
  uint32_t WriteClassState(uint8_t* out, uint32_t capacity) override;
  // The main gun's record: turret value and side, aim.
  void OnGunRecord(uint32_t gun) override;

  WeaponHolder* weaponHolder = nullptr;
  uint32_t weaponKey1 = 0, weaponKey2 = 0;
  float steerAngle = 0.0f;
  Vec3 steerDirection{0, 0, 0};
  Vec3 aimVector{0, 0, 0};
  Vec3 referencePoint{0, 0, 0};
  float turretValue = 0.0f;
  uint8_t turretMode = 0;
};

class ArmouredCarBody : public WheeledVehicleBody {
 public:
  explicit ArmouredCarBody(EntityGuid guid);
  ~ArmouredCarBody() override;

  float GetPlayerKnowledge(uint32_t playerId) override { return VehicleBody::GetPlayerKnowledge(playerId); }
  WeaponHolder* GetWeaponHolder() override { return weaponHolder; }
  bool IsHostileToLocalPlayer(bool /*flag*/) override { return true; }
  bool IsWeakSpot(uint32_t hash) override;
  uint32_t GetWeakSpotShotKey(uint32_t hash) override;
  bool FlagQueryE() override { return true; }
  int32_t GetBodyDefinitionIndex() override { return 3; }
  bool ReadState(ChunkReader* stream, float time) override;
  bool HandleMessage(NetMessage* message) override;
  void Update() override;  // _Step
  void OnActivated() override;
  void OnDestroyNotice() override;  // _Shutdown
  void AfterDestroyed() override;   // _StopSounds
  WheeledRig* CreateRig() override;
  void RegisterParts(const AttribSet* blueprint) override;
  bool ApplyRecord(const uint8_t* record, uint32_t length, float time) override;  // _ApplyState
  bool IsMoving() override { return speed != 0.0f; }
  float FrontDistance() override { return 3.0f; }
  float RearDistance() override { return 3.0f; }

  uint32_t partValues[13] = {};
  float turretValue = 0.0f;
  uint8_t turretMode = 0;
  Vec3 aimVector{0, 0, 0};
  WeaponHolder* weaponHolder = nullptr;
  uint32_t knowledgeState = 0;
  uint8_t silenced = 0;
  Vec3 previousAimVector{0, 0, 0};
  uint8_t switchA = 0, switchB = 0, switchC = 0;
};

ArmouredCar* ArmouredCarRegistry_Find(EntityGuid id);
ArmouredCarBody* ArmouredCarBodyRegistry_Find(EntityGuid id);
bool ArmouredCar_Load(ArmouredCar* car, ChunkReader* reader);
void ArmouredCar_Save(ArmouredCar* car, ChunkWriter* writer);
void ArmouredCar_WriteRecord(ArmouredCar* car, uint8_t record[kArmouredCarRecordBytes]);
bool ArmouredCar_SendFullState(ArmouredCar* car);
bool ArmouredCarBody_IsWeakSpot(ArmouredCarBody* body, uint32_t hash);
uint32_t ArmouredCarBody_GetWeakSpotShotKey(ArmouredCarBody* body, uint32_t hash);
Entity* ArmouredCar_Create(EntityGuid guid);
RuntimeObject* ArmouredCarBody_Create(NetMessage* message);
// The rig maker of the armoured-car bodies (null: the plain wheeled rig).
using ArmouredCarRigMaker = WheeledRig* (*)(ArmouredCarBody* body);
void ArmouredCarBody_SetRigMaker(ArmouredCarRigMaker maker);

// ---- the tank --------------------------------------------------------------------

class Tank : public Vehicle {
 public:
  explicit Tank(EntityGuid guid);
  ~Tank() override;

  bool ApplyDamageRecord(const DamageRecord& record, bool forced, uint32_t extra) override;  // _TakeDamage
  WeaponHolder* GetWeaponHolder() override { return weaponHolder; }
  bool IsHostileToLocalPlayer(bool /*flag*/) override { return true; }
  bool IsOccupant(EntityGuid id) override;  // _IsCommander
  Vec3 GetReferencePoint() override { return referencePoint; }
  uint32_t CountOccupants() override;       // _GetCrewCount
  void KillOccupants(const DamageRecord& record) override;
  uint32_t GetClassConstant() override { return 0; }
  uint32_t GetWeakPointCount() override { return 2; }
  uint32_t GetWeakPointKey(uint32_t index) override;
  uint32_t GetWreckVariant(bool hit, uint32_t index) override;
  void OnDestroyNotice() override;  // _LeaveWorld
  void InitialiseState() override;  // _ReapplyEnabled
  bool HandleMessage(NetMessage* message) override;
  void Update() override;
  void ApplyBlueprint(const AttribSet* blueprint) override;
  void EnableUpdates() override;
  void DisableUpdates() override;
  void Load(ChunkReader* reader) override;
  void Save(ChunkWriter* writer) override;
  void NetUpdate() override;  // _SendFullState
  uint32_t WriteClassState(uint8_t* out, uint32_t capacity) override;
  // The main gun's record gives the turret and the gun's aim, the second
  // gun's the second aim.
  void OnGunRecord(uint32_t gun) override;
  // The tank's own operations.
  virtual void CreateWeapons();
  virtual void ReadWeaponKeys(const AttribSet* blueprint);

  float turretValue = 0.0f;
  uint8_t turretMode = 0;
  WeaponHolder* weaponHolder = nullptr;
  uint32_t weaponKey1 = 0, weaponKey2 = 0;
  Vec3 referencePoint{0, 0, 0};
  uint8_t keptFlag = 1;
  EntityGuid commanderId = kEntityGuidNone;
  uint8_t commanderSeated = 0;
  Vec3 secondAimVector{0, 0, 0};
  Vec3 aimVector{0, 0, 0};
  uint8_t commanderHit = 0;
  uint8_t commanderExposed = 0;
};

class TankBody : public VehicleBody {
 public:
  explicit TankBody(EntityGuid guid);
  ~TankBody() override;

  WeaponHolder* GetWeaponHolder() override { return weaponHolder; }
  bool IsHostileToLocalPlayer(bool /*flag*/) override { return true; }
  bool IsWeakSpot(uint32_t hash) override;
  uint32_t GetWeakSpotShotKey(uint32_t hash) override;
  bool FlagQueryE() override { return true; }
  int32_t GetBodyDefinitionIndex() override { return 3; }
  float GetLeftDriveSpeed() override;   // _GetLeftTrackSpeed
  float GetRightDriveSpeed() override;  // _GetRightTrackSpeed
  bool HasEngineShake() override { return true; }
  bool ModelHasBone(uint32_t bone) override { return ArmedVehicleBody_ModelHasBone(this, bone); }
  void AfterDestroyed() override;  // _StopSounds
  void UpdateModel() override {}
  bool ReadState(ChunkReader* stream, float time) override;
  bool HandleMessage(NetMessage* message) override;
  void Update() override;  // _Step
  void OnActivated() override;
  void Start() override;
  void OnDestroyNotice() override;  // _Shutdown
  void EnableUpdates() override;
  void DisableUpdates() override;

  VehicleRig* Rig() const { return static_cast<VehicleRig*>(attachment); }

  uint32_t partValues[7] = {};
  float turretValue = 0.0f;
  uint8_t turretMode = 0;
  VehicleSoundSet sounds;
  WeaponHolder* weaponHolder = nullptr;
  uint32_t knowledgeState = 0;
  uint8_t hatchOpenRequest = 0, hatchOpen = 0, hatchCloseRequest = 0;
  Vec3 secondAimVector{0, 0, 0}, aimVector{0, 0, 0};
  Vec3 previousSecondAimVector{0, 0, 0}, previousAimVector{0, 0, 0};
  uint8_t optionalParts = 0;
  uint8_t commanderHit = 0;
};

Tank* TankRegistry_Find(EntityGuid id);
TankBody* TankBodyRegistry_Find(EntityGuid id);
bool Tank_Load(Tank* tank, ChunkReader* reader);
void Tank_Save(Tank* tank, ChunkWriter* writer);
void Tank_WriteRecord(Tank* tank, uint8_t record[kTankRecordBytes]);
bool Tank_SendFullState(Tank* tank);
// The crew by the tank's side: 5 German, 4 Russian, one less with a dead
// commander; 0 for another side or without a blueprint.
uint32_t Tank_GetCrewCount(Tank* tank);
// Puts the commander on the tank (the body and the commander must exist).
void Tank_SeatCommander(Tank* tank);
bool TankBody_ApplyState(TankBody* body, const uint8_t* record, uint32_t length, float time);
bool TankBody_IsWeakSpot(TankBody* body, uint32_t hash);
uint32_t TankBody_GetWeakSpotShotKey(TankBody* body, uint32_t hash);
// The tank's engine voices: moving with a drive state, front and rear 2 m
// along the first column, no rise limit; drive state 1 pitches by steer.
VehicleEngineFrame TankBody_EngineFrame(TankBody* body);
Entity* Tank_Create(EntityGuid guid);
RuntimeObject* TankBody_Create(NetMessage* message);
// The rig maker of the tank bodies (null: no rig; the body then animates
// nothing and the turret voice stays off).
using TankRigMaker = VehicleRig* (*)(TankBody* body);
void TankBody_SetRigMaker(TankRigMaker maker);

// ---- the class rows, the trace switch (armed_vehicle_classes.cpp) ----------------

void ArmedVehicles_RegisterClasses();
void ArmedVehicles_Install();
// "Corvane.TraceArmedVehicles": seating, crew and weapon slots.
bool ArmedVehicles_Trace();
