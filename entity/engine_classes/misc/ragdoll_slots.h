// The ragdoll slot table: bounds how many ragdolls of limp characters exist.
// It owns at most 15 entries, each tied to the GUID of its owner; before a
// spawn it destroys or marks older ones so that at most 7 ragdolls are
// simulated, 15 exist and 9 are not yet marked for fading. Entries are
// addressed by handles that only grow; each frame the owner follows its
// ragdoll's root.
//
//   const int32_t h = RagdollSlots_Spawn(owner, owner, 10, def, model, p, r, v, 0.5f, false);
//   if (RagdollSlot* e = RagdollSlots_FindByHandle(h)) RagdollSlot_Update(e, nullptr);
//   RagdollSlots_Release(h, true);   // the owner hears of it (flag bits 3, 4)
#pragma once
#include <cstdint>

#include "animation/services/engine_entity_service.h"
#include "foundation/math/matrix3.h"
#include "foundation/math/vec.h"

class CharAnimCtrlBase;
class ModelInstance;
struct RagdollDef;
struct RagdollInstance;

constexpr uint32_t kRagdollSlotCount = 15;
constexpr uint32_t kRagdollSlotMaxAwake = 7;
constexpr uint32_t kRagdollSlotMaxUnmarked = 9;

// Entry flags.
constexpr uint32_t kRagdollSlotVisible = 0x1u;    // last eviction pass
constexpr uint32_t kRagdollSlotInFrustum = 0x2u;  // last eviction pass
constexpr uint32_t kRagdollSlotNotifyOwner = 0x8u;   // release: Destroy to the owner
constexpr uint32_t kRagdollSlotDestroyOwner = 0x10u;  // release: the owner's RequestDestroy
constexpr uint32_t kRagdollSlotFadesItself = 0x20u;
constexpr uint32_t kRagdollSlotProtected = 0x40u;

// One live entry. The spawn record part is what animation reads and
// changes: poolId is the ragdoll's id in the pool (-1 none), flags above.
class RagdollSlot : public RagdollSpawnRecord {
 public:
  virtual ~RagdollSlot() = default;
  int32_t handle = -1;
  int32_t slot = -1;
  int32_t priority = 0;
  uint32_t ownerGuid = 999;
  float fadeDuration = 1.0f;
  float fadeTimer = -1.0f;  // >= 0: fading, and first to destroy
  uint32_t nextVisibilityCheck = 0;
};

// Where the table's ragdolls live: the physics pool by default; tests
// install their own.
class RagdollSlotPool {
 public:
  virtual ~RagdollSlotPool() = default;
  // The new ragdoll's id, -1 when the model does not fit or the pool is full.
  virtual int32_t Create(const RagdollDef* def, ModelInstance* model, const Vec3& position,
                         const Matrix3& orientation, float parameter);
  virtual RagdollInstance* Get(int32_t id);
  virtual void Destroy(int32_t id);
  virtual uint32_t CountAwake();
  virtual void AddVelocity(RagdollInstance* ragdoll, const Vec3& velocity);
};
// Null restores the physics pool.
void RagdollSlots_SetPool(RagdollSlotPool* pool);

int32_t RagdollSlots_Spawn(uint32_t ownerGuid, uint32_t keepOwner, int32_t priority, const RagdollDef* def,
                           ModelInstance* model, const Vec3& position, const Matrix3& orientation,
                           const Vec3& velocity, float parameter, bool protectedEntry);
RagdollSlot* RagdollSlots_FindByHandle(int32_t handle);
// Destroys the entry; with notify false the owner hears nothing.
void RagdollSlots_Release(int32_t handle, bool notify);
// The per-frame step: the owner follows the ragdoll's root; a self-fading
// marked entry counts down and releases itself at the end, and until then
// hands the controller (null: none) its fade, fadeTimer / fadeDuration.
void RagdollSlot_Update(RagdollSlot* entry, CharAnimCtrlBase* controller);
uint32_t RagdollSlots_Count();
// Live entry i (0 .. count - 1) in list order; null past the end.
RagdollSlot* RagdollSlots_At(uint32_t i);
// The pool id of the owner's live entry (-1 none).
int32_t RagdollSlots_FindOwner(uint32_t ownerGuid);
// Releases every entry without notice (level end; tests).
void RagdollSlots_Clear();
