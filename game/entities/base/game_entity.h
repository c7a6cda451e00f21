// GameEntity: the level-entity half of every physical object of the game
// (soldiers and the player through Character, vehicles, pickups, physics
// objects). It stands on the engine's PhysicalObject, loads and saves its
// record (versions 1 to 9, written as 9), keeps the faction, the
// contact-effect keys, the script value, the tag and a damage-over-time
// timer, and announces itself with state message 153, which makes its
// in-world body (game_entity_body.h) on every machine.
//
//   GameEntity* e = GameEntityRegistry_Find(guid);
//   if (e && e->GetFaction() == kFactionGerman) ...
//
// Every GameEntity is in the GameEntity registry (32 buckets, unique by
// GUID) from construction to destruction.
#pragma once
#include <cstdint>

#include "entity/objects/physical/physical_object.h"

class ChunkReader;
struct BitWriter;
struct DamageRecord;
class DamageVictim;
struct EntitySet;
struct WeaponHolder;

constexpr uint32_t kFactionNeutral = 0x6DEE1DC7u;  // NameHash("Neutral")
constexpr uint32_t kFactionRussian = 0x5CB7CF93u;  // NameHash("russian")
constexpr uint32_t kFactionAllied = 0xABAAAD87u;   // NameHash("allied")
constexpr uint32_t kFactionGerman = 0xB587E586u;   // NameHash("german")
constexpr uint32_t kGameEntityBlueprintCategory = 0x350046D6u;
constexpr uint32_t kGameEntityVersion = 9;
// A free physical entity below this height (y grows downwards) has fallen
// out of the level.
constexpr float kGameEntityFallOutY = 25.0f;
// Event link keys.
constexpr uint16_t kEventFellOutOfWorld = 119;
constexpr uint16_t kEventTagged = 10000;
// The tag messages 32805 and 32878: {GUID, 999, six words, flag word}; bit 0
// of the flag word is the tag state.
constexpr uint32_t kTagPayloadBytes = 36;
constexpr uint32_t kTagFlagsOffset = 32;

class GameEntity : public PhysicalObject {
 public:
  GameEntity(uint16_t classId, EntityGuid guid);
  ~GameEntity() override;

  // ---- the game entity's own interface ----
  // Damage of an amount from a responsible entity: asked of AcceptsDamage,
  // taken by PhysicalObject_ApplyDamage, then OnDamageApplied. The weapons'
  // damage records reach it the same way once they exist.
  virtual bool ApplyDamageAmount(float amount, EntityGuid responsible);
  virtual bool AcceptsDamage(EntityGuid /*responsible*/) { return true; }
  virtual void OnDamageApplied(float /*amount*/, EntityGuid /*responsible*/) {}
  // The state bits of the announcement (message 153).
  virtual void WriteState(BitWriter* w);
  virtual uint32_t GetContactEffectTableKey() { return contactEffectTableKey; }
  virtual uint32_t GetContactEffectDefinitionKey() { return contactEffectDefinitionKey; }
  virtual void SetContactEffectTableKey(uint32_t key) { contactEffectTableKey = key; }
  virtual void SetContactEffectDefinitionKey(uint32_t key) { contactEffectDefinitionKey = key; }
  virtual uint32_t GetFaction() { return faction; }
  virtual WeaponHolder* GetWeaponHolder() { return nullptr; }
  virtual bool IsPlayerControlled() { return false; }
  virtual bool IsAiControlled() { return false; }
  virtual bool IsHostileToLocalPlayer(bool /*flag*/) { return false; }
  virtual void FallOutOfWorld();
  // The entity's reference point (the armed vehicles answer the one their
  // AI keeps); the zero vector on the base.
  virtual Vec3 GetReferencePoint() { return Vec3{0, 0, 0}; }
  // The network sync of the death step: the state record (message 152)
  // that tells the body, on this machine and the others, its health is 0.
  virtual void SendDeathSync();

  // ---- the Entity and PhysicalObject interfaces ----
  void InitialiseState() override;  // GameEntity_ReapplyEnabled
  bool HandleMessage(NetMessage* message) override;
  void Update() override;
  bool GetProperty(uint32_t nameHash, VariantPtr* out, const VariantPtr* argument) override;
  void ApplyBlueprint(const AttribSet* blueprint) override;  // GameEntity_ApplyAttributes
  void EnableUpdates() override;                             // GameEntity_Activate
  void DisableUpdates() override;                            // GameEntity_Deactivate
  void Load(ChunkReader* reader) override;
  void Save(ChunkWriter* writer) override;
  // The first running state announces the entity (message 153), which
  // makes its body on every machine; later activations announce through
  // the engine's OnActivated.
  void SendInitialState(uint8_t newState) override;
  void SendRuntimeCreate(uint32_t playerId, bool notInGuidTable) override;
  Vec3 GetWorldPosition() override;
  Matrix3 GetOrientation() override;
  Vec3 GetVelocity() override;
  void SetLinearVelocity(const Vec3& v) override;
  void SetWorldPosition(const Vec3& p) override;
  void SetOrientation(const Matrix3& m) override;
  void SetTransform(const Vec3& position, const Matrix3& rotation, bool send) override;
  void OnKilled() override;

  Vec3 velocity{0, 0, 0};
  Vec3 previousPosition{0, 0, 0};
  Vec3 position{0, 0, 0};
  Matrix3 orientation = Matrix3_Identity();
  EntityGuid spareId = kEntityGuidNone;
  uint32_t contactEffectDefinitionKey = 0;
  uint32_t contactEffectTableKey = 0;
  uint32_t faction = kFactionNeutral;
  EntityGuid lastAttacker = kEntityGuidNone;
  uint32_t scriptValue = 0;
  uint8_t tagged = 0;
  EntityGuid carriedId = kEntityGuidNone;
  uint32_t gameFlags = 0;
  float dotTime = 0.0f;
  float dotRate = 0.0f;
  EntityGuid dotSource = kEntityGuidNone;
  bool registered = false;  // the registry took this entity

  // ---- the damage record's steps (game_entity_damage.h) ----
  // The damage record's way in (GameEntity_ApplyDamage); subclasses filter
  // first and pass it on.
  virtual bool ApplyDamageRecord(const DamageRecord& record, bool forced, uint32_t extra);
  // The victim Character of a hit (null: the entity is none).
  virtual DamageVictim* GetDamageVictim() { return nullptr; }
  virtual bool AcceptsDamageRecord(const DamageRecord& /*record*/, bool /*forced*/, uint32_t /*extra*/) {
    return true;
  }
  virtual void OnDamaged(EntityGuid /*responsible*/, float /*amount*/, uint32_t /*damageKind*/) {}
  virtual void OnDamageRecordApplied(const DamageRecord& /*result*/) {}
  virtual void OnLethalDamage(const DamageRecord& /*record*/) {}
  virtual void SendDamageToBody(const DamageRecord& result, bool reliable);
  // The attached listener's wound override (true keeps a soldier unwounded).
  virtual bool WoundOverride() { return false; }
  // The body's model sphere, else the physics shape's box sphere.
  virtual bool GetBoundingSphere(Vec3* centre, float* radius);
};

EntitySet* GameEntityRegistry();
GameEntity* GameEntityRegistry_Find(EntityGuid guid);

// The class-2 create callback: a plain GameEntity.
Entity* GameEntity_CreatePhysicalObject(EntityGuid guid);

// The record of level and save data. False when refused (a version above
// 9, or a record shorter than its version's fields): the entity's own
// fields are then unchanged.
bool GameEntity_Load(GameEntity* entity, ChunkReader* reader);
void GameEntity_Save(GameEntity* entity, ChunkWriter* writer);
// The state bits (fields of the physical object's transform record, then
// the entity's own) and the announcement.
void GameEntity_WriteStateBits(GameEntity* entity, BitWriter* w);
// Sends message 153 to one player (999: every machine).
void GameEntity_SendState(GameEntity* entity, uint32_t playerId, bool reliable);
bool GameEntity_HandleMessage(GameEntity* entity, NetMessage* message);
// Who may send the game's message types from another machine (see the
// handler); refusals are printed.
bool GameEntity_AcceptMessage(const GameEntity* entity, const NetMessage* message);
void GameEntity_Teleport(GameEntity* entity, const Vec3& position, const Quat& rotation);
