// Three small pieces of the game layer:
// - ModelRenderExtras: a component of game entity bodies, the ghost image and
//   cutscene actors that holds, for one model instance, an optional custom
//   visual object and an optional plane-effect record, and draws whichever
//   is active.
// - AttribTableMap: the map from attribute-table entry id to its value
//   object, built by the game's initialisation from the loaded table and
//   freed at shutdown.
// - Actor_HasCoverCode6: the player camera's cover test.
//
//   ModelRenderExtras extras(model);
//   ModelRenderExtras_SetVisual(&extras, visual);   // owned from here on
//   if (ModelRenderExtras_IsActive(&extras)) ModelRenderExtras_Render(&extras);
//
// Main thread only.
#pragma once
#include <cstdint>

#include "foundation/containers/avl_map.h"

struct Actor;
struct AttribSet;
class ModelInstance;

// A custom visual: enabled and draw-now bytes; Draw is its first operation.
class ModelCustomVisual {
 public:
  virtual void Draw(ModelInstance* model, uint32_t a, uint32_t b) = 0;
  virtual ~ModelCustomVisual() = default;
  uint8_t enabled = 0;
  uint8_t drawNow = 0;
};

// A model's dissolve controller (game/entities/effects/plane_probe.h): made,
// tested, drawn, stopped and freed by the game entities.
struct PlaneProbe;

class ModelRenderExtras {
 public:
  explicit ModelRenderExtras(ModelInstance* model) : model(model) {}
  virtual ~ModelRenderExtras();
  virtual bool IsActive();
  virtual void Render();
  ModelRenderExtras(const ModelRenderExtras&) = delete;
  ModelRenderExtras& operator=(const ModelRenderExtras&) = delete;

  ModelInstance* model = nullptr;
  ModelCustomVisual* visual = nullptr;        // owned
  PlaneProbe* planeEffect = nullptr;          // owned (freed through the game entities)
};

// Releases the visual and the plane-effect record (stopped first, its effect
// removed from the effect command ring).
void ModelRenderExtras_Destroy(ModelRenderExtras* extras);
// Takes ownership; a previous, different visual is destroyed.
void ModelRenderExtras_SetVisual(ModelRenderExtras* extras, ModelCustomVisual* visual);
// Takes ownership of a record allocated with new; the previous one is released.
void ModelRenderExtras_SetPlaneEffect(ModelRenderExtras* extras, PlaneProbe* record);
bool ModelRenderExtras_IsActive(ModelRenderExtras* extras);
void ModelRenderExtras_Render(ModelRenderExtras* extras);

// The value object of an attribute-table entry; applying a row does nothing.
class AttribTableValue {
 public:
  virtual ~AttribTableValue() = default;
  virtual void Apply(const AttribSet* /*row*/) {}
  uint32_t entryId = 0;
};

struct AttribTableMap {
  AvlMap map;
  uint8_t locked = 0;
  AttribTableValue** values = nullptr;
  uint32_t valueCount = 0;
};

// The blueprint table whose rows the values are applied from.
constexpr uint32_t kAttribTableBlueprint = 0xC06926BDu;

AttribTableMap* AttribTableMap_Get();
// One value object per entry of the "ATRT" table; the first node of an id
// is kept, and nothing is inserted while the map is locked or iterated.
void AttribTableMap_Build(AttribTableMap* map);
// Inserts a node {id, value}; false (nothing inserted) when the id is there.
bool AttribTableMap_Insert(AttribTableMap* map, uint32_t id, AttribTableValue* value);
AttribTableValue* AttribTableMap_Find(const AttribTableMap* map, uint32_t id);
void AttribTableMap_Free(AttribTableMap* map);

// True when the actor's cover code is 6: the current move's code when a
// move runs and answers one, else the actor's own.
bool Actor_HasCoverCode6(Actor* actor);
