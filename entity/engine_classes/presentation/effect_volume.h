// EffectVolume (class 87, "OrvexEntityClass_EffectVolume"): a region of the
// level that blends visual effects in while the camera is inside it. The
// entity holds the effect set and sends it with message 153; every machine
// then makes an EffectVolumeRuntime under its GUID, which the scene renderer
// finds by GUID (EffectVolume_FindRuntime) and weighs at the camera
// (EffectVolume_TargetWeight).
//
// An effect set: fade times, a priority, the effects in stream order, a
// full-weight core volume and a falloff volume whose shapes grade the
// weight. Each effect kind names the render instance type the renderer makes
// of it.
#pragma once
#include <cstdint>
#include <vector>

#include "entity/core/entity_core.h"
#include "entity/volumes/volume.h"

constexpr uint16_t kEffectVolumeClassId = 87;
constexpr uint32_t kEffectVolumeVersion = 1;
constexpr uint32_t kEffectSetVersion = 2;

// Effect kinds by type hash, and the render instance types they make.
constexpr uint32_t kVolumeEffectColourCurves = 0xABAB24E5u;
constexpr uint32_t kVolumeEffectPreset = 0xC9BB4ED6u;
constexpr uint32_t kVolumeEffectBlendLayer = 0xB341AEDDu;
constexpr uint32_t kVolumeEffectLayerFade = 0xE4FC33CEu;
constexpr uint32_t kVolumeEffectParticles = 0xA27104ABu;
constexpr uint32_t kVolumeEffectUnused = 0x85E30304u;

// The render-side instance the scene renderer makes of an effect of a
// volume that holds the camera: the kind's render instance type and a copy
// of the effect's values (the curve set stays the effect's).
struct EffectVolumeRenderInstance {
  uint32_t type = 0;
  uint32_t presetId = 0, presetParam = 0;  // 0x2A7B5F72
  uint32_t layerId = 0;                    // 0x16277601
  uint32_t effectGuid = 999;               // 0x857FFDCF
  const void* curves = nullptr;            // 0x857FD94B, owned by the effect
  // 0x7FB62060, the glow settings in the record's order: three words, a
  // flag, four words, a flag, five words (the words in `glow`).
  uint32_t glow[12] = {};
  uint8_t glowFlags[2] = {};
  // 0x857FFDCF: the state last given to the particle effect; the switch is
  // thrown only when it changes, as switching a running effect on restarts it.
  uint8_t switchedOn = 0;
};

class VolumeEffect {
 public:
  explicit VolumeEffect(uint32_t type) : typeHash(type) {}
  VolumeEffect(const VolumeEffect&) = delete;
  VolumeEffect& operator=(const VolumeEffect&) = delete;
  virtual ~VolumeEffect() = default;
  // The type of the render-side instance the renderer makes of the effect.
  virtual uint32_t RenderInstanceType() const = 0;
  // A new render instance of the effect's type and values (owned by the
  // caller), or null when out of memory.
  EffectVolumeRenderInstance* CreateRenderInstance() const;
  // The kind's values into a new instance.
  virtual void FillRenderInstance(EffectVolumeRenderInstance* /*instance*/) const {}
  // The record after its type hash; false: the whole set is refused.
  virtual bool Load(ChunkReader* reader);
  virtual bool Save(ChunkWriter* writer) const;

  uint32_t typeHash;
  uint32_t extra = 0;

 protected:
  // The kind version word and the common block, then the kind's fields.
  virtual bool LoadFields(ChunkReader* /*reader*/) { return true; }
  virtual void SaveFields(ChunkWriter* /*writer*/) const {}
  bool hasKindVersion_ = true;
};

// The renderer's colour curve sets: their stream form is the scene
// renderer's, which installs its reader (load: a new set or null; save;
// destroy). Without one a colour curve effect cannot be read and refuses
// its set.
struct ColourCurveSetOps {
  void* (*load)(ChunkReader* reader) = nullptr;
  bool (*save)(const void* set, ChunkWriter* writer) = nullptr;
  void (*destroy)(void* set) = nullptr;
};
void ColourCurveSet_SetOps(const ColourCurveSetOps* ops);

class VolumeColourCurvesEffect : public VolumeEffect {
 public:
  VolumeColourCurvesEffect() : VolumeEffect(kVolumeEffectColourCurves) {}
  ~VolumeColourCurvesEffect() override;
  uint32_t RenderInstanceType() const override { return 0x857FD94Bu; }
  void FillRenderInstance(EffectVolumeRenderInstance* instance) const override { instance->curves = curves; }
  void* curves = nullptr;  // the renderer's set, owned
 protected:
  bool LoadFields(ChunkReader* reader) override;
  void SaveFields(ChunkWriter* writer) const override;
};

class VolumePresetEffect : public VolumeEffect {
 public:
  VolumePresetEffect() : VolumeEffect(kVolumeEffectPreset) {}
  uint32_t RenderInstanceType() const override { return 0x2A7B5F72u; }
  void FillRenderInstance(EffectVolumeRenderInstance* instance) const override { instance->presetId = presetId, instance->presetParam = presetParam; }
  uint32_t presetId = 0;
  uint32_t presetParam = 0;
 protected:
  bool LoadFields(ChunkReader* reader) override;
  void SaveFields(ChunkWriter* writer) const override;
};

class VolumeBlendLayerEffect : public VolumeEffect {
 public:
  VolumeBlendLayerEffect() : VolumeEffect(kVolumeEffectBlendLayer) {}
  uint32_t RenderInstanceType() const override { return 0x16277601u; }
  void FillRenderInstance(EffectVolumeRenderInstance* instance) const override { instance->layerId = layerId; }
  uint32_t layerId = 0;
 protected:
  bool LoadFields(ChunkReader* reader) override;
  void SaveFields(ChunkWriter* writer) const override;
};

class VolumeLayerFadeEffect : public VolumeEffect {
 public:
  VolumeLayerFadeEffect() : VolumeEffect(kVolumeEffectLayerFade) { hasKindVersion_ = false; }
  uint32_t RenderInstanceType() const override { return 0x47E1FAF2u; }
};

// Keeps its GUID in the global list of volume-switched particle effects
// while it exists.
class VolumeParticlesEffect : public VolumeEffect {
 public:
  VolumeParticlesEffect() : VolumeEffect(kVolumeEffectParticles) {}
  ~VolumeParticlesEffect() override;
  uint32_t RenderInstanceType() const override { return 0x857FFDCFu; }
  void FillRenderInstance(EffectVolumeRenderInstance* instance) const override { instance->effectGuid = effectGuid; }
  uint32_t effectGuid = 999;
 protected:
  bool LoadFields(ChunkReader* reader) override;
  void SaveFields(ChunkWriter* writer) const override;
};

class VolumeUnusedEffect : public VolumeEffect {
 public:
  VolumeUnusedEffect() : VolumeEffect(kVolumeEffectUnused) {}
  uint32_t RenderInstanceType() const override { return 0x7FB62060u; }
  void FillRenderInstance(EffectVolumeRenderInstance* instance) const override;
  uint32_t words[12] = {};
  uint8_t flags[2] = {};
 protected:
  bool LoadFields(ChunkReader* reader) override;
  void SaveFields(ChunkWriter* writer) const override;
};

// A new effect of a type hash, or null for a hash no kind has.
VolumeEffect* VolumeEffect_Create(uint32_t typeHash);
// The GUIDs of the live particle-switch effects, newest first.
const std::vector<uint32_t>& VolumeEffect_ParticleGuids();

struct EffectSet {
  EffectSet() = default;
  EffectSet(const EffectSet&) = delete;
  EffectSet& operator=(const EffectSet&) = delete;
  ~EffectSet();

  float fadeInTime = 0.0f;
  float fadeOutTime = 0.0f;
  uint32_t priority = 5;
  std::vector<VolumeEffect*> effects;  // owned, in stream order
  Volume coreVolume;
  Volume falloffVolume;
};

void EffectSet_Clear(EffectSet* set);
// False, the set unchanged, for a version above 2, an unknown effect kind,
// an effect that does not read, a count larger than the bytes left or a
// volume that does not read. After loading the last glow effect (kind
// 0x85E30304) is dropped; an earlier one stays and makes its instance.
bool EffectSet_Load(EffectSet* set, ChunkReader* reader);
bool EffectSet_Save(const EffectSet& set, ChunkWriter* writer);
// The graded weight of a point over the falloff volume's shapes, in [0, 1].
float EffectVolume_Weight(const EffectSet& set, const Vec3& point);
// The weight the renderer blends towards: the falloff weight inside the
// falloff volume, else 1 inside the core volume, else 0.
float EffectVolume_TargetWeight(const EffectSet& set, const Vec3& point);

class EffectVolume : public Entity {
 public:
  explicit EffectVolume(EntityGuid guid);
  ~EffectVolume() override;
  void Load(ChunkReader* reader) override;
  void Save(ChunkWriter* writer) override;
  bool HasRuntimeClass() override { return true; }
  // A restore empties the level and makes again only what the saved state
  // holds: the volume is in it, so a restart or a checkpoint brings back
  // its effects (the level's look, its weather).
  bool IsSavedInState() override { return true; }
  void SendRuntimeCreate(uint32_t playerId, bool notInGuidTable) override;
  // Running from the level's start, the volume sends its set so that the
  // runtime object the renderer weighs exists on every machine.
  void SendInitialState(uint8_t state) override;

  EffectSet set;
};

class EffectVolumeRuntime : public RuntimeObject {
 public:
  explicit EffectVolumeRuntime(EntityGuid guid);
  ~EffectVolumeRuntime() override;
  bool HandleMessage(NetMessage* message) override;

  EffectSet set;
  // The displayed weight at the camera, moved towards the target weight by
  // the fade times, and the render instances made of the set's effects
  // while the volume counts (owned; made when the camera first enters,
  // dropped once the weight is back to 0 outside both volumes).
  float weight = 0.0f;
  std::vector<EffectVolumeRenderInstance*> instances;
};

// The particle-effect switch of a 0x857FFDCF instance: the placed effect of
// its GUID on while the weight is above 0, off otherwise; thrown only on a
// change. False for another type or when no effect has the GUID.
bool EffectVolumeRenderInstance_SwitchParticles(EffectVolumeRenderInstance* instance, float weight);
// One frame of every effect volume runtime at the camera point: its weight
// moves towards EffectVolume_TargetWeight by dt / fadeInTime (rising) or
// dt / fadeOutTime (falling), at once for a fade time of 0; its instances
// are made when it starts to count, its particle switches follow the
// weight, and its instances go when the weight is 0 outside the volumes.
void EffectVolumes_Step(const Vec3& camera, float dt);
// The entity manager's frame pass: EffectVolumes_Step at the current
// camera with the frame's time.
void EffectVolumes_FramePass();

struct ClassObjectTable;
struct EntitySet;
ClassObjectTable* EffectVolume_Table();
EntitySet* EffectVolumeRuntime_Set();
Entity* EffectVolume_Create(EntityGuid guid);
EffectVolume* EffectVolume_FindByGuid(EntityGuid guid);
// The live runtime object of a GUID for the renderer, or null.
EffectVolumeRuntime* EffectVolume_FindRuntime(EntityGuid guid);
void EffectVolume_Load(EffectVolume* volume, ChunkReader* reader);
void EffectVolume_Save(EffectVolume* volume, ChunkWriter* writer);
void EffectVolume_WriteState(Entity* volume, ChunkWriter* writer);
bool EffectVolume_SendState(EffectVolume* volume, uint32_t playerId, bool reliable);
RuntimeObject* EffectVolumeRuntime_CreateFromMessage(NetMessage* message);
bool EffectVolumeRuntime_HandleMessage(EffectVolumeRuntime* object, NetMessage* message);
