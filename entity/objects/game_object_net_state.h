// The 80-byte replicated object state of message 152 (little-endian) and
// its writer. GameObject_ApplyNetState (game_object.h) applies it.
//
//   uint8_t record[kGameObjNetStateBytes];
//   GameObjectNetState_Write(record, source);       // the host's side
//   GameObject_ApplyNetState(object, record, time);  // every machine
#pragma once
#include <cstdint>

#include "entity/core/entity_globals.h"
#include "foundation/math/matrix3.h"
#include "foundation/math/vec.h"

// Field offsets.
constexpr uint32_t kNetStateRotation = 0;
constexpr uint32_t kNetStatePosition = 16;
constexpr uint32_t kNetStateHealth = 28;
constexpr uint32_t kNetStateModels = 32;
constexpr uint32_t kNetStateAnimId = 44;
constexpr uint32_t kNetStateAnimFlags = 48;
constexpr uint32_t kNetStateElapsed = 52;
constexpr uint32_t kNetStateAnimEnd = 56;
constexpr uint32_t kNetStateFlags = 60;
constexpr uint32_t kNetStateParent = 64;
constexpr uint32_t kNetStateParentBone = 68;
constexpr uint32_t kNetStateBlueprint = 72;
constexpr uint32_t kNetStateTexSpeed = 76;
constexpr uint32_t kNetStateTexIndex = 78;

// State flags.
constexpr uint32_t kNetStateRender2 = 0x1u;
constexpr uint32_t kNetStateAuthoritative = 0x2u;
constexpr uint32_t kNetStateKeepAnim = 0x10u;
constexpr uint32_t kNetStateRender4 = 0x20u;
constexpr uint32_t kNetStateHidden = 0x40u;
constexpr uint32_t kNetStateTinted = 0x80u;
constexpr uint32_t kNetStateRender80 = 0x100u;
constexpr uint32_t kNetStateRender200 = 0x800u;
constexpr uint32_t kNetStateNoQuery = 0x1000u;
constexpr uint32_t kNetStateAttachFlag = 0x4000u;
constexpr uint32_t kNetStateRender1000 = 0x8000u;
constexpr uint32_t kNetStateRender2000 = 0x20000u;

constexpr uint32_t kNetStateDescriptorDefault = 152u << 16;

// The replicated block a source keeps beside its transform and health.
struct NetReplicatedBlock {
  uint32_t models[3] = {0, 0, 0};
  uint32_t animId = 0;
  uint32_t animFlags = 0;
  float elapsed = 0.0f;
  float animEnd = 1.0f;
  uint32_t stateFlags = 0;
  EntityGuid parent = kEntityGuidNone;
  uint32_t parentBone = 0;
  uint16_t texSpeedPercent = 0;
  uint8_t texIndex = 0;
};

// What the writer reads of the object whose state it sends.
class NetStateSource {
 public:
  virtual ~NetStateSource() = default;
  virtual Matrix3 SourceOrientation() = 0;
  virtual Vec3 SourcePosition() = 0;
  virtual float SourceHealth() = 0;
  virtual uint32_t SourceBlueprintKey() = 0;
  virtual const NetReplicatedBlock& SourceBlock() = 0;
};

void GameObjectNetState_Write(uint8_t record[80], NetStateSource* source);
