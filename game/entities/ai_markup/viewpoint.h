// The viewpoint (class 32780): a placed point of view (position,
// orientation and one flag) that the level entity keeps and a runtime
// counterpart of the same GUID carries; the entity-following camera steps
// through the running counterparts in registry order. The counterpart is
// made from the level record by the class table's level-chunk handler.
//
//   RuntimeObject* r = ViewPointRuntime_CreateFromChunk(guid, reader);
#pragma once
#include <cstdint>

#include "entity/core/entity_core.h"

struct EntitySet;

constexpr uint16_t kViewPointClassId = 32780;
constexpr const char* kViewPointClassName = "CORVANE_ENTITYCLASS_VIEWPOINT";
constexpr uint32_t kViewPointVersion = 1;

struct ViewPointData {
  float position[3] = {0, 0, 0};
  float rotation[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};  // rows
  uint8_t flag = 0;
};

class ViewPoint : public Entity {
 public:
  explicit ViewPoint(EntityGuid guid);
  ~ViewPoint() override;
  void Load(ChunkReader* reader) override;
  void Save(ChunkWriter* writer) override;
  bool IsReplicated() override { return true; }

  ViewPointData data;
};

class ViewPointRuntime : public RuntimeObject {
 public:
  explicit ViewPointRuntime(EntityGuid guid);
  ~ViewPointRuntime() override;
  bool HandleMessage(NetMessage* message) override { return RuntimeObject_HandleMessage(this, message); }
  void Load(ChunkReader* reader) override;

  ViewPointData data;
};

Entity* ViewPoint_Create(EntityGuid guid);
EntitySet* ViewPointRegistry();
EntitySet* ViewPointRuntimeRegistry();
ViewPoint* ViewPoint_FindById(EntityGuid guid);
// The level-chunk handler: a runtime counterpart loaded from the record.
RuntimeObject* ViewPointRuntime_CreateFromChunk(EntityGuid guid, ChunkReader* reader);
void ViewPointRuntime_Load(ViewPointRuntime* v, ChunkReader* reader);
