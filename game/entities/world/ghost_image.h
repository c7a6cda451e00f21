// The ghost image (class 32785): where the enemies believe the player is. The
// level entity GhostImage, spawned by the player's ghost driver, holds
// whether the ghost is visible, the player character it copies and where it
// stands, and sends that as its state 152; GhostImageBody, made on every
// machine from the first state, copies the character's model in the pose it
// has at each visible state, holds it still and materialises or dissolves it
// by distance: never while a player is within 2 units, nor while the camera
// is too near.
//
//   GhostImage* g = GhostImage_Spawn(999, place, facing, characterGuid);
//   g->visible = true; g->position = lastKnown; GhostImage_SendStateUpdate(g);
#pragma once
#include <cstdint>

#include "entity/core/entity_core.h"
#include "entity/placed/placed_object.h"
#include "game/entities/base/game_entity_body.h"
#include "foundation/math/matrix3.h"
#include "foundation/math/quat.h"

struct EntitySet;
struct NetMessage;
struct PlaneProbe;
class ModelInstance;

constexpr uint16_t kGhostImageClassId = 32785;
constexpr const char* kGhostImageClassName = "CORVANE_ENTITYCLASS_GHOSTIMAGE";
constexpr uint32_t kGhostImageStateBytes = 36;
// The shared dissolve definition of ghost models (table, entry).
constexpr uint32_t kGhostDissolveTable = 0xBE07CD4Eu;
constexpr uint32_t kGhostDissolveEntry = 0x8DA90F41u;
constexpr float kGhostPlayerClearance = 2.0f;
constexpr float kGhostCameraClearance = 5.0f;

// The 36-byte state: visible byte, 3 padding bytes, character GUID at 4,
// quaternion x, y, z, w at 8, position at 24.
struct GhostImageState {
  bool visible = false;
  uint32_t character = 999;
  Quat orientation = Quat_Identity();
  Vec3 position{0, 0, 0};
};
void GhostImageState_Write(const GhostImageState& s, uint8_t out[kGhostImageStateBytes]);
// False (nothing read) for a short payload or a non-finite position or
// quaternion; the quaternion comes back normalised (zero gives identity).
bool GhostImageState_Read(const void* payload, uint32_t length, GhostImageState* out);

class GhostImage : public Entity {
 public:
  explicit GhostImage(EntityGuid guid);
  ~GhostImage() override;
  bool HandleMessage(NetMessage* message) override;
  bool IsA(uint32_t classId) override { return classId == kGhostImageClassId; }
  bool IsReplicated() override { return true; }
  bool HasRuntimeClass() override { return false; }
  void NetUpdate() override;

  uint32_t characterGuid = 999;
  bool visible = false;
  Vec3 position{0, 0, 0};
  Quat orientation = Quat_Identity();
  // The last state sent, and when (frame clock, ms): the state goes
  // reliably, so the network pass repeats an unchanged one only now and
  // then, for machines that joined since.
  uint8_t sentState[kGhostImageStateBytes] = {};
  bool stateSent = false;
  int32_t sentMs = 0;
};

Entity* GhostImage_Create(EntityGuid guid);
GhostImage* GhostImage_FindByGuid(EntityGuid guid);
// A new ghost of the character (guid 999: a new dynamic GUID) at a place.
GhostImage* GhostImage_Spawn(EntityGuid guid, const Vec3& position, const Matrix3& orientation, uint32_t characterGuid);
bool GhostImage_SendStateUpdate(GhostImage* ghost);
// The network pass's send (10 times a second): the state when it differs
// from the last one sent, or when that is kGhostImageRepeatMs old.
constexpr int32_t kGhostImageRepeatMs = 5000;
bool GhostImage_SendStateIfDue(GhostImage* ghost);
bool GhostImage_HandleMessage(GhostImage* ghost, NetMessage* message);
bool GhostImage_BuildNetDescriptor(uint32_t messageType, uint32_t classId);

class GhostImageBody;
// The body's hook in the renderer's model passes: listed while the ghost is
// drawn (shown, or dissolving either way), it draws the still model, through
// the skin-effect pass with the dissolve controller's values while it is
// not solid.
class GhostRenderHook final : public BodyRenderHook {
 public:
  bool IsActive() override;
  void Render() override;
  GhostImageBody* body = nullptr;
  uint32_t drawnFrame = 0xFFFFFFFFu;  // the frame of the pass that queued the model
};

class GhostImageBody : public PlacedObject {
 public:
  explicit GhostImageBody(EntityGuid guid);
  ~GhostImageBody() override;
  bool HandleMessage(NetMessage* message) override;
  void Update() override;
  void SubmitForRender() override;
  void GetBounds(Aabb* out) override;

  ModelInstance* model = nullptr;  // owned, made on the first visible state
  PlaneProbe* probe = nullptr;     // owned: the model's dissolve controller
  bool visible = false;            // as last received
  bool shown = false;              // currently materialised
  bool notSolid = false;           // the controller's state after the last update
  uint32_t characterGuid = 999;
  Vec3 ghostPosition{0, 0, 0};
  Matrix3 ghostRotation = Matrix3_Identity();
  uint32_t lastAnimCounter = 0;
  GhostRenderHook hook;
};

EntitySet* GhostImageBody_Set();
GhostImageBody* GhostImageBody_FindByGuid(EntityGuid guid);
// A new body that handles the message at once; null for another message.
RuntimeObject* GhostImageBody_CreateOnState(NetMessage* message);
bool GhostImageBody_HandleMessage(GhostImageBody* body, NetMessage* message);
void GhostImageBody_Update(GhostImageBody* body);
// Whether the body would draw now (its hook is listed while it does).
bool GhostImageBody_Draw(GhostImageBody* body);
// The hook's draw in a model pass: the model placed and posed; solid, drawn
// as any model; dissolving, the frame's first pass queues it with its
// controller (which draws it at once through the skin-effect pass) and a
// later one in the frame draws it again for that pass only.
void GhostImageBody_DrawModel(GhostImageBody* body);
void GhostImageBody_UpdateBounds(GhostImageBody* body, Aabb* out);

// The ghost model of another player that is drawn now (null: none), and
// the colour the game's model colour callback gives it while the ghost
// material hook is installed: false for every other model.
ModelInstance* GhostImage_PartnerModel();
// "Entities.TraceGhosts": the bodies print their changes and dissolves.
bool* GhostImage_TraceFlag();
void GhostImage_SetMaterialHook(bool installed);
bool GhostImage_ModelColour(const ModelInstance* model, float out4[4]);
