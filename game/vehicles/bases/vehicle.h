// The two abstract bases of every vehicle: `Vehicle`, the level entity
// that owns the eight seats and their occupants, the keyframed physics
// body, the AI brain that drives it, the destroyed state and the hand-off
// to a wreck; and `VehicleBody`, the in-world part that mirrors the
// replicated driving state for animation and effects.
//
//   class Truck : public Vehicle {
//    public:
//     explicit Truck(EntityGuid id) : Vehicle(kVehicleClassTruck, id) {}
//   };
//   Vehicle* v = Vehicle_Find(id);          // VehicleRegistry_Find, typed
//   if (v && !v->destroyed) Vehicle_ReleaseSeats(v, mask);
//
// A parked vehicle (speed 0 and drive state 0) blocks the navigation links
// beneath it; seats, damage and the replicated record live in
// vehicle_seats.cpp, vehicle_damage.cpp and vehicle_state.cpp.
#pragma once
#include <cstdint>

#include "game/entities/base/game_entity.h"
#include "animation/services/vehicle_service.h"
#include "game/entities/base/game_entity_body.h"

class AIVehicleBrain;
class Character;
class BoxVolume;
struct PhysicsBody;
class CharPhysics;
struct AttribSet;
struct BoxShapeEntry;

constexpr uint32_t kVehicleSeatCount = 8;
constexpr uint32_t kVehicleSaveVersion = 7;
constexpr uint32_t kVehicleBlueprintClass = 0x14638F2Cu;
constexpr uint32_t kVehicleStateRecordBytes = 76;
// The vehicle blueprint's attributes.
constexpr uint32_t kVehicleAttrHealth = 0x4DB5A07Cu;
constexpr uint32_t kVehicleAttrFlag0 = 0xA0D3F1F3u;
constexpr uint32_t kVehicleAttrFixedUnload = 0x0A062C72u;
constexpr uint32_t kVehicleAttrDefinition = 0x8C67E927u;
constexpr uint32_t kVehicleAttrWreck = 0x5CEA8288u;
constexpr uint32_t kVehicleAttrCrushRefSpeed = 0xF47E3E41u;
constexpr uint32_t kVehicleAttrBoxShape = 0xFCB85BA1u;
constexpr uint16_t kVehicleCollisionGroup = 260;
// The vehicle body's collision category and mask: the characters' category
// (2) meets it; bodies of categories 8 and 16 (incapacitated characters) pass.
constexpr uint32_t kVehicleBodyCategory = 2;
constexpr uint32_t kVehicleBodyMask = uint32_t(-25);
// The three motion-mode bits a vehicle body never carries.
constexpr uint32_t kVehicleBodyMotionModes = 0x100000u | 0x200000u | 0x400000u;
constexpr uint32_t kVehicleDefSeatKey = 0x992C9C1Bu;  // + seat index
// The seat definition's attributes.
constexpr uint32_t kSeatAttrBone = 0x25071620u;
constexpr uint32_t kSeatAttrSitMove = 0x2C62D79Bu;
constexpr uint32_t kSeatAttrExitBone = 0xD72F1582u;
constexpr uint32_t kSeatAttrDismountMove = 0x782E5388u;
constexpr uint32_t kSeatAttrCabDismountMove = 0x0198B302u;
// The shared box every vehicle body starts with.
constexpr float kVehicleBoxHalfWidth = 4.3f;
constexpr float kVehicleBoxHeight = 4.8f;

// What a vehicle's last play-trace line showed.
struct VehicleTraceState {
  bool shown = false;
  float time = 0.0f;
  uint32_t driveState = 0;
  uint32_t crew = 0;
  uint32_t target = 999;
  float health = 0.0f;
  uint8_t destroyed = 0;
};

// One step of the truck's unload: the seat emptied and how its occupant
// jumps off (0 to 4).
struct VehicleUnloadPair {
  uint32_t seat;
  uint32_t kind;
};
using VehicleUnloadOrder = VehicleUnloadPair[6];
// The five unload orders: 0 default, 1 to 4 tables A to D.
const VehicleUnloadOrder* VehicleUnloadOrders();
// Writes the five tables (the AI does at its start; the first read does
// when nothing has).
void VehicleUnloadOrders_Fill();

class Vehicle : public GameEntity {
 public:
  // Constructs the GameEntity part, the body and the registry entry.
  Vehicle(uint16_t classId, EntityGuid guid);
  ~Vehicle() override;

  // ---- the vehicle's own operations (concrete classes answer them) ----
  virtual void SeatOccupant(EntityGuid characterId, uint32_t seatDefinition, uint32_t seat);
  virtual void ReseatOccupant(EntityGuid characterId, uint32_t seat);
  virtual void SetSteerAngle(float /*angle*/) {}
  virtual float GetSteerAngle() { return 0.0f; }
  virtual void SetSteerDirection(const Vec3& /*direction*/) {}
  virtual Vec3 GetSteerDirection() { return Vec3{0, 0, 0}; }
  virtual void DismountSeat0(bool /*sharedTarget*/) {}
  virtual void DismountSeat1(bool /*sharedTarget*/) {}
  virtual void DismountDoor(bool /*sharedTarget*/, uint32_t /*side*/, uint32_t /*rear*/) {}
  virtual bool IsOccupant(EntityGuid id);
  virtual uint32_t CountOccupants();
  virtual void OnOccupantLeaves(EntityGuid /*occupant*/) {}
  virtual void KillOccupants(const DamageRecord& record);
  virtual uint32_t GetClassConstant() { return 4; }
  virtual void AfterDestroyed() {}
  virtual void AfterWreckCreated() {}
  virtual uint32_t GetWeakPointCount() { return 0; }
  virtual uint32_t GetWeakPointKey(uint32_t /*index*/) { return 0; }
  virtual void UpdateCrushBox();
  virtual void CrushCharacters();
  virtual uint32_t GetWreckVariant(bool /*weakPointHit*/, uint32_t /*index*/) { return 0; }
  // The box-shape record of the blueprint's attribute 0xfcb85ba1 (null:
  // none; the body keeps the shared box).
  virtual const BoxShapeEntry* GetBoxShape();
  // The owners of what the physics body touches (the crush's contacts).
  virtual uint32_t TouchingEntities(EntityGuid* out, uint32_t capacity);

  // ---- the GameEntity and PhysicalObject operations it replaces ----
  bool ApplyDamageRecord(const DamageRecord& record, bool forced, uint32_t extra) override;  // Vehicle_TakeDamage
  void WriteState(BitWriter* w) override;
  void SendRuntimeCreate(uint32_t playerId, bool notInGuidTable) override;
  void OnDestroyNotice() override;  // Vehicle_LeaveWorld
  void InitialiseState() override;  // Vehicle_ReapplyEnabled
  bool HandleMessage(NetMessage* message) override;
  void Update() override;
  void ApplyBlueprint(const AttribSet* blueprint) override;
  void EnableUpdates() override;   // Vehicle_Activate
  void DisableUpdates() override;  // Vehicle_Deactivate
  void Load(ChunkReader* reader) override;
  void Save(ChunkWriter* writer) override;
  void SetTransform(const Vec3& position, const Matrix3& rotation, bool send) override;
  BTInstance* CreateBehaviour() override;  // Vehicle_CreateAIBrain
  // The brain goes with its instance: `vehicleBrain` never outlives it.
  void DeleteBehaviour(BTInstance* instance) override;
  void NetUpdate() override;               // Vehicle_SendFullState

  uint32_t driveState = 0;
  uint8_t destroyed = 0;
  EntityGuid occupants[kVehicleSeatCount] = {999, 999, 999, 999, 999, 999, 999, 999};
  uint8_t seatReleased[kVehicleSeatCount] = {};
  uint8_t seatDismounted[kVehicleSeatCount] = {};
  uint8_t parked = 0;
  uint8_t reseatPending = 0;
  uint8_t unloadOrderChosen = 0;
  const VehicleUnloadPair* unloadOrder = nullptr;
  uint32_t unloadStep = 0;
  float unloadTimer = 0.0f;
  uint8_t fixedUnloadOrder = 0;
  uint8_t releaseDone = 0;
  uint8_t releasePending = 0;
  uint32_t partPresetMask = 0;
  Vec3 crushHalfExtents{0, 0, 0};
  Vec3 crushCentre{0, 0, 0};
  Matrix3 crushAxes = Matrix3_Identity();
  float speed = 0.0f;
  EntityGuid wreckId = kEntityGuidNone;
  uint8_t dismountOnSignal = 0;
  bool inVehicleRegistry = false;  // the vehicle registry took it
  // The brain made by CreateBehaviour (also the PhysicalObject's
  // `behaviour` once the caller stored it there); null: none.
  AIVehicleBrain* vehicleBrain = nullptr;
  // ---- AI vehicles: the gun records the AI's gun tasks wrote (main,
  // second) and the machine gun's aim direction.
  VehicleGunRecord gunRecords[2];
  Vec3 machineGunAim{0, 0, 0};
  // ---- armed vehicles: the class's own part of the state stream (message
  // 153) after the vehicle's; the bytes written (0: none).
  virtual uint32_t WriteClassState(uint8_t* /*out*/, uint32_t /*capacity*/) { return 0; }
  // A gun record the AI's gun tasks just wrote (0 main, 1 second gun); the
  // armed classes take their turret and aim from it.
  virtual void OnGunRecord(uint32_t /*gun*/) {}
  // ---- the play trace: what its last line showed (vehicle_trace.cpp).
  VehicleTraceState traced;
};

// Prints the vehicle's play line under its class's trace switch: at most
// once a second of game time, at once when its drive state, crew, target,
// health or destroyed state changed.
void Vehicle_TracePlay(Vehicle* vehicle);
// Whether the vehicle's class traces ("Corvane.TraceVehicles" for the car
// and the truck, "Corvane.TraceArmedVehicles" for the armed classes).
bool Vehicle_Tracing(const Vehicle* vehicle);

// Whether a message for a vehicle (or its body) of that id comes from
// this machine or the host; refusals are printed.
bool VehicleMessage_FromHost(EntityGuid id, const NetMessage* message);
// The vehicle of an id (null: none, or not a vehicle).
Vehicle* Vehicle_Find(EntityGuid id);
// The create callbacks' check: a vehicle or body that its registry refused
// (a second one under a live GUID) is destroyed and null answered.
Vehicle* Vehicle_KeepRegistered(Vehicle* vehicle);
// The vehicle's own blueprint entry (null: none); its definitions are
// entries of blueprint class 0x14638f2c.
const AttribSet* Vehicle_Blueprint(const Vehicle* vehicle);
// Creates the keyframed body with the shared box and the vehicle's body
// settings; Vehicle_ReleaseBody keeps its transform and destroys it.
void Vehicle_CreateBody(Vehicle* vehicle);
// The settings every vehicle body carries (owner, group, category, flags):
// a keyframed body that stays where its entity puts it and that characters
// run into and slide along.
void Vehicle_ApplyBodySettings(EntityGuid owner, PhysicsBody* body);
// Puts the body at the entity's position and orientation with no motion of
// its own left for the next step.
void Vehicle_PlaceBody(Vehicle* vehicle);
// A driven vehicle (speed or drive state not 0) with its body in the
// simulation takes the position its body reached in the step.
void Vehicle_FollowDrivenBody(Vehicle* vehicle);
// A vehicle its brain drives (drive state not 0) faces the heading the
// drive task blends towards (flattened; a null heading turns nothing).
void Vehicle_FaceBrainHeading(Vehicle* vehicle);
// The body gets the vehicle's own box (GetBoxShape) when it has one.
void Vehicle_ApplyBoxShape(Vehicle* vehicle);
// The network sync of the vehicle: its state sent to its body and the
// other machines (the entity's state update).
void Vehicle_NetSync(Vehicle* vehicle);
void Vehicle_ReleaseBody(Vehicle* vehicle);
// The brain's target (999 none).
EntityGuid Vehicle_BrainTarget(const Vehicle* vehicle);
// Ground ray from 0.5 above the vehicle straight down (unit length); the
// hit position (zero when nothing was hit) and whether it hit.
bool Vehicle_CastGroundRay(Vehicle* vehicle, Vec3* point, Vec3* normal);
// Save record (version 7) and its reader (versions up to 7; false when
// refused, fields then unchanged).
bool Vehicle_Load(Vehicle* vehicle, ChunkReader* reader);
void Vehicle_Save(Vehicle* vehicle, ChunkWriter* writer);

// ---- seats (vehicle_seats.cpp) ----
const AttribSet* Vehicle_GetSeatDefinition(const Vehicle* vehicle, uint32_t seat);
// An occupant's network transform: detached from its parent (the vehicle)
// where its model stands, and its transform sent.
void Vehicle_SendOccupantTransform(Character* character);
// A network client makes no Character of a level's rider (the host's rides
// there): the body the host's records make is seated here as the host's
// Character seats its own, attached to the vehicle at the seat bone, so
// that a client that joined after the host seated him sees him ride. True
// when the copy was attached here; false on the authority, for a Character
// of this machine, without a copy or when it is attached already.
bool Vehicle_SeatBodyCopy(Vehicle* v, EntityGuid id, uint32_t bone);
// A message for a seated copy's moves (its sit, a commander's set-up),
// handed straight to the body as the host's Character relays its own.
void Vehicle_HandToBodyCopy(EntityGuid id, uint16_t type, const void* payload, uint32_t length);
// The vehicle transform that puts a seat (its bone's place in the
// vehicle's frame) onto a wanted position and orientation.
void Vehicle_TransformForSeat(const Vec3& seatPosition, const Matrix3& seatRotation, const Vec3& position,
                              const Matrix3& orientation, Vec3* outPosition, Matrix3* outRotation);
// Releases the selected seats (mask bytes non-zero) for getting out; false
// when the vehicle's blueprint or definition is missing.
bool Vehicle_ReleaseSeats(Vehicle* vehicle, const uint8_t mask[kVehicleSeatCount]);
void Vehicle_UpdateDoorDismounts(Vehicle* vehicle);
void Vehicle_UpdateCabDismounts(Vehicle* vehicle);
void Vehicle_UpdateUnload(Vehicle* vehicle);
void Vehicle_UnloadStep(Vehicle* vehicle);
// The unload's random draws in [0, 1) (tests replace it; null: the
// engine's generator).
using VehicleRandomFn = float (*)();
void Vehicle_SetRandom(VehicleRandomFn random);
float Vehicle_Random();

// ---- damage and crushing (vehicle_damage.cpp) ----
bool Vehicle_TakeDamage(Vehicle* vehicle, const DamageRecord& record, bool forced, uint32_t extra);
// The perception record of an ordinary hit: the brain's sight learns the
// attacker (kind 1, its position, the direction from the vehicle and the
// distance); nothing without a brain or its sight.
void Vehicle_PerceiveAttacker(Vehicle* vehicle, GameEntity* attacker);
// One occupant killed with its vehicle: made damageable, told (32892) and
// sent the lethal record; nothing for an id that names no character.
void Vehicle_KillOccupant(Vehicle* vehicle, EntityGuid id, const DamageRecord& record);

// ---- network-smoothed knowledge -------------------------------------------------

// A float fed by samples from the network: a rise is taken at once, a fall
// is interpolated between the two latest samples by the game time (the
// newer one is taken once it is 5 s old).
struct NetFloat {
  float values[2] = {0.0f, 0.0f};
  float times[2] = {0.0f, -1.0f};
  float current = 0.0f;
  uint32_t frameStamp = 0xFFFFFFFFu;
  uint32_t nextIndex = 1;
};
void NetFloat_Seed(NetFloat* f, float value, float now);
// Evaluates the value once per frame counter value; the current value.
float NetFloat_Sample(NetFloat* f, float now, uint32_t frameCounter);
// One knowledge field of a state record (0 to 1; 1 stands for none).
void NetFloat_AddKnowledgeSample(NetFloat* f, float field, float messageTime, float now, uint32_t frameCounter);

// ---- the in-world part ----
class VehicleBody : public GameEntityBody {
 public:
  VehicleBody(uint16_t classId, EntityGuid guid);
  ~VehicleBody() override;

  virtual float GetLeftDriveSpeed() { return speed; }
  virtual float GetRightDriveSpeed() { return speed; }
  virtual float GetSteerAngle() { return 0.0f; }
  virtual bool HasEngineShake() { return false; }
  virtual void AfterDestroyed() {}
  // The AI's knowledge of a co-op player (1000, 1001; 1e30 otherwise).
  virtual float GetPlayerKnowledge(uint32_t playerId);
  // Counted holds: the first (or a forced one) places and holds the body.
  virtual void AcquireHold(const Vec3& position, const Matrix3& orientation, bool force);
  virtual void ReleaseHold();
  // Whether the body's model has a bone (seat and exit bones); false until
  // the concrete body has its model.
  virtual bool ModelHasBone(uint32_t /*bone*/) { return false; }

  bool IsHostileAi() override { return true; }
  bool FlagQueryJ() override { return true; }
  bool ReadState(ChunkReader* stream, float time) override;
  bool HandleMessage(NetMessage* message) override;
  void Update() override;  // with VehicleBody_Step's shake and secondary body
  void MarkDead() override;
  void OnKilled(const DamageRecord& record) override;     // VehicleBody_OnKilled
  bool CreateObjectMove() override;                      // VehicleBody_CreateMove
  void ApplyBlueprint(const AttribSet* blueprint) override;  // VehicleBody_SetShakeBlueprint
  void OnActivated() override;                           // VehicleBody_Activate
  void OnDestroyNotice() override;                       // VehicleBody_Shutdown

  void* attachment = nullptr;
  uint8_t destroyed = 0;
  float knowledge1000 = 100.0f;
  float knowledge1001 = 100.0f;
  float speed = 0.0f;
  float steer = 0.0f;
  uint32_t driveState = 0;
  uint32_t partPresetMask = 0;
  uint32_t occupantCount = 0;
  int32_t shakeHandle = -1;
  uint32_t shakeBlueprint = 0;
  uint32_t holdCount = 0;
  bool inVehicleRegistry = false;  // the vehicle body registry took it
  // The network-smoothed knowledge levels of players 1000 and 1001, fed by
  // the armed bodies' records and reset by ReadState.
  NetFloat knowledgeSmoother1000, knowledgeSmoother1001;
  // The second collision body of the vehicle on machines other than the
  // host (owned; null: none).
  CharPhysics* secondaryBody = nullptr;

  // ---- the seated characters' and the bullet camera's questions: a seated
  // character's animation set, and the bullet-camera key of a weak-spot
  // hit part (0: none on the base).
  virtual uint32_t GetSeatAnimSet(EntityGuid /*character*/) { return 0; }
  virtual uint32_t GetWeakSpotShotKey(uint32_t /*partHash*/) { return 0; }
};

VehicleBody* VehicleBody_Find(EntityGuid id);
// Every frame: the body's mesh at the body's place (drawn or not) and what
// hangs on its bones there with it, so that seated riders go where their
// vehicle drives.
void VehicleBody_CarryRiders(VehicleBody* body);
VehicleBody* VehicleBody_KeepRegistered(VehicleBody* body);
// The engine camera shake: running while the body has one, drives in state
// 4, the game runs and the body runs; stopped otherwise.
void VehicleBody_UpdateEngineShake(VehicleBody* body);
// The destruction counted by the body: destroyed, its shake stopped, the
// destroyed-vehicle statistic (2) raised for a kill by the local player and
// the hostile enemies left lowered in game type 1.
void VehicleBody_CountDestroyed(VehicleBody* body, EntityGuid killer, EntityGuid owner);
// The second collision body (machines other than the host, not destroyed)
// made with the shared box and the vehicle's own box when it has one; its
// deletion.
void VehicleBody_CreateSecondaryBody(VehicleBody* body);
void VehicleBody_DeleteSecondaryBody(VehicleBody* body);
// The knowledge start value from the body's definition (the HUD's lookup).
float VehicleBody_StartValue(VehicleBody* body);
// The shared box of every vehicle body until its own is known.
BoxVolume* Vehicle_SharedBox();
// Message 152's vehicle record applied to the body; false (nothing
// changed) when shorter than the base record or not finite.
bool VehicleBody_ApplyState(VehicleBody* body, const uint8_t* record, uint32_t length, float time);
// The destruction messages 32889 and 32890; false when the payload is
// shorter than the message's fields.
bool VehicleBody_OnDestroyed(VehicleBody* body, NetMessage* message);

// ---- replication (vehicle_state.cpp) ----
// The 76-byte base record: the body fields, then (only with a brain) the
// drive speed, drive state, steering, destroyed, preset mask, occupants.
void VehicleState_Write(uint8_t* record, Vehicle* vehicle);
// Sends the base record as message 152 to the vehicle's body.
bool Vehicle_SendFullState(Vehicle* vehicle);
// Knowledge fields at three offsets (first, second, state word) from the
// player records and the brain's known targets.
struct VehicleKnowledgeEntry {
  uint32_t playerId;     // 999, 1000, 1001 or other
  bool hasEntry;         // the brain knows the player's character
  uint32_t state;        // the entry's state
  float level;           // the entry's level
};
void VehicleState_WritePlayerKnowledge(uint8_t* record, const VehicleKnowledgeEntry* players, uint32_t count,
                                       uint32_t offset1000, uint32_t offset1001, uint32_t offsetState);
// The vehicle base fields of a state descriptor, after the body's fields.
struct NetMsgDesc;
void VehicleStateDesc_AddBaseFields(NetMsgDesc* descriptor);
