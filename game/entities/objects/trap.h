// Traps: explosive charges a character places (message 32877). The level
// entity `Trap` lives on the host: it arms after its definition's delay,
// watches a box around itself for characters of other factions, and
// detonates once, when one enters or when it is shot to pieces; the blast
// is area damage credited to whoever set it off. Its body `TrapBody`
// exists on every machine: it shows the charge to its owner and the
// owner's team, marks the ground and plays the blast and camera shake.
// The trip mine (trip_mine.h) is built on both classes.
//
//   Trap* t = Trap_PlaceFromRecord(placement, ownerGuid);  // null: refused
//   t->Update();                                           // arms, watches, detonates
//
// Traps and trip mines are in the trap registry (trap_registry.h) from
// construction to destruction; their bodies in the trap-body registry.
#pragma once
#include <cstdint>

#include "game/characters/shared/trap_registry.h"
#include "game/entities/base/game_entity.h"
#include "game/entities/base/game_entity_body.h"
#include "game/weapons/items/trap_item.h"

class Character;
struct CharacterTree;

constexpr const char* kTrapClassName = "CORVANE_ENTITYCLASS_TRAP";
constexpr uint32_t kTrapSaveVersion = 1;
constexpr uint32_t kTrapModeTripMine = 1;
constexpr uint32_t kTrapModeNoDetection = 2;
constexpr uint16_t kMsgTrapStateRequest = 156;
// The blueprint key whose owner model follows the team rule offline and
// outside versus games.
constexpr uint32_t kTrapTeamRuleKey = 0x0001C13Au;

class Trap : public GameEntity {
 public:
  Trap(uint16_t classId, EntityGuid guid, EntityGuid owner);  // Trap_Construct
  ~Trap() override;

  // ---- GameEntity and Entity interfaces ----
  bool IsA(uint32_t id) override { return id == kTrapClassId || id == classId || id == kPhysicalObjectClassId; }
  void WriteState(BitWriter* w) override;               // Trap_WriteState
  bool HandleMessage(NetMessage* message) override;     // Trap_HandleMessage
  void Update() override;                               // Trap_Update
  void ApplyBlueprint(const AttribSet* set) override;   // Trap_ApplyBlueprint
  void Load(ChunkReader* reader) override;              // Trap_Load
  void Save(ChunkWriter* writer) override;              // Trap_Save
  void OnDamageRecordApplied(const DamageRecord& result) override;  // Trap_OnDamageApplied
  bool RayTest(const RayQuery& query, RayHit* hit) override;       // Trap_HitTest
  // ---- the operations a trap adds ----
  virtual void Remove();                                      // Trap_Remove
  virtual void Place(const TrapPlacement& record);            // Trap_Place
  virtual void GetTriggerVolume(OrientedBox* out);            // Trap_GetTriggerVolume

  uint32_t blastEffectKey = 0;
  uint32_t damageKind = 0;
  float box[6] = {0, 0, 0, 0, 0, 0};  // minX, maxX, minY, maxY, minZ, maxZ
  uint8_t hittable = 1;
  uint8_t hasBox = 0;
  uint8_t triggered = 0;
  float innerRadius = 0.0f;
  float outerRadius = 0.0f;
  float blastDamage = 0.0f;
  float armStartTime = 0.0f;
  float armingDelay = 0.0f;
  uint32_t destroyerPlayerId = 999;
  EntityGuid destroyerId = kEntityGuidNone;
  uint32_t shotSerial = 0;
  int32_t mode = 3;
  uint32_t ownerPlayerId = 999;
  bool inTrapRegistry = false;
  // Set at the first update that watches (the trace's "armed" line; not
  // saved: a loaded trap says it again).
  bool armed = false;
};

// Creates, places, defines, enables and announces a trap or trip mine
// (definition int 0x8060c0e6 = 1) for the owner. Null when the definition
// key is 0 or has no weapon definition, or a value is not finite;
// quaternions are normalised (a zero one becomes the identity).
Trap* Trap_PlaceFromRecord(const TrapPlacement& record, EntityGuid owner);
// Sets the trap off once: the blast's area damage, then Trap_Remove. A
// trap already triggered does nothing.
void Trap_Detonate(Trap* trap);
bool Trap_AcceptsTarget(Trap* trap, GameEntity* candidate);
// The first accepted Character of the tree whose node meets the volume;
// null when none.
GameEntity* Trap_QueryTargets(Trap* trap, const CharacterTree* tree, const OrientedBox& volume);
// The oriented box of a local box (min/max pairs) placed with the
// orientation's columns at the position.
void Trap_BoxToVolume(const float box[6], const Matrix3& orientation, const Vec3& position, OrientedBox* out);
// The blast's shot serial: the one-byte counter goes 0 -> 2, else + 1,
// tagged with the low byte of the local player object's GUID (999: none).
uint32_t Trap_NextShotSerial(uint32_t localPlayerGuid);
void Trap_ResetShotCounter();
// Removes, without a blast, every trap and trip mine whose ownerPlayerId is
// the player's; answers how many.
uint32_t Traps_RemoveOwnedBy(uint32_t playerId);
// The trap or trip mine of a GUID (null: none).
Trap* Trap_FindByGuid(EntityGuid guid);
// The game entities' answer to the trap item's creation step: a trap or a
// trip mine of the next run-time GUID for the owner, its blueprint
// reference set and placed (Trap_Place); null when the GUID is taken.
Trap* Trap_MakePlaced(bool tripMine, EntityGuid owner, uint32_t category, uint32_t key, const TrapPlacement& record);
// Whether a running trap or trip mine lies closer than the radius.
bool Traps_RunningNear(const Vec3& point, float radius);
// A player's spawn request (message 32833 to its player-info record): with
// its first byte set, in a network versus game, the player's traps go
// without a blast before the new character is made. True when any went.
bool Traps_OnSpawnRequest(uint32_t playerId, const uint8_t* payload, uint32_t length);
// The spawn-point choice's penalty of a candidate point in a network versus
// game: 500 off each of its distance terms when a running trap lies closer
// than 3.0; 0 otherwise.
constexpr float kTrapSpawnPenaltyRadius = 3.0f;
constexpr float kTrapSpawnPenalty = 500.0f;
float Traps_SpawnPointPenalty(const Vec3& point);
// Trap ids whose boxes (offset by their positions) meet the box, inclusive,
// not removed and with health left (at most max; with max 0 the count).
uint32_t Traps_InBox(const float boxMinMax6[6], uint32_t* ids, uint32_t max);
bool Trap_Load(Trap* trap, ChunkReader* reader);
void Trap_Save(Trap* trap, ChunkWriter* writer);
// The class-table callback of class 32781: a trap with owner 999, null for
// a GUID a live game entity already holds.
Entity* Trap_Create(EntityGuid guid);

class TrapBody : public GameEntityBody {
 public:
  TrapBody(uint16_t classId, EntityGuid guid);
  ~TrapBody() override;

  bool IsA(uint32_t id) override { return id == kTrapClassId || id == classId || id == kPhysicalObjectClassId; }
  bool ReadState(ChunkReader* stream, float time) override;  // TrapBody_ReadState
  void MarkDead() override;                                  // TrapBody_MarkDead (flag)
  void OnKilled(const DamageRecord& record) override;        // TrapBody_MarkDead (killer)
  bool HandleMessage(NetMessage* message) override;          // TrapBody_HandleMessage
  void ApplyBlueprint(const AttribSet* set) override;        // TrapBody_ApplyBlueprint
  void OnActivated() override;                               // TrapBody_Activate
  void Start() override { GameEntityBody_StartActivated(this); }
  virtual void PlaceGroundEffect();                          // TrapBody_PlaceGroundEffect
  virtual void ShowOwnerModel();                             // TrapBody_ShowOwnerModel
  // The trap bits after the game entity's: owner GUID, arm start time.
  virtual void ReadOwnStateBits(BitReader* reader);

  EntityGuid ownerId = kEntityGuidNone;
  uint32_t blastEffectKey = 0;
  uint32_t spareWord = 0;
  uint32_t shakeKey = 0;
  uint8_t markFlag = 0;
  uint8_t killedByRuntimeObject = 0;
  uint32_t killerPlayerId = 999;
  float armStartTime = 0.0f;
  float armingDelay = 0.0f;
  uint32_t groundEffectKey = 0;
  bool inBodyRegistry = false;
  // What activation decided, kept for the trace and the tests.
  bool ownerModelShown = false;
};

EntitySet* TrapBodyRegistry();
TrapBody* TrapBodyRegistry_Find(EntityGuid guid);
// Whether the local player sees the owner's model of the trap (the
// visibility rule of activation).
bool TrapBody_OwnerModelVisible(uint32_t localPlayer, uint32_t ownerPlayer, uint32_t blueprintEntry);
// The placement mark: a short ray from origin - 0.25 axis along axis.
void TrapBody_PlaceMarkAt(TrapBody* body, const Vec3& origin, const Vec3& axis);
void TrapBody_ShowBlast(TrapBody* body);
// The class-table callback on message 153: a body handed the message; null
// for other messages or a GUID a live body already holds.
RuntimeObject* TrapBody_Create(NetMessage* message);

// The rows of classes 32781 and 32789; "Corvane.TraceTraps" switches the trace.
void Traps_RegisterClasses();
void Traps_RegisterConsole();
bool* Traps_TraceSwitch();
