// DynamicLight (class 71, "OrvexEntityClass_DynamicLight"): a placed light
// whose colour, intensity and radius change while the game runs. The entity
// holds the parameters and the switch state on the machine that owns the
// game state: "Trigger" plays its curves forward, "Untrigger" backward,
// message 85 drives colour, radius and intensity to new values over a set
// time. It announces itself with message 153 (its parameters and switch
// state) so that every machine makes the light's runtime object; later
// switch changes travel as the 16-byte message 152.
#pragma once
#include <cstdint>

#include "entity/core/entity_core.h"
#include "entity/engine_classes/presentation/light_params.h"

constexpr uint16_t kDynamicLightClassId = 71;
constexpr uint32_t kDynamicLightVersion = 18;
constexpr uint32_t kDynamicLightPropPosition = 0x02A6AF24u;

class DynamicLight : public Entity {
 public:
  explicit DynamicLight(EntityGuid guid);
  ~DynamicLight() override;

  bool HandleMessage(NetMessage* message) override;
  void Update() override;
  void OnActivated() override;
  bool GetProperty(uint32_t nameHash, VariantPtr* out, const VariantPtr* argument) override;
  void Load(ChunkReader* reader) override;
  void Save(ChunkWriter* writer) override;
  bool HasRuntimeClass() override { return true; }
  void SendRuntimeCreate(uint32_t playerId, bool notInGuidTable) override;
  void NetUpdate() override;

  LightParams params;
  LightSwitchState state;
  // ---- a light running from the level's start announces itself at once,
  // so its runtime object (and scene light) exists on every machine.
  void SendInitialState(uint8_t state) override;
};

struct ClassObjectTable;
ClassObjectTable* DynamicLight_Table();
DynamicLight* DynamicLight_FindByGuid(EntityGuid guid);

Entity* DynamicLight_Create(EntityGuid guid);
void DynamicLight_Load(DynamicLight* light, ChunkReader* reader);
void DynamicLight_Save(DynamicLight* light, ChunkWriter* writer);
bool DynamicLight_HandleMessage(DynamicLight* light, NetMessage* message);
void DynamicLight_UpdateSwitch(DynamicLight* light);
void DynamicLight_ApplyActive(DynamicLight* light);
bool DynamicLight_GetProperty(DynamicLight* light, uint32_t nameHash, VariantPtr* out, const VariantPtr* argument);
// The network form of message 153: the parameters' bit block and curves,
// then the switch state.
void DynamicLight_WriteState(Entity* light, ChunkWriter* writer);
bool DynamicLight_SendState(DynamicLight* light, uint32_t playerId, bool reliable);
bool DynamicLight_SendUpdate(DynamicLight* light);
// The network descriptor of message 152 of class 71.
bool DynamicLight_DescribeMessage(uint32_t messageType, uint32_t classId);
