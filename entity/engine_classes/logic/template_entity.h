// Template (class 34): the level entity that stands for a placed group of
// entities. Its activation, deactivation, freezing and unfreezing reach its
// children through their inherited state; "Destroy" destroys it and every
// child; named inputs and outputs run level message scripts; its start
// inputs run once, at its first update; messages 143 to 145 become 54 to 56
// for the proxy they name.
#pragma once
#include <cstdint>

#include "entity/core/entity_core.h"
#include "entity/engine_classes/core/class_object_table.h"
#include "foundation/math/matrix3.h"
#include "foundation/math/vec.h"

constexpr uint16_t kTemplateClassId = 34;
constexpr uint32_t kTemplateVersion = 15;
constexpr uint32_t kTemplateStartInputsRun = 0x1u;
constexpr uint16_t kTemplateKeyActivated = 351;
constexpr uint16_t kTemplateKeyDeactivated = 352;
// The position property (a three-float value).
constexpr uint32_t kEntityPropPosition = 0x02A6AF24u;

struct TemplatePort {
  uint32_t key;
  uint16_t scriptIndex;  // 0xFFFF none
};

class Template : public Entity {
 public:
  explicit Template(EntityGuid guid);
  ~Template() override;

  bool HandleMessage(NetMessage* message) override;
  void Update() override;
  bool GetProperty(uint32_t nameHash, VariantPtr* out, const VariantPtr* argument) override;
  void OnStateTransition(uint8_t oldState, uint8_t newState) override;
  void Load(ChunkReader* reader) override;
  void Save(ChunkWriter* writer) override;

  uint32_t inputCount = 0;
  TemplatePort* inputs = nullptr;
  uint32_t outputCount = 0;
  TemplatePort* outputs = nullptr;
  uint32_t childCount = 0;
  EntityGuid* children = nullptr;
  uint32_t startInputCount = 0;
  uint32_t* startInputs = nullptr;
  Vec3 position{0, 0, 0};
  Matrix3 rotation = Matrix3_Identity();
  uint8_t startFlag = 0;
  uint32_t flags = 0;
};

Entity* Template_Create(EntityGuid guid);
ClassObjectTable* Template_Table();
bool Template_HandleMessage(Template* t, NetMessage* message);
void Template_RunInput(Template* t, uint32_t key);
void Template_RunOutput(Template* t, uint32_t key);
void Template_Update(Template* t);
void Template_OnStateTransition(Template* t, uint8_t oldState, uint8_t newState);
void Template_Load(Template* t, ChunkReader* reader);
void Template_Save(Template* t, ChunkWriter* writer);
