// The game's objective marker (class 9): the engine marker and its runtime
// body with the icon type the HUD picks the marker's icon by (0 the default
// objective icons, 1 to 11 the further icons, anything else none). The
// icon type follows the engine block in the stream (after a word 1) and the
// engine state in message 153.
#pragma once
#include <cstdint>

#include "entity/engine_classes/objectives/objective_marker.h"

struct EntitySet;
struct ClassObjectTable;

constexpr uint32_t kCorvaneObjectiveMarkerIconWord = 1;

class CorvaneObjectiveMarker : public ObjectiveMarker {
 public:
  explicit CorvaneObjectiveMarker(EntityGuid guid);
  ~CorvaneObjectiveMarker() override;
  void Load(ChunkReader* reader) override;
  void Save(ChunkWriter* writer) override;
  void SendRuntimeCreate(uint32_t playerId, bool notInGuidTable) override;

  int32_t iconType = 0;
};

ClassObjectTable* CorvaneObjectiveMarker_Table();
Entity* CorvaneObjectiveMarker_Create(EntityGuid guid);
void CorvaneObjectiveMarker_Load(CorvaneObjectiveMarker* marker, ChunkReader* reader);
void CorvaneObjectiveMarker_Save(CorvaneObjectiveMarker* marker, ChunkWriter* writer);
void CorvaneObjectiveMarker_WriteState(Entity* marker, ChunkWriter* writer);

class CorvaneObjectiveMarkerBody : public ObjectiveMarkerRuntime {
 public:
  explicit CorvaneObjectiveMarkerBody(EntityGuid guid);
  ~CorvaneObjectiveMarkerBody() override;
  bool HandleMessage(NetMessage* message) override;

  int32_t iconType = 0;
};

EntitySet* CorvaneObjectiveMarkerBody_Set();
CorvaneObjectiveMarkerBody* CorvaneObjectiveMarkerBody_FindByGuid(EntityGuid guid);
// A new body out of the query set that handles the message; null for
// another message than 153.
RuntimeObject* CorvaneObjectiveMarkerBody_CreateOnState(NetMessage* message);
// The engine state, then the icon type (kept when the state does not read
// whole).
bool CorvaneObjectiveMarkerBody_ReadState(CorvaneObjectiveMarkerBody* body, ChunkReader* reader);
