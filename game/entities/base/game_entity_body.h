// GameEntityBody: the in-world half of a physical game entity, the runtime
// object under the same GUID as its GameEntity. It is made on every machine
// from the entity's first state message 153 (or by a subclass such as the
// character's Actor), reads the entity's state stream, answers position,
// orientation and velocity (sampled at most once per frame), keeps a
// smoothed velocity estimate and takes the entity's collision switches,
// script value, tag state, damage and teleport messages.
//
//   GameEntityBody* body = GameEntityBodyRegistry_Find(guid);
//   if (body && !(body->bodyFlags & kBodyFlagDead)) ...
//
// Every live body is in the body registry (unique by GUID, grouped by
// class id); a second body under a live GUID is refused by it.
#pragma once
#include <cstdint>

#include "entity/objects/game_object.h"
#include "foundation/math/vec.h"
#include "game/flow/render_extras.h"

struct BitReader;
struct BodyHitPartRecord;
struct DamageRecord;
class ChunkReader;
struct EntitySet;
struct NetMsgDesc;
struct PhysicsHandle;
struct WeaponHolder;

constexpr uint32_t kBodyFlagInitialState = 0x2u;  // message 153 was read
constexpr uint32_t kBodyFlagReplicated0 = 0x4u;   // replicated state bit 0
constexpr uint32_t kBodyFlagActivated = 0x8u;
constexpr uint32_t kBodyFlagTagged = 0x10u;
constexpr uint32_t kBodyFlagRecord = 0x40u;       // replicated record flag
constexpr uint32_t kBodyFlagDead = 0x80u;

// The smoothed velocity of a body: the average of the raw velocity of this
// frame and two samples, one taken every 0.2 s.
struct VelocityTracker {
  Vec3 velocity{0, 0, 0};
  Vec3 lastPosition{0, 0, 0};
  Vec3 samples[2] = {{0, 0, 0}, {0, 0, 0}};
  uint32_t state = 2;  // 2 restart, else the index of the next sample
  float accumulated = 0.0f;
};
constexpr uint32_t kVelocityTrackerRestart = 2;
constexpr float kVelocityTrackerSampleTime = 0.2f;
void VelocityTracker_Update(VelocityTracker* tracker, const Vec3& position, float dt);

// The body's special-pass render hook: its model's effect object and
// dissolve controller (the model render extras), pushed on the hook stack
// while the body's update runs when it is active, and from its first
// active update on in the list of listed hooks that the renderer's pass
// draws (BodyRenderHooks_DrawListed). The body's destruction takes it off
// both and frees what it holds.
class BodyRenderHook : public ModelRenderExtras {
 public:
  BodyRenderHook() : ModelRenderExtras(nullptr) {}
  BodyRenderHook* stackNext = nullptr;
  BodyRenderHook* listNext = nullptr;
  uint8_t listed = 0;
  uint8_t onStack = 0;
};
// The hook of the body whose update runs (null: none active).
BodyRenderHook* BodyRenderHook_Current();
BodyRenderHook* BodyRenderHooks_FirstListed();
// The renderer's pass over the listed hooks: each active one draws its
// model (the effect object, else the dissolve controller's queue).
void BodyRenderHooks_DrawListed();
// A hook of an owner that is not a body (the ghost image's) put in the list
// of listed hooks, or taken off both lists.
void BodyRenderHook_List(BodyRenderHook* hook);
void BodyRenderHook_Unlist(BodyRenderHook* hook);

class GameEntityBody : public GameObject {
 public:
  // The most-derived class builds the core (class id, GUID 999: the GUID of
  // the orphan message being handled).
  GameEntityBody(uint16_t classId, EntityGuid guid);
  ~GameEntityBody() override;

  // ---- the body's own interface ----
  // Reads a u32 byte count and that many bytes of state bits (message 153).
  virtual bool ReadState(ChunkReader* stream, float time);
  virtual int32_t GetPhysicsBodyId();
  virtual bool KeepsHorizontalPosition() { return false; }
  // A damage message to an exempt body only shows its hit effect.
  virtual bool IsDamageExempt() { return false; }
  virtual bool IgnoresTransformHistory() { return false; }
  virtual void OnExemptDamage() {}
  virtual uint32_t GetAssociatedId() { return kEntityGuidNone; }
  virtual uint32_t GetContactEffectTableKey() { return contactEffectTableKey; }
  virtual uint32_t GetContactEffectDefinitionKey() { return contactEffectDefinitionKey; }
  virtual void SetContactEffectTableKey(uint32_t key) { contactEffectTableKey = key; }
  virtual void SetContactEffectDefinitionKey(uint32_t key) { contactEffectDefinitionKey = key; }
  virtual uint32_t GetFaction() { return faction; }
  virtual bool IsHostileToLocalPlayer(bool /*flag*/) { return false; }
  virtual WeaponHolder* GetWeaponHolder() { return nullptr; }
  virtual void MarkDead() { bodyFlags |= kBodyFlagDead; }
  // A damage message's record reached the living body (lethal: its health
  // is gone), then for a lethal one its death; the Actor reacts and dies.
  virtual void OnDamaged(const DamageRecord& /*record*/, bool /*lethal*/) {}
  virtual void OnKilled(const DamageRecord& /*record*/) {}
  // Hit effects of a damage message (32857, 32858) and of a hit-info
  // message (32875, 32876): the contact effect at the hit.
  virtual void SpawnHitEffect(const uint8_t* payload, uint32_t size, bool killed);
  virtual void SpawnHitInfoEffect(const uint8_t* payload, uint32_t size);
  virtual void OnStateFlags(uint32_t /*flags*/) {}
  virtual bool WantsHitEffect() { return true; }
  // The move manager and its ObjectMove that play animation templates on
  // the body (object_move.h).
  virtual bool CreateObjectMove();
  // The body's command component is its move manager: a start request it
  // has not yet applied and the move it runs are the commands not worked
  // off; the running command's type is the current move's id (0: none).
  uint32_t PendingCommandCount() override;
  uint32_t RunningCommandType() override;
  // The bullet camera's hold of a body it shows: the base sets and clears
  // `held` without counting and leaves the body where it is; a vehicle body
  // counts its holds and places itself at the first (or a forced) one.
  virtual void AcquireHold(const Vec3& /*position*/, const Matrix3& /*orientation*/, bool /*force*/) { held = 1; }
  virtual void ReleaseHold() { held = 0; }

  // ---- the runtime and game-object interfaces ----
  bool HandleMessage(NetMessage* message) override;
  void Update() override;
  void OnActivated() override;
  const Vec3& GetPosition() override;
  const Matrix3& GetOrientation() override;
  void GetVelocity(Vec3* out) override;
  void SetTransform(const Vec3& position, const Matrix3& rotation) override;
  AnimComponentBase* CreateAnimComponent() override;
  bool OnContact(const ObjectContact* contact, GameObject* other) override;
  // The point to aim at on the body: `reference`, the point on the body
  // the asker proposes, when one is given, else the body's position
  // (`argument` is the asker's word; the base has no use for it).
  virtual Vec3* GetAimPoint(Vec3* out, const Vec3* reference, uint32_t argument);
  // With the bullets' lead mode the body is tested where the bullet meets
  // it, part by part where its model has hit parts (body_hit_parts.h).
  bool TestQuery(const RayQuery& query, RayHit* hit) override;

  VelocityTracker velocityTracker;
  PhysicsHandle* physicsHandle = nullptr;
  uint32_t contactEffectDefinitionKey = 0;
  uint32_t contactEffectTableKey = 0;
  uint32_t faction = 0;
  uint32_t scriptValue = 0;
  BodyRenderHook renderHook;
  uint8_t held = 0;
  uint32_t bodyFlags = 0;
  EntityGuid tagOwner = kEntityGuidNone;
  bool registered = false;  // the registry took this body
  // The move manager CreateObjectMove made (owned); runs while it is the
  // body's move manager.
  MoveManager* objectMoveManager = nullptr;
  // The record of the last hit-part test (owned; made on first use).
  BodyHitPartRecord* hitRecord = nullptr;

  // ---- the tag markers and the quadrant answer (game_entity_queries.h) ----
  virtual bool IsHostileAi() { return false; }
  virtual Vec3 GetQuadrantDirection(const Vec3& point);

  // ---- weak spots: whether a hit part (its name hash) is one the bullet
  // code treats specially; none on the base.
  virtual bool IsWeakSpot(uint32_t /*partHash*/) { return false; }

  // ---- the class queries some bodies answer: FlagQueryE (the turret takes
  // the user's character's physics id for such a body), FlagQueryJ, and the
  // index 0..3 of the body definition its start value is read from.
  virtual bool FlagQueryE() { return false; }
  virtual bool FlagQueryJ() { return false; }
  virtual int32_t GetBodyDefinitionIndex() { return 0; }
  // ---- the bullet camera's start tells the target's body the direction
  // it will be seen from and the hit point (the answer is not used); the
  // base body leaves itself as it is.
  virtual bool OrientToHit(const Vec3& /*viewDirection*/, const Vec3& /*hitPoint*/) { return false; }
  // ---- whether the bullet camera may show the body through its X-ray
  // view; the base body may not.
  virtual bool XRayCapable() { return false; }
  // The model bound in skeleton slot 2 while the X-ray view shows the body
  // (0: none).
  virtual uint32_t XRayModelKey() { return 0; }

 private:
  Vec3 cachedPosition_{0, 0, 0};
  Matrix3 cachedOrientation_ = Matrix3_Identity();
};

// The registry of live bodies (32 buckets, by GUID, grouped by class id).
EntitySet* GameEntityBodyRegistry();
GameEntityBody* GameEntityBodyRegistry_Find(EntityGuid guid);

// A body made from the entity's announcement is made running and gets no
// state change of its own: its start (the engine's Start of its runtime
// object) runs its activation, once, while it runs.
void GameEntityBody_StartActivated(GameEntityBody* body);

// The create-on-153 callback of class 2: a plain body that reads the
// message at once.
RuntimeObject* GameEntityBody_CreateFromState(NetMessage* message);
bool GameEntityBody_HandleMessage(GameEntityBody* body, NetMessage* message);
// The bullet camera's call on its target's body (OrientToHit).
bool GameEntityBody_OrientToHit(GameEntityBody* body, const Vec3& viewDirection, const Vec3& hitPoint);
// The base's answer to a contact of its physics body: it takes none (false).
bool GameEntityBody_OnContact(GameEntityBody* body, const ObjectContact* contact, GameObject* other);
// Test tooling: called with every contact the base is handed.
using GameEntityBodyContactTrace = void (*)(GameEntityBody* body, const ObjectContact* contact);
void GameEntityBody_SetContactTrace(GameEntityBodyContactTrace trace);
// The base's aim point (GameEntityBody::GetAimPoint); answers out.
Vec3* GameEntityBody_GetAimPoint(GameEntityBody* body, Vec3* out, const Vec3* reference, uint32_t argument);
// The body id of the physics handle, -1 without one.
int32_t GameEntityBody_GetPhysicsBodyId(const GameEntityBody* body);
// The body's own physics handle, else its GameEntity's, else null.
PhysicsHandle* GameEntityBody_GetPhysicsHandle(GameEntityBody* body);
// Reads the entity's state stream (bits of GameEntity_WriteStateBits).
bool GameEntityBody_ReadState(GameEntityBody* body, ChunkReader* stream, float time);
// The counted bytes of a state stream (a u32 count, then the bytes),
// bounded by what the message holds: true with a heap copy the caller
// frees with Heap_Free (null for a count of 0); false, with a line naming
// the body, when the message is shorter.
bool GameEntityBody_ReadStateBytes(GameEntityBody* body, ChunkReader* stream, uint8_t** bytes, uint32_t* count);
// The same bits from a reader whose bytes the caller holds (bodies whose
// own state follows in the same bit block).
void GameEntityBody_ReadStateBits(GameEntityBody* body, BitReader* reader, float time);
// Applies message 152's record: the shorter form the character and vehicle
// bodies use (flags, network time, blueprint entry, transform, parent).
void GameEntityBody_ApplyStateShort(GameEntityBody* body, const void* record, uint32_t length, float time);

// The descriptor fields of the bodies' replicated state records (message
// 152), appended through the descriptor service: the 64-byte record of the
// physics object and pickup bodies (flags, rotation, position, health, three
// words, a bit group, ids), and the 52-byte record of the character body
// (B) and of the vehicle bodies (C, which sends rotation and position
// finer).
void GameEntityBody_AddReplicationFields(NetMsgDesc* descriptor);
void GameEntityBody_AddReplicationFieldsB(NetMsgDesc* descriptor);
void GameEntityBody_AddReplicationFieldsC(NetMsgDesc* descriptor);

// The GameEntity creation block that heads a character's message-152
// record (52 bytes): state flags, rotation {x, y, z, w} at 4, position at
// 20, health at 32, blueprint entry at 36, faction, script value and the
// carried id. ApplyNetUpdate takes the replicated flag, the health (time
// ordered), a changed blueprint entry, the faction and the script value,
// and with `teleport` the transform as a sample at `time` (an attached body
// keeps its parent's). False, changing nothing, for a short block,
// non-finite values or a rotation without length.
constexpr uint32_t kGameEntityCreateBlockBytes = 52;
bool GameEntityBody_ApplyNetUpdate(GameEntityBody* body, const void* record, uint32_t length, float time, bool teleport);
