// The mounted gun of a level (class 32792, "CORVANE_ENTITYCLASS_TURRET").
// Turret is the level entity: it owns the weapon holder with the single
// gun slot, the firing arcs and the user, and fires event links 10003 when
// a user takes it and 10004 when it is left. TurretBody is the in-world
// half made on every machine from the entity's state message 153: the
// replicated arcs and gun, and the user the character's mount and dismount
// moves set.
//
//   Turret* t = Turret_Find(id);
//   if (t && Turret_CanAimAt(t, threat, false, kEntityGuidNone)) ...
//   TurretBody_SetUser(TurretBody_Find(id), soldier->guid);   // the mount move
//
// Each half is in its registry (TurretRegistry, TurretBodyRegistry) from
// construction to destruction; a second one under a live id is refused.
#pragma once
#include <cstdint>

#include "game/entities/base/game_entity.h"
#include "game/entities/base/game_entity_body.h"
#include "game/flow/game_message_kinds.h"

class TurretAnimCtrl;

constexpr uint16_t kTurretClassId = 32792;
constexpr const char* kTurretClassName = "CORVANE_ENTITYCLASS_TURRET";
constexpr uint32_t kTurretWeaponSlotId = 0xD0CDC21Cu;  // also the gun's attribute
constexpr uint32_t kTurretYawArcAttr = 0x6AAD2D56u;    // degrees
constexpr uint32_t kTurretPitchArcAttr = 0xB52EAD28u;  // degrees
constexpr uint32_t kTurretBlueprintClass = 0xCC9870F0u;
constexpr uint32_t kTurretBlueprintEntry = 0x4BA8FDD0u;
constexpr uint32_t kTurretVersion = 1;
constexpr uint16_t kEventTurretManned = 10003;
constexpr uint16_t kEventTurretLeft = 10004;
constexpr uint16_t kMsgTurretRelease = kGameMsgTurretRelease;
constexpr float kDegreesToRadians = 0.017453292f;
// The network flag that keeps a turret without a hit part while the
// untargetable mode is on.
constexpr uint32_t kTurretNetUntargetable = 0x10000u;
// The fixed part of the state after the game-entity bits: the two arcs, the
// mount position and the holder state's byte count.
constexpr uint32_t kTurretStateFixedBytes = 4 + 4 + 12 + 4;

class Turret : public GameEntity {
 public:
  explicit Turret(EntityGuid guid);
  ~Turret() override;

  WeaponHolder* GetWeaponHolder() override { return weaponHolder; }
  void InitialiseState() override;  // Turret_ReapplyEnabled
  bool HandleMessage(NetMessage* message) override;
  void Update() override;
  void ApplyBlueprint(const AttribSet* blueprint) override;  // Turret_ApplyAttributes
  void OnDeactivated() override;
  void Load(ChunkReader* reader) override;
  void Save(ChunkWriter* writer) override;
  void SendRuntimeCreate(uint32_t playerId, bool notInGuidTable) override;

  WeaponHolder* weaponHolder = nullptr;
  uint32_t weaponDefinition = 0;
  float yawArc = 1.5707964f;
  float pitchArc = 1.5707964f;
  Vec3 mountPosition{0, 0, 0};
  EntityGuid user = kEntityGuidNone;
  float reuseDelay = 0.0f;
  float reuseTime = 0.0f;
  bool inTurretRegistry = false;
};

struct TurretBody : public GameEntityBody {
  explicit TurretBody(EntityGuid guid);
  ~TurretBody() override;

  bool ReadState(ChunkReader* stream, float time) override;  // TurretBody_ReadState
  int32_t GetPhysicsBodyId() override;
  WeaponHolder* GetWeaponHolder() override { return weaponHolder; }
  bool HandleMessage(NetMessage* message) override;
  void Update() override;       // TurretBody_Step
  void OnActivated() override;  // TurretBody_Activate
  void Start() override { GameEntityBody_StartActivated(this); }
  // FlagQueryA: the turret code never sets it.
  bool FlagQueryA() const { return flag != 0; }

  // Turns the gun model; made on the first activation with a blueprint.
  TurretAnimCtrl* aimController = nullptr;
  WeaponHolder* weaponHolder = nullptr;
  Matrix3 stateOrientation = Matrix3_Identity();
  float yawArc = 1.5707964f;
  float pitchArc = 1.5707964f;
  Vec3 mountPosition{0, 0, 0};
  EntityGuid user = kEntityGuidNone;
  uint8_t flag = 0;
  int32_t entityHandleId = -1;
  // A player user's aim in the turret's frame (radians, right and up
  // positive) and his trigger (turret_user.h); the aim last traced.
  float aimYaw = 0.0f;
  float aimPitch = 0.0f;
  bool triggerHeld = false;
  float tracedAimYaw = 0.0f;
  float tracedAimPitch = 0.0f;
  float tracedAimTime = -1.0f;
  uint32_t blueprintHashes[4] = {0, 0, 0, 0};
  bool inTurretRegistry = false;
};

Turret* Turret_Find(EntityGuid id);
TurretBody* TurretBody_Find(EntityGuid id);
// The blueprint's hash attribute "Skin": the turret's model.
uint32_t Turret_SkinAttribute();

// The class table's callbacks: a turret entity for an id (null when the id
// is already a live turret: the second one is destroyed), and the body made
// from the entity's state message 153 (from the host only).
Entity* Turret_Create(EntityGuid guid);
RuntimeObject* TurretBody_CreateFromState(NetMessage* message);
void Turret_RegisterClasses();

void Turret_SetupWeapon(Turret* turret);
// The turret's event links (10003, 10004) go through Entity_FireEventLinks;
// tests watch them here (null restores it).
using TurretEventHook = void (*)(Entity* turret, uint16_t eventKey);
void TurretEventHook_Install(TurretEventHook hook);
// The state stream: the game-entity bits, then the arcs, the mount
// position, the holder state and the entity's physics handle id. The
// writer answers the bytes used (0: the buffer is too small).
uint32_t Turret_WriteState(Turret* turret, uint8_t* out, uint32_t capacity);
bool TurretBody_ReadState(TurretBody* body, ChunkReader* stream, float time);
// A state after the first (the turret enabled): the game-entity part is
// skipped, the rest read as above.
bool TurretBody_ReadLaterState(TurretBody* body, ChunkReader* stream);
// The turret's own part after the game-entity part: arcs, mount position,
// holder state and handle id.
bool TurretBody_ReadTurretState(TurretBody* body, ChunkReader* stream);

// The user a character's moves set (999: none); a user joins the body to
// the update set and copies the user's weapon-holder authority.
void TurretBody_SetUser(TurretBody* body, EntityGuid id);
// Makes the aim controller (nothing when there is one or no memory).
void TurretBody_CreateAimController(TurretBody* body);
// Whether the gun needs no more turning: no controller, no model for it to
// turn, or the controller at rest.
bool TurretBody_AimAtRest(TurretBody* body);
// Whether a direction lies within the body's arcs.
bool TurretBody_IsInArc(const TurretBody* body, const Vec3& direction);
