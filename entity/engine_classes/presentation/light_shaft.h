// LightShaft (class 75, "OrvexEntityClass_LightShaft"): a textured, fading
// cone of light with an optional glow sprite and anamorphic flare at its
// apex. The entity holds the parameters and announces them with message 153;
// every machine then makes a LightShaftRuntime under its GUID, which copies
// them into a light-shaft render record. A dynamic light named by the
// shaft's lightGuid may take over the record's place, orientation, enabled
// state and colour scales (the shaft is then light-driven) until it hands
// the shaft back with LightShaftRuntime_Restore.
#pragma once
#include <cstdint>

#include "entity/core/entity_core.h"
#include "foundation/containers/string.h"
#include "foundation/math/matrix3.h"
#include "render/scene/lights/anamorphic_flare.h"

constexpr uint16_t kLightShaftClassId = 75;
constexpr uint32_t kLightShaftVersion = 6;
constexpr uint32_t kLightShaftPropPosition = 0x02A6AF24u;
// The network form's bit block is written into a buffer of this size.
constexpr uint32_t kLightShaftNetBytes = 328;

struct LightShaftParams {
  Vec3 position{0, 0, 0};
  Matrix3 rotation = Matrix3_Identity();
  uint32_t reserved = 0;
  float nearRadius = 1.0f, farRadius = 2.0f;
  float nearDistance = 0.0f, farDistance = 5.0f;
  float nearColour[4] = {1, 1, 1, 1};
  float farColour[4] = {0, 0, 0, 1};
  uint32_t textureHash[2] = {0, 0};
  String textureName[2];
  float textureTiling[2] = {1.0f, 1.0f};
  float textureScroll[2] = {0.0f, 0.0f};
  float fadeOutStart = 100.0f, fadeOutRange = 50.0f;
  float fadeInDistance = 0.0f, fadeInRange = 10.0f;
  uint32_t glowTextureHash = 0;
  String glowTextureName;
  float glowWidth = 3.0f, glowFacing = 0.6f, glowHeight = 2.0f;
  float glowColour[4] = {1, 1, 1, 1};
  uint32_t lightGuid = 999;
  AnamorphicFlare flare;
};

// The params block of a body version (0..6). False, the params unchanged,
// when the stream ran out; a later version reads nothing (false).
bool LightShaftParams_Load(LightShaftParams* params, ChunkReader* reader, uint32_t version);
bool LightShaftParams_Save(const LightShaftParams& params, ChunkWriter* writer);
// The network form of message 153. A bit block of 0 bytes keeps the place,
// geometry, fades, glow sizes and lightGuid; a block longer than its bytes
// or the writer's buffer, or a cut form, changes nothing (false).
bool LightShaftParams_WriteNet(const LightShaftParams& params, ChunkWriter* writer);
bool LightShaftParams_ReadNet(LightShaftParams* params, ChunkReader* reader);

class LightShaft : public Entity {
 public:
  explicit LightShaft(EntityGuid guid);
  ~LightShaft() override;

  bool GetProperty(uint32_t nameHash, VariantPtr* out, const VariantPtr* argument) override;
  void Load(ChunkReader* reader) override;
  void Save(ChunkWriter* writer) override;
  bool HasRuntimeClass() override { return true; }
  void SendRuntimeCreate(uint32_t playerId, bool notInGuidTable) override;
  // Running from the level's start, the shaft sends its state so that its
  // runtime object (and its render record) exists on every machine.
  void SendInitialState(uint8_t state) override;
  void NetUpdate() override;

  LightShaftParams params;
};

class LightShaftRuntime : public RuntimeObject {
 public:
  explicit LightShaftRuntime(EntityGuid guid);
  ~LightShaftRuntime() override;

  virtual bool IsLightShaft() { return true; }
  bool HandleMessage(NetMessage* message) override;
  bool CanReload() override { return true; }
  void EnableUpdates() override;
  void DisableUpdates() override;

  LightShaftParams params;
  bool lightDriven = false;
  int32_t renderRecord = -1;  // the render record's id, -1 until first needed
};

struct ClassObjectTable;
struct EntitySet;
class DynamicLightRuntime;
ClassObjectTable* LightShaft_Table();
EntitySet* LightShaftRuntime_Set();
LightShaft* LightShaft_FindByGuid(EntityGuid guid);
LightShaftRuntime* LightShaftRuntime_FindByGuid(EntityGuid guid);

Entity* LightShaft_Create(EntityGuid guid);
void LightShaft_Load(LightShaft* shaft, ChunkReader* reader);
void LightShaft_Save(LightShaft* shaft, ChunkWriter* writer);
void LightShaft_WriteState(Entity* shaft, ChunkWriter* writer);
bool LightShaft_SendState(LightShaft* shaft, uint32_t playerId, bool reliable);
// Message 152 without payload (unreliable), which the runtime objects ignore.
bool LightShaft_SendUpdate(LightShaft* shaft);

RuntimeObject* LightShaftRuntime_CreateFromMessage(NetMessage* message);
bool LightShaftRuntime_HandleMessage(LightShaftRuntime* shaft, NetMessage* message);
// Copies the params into the render record (made on first use; nothing
// while the record pool is full) and, unless light-driven, offers the
// shaft to its dynamic light.
void LightShaftRuntime_CopyToRender(LightShaftRuntime* shaft);
// The dynamic light lets go: the shaft drives its record again.
void LightShaftRuntime_Restore(LightShaftRuntime* shaft);

// How a dynamic light takes a shaft over: called with the light's runtime
// object and the shaft whenever the shaft's record is refreshed while the
// light exists (it may set lightDriven and write the record). Null (the
// default): shafts stay their own.
using LightShaftLinkFn = void (*)(DynamicLightRuntime* light, LightShaftRuntime* shaft);
void LightShaft_SetLinkHandler(LightShaftLinkFn link);
