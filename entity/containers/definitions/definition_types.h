// The engine's block definition types 1..19 with their fields and defaults.
// Stored forms and versions are told at each type's Load in
// definition_types.cpp (bodies, groups, instances) and
// definition_records.cpp (the rest).
#pragma once
#include <cstdint>

#include "render/scene/lights/anamorphic_flare.h"
#include "entity/containers/definitions/block_definition.h"
#include "entity/containers/definitions/event_binding_list.h"
#include "entity/containers/states/state_table.h"
#include "entity/volumes/volume.h"
#include "foundation/containers/array.h"
#include "foundation/containers/string.h"
#include "foundation/streams/curve.h"
#include "render/scene/lights/light.h"

// Type 1.
class BodyDefinition : public BlockDefinition {
 public:
  bool Load(ChunkReader* s) override;
  bool Save(ChunkWriter* w) const override;
  bool IsOptionASet() const override { return (bodyFlags & 0x10000u) != 0; }
  bool IsOptionBSet() const override { return (bodyFlags & 0x10000u) != 0; }
  bool IsOptionCSet() const override { return (bodyFlags & 0x8000000u) != 0; }
  // The game form's flag byte (the untargetable switch); the engine form
  // has none.
  virtual uint8_t GameFlag() const { return 0; }

  uint32_t modelKey = 0;
  uint32_t animationKey = 0;
  uint32_t animationGroupKey = 0;
  uint32_t animationFlags = 13;
  uint32_t displayFlags = 0x60000000u;
  uint32_t bodyFlags = 0x8000u;
  int32_t bodyIdA = -1;
  int32_t bodyIdB = -1;
  bool optionA = true;
  bool optionB = false;
  float tintA = 1.0f;
  float tintB = 1.0f;
  float delay = 0.0f;
  float animationSpeed = 1.0f;
};
// The body fields of one stored version (no base record): shared with the
// game's body form.
bool BodyDefinition_LoadFields(BodyDefinition* d, uint32_t version, ChunkReader* s);

// Type 2.
class SoundDefinition : public BlockDefinition {
 public:
  bool Load(ChunkReader* s) override;
  bool Save(ChunkWriter* w) const override;
  uint32_t soundKey = 0;
  uint32_t soundFlags = 0;
};

// Type 3.
class GroupDefinition : public BlockDefinition {
 public:
  bool Load(ChunkReader* s) override;
  bool Save(ChunkWriter* w) const override;
  uint32_t GetChannelCount() const override { return states.channelCount; }

  EventBindingList bindings;
  IntArray children;
  IntArray triggers;
  StateTable states;
  uint32_t groupFlags = 0;
  int16_t healthChild = -2;
  int16_t firstLinkChild = -2;
  int16_t lastLinkChild = -2;
};
void GroupDefinition_IndexChildren(GroupDefinition* g);
bool GroupDefinition_ResolveChildBody(const GroupDefinition* g, uint32_t index, BlockDefinition** instance,
                                      BlockDefinition** body);

// Type 4.
class InstanceDefinition : public BlockDefinition {
 public:
  bool Load(ChunkReader* s) override;
  bool Save(ChunkWriter* w) const override;
  uint32_t GetChannelCount() const override;

  uint32_t referencedId = 0;
  uint32_t attachKey = 0;
  float position[3] = {0, 0, 0};
  float rotation[4] = {0, 0, 0, 1};
  uint32_t instanceFlags = 1;
  mutable uint32_t referencedType = 0;  // cache, 0 = not yet looked up
};
// The referenced definition's type, cached on first success; 0 when absent.
uint32_t InstanceDefinition_ReferencedType(const InstanceDefinition* d);

struct RenderParams {
  uint32_t textureKey = 0;
  float valueA = 1.0f;
  float valueB = 2.0f;
  float colour[4] = {1, 1, 1, 1};
  uint32_t flags = 6;
};

// Type 6.
class RenderDefinition : public BlockDefinition {
 public:
  bool Load(ChunkReader* s) override;
  bool Save(ChunkWriter* w) const override;
  RenderParams params;
};

struct RangedRenderSet {
  float a, b;
  float colour[4];
  float c, d, e;
};
// The detail record is the anamorphic flare block the light-shaft entries carry
// (render/scene/lights/anamorphic_flare.h).

// Type 7.
class RangedRenderDefinition : public BlockDefinition {
 public:
  bool Load(ChunkReader* s) override;
  bool Save(ChunkWriter* w) const override;
  RangedRenderSet start = {0, 0, {1, 1, 1, 1}, 0, 1.0f, 0};
  RangedRenderSet end = {2.5f, 10.0f, {0, 0, 0, 1}, 0, 1.0f, 0};
  float bodyValues[5] = {150.0f, 10.0f, 0.0f, 10.0f, 0.6f};
  RenderParams params;
  AnamorphicFlare detail;
};

// Type 8: the light body's 22 words (see its reader).
class LightDefinition : public BlockDefinition {
 public:
  LightDefinition();
  bool Load(ChunkReader* s) override;
  bool Save(ChunkWriter* w) const override;
  uint32_t words[22];  // u32 and float words as stored; word 19 the light mode
  LightInteraction interaction;
};
constexpr uint32_t kLightBodyModeWord = 19;

// Type 9.
class BoxLightDefinition : public BlockDefinition {
 public:
  BoxLightDefinition();
  bool Load(ChunkReader* s) override;
  bool Save(ChunkWriter* w) const override;
  uint32_t words[24];  // four values, the box (six), a Vec4, ten words
  LightInteraction interaction;
};

// Type 10.
class ToggleTimerDefinition : public BlockDefinition {
 public:
  bool Load(ChunkReader* s) override;
  bool Save(ChunkWriter* w) const override;
  float ranges[4] = {1.0f, 1.0f, 1.0f, 1.0f};  // A min, A max, B min, B max
};

// Type 11.
class ColourCurveDefinition : public BlockDefinition {
 public:
  bool Load(ChunkReader* s) override;
  bool Save(ChunkWriter* w) const override;
  uint32_t curveFlags = 8;
  float period = 10.0f;
  Vec4Curve colour;
  Curve intensity;
};

// Type 12.
class HealthDefinition : public BlockDefinition {
 public:
  bool Load(ChunkReader* s) override;
  bool Save(ChunkWriter* w) const override;
  float initialHealth = 100.0f;
  float maximumHealth = 100.0f;
  float healthFactor = 1.0f;
};

// Type 13.
class PhysicsParamsDefinition : public BlockDefinition {
 public:
  PhysicsParamsDefinition();
  bool Load(ChunkReader* s) override;
  bool Save(ChunkWriter* w) const override;
  float values[6];
};

// Type 14.
class BlueprintLinkDefinition : public BlockDefinition {
 public:
  bool Load(ChunkReader* s) override;
  bool Save(ChunkWriter* w) const override;
  uint32_t GetSettingsBlueprint() const override { return blueprintKey; }
  uint32_t blueprintKey = 0;
};

// Type 15.
class TimedMessageDefinition : public BlockDefinition {
 public:
  bool Load(ChunkReader* s) override;
  bool Save(ChunkWriter* w) const override;
  uint32_t messageFlags = 0;
  float delay = 0.0f;
  float repeatInterval = 0.0f;
};

// Type 16.
class DamageVolumeDefinition : public BlockDefinition {
 public:
  bool Load(ChunkReader* s) override;
  bool Save(ChunkWriter* w) const override;
  uint32_t damageFlags = 0;
  uint32_t damageProfileKey = 0;
  float repeatInterval = 0.1f;
  float radius = 5.0f;
  Volume volume;
};

struct JointLimits {
  uint32_t kind = 0;
  float distance = 20.0f;
  float tolerance = 0.001f;
  float angles[3] = {3.14159265f, 3.14159265f, 3.14159265f};
  uint32_t finalWord = 0;
};
// False for another record version (nothing more read) or short data.
bool JointLimits_Load(JointLimits* l, ChunkReader* s);
void JointLimits_Save(const JointLimits* l, ChunkWriter* w);

// Type 17.
class JointDefinition : public BlockDefinition {
 public:
  bool Load(ChunkReader* s) override;
  bool Save(ChunkWriter* w) const override;
  JointLimits limits;
  uint32_t wordA = 0;
  uint32_t wordB = 0;
};

// Type 18.
class SimpleJointDefinition : public BlockDefinition {
 public:
  bool Load(ChunkReader* s) override;
  bool Save(ChunkWriter* w) const override;
  JointLimits limits;
  uint32_t wordA = 0;
};

// Type 19.
class VolumeDefinition : public BlockDefinition {
 public:
  bool Load(ChunkReader* s) override;
  bool Save(ChunkWriter* w) const override;
  bool IsOptionASet() const override { return (volumeFlags & 2u) != 0; }
  bool IsOptionBSet() const override { return (volumeFlags & 2u) != 0; }
  uint32_t volumeFlags = 0;
  Volume volume;
};

// The creators of the engine kinds 0..18 (null for a kind whose type is
// not built here).
DefinitionCreateFn BlockDefinition_EngineCreator(int32_t kind);
