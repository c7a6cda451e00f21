// The ammunition marker (class 32799): a designer-placed point at which the
// HUD shows an ammunition icon. The level entity AmmoMarker holds the point
// and announces it in its state (message 153); AmmoMarkerBody, made on every
// machine from that state, holds the point the HUD reads and never takes
// part in collision or volume queries.
//
//   for each body in AmmoMarkerBody_Set(): draw the icon at body->position
#pragma once
#include <cstdint>

#include "entity/core/entity_core.h"
#include "entity/placed/placed_object.h"

struct EntitySet;
struct NetMessage;

constexpr uint16_t kAmmoMarkerClassId = 32799;
constexpr const char* kAmmoMarkerClassName = "CORVANE_ENTITYCLASS_AMMOMARKER";
constexpr const char* kAmmoMarkerBodyClassName = "CORVANE_ENTITYCLASS_AMMO_MARKER";
constexpr uint32_t kAmmoMarkerVersion = 0;
constexpr uint32_t kAmmoMarkerStateBytes = 12;

class AmmoMarker : public Entity {
 public:
  explicit AmmoMarker(EntityGuid guid);
  ~AmmoMarker() override;
  void Load(ChunkReader* reader) override;
  void Save(ChunkWriter* writer) override;
  bool IsReplicated() override { return true; }
  bool IsSavedInState() override { return true; }
  bool HasRuntimeClass() override { return true; }
  void SendInitialState(uint8_t state) override;
  void SendRuntimeCreate(uint32_t playerId, bool notInGuidTable) override;

  Vec3 markerPosition{0, 0, 0};
};

Entity* AmmoMarker_Create(EntityGuid guid);
AmmoMarker* AmmoMarker_FindByGuid(EntityGuid guid);
void AmmoMarker_Load(AmmoMarker* marker, ChunkReader* reader);
void AmmoMarker_Save(AmmoMarker* marker, ChunkWriter* writer);
void AmmoMarker_WriteState(Entity* marker, ChunkWriter* writer);

class AmmoMarkerBody : public PlacedObject {
 public:
  explicit AmmoMarkerBody(EntityGuid guid);
  ~AmmoMarkerBody() override;
  bool HandleMessage(NetMessage* message) override;
};

EntitySet* AmmoMarkerBody_Set();
AmmoMarkerBody* AmmoMarkerBody_FindByGuid(EntityGuid guid);
// A new body out of the query set that handles the message; null for
// another message than 153.
RuntimeObject* AmmoMarkerBody_CreateOnState(NetMessage* message);
bool AmmoMarkerBody_HandleMessage(AmmoMarkerBody* body, NetMessage* message);
// The position from the state; false (nothing changed) when it does not
// read whole or is not finite.
bool AmmoMarkerBody_ReadState(AmmoMarkerBody* body, ChunkReader* reader);
