// The game's physics object (entity class 7): a loose prop that falls,
// tumbles, takes damage and breaks, with an owner character (the prop goes
// when its owner no longer exists), a destroy-when-broken switch, three
// surface overrides that the context-movement probes read from the body,
// and an AI point-of-interest flag. Its in-world body carries the overrides
// to every machine (message 152) and, on network clients, a proxy physics
// body so that the prop collides there too.
//
//   CorvanePhysicsObjectBody* b = CorvanePhysicsObjectBodyRegistry_Find(guid);
//   if (b && b->surfaceOverrideB) ...  // the prop counts as a surface 0x4000
//
// Both halves are in instance registries keyed by GUID; a second live
// object under a GUID is refused and not made.
#pragma once
#include <cstdint>

#include "entity/objects/game_object_net_state.h"
#include "game/entities/base/game_entity.h"
#include "game/entities/base/game_entity_body.h"

class ChunkReader;
struct BitReader;
struct NetMessage;
struct PhysicsHandle;

constexpr uint16_t kCorvanePhysicsObjectClassId = 7;
constexpr uint32_t kCorvanePhysicsObjectVersion = 6;
// The state record of message 152: the game object's replicated record,
// then the three surface overrides and a padding byte.
constexpr uint32_t kCorvanePhysicsObjectRecordBytes = kGameObjNetStateBytes + 4;
constexpr uint32_t kCorvanePhysicsObjectOverridesAt = kGameObjNetStateBytes;
// Body flag: the physics step records the body's first contact of a step
// in the impact list.
constexpr uint32_t kBodyReportImpacts = 0x40000u;
// The collision group bit of physics objects in the body's overlap cache.
constexpr uint16_t kPhysicsObjectCollisionGroup = 0x200u;
// The state stream flags the proxy reads: static, frozen, disabled.
constexpr uint32_t kStateFlagStatic = 0x2u;
constexpr uint32_t kStateFlagFrozen = 0x4u;
constexpr uint32_t kStateFlagDisabled = 0x10u;

class CorvanePhysicsObject : public GameEntity {
 public:
  explicit CorvanePhysicsObject(EntityGuid guid);
  ~CorvanePhysicsObject() override;

  void WriteState(BitWriter* w) override;
  void InitialiseState() override;  // the re-apply of the enabled state
  void Update() override;
  void Load(ChunkReader* reader) override;
  void Save(ChunkWriter* writer) override;
  bool HasRuntimeClass() override { return true; }
  void NetUpdate() override;  // the state record (message 152)
  void OnKilled() override;   // broken: health reached 0
  void OnTintChanged() override { announced = 0; }

  EntityGuid ownerCharacterId = kEntityGuidNone;
  uint8_t spare = 0;
  uint8_t destroyWhenBroken = 1;
  uint8_t surfaceOverrideA = 0;
  uint8_t surfaceOverrideB = 0;
  uint8_t surfaceOverrideC = 1;
  uint8_t aiPointOfInterest = 0;
  uint8_t announced = 0;  // the physics part's sent mark
  bool inRegistry = false;
};

class CorvanePhysicsObjectBody : public GameEntityBody {
 public:
  CorvanePhysicsObjectBody();
  ~CorvanePhysicsObjectBody() override;

  bool ReadState(ChunkReader* stream, float time) override;
  void OnStateFlags(uint32_t flags) override;  // the proxy
  bool HandleMessage(NetMessage* message) override;
  void OnActivated() override;
  void Start() override { GameEntityBody_StartActivated(this); }

  uint8_t surfaceOverrideA = 0;
  uint8_t surfaceOverrideB = 0;
  uint8_t surfaceOverrideC = 1;
  PhysicsHandle* proxyHandle = nullptr;  // owned
  uint32_t modelHash = 0;                // the first model of the last state
  bool inRegistry = false;
};

// The instance registries (32 buckets): null for 999, unknown, pending or
// removed objects and while the level is cleared.
CorvanePhysicsObject* CorvanePhysicsObjectRegistry_Find(EntityGuid guid);
CorvanePhysicsObjectBody* CorvanePhysicsObjectBodyRegistry_Find(EntityGuid guid);
void CorvanePhysicsObjectRegistry_Clear();

// The class table's callbacks of class 7. Create answers null when a live
// object already holds the GUID (nothing is made).
Entity* CorvanePhysicsObject_Create(EntityGuid guid);
RuntimeObject* CorvanePhysicsObjectBody_Create(NetMessage* message);
bool CorvanePhysicsObject_BuildStateRecordDescriptor(uint32_t messageType, uint32_t classId);
void PhysicsObjects_RegisterClasses();

// The saved record (version 6; versions 0 to 6 read, above 6 as 6). False
// when a block or the class bytes are cut short.
bool CorvanePhysicsObject_Load(CorvanePhysicsObject* object, ChunkReader* reader);
void CorvanePhysicsObject_Save(CorvanePhysicsObject* object, ChunkWriter* writer);
// Message 152 on the body: false (nothing changed) for a record shorter
// than the class's.
bool CorvanePhysicsObjectBody_ApplyStateRecord(CorvanePhysicsObjectBody* body, const void* record, uint32_t length,
                                               float time);
// The three context-probe markings of the body of a GUID; false and zeros
// without one.
bool CorvanePhysicsObject_ContextMarkings(EntityGuid guid, uint8_t markings[3]);
// The AI point-of-interest flag of the entity; false without one.
bool CorvanePhysicsObject_IsPointOfInterest(EntityGuid guid);
// The trace switch "Corvane.TraceObjects" (made at the second start-up
// stage): creations of both halves are printed.
void PhysicsObjects_Install();
void PhysicsObjects_SetTracing(bool on);
// Whether "Corvane.TraceObjects" is on (the pickups print under it too).
bool PhysicsObjects_IsTracing();
