// ObjectiveMarker (class 9, "OrvexEntityClass_ObjectiveMarker"): a point the
// HUD shows to guide the player to an objective: fixed, or following an
// object, optionally with an area (a compound Volume) inside which it is the
// marker to show. The entity lives on the host; every machine has its
// ObjectiveMarkerRuntime, made from message 153, which keeps the position up
// to date. Message 149 retargets the marker on the host and, cloned, on
// every machine.
#pragma once
#include <cstdint>

#include "entity/core/entity_core.h"
#include "entity/placed/placed_object.h"

class Volume;

constexpr uint16_t kObjectiveMarkerClassId = 9;
constexpr uint32_t kObjectiveMarkerVersion = 2;

class ObjectiveMarker : public Entity {
 public:
  explicit ObjectiveMarker(EntityGuid guid);
  ~ObjectiveMarker() override;

  bool HandleMessage(NetMessage* message) override;
  void SendInitialState(uint8_t state) override;
  void Load(ChunkReader* reader) override;
  void Save(ChunkWriter* writer) override;
  bool IsReplicated() override { return true; }
  bool HasRuntimeClass() override { return true; }
  void SendRuntimeCreate(uint32_t playerId, bool notInGuidTable) override;

  Vec3 position{0, 0, 0};
  EntityGuid target = kEntityGuidNone;
  uint32_t data = 0;
  Volume* volume = nullptr;  // owned, empty at construction
  bool hasVolume = false;
};

struct ClassObjectTable;
ClassObjectTable* ObjectiveMarker_Table();
ObjectiveMarker* ObjectiveMarker_FindByGuid(EntityGuid guid);
Entity* ObjectiveMarker_Create(EntityGuid guid);
bool ObjectiveMarker_HandleMessage(ObjectiveMarker* marker, NetMessage* message);
// The state payload: position, target, data word, has-volume byte and the
// volume block when it has one.
void ObjectiveMarker_WriteState(Entity* marker, ChunkWriter* writer);
void ObjectiveMarker_Load(ObjectiveMarker* marker, ChunkReader* reader);
void ObjectiveMarker_Save(ObjectiveMarker* marker, ChunkWriter* writer);

class ObjectiveMarkerRuntime : public PlacedObject {
 public:
  explicit ObjectiveMarkerRuntime(EntityGuid guid);
  ~ObjectiveMarkerRuntime() override;

  bool HandleMessage(NetMessage* message) override;
  void Update() override;

  EntityGuid target = kEntityGuidNone;
  uint32_t data = 0;
  bool announced = false;
  Volume* volume = nullptr;  // owned or none
};

struct EntitySet;
EntitySet* ObjectiveMarkerRuntime_Set();
ObjectiveMarkerRuntime* ObjectiveMarkerRuntime_FindByGuid(EntityGuid guid);
RuntimeObject* ObjectiveMarkerRuntime_Create(NetMessage* message);
// 999 leaves the update set, any other GUID joins it.
void ObjectiveMarkerRuntime_SetTarget(ObjectiveMarkerRuntime* marker, EntityGuid guid);
bool ObjectiveMarkerRuntime_HandleMessage(ObjectiveMarkerRuntime* marker, NetMessage* message);
// False (nothing changed) when the payload does not read whole.
bool ObjectiveMarkerRuntime_ReadState(ObjectiveMarkerRuntime* marker, ChunkReader* reader);
void ObjectiveMarkerRuntime_Update(ObjectiveMarkerRuntime* marker);

// The game's marker-position hook: it places a following marker itself
// (null: the marker takes the centre of its target's bounds).
using ObjectiveMarkerPositionHook = void (*)(ObjectiveMarkerRuntime* marker);
void ObjectiveMarkerPositionHook_Install(ObjectiveMarkerPositionHook hook);
