// CorvaneContainer: the game's container entity (class 83) over the engine
// Container. It takes the game's damage records, reports collectibles to
// the profile (message 140 to the server), pushes the hit physics parts,
// passes navigation-link blocking to the waypoint links and forwards hit
// information to its container object.
//
//   Entity* e = CorvaneContainer_Create(guid);   // the factory's creator
//   e->Load(reader);                              // 1000..1003 or engine-only
//   CorvaneContainer_ApplyDamage(e, record);      // the containers' damage entry
//
// Stream: u32 version 1003, the engine Container block, then (1001 on) the
// flags, then (1002 on) the collectible index. A first word below 1000 is
// an engine-only body; a word above 1003 ends the read after the word.
#pragma once
#include <cstdint>

#include "entity/containers/entity/container.h"
#include "foundation/math/vec.h"
#include "game/flow/game_message_kinds.h"

struct DamageRecord;
class ComponentVisitor;

constexpr uint32_t kCorvaneContainerVersion = 1003;
constexpr uint32_t kCorvaneContainerFirstVersion = 1000;
// The profile's collectible flags (indices 0 to 36).
constexpr int32_t kCorvaneCollectibleCount = 37;
constexpr uint16_t kCorvaneMsgStatistic = 140;
constexpr uint32_t kCorvaneCollectibleStatistic = 0x963521C0u;
constexpr uint16_t kCorvaneMsgHitInfoPacked = kGameMsgHitInfoPacked;
constexpr uint16_t kCorvaneMsgHitInfoRaw = kGameMsgHitInfoRaw;

// Bits of CorvaneContainer::gameFlags.
constexpr uint32_t kCorvaneContainerBlockHit = 1u << 1;
constexpr uint32_t kCorvaneContainerSwitchA = 1u << 3;
constexpr uint32_t kCorvaneContainerSwitchB = 1u << 4;

class CorvaneContainer : public Container {
 public:
  explicit CorvaneContainer(EntityGuid guid) : Container(guid) {}
  ~CorvaneContainer() override = default;

  bool HandleMessage(NetMessage* message) override;  // CorvaneContainer_HandleMessage
  void Load(ChunkReader* reader) override;           // CorvaneContainer_Load
  void Save(ChunkWriter* writer) override;           // CorvaneContainer_Save
  bool IsSavedInState() override { return answerValue != 0; }
  bool IsA(uint32_t id) override { return id == kCorvaneContainerTypeId || Container::IsA(id); }
  // BlockLink: the link's waypoint and link number go to the waypoint links.
  void OnNavBlockChanged(const BlockedLink* entry, int32_t pathId, const BlockDefinition* definition,
                         bool on) override;
  // The fourth added operation answers 6 (the engine container 0).
  bool Query() override { return true; }
  // The full state's extra block: the body state.
  void WriteBodyState(ChunkWriter* writer) override;  // CorvaneContainer_WriteBodyState

  static constexpr uint32_t kCorvaneContainerTypeId = 0x0C0A0083u;

  int32_t collectibleIndex = -1;
  int32_t answerValue = 1;
  uint32_t responsible = 999;
  uint32_t lastHeaderWord = 0;
  uint32_t lastDamageKind = 0;
  uint32_t gameFlags = 0;
};

CorvaneContainer* CorvaneContainer_Cast(Entity* entity);
// The factory's entity creator: null (with a console line) when a live
// container already holds the GUID.
Entity* CorvaneContainer_Create(EntityGuid guid);
bool CorvaneContainer_HandleMessage(CorvaneContainer* c, NetMessage* message);
void CorvaneContainer_Load(CorvaneContainer* c, ChunkReader* reader);
void CorvaneContainer_Save(CorvaneContainer* c, ChunkWriter* writer);
void CorvaneContainer_BlockLink(const BlockedLink* link, bool blocked);
// {i32 collectible index, u8 not switch A, u8 not switch B}: the extra
// block of the container's full state (153), which every machine's body
// reads.
void CorvaneContainer_WriteBodyState(const CorvaneContainer* c, ChunkWriter* writer);

// The containers' damage entry; containers that are not the game's ignore it.
void CorvaneContainer_ApplyDamage(Entity* container, const DamageRecord& record);
// The damage step ApplyDamage runs (the engine's Container_DamageBlock; a
// test puts a double in its place; null: the engine's).
using CorvaneDamageStepFn = bool (*)(Container* c, ContainerDamageResult* result, const ContainerHit& hit,
                                     int32_t blockRef, bool replicate, void* beginArg, void* applyArg, void* endArg);
void CorvaneContainer_SetDamageStep(CorvaneDamageStepFn step);

// ---- the block-hit impulse ------------------------------------------------------

// A block key below 0x1000000 (and not 0) shifted left by whole bytes until
// its third byte is set, then 8 bits more; other keys as they are.
uint32_t CorvaneContainer_ShiftBlockKey(uint32_t key);
// What the damage kind's blueprint (category 0x9643CB29) gives a block hit.
struct CorvaneBlockImpulseSettings {
  float minScale = 0.5f;
  float maxScale = 1.5f;
  float coneRadians = 0.0f;  // the whole cone, clamped to [0, 2 pi]
  float lever = 0.25f;       // clamped to [0, 1]
};
CorvaneBlockImpulseSettings CorvaneContainer_ImpulseSettings(uint32_t damageKind);
// The impulse and its application point for a part (centre, radius; radius
// 0 when unknown) hit at `hit` along `direction` with `magnitude`.
void CorvaneContainer_BlockImpulse(const CorvaneBlockImpulseSettings& s, const Vec3& direction, float magnitude,
                                   const Vec3& centre, float radius, const Vec3& hit, Vec3* impulse, Vec3* point);
// The block-hit callback of one damage: handed each component the damage
// step re-applies; pushes the simulated body of a hit body block (host or
// offline only).
ComponentVisitor* CorvaneContainer_NewBlockHitListener(EntityGuid guid, const DamageRecord* record);
void CorvaneContainer_DeleteBlockHitListener(ComponentVisitor* listener);
