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
#include "foundation/math/matrix3.h"
#include "foundation/math/vec.h"

struct Actor;
struct AttribSet;
class ModelInstance;

// A custom visual: enabled and draw-now bytes; Draw is its first operation.
class ModelCustomVisual {
 public:
  virtual void Draw(ModelInstance* model, uint32_t a, uint32_t b) = 0;
  // The kind of render object (1: the X-ray view's XRayObject; 0 others).
  virtual uint32_t GetKind() const { return 0; }
  virtual ~ModelCustomVisual() = default;
  uint8_t enabled = 0;
  uint8_t drawNow = 0;
};

// The X-ray view's render object (kind 1) on an actor's render hook: its
// owners (the bullet camera's X-ray stage, the cutscene X-ray tracks) enable
// it and write its capsules every frame; Draw hands it to the scene
// renderer's X-ray view (SceneService::XRayObject_Draw), which draws the
// model plainly in the opaque pass and the X-ray in the translucent pass.
// capsuleStart (B) and capsuleEnd (A) are the main capsule's ends, haloStart
// (C) and haloEnd (D) the halo's; the orientations are not read by the draw.
class XRayObject : public ModelCustomVisual {
 public:
  XRayObject() { drawNow = 1; }
  void Draw(ModelInstance* model, uint32_t a, uint32_t b) override;
  static constexpr uint32_t kKind = 1;
  uint32_t GetKind() const override { return kKind; }
  Matrix3 orientation = Matrix3_Identity();
  Matrix3 haloOrientation = Matrix3_Identity();
  Vec3 capsuleStart{0, 0, 0};
  Vec3 capsuleEnd{0, 0, 0};
  Vec3 haloStart{0, 0, 0};
  Vec3 haloEnd{0, 0, 0};
  uint8_t haloEnabled = 1;
  ModelInstance* extraModel = nullptr;  // not owned
  float radius = 0.25f;
  float haloRadius = 0.075f;
};
// A new object with the defaults above (enabled 0, draw allowed 1), or null.
XRayObject* XRayObject_Create();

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
