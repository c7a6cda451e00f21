// PFX_Effect (class 33, "OrvexEntityClass_PFX_Effect"): a particle effect
// placed in the level. The entity holds only the placement; when it becomes
// active it announces itself with message 153 and every machine makes the
// PfxEffectRuntime under its GUID, which owns the running effect instance:
// it spawns it, restarts it after a random pause, ends it and resumes a
// saved effect at its phase.
#pragma once
#include <cstdint>

#include "entity/core/entity_core.h"
#include "entity/engine_classes/presentation/pfx_effect_params.h"
#include "resources/services/render_service.h"

constexpr uint16_t kPfxEffectClassId = 33;
constexpr uint32_t kPfxEffectVersion = 11;
constexpr uint32_t kPfxEffectPropPosition = 0x02A6AF24u;
// Instance kind of placed effects.
constexpr uint32_t kPfxSpawnKind = 15;

class PFX_Effect : public Entity {
 public:
  explicit PFX_Effect(EntityGuid guid);
  ~PFX_Effect() override;

  bool GetProperty(uint32_t nameHash, VariantPtr* out, const VariantPtr* argument) override;
  void Load(ChunkReader* reader) override;
  void Save(ChunkWriter* writer) override;
  bool HasRuntimeClass() override { return true; }
  void SendRuntimeCreate(uint32_t playerId, bool notInGuidTable) override;
  // Running from the level's start, the effect sends its state so that its
  // runtime object (which plays it) exists on every machine.
  void SendInitialState(uint8_t state) override;

  Vec3 position{0, 0, 0};
  Matrix3 rotation = Matrix3_Identity();
  PfxEffectParams params;
};

class PfxEffectRuntime : public RuntimeObject, public FxSpawnListener {
 public:
  explicit PfxEffectRuntime(EntityGuid guid);
  ~PfxEffectRuntime() override;

  virtual bool IsPfxEffect() { return true; }
  virtual Vec3 GetPositionVec() { return position; }
  virtual Matrix3 GetRotation() { return rotation; }
  virtual bool ReadState(ChunkReader* reader);
  virtual uint32_t Spawn(const Vec3& at, const Matrix3& turn, uint32_t templateHash, const FxTarget* target);

  bool HandleMessage(NetMessage* message) override;
  void Update() override;
  void Start() override;
  void OnEffectSpawned(EffectInstance* instance) override;

  uint32_t effectId = 0;
  PfxEffectParams params;
  float phase = 0.0f;
  float restartCountdown = 0.0f;
  Vec3 position{0, 0, 0};
  Matrix3 rotation = Matrix3_Identity();
};

struct ClassObjectTable;
struct EntitySet;
ClassObjectTable* PfxEffect_Table();
EntitySet* PfxEffectRuntime_Set();

Entity* PfxEffect_Create(EntityGuid guid);
PFX_Effect* PfxEffectEntity_FindByGuid(EntityGuid guid);
// The live runtime object of a GUID, or null.
PfxEffectRuntime* PfxEffect_FindById(EntityGuid guid);
// The effect's normalised time as the entity saves it: 0 without a runtime
// object or instance, 1 for a runtime object that is not running.
float PfxEffect_GetPhase(const Entity* entity);
void PfxEffect_Load(PFX_Effect* effect, ChunkReader* reader);
void PfxEffect_Save(PFX_Effect* effect, ChunkWriter* writer);
void PfxEffect_WriteState(Entity* effect, ChunkWriter* writer);
bool PfxEffect_SendState(PFX_Effect* effect, uint32_t playerId, bool reliable);

// The runtime registry's creator for message 153 of class 33.
RuntimeObject* PfxEffectRuntime_CreateFromMessage(NetMessage* message);
bool PfxEffectRuntime_HandleMessage(PfxEffectRuntime* object, NetMessage* message);
// Starts (or restarts) the effect from the held phase.
void PfxEffectRuntime_Start(PfxEffectRuntime* object);
// Switches the effect on (a live instance restarts, else a new one) or off
// (the instance ends; its id is kept).
void PfxEffectRuntime_SetActive(PfxEffectRuntime* object, bool on);
void PfxEffectRuntime_Update(PfxEffectRuntime* object);
