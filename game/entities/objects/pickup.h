// The game's pickup (entity class 92): weapons, ammunition, items,
// collectibles, fixed props, the flags of the flag games and the Tag Harvest
// tags lying in the world. The level entity holds the engine pickup part
// (taken flag, removal countdown, respawn, saved block) beside the game
// entity; pickups dropped at run time come from CorvanePickupObject_Spawn,
// which keeps at most 32 counted pickups by evicting the oldest and farthest
// from every player. Its in-world body holds the engine pickup body part
// (taken state word, display object) beside the game entity body, carries
// the replicated definition fields the characters read when they take it
// and shows the flag and tag looks by side.
//
//   CorvanePickupObject* p = CorvanePickupObject_Spawn(id, at, Matrix3_Identity(), v, w, key, -1, 4,
//                                                     false, true, 999);
//   CorvanePickupObjectBody* b = CorvanePickupObjectBodyRegistry_Find(guid);
//   if (b && !(b->state & kPickupStateTaken)) ...
//
// Both halves are in instance registries keyed by GUID; a second live
// object under a GUID is refused and not made.
#pragma once
#include <cstdint>

#include "entity/objects/pickups/pickup_body_part.h"
#include "entity/objects/pickups/pickup_part.h"
#include "game/entities/base/game_entity.h"
#include "game/entities/base/game_entity_body.h"
#include "game/entities/objects/pickup_rules.h"
#include "game/flow/game_message_kinds.h"

class ChunkReader;
struct EntitySet;
struct NetMessage;

constexpr uint16_t kCorvanePickupClassId = 92;
constexpr uint32_t kCorvanePickupVersion = 5;
// The state record of message 152: the game object's replicated record,
// the unowned byte, padding, and the engine pickup flags word.
constexpr uint32_t kCorvanePickupUnownedAt = kGameObjNetStateBytes;
constexpr uint32_t kCorvanePickupFlagsAt = kGameObjNetStateBytes + 4;
constexpr uint32_t kCorvanePickupRecordBytes = kGameObjNetStateBytes + 8;
// The blueprint word naming the collision shape kind of a pickup and its body.
constexpr uint32_t kCorvanePickupAttrShapeKind = 0xED23327Cu;

// pickupFlags of the entity.
constexpr uint32_t kPickupSpawned = 0x1u;
constexpr uint32_t kPickupVanishAtRest = 0x2u;
constexpr uint32_t kPickupDefinitionBool = 0x4u;
constexpr uint32_t kPickupUnowned = 0x8u;
constexpr uint32_t kPickupTeamShift = 4;
constexpr uint32_t kPickupTeamMask = 0x70u;
constexpr uint32_t kPickupTeamNone = 4;

// bodyPickupFlags of the body.
constexpr uint32_t kPickupBodySpawned = 0x1u;
constexpr uint32_t kPickupBodyVanishAtRest = 0x2u;
constexpr uint32_t kPickupBodyBoolA = 0x4u;
constexpr uint32_t kPickupBodyBoolB = 0x8u;
constexpr uint32_t kPickupBodyUnowned = 0x10u;
constexpr uint32_t kPickupBodyClaimed = 0x20u;
constexpr uint32_t kPickupBodyTeamShift = 6;
constexpr uint32_t kPickupBodyTeamMask = 0x1C0u;
constexpr uint32_t kPickupBodyNoticePending = 0x200u;

// The definition's words that name the flag's and tag's models by side.
constexpr uint32_t kPickupEnemyModel = 0xC44C7ACEu;
constexpr uint32_t kPickupFriendlyModel = 0x160B112Du;
// The take request a pickup sends to whoever should take it.
constexpr uint16_t kPickupTakeMessage = kGameMsgPickupTaken;

class CorvanePickupObject : public GameEntity, public PickupPart {
 public:
  explicit CorvanePickupObject(EntityGuid guid);
  ~CorvanePickupObject() override;

  void WriteState(BitWriter* w) override;
  void OnDamageApplied(float amount, EntityGuid responsible) override;
  void InitialiseState() override;  // the re-apply of the enabled state
  bool HandleMessage(NetMessage* message) override;
  void Update() override;
  bool IsA(uint32_t id) override { return id == kCorvanePickupClassId; }
  void ApplyBlueprint(const AttribSet* blueprint) override;
  void Load(ChunkReader* reader) override;
  void Save(ChunkWriter* writer) override;
  bool HasRuntimeClass() override { return true; }
  void NetUpdate() override;  // the state record (message 152)

  uint32_t weaponKey = 0;
  uint32_t itemKey = 0;
  uint32_t ammoKey = 0;
  int32_t kind = 0;
  int32_t valueA = 0;
  int32_t valueB = 0;
  int32_t quantity = 0;
  int32_t collectibleIndex = -1;
  uint32_t ownerId = kEntityGuidNone;
  uint32_t killerPlayerId = kEntityGuidNone;  // tags: not saved, not sent
  uint32_t altPickupSoundKey = 0;
  uint32_t pickupSoundKey = 0;
  uint32_t effectKeyB = 0;
  uint32_t effectKeyC = 0;
  float spawnTime = 0.0f;
  // The game's pickup flags (the engine part's word is PickupPart's).
  uint32_t gamePickupFlags = kPickupTeamNone << kPickupTeamShift;
  bool inRegistry = false;
  bool counted = false;
};

class CorvanePickupObjectBody : public GameEntityBody, public PickupBodyPart {
 public:
  CorvanePickupObjectBody();
  ~CorvanePickupObjectBody() override;

  bool ReadState(ChunkReader* stream, float time) override;
  bool HandleMessage(NetMessage* message) override;
  void Update() override;  // CorvanePickupObjectBody_Tick
  void OnActivated() override;
  void Start() override { GameEntityBody_StartActivated(this); }
  void ApplyBlueprint(const AttribSet* blueprint) override;
  void SubmitForRender() override;

  uint32_t weaponKey = 0;
  uint32_t itemKey = 0;
  uint32_t ammoKey = 0;
  int32_t kind = 0;
  int32_t valueA = 0;
  int32_t valueB = 0;
  int32_t quantity = 0;
  uint32_t ownerId = kEntityGuidNone;
  int32_t collectibleIndex = -1;
  // The frame time it was last taken; never, until then (a rest of 5 s
  // after a time of 0 would hold every pickup back for the first seconds).
  float claimTime = -1.0e30f;
  uint32_t bodyPickupFlags = kPickupTeamNone << kPickupBodyTeamShift;
  uint32_t altPickupSoundKey = 0;
  uint32_t pickupSoundKey = 0;
  uint32_t effectKeyB = 0;
  uint32_t effectKeyC = 0;
  uint32_t homeEffectKey = 0;
  uint32_t awayEffectKey = 0;
  uint32_t effectId = 0;
  uint32_t claimerId = kEntityGuidNone;
  // The definition's word of the side model the flag or tag shows (0: the
  // definition's own model).
  uint32_t modelHash = 0;
  // The entity's definition entry in the pickup category.
  uint32_t definitionKey = 0;
  // The engine pickup body part's override byte: every index enabled.
  uint8_t indexOverride = 0;
  bool inRegistry = false;
};

// The instance registries (32 buckets): null for 999, unknown, pending or
// removed objects and while the level is cleared.
CorvanePickupObject* CorvanePickupObjectRegistry_Find(EntityGuid guid);
CorvanePickupObjectBody* CorvanePickupObjectBodyRegistry_Find(EntityGuid guid);
// Empties both registries and the counted set (level tests).
void CorvanePickupObjectRegistry_Clear();
void CorvanePickupObjectBodyRegistry_Clear();
// The counted set: run-time pickups that the cap of 32 compares.
EntitySet* CorvanePickupObject_CountedSet();
uint32_t CorvanePickupObject_CountedCount();
// Every live body walked (kind filter -1: all).
uint32_t CorvanePickupObjectBodies_List(CorvanePickupObjectBody** out, uint32_t max);

// The class table's callbacks of class 92. Create answers null when a live
// object already holds the GUID (nothing is made).
Entity* CorvanePickupObject_Create(EntityGuid guid);
RuntimeObject* CorvanePickupObjectBody_Create(NetMessage* message);
bool CorvanePickupObject_BuildStateRecordDescriptor(uint32_t messageType, uint32_t classId);
void Pickups_RegisterClasses();
// Printed under the trace switch "Corvane.TraceObjects".
void Pickups_Trace(const char* what, EntityGuid guid);

// A pickup dropped at run time; null for key 0, a key with no definition or
// a GUID already live.
CorvanePickupObject* CorvanePickupObject_Spawn(EntityGuid entityId, const Vec3& position, const Matrix3& orientation,
                                               const Vec3& linearVelocity, const Vec3& angularVelocity,
                                               uint32_t definitionKey, int32_t quantity, uint32_t team,
                                               bool vanishAtRest, bool awake, uint32_t ownerId);
// Destroys the counted pickup that is oldest and farthest from every player
// (none when every score is 0).
void CorvanePickupObject_EvictOne();
void CorvanePickupObject_ReapplyEnabled(CorvanePickupObject* pickup);
void CorvanePickupObject_Update(CorvanePickupObject* pickup);
void CorvanePickupObject_OnDamageApplied(CorvanePickupObject* pickup, EntityGuid attacker);
// The saved record (version 5; versions 0 to 5 read, above 5 nothing more
// after the version). False when a block or the class words are cut short.
bool CorvanePickupObject_Load(CorvanePickupObject* pickup, ChunkReader* reader);
void CorvanePickupObject_Save(CorvanePickupObject* pickup, ChunkWriter* writer);
void CorvanePickupObject_SendStateRecord(CorvanePickupObject* pickup);

// Message 152 on the body: false (nothing changed) for a record shorter
// than the class's.
bool CorvanePickupObjectBody_ApplyStateRecord(CorvanePickupObjectBody* body, const void* record, uint32_t length,
                                              float time);
bool CorvanePickupObjectBody_IsIndexEnabled(CorvanePickupObjectBody* body, uint32_t index);
void CorvanePickupObjectBody_OnPickedUp(CorvanePickupObjectBody* body, uint32_t flagWord);
void CorvanePickupObjectBody_RefreshFlagVisuals(CorvanePickupObjectBody* body);
void CorvanePickupObjectBody_RefreshTagModel(CorvanePickupObjectBody* body);
// The local player's team changed: the flags' looks (game types 8 and 12)
// and the tags' models (game type 10) follow.
void CorvanePickupObjectBodies_OnLocalTeamChanged();
// The team of the body (bits 6-8), 4 for none.
inline uint32_t CorvanePickupObjectBody_Team(const CorvanePickupObjectBody* b) {
  return (b->bodyPickupFlags & kPickupBodyTeamMask) >> kPickupBodyTeamShift;
}
