/*
 * Keeps the number of ragdolls bounded with a fixed table of heap-allocated entries, each naming a
 * ragdoll in a pool by id. A spawn first makes room through Evict, which ranks entries with
 * BetterVictim and either destroys the winner or starts its fade, then takes a free slot.
 * RagdollSlot_Update moves the owner to the ragdoll's root and runs a started fade down to
 * release. Entries leave through DestroyEntry, which keeps slot list, handles and pool in step
 * before the owner is told. The shared state is g_table and g_pool, used here without a lock.
 */
#include "entity/engine_classes/misc/ragdoll_slots.h"

#include <initializer_list>

#include "animation/character/char_anim_ctrl.h"
#include "animation/model/model_instance.h"
#include "animation/services/camera_service.h"
#include "entity/core/entity_core.h"
#include "entity/core/entity_set.h"
#include "entity/objects/game_object.h"
#include "entity/placed/placed_object.h"
#include "entity/placed/transform_history.h"
#include "foundation/math/quat.h"
#include "foundation/time/clock.h"
#include "network/base/net_game.h"
#include "network/base/net_message.h"
#include "physics/ragdolls/ragdoll.h"

namespace {
constexpr uint16_t kOwnerDestroyMessage = 2;
// An entry whose ragdoll is gone counts as older than real ones, so it goes first among otherwise
// equal entries.
constexpr float kMissingRagdollAge = 1e30f;

// The list stays a permutation of 0 to 14 and count marks the border between live and free slots.
// The handles array repeats each live entry's handle, with -1 for a free slot.
struct RagdollSlotTable {
  RagdollSlot* entries[kRagdollSlotCount] = {};
  int32_t handles[kRagdollSlotCount] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
  // The first `count` items are the live slots, the rest the free ones in
  // the order they are taken.
  uint8_t list[kRagdollSlotCount] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14};
  uint32_t count = 0;
  // RagdollSlots_Clear leaves this counter alone, so a handle kept from before a clear cannot
  // match a later entry.
  int32_t nextHandle = 0;
};
RagdollSlotTable g_table;
RagdollSlotPool g_physicsPool;
RagdollSlotPool* g_pool = &g_physicsPool;

RagdollInstance* SlotRagdoll(const RagdollSlot* e) { return e->poolId >= 0 ? g_pool->Get(e->poolId) : nullptr; }

RuntimeObject* SlotOwnerObject(const RagdollSlot* e) {
  return EntitySet_FindRuntimeByGuid(EntitySets_GameObjects(), e->ownerGuid);
}

void SendOwnerDestroy(uint32_t owner) {
  // Destinations up to 11 are kinds, not entities: such a GUID cannot be
  // addressed and is never sent.
  if (owner < kNetDestFirstEntity || !Entity_FindByGuid(owner)) return;
  NetMessage* m = NetMessage_Alloc(kOwnerDestroyMessage, 0, 0, nullptr);
  if (!m) return;
  m->flags |= kNetMessageReliable;
  m->destination = owner;
  m->target = NetGame_LocalPlayerId();
  NetMessage_Route(m, true, true);
}

// Frees the entry itself, so the caller's pointer is dead afterwards.
void DestroyEntry(RagdollSlot* e) {
  if (e->poolId >= 0) {
    // The pool may have dropped the ragdoll already, so the id is looked up before it is
    // destroyed.
    if (g_pool->Get(e->poolId)) g_pool->Destroy(e->poolId);
    e->poolId = -1;
  }
  RagdollSlotTable& t = g_table;
  if (e->slot >= 0 && uint32_t(e->slot) < kRagdollSlotCount && t.entries[e->slot] == e) {
    t.entries[e->slot] = nullptr;
    t.handles[e->slot] = -1;
    for (uint32_t i = 0; i < t.count; ++i) {
      if (t.list[i] != e->slot) continue;
      // Swaps the slot with the last live one, which makes it the next slot taken. With list 4, 7,
      // 2 and count 3, removing slot 4 gives 2, 7, 4 and count 2. Live order is therefore not
      // spawn order.
      t.list[i] = t.list[t.count - 1];
      t.list[t.count - 1] = uint8_t(e->slot);
      --t.count;
      break;
    }
  }
  // Copied out because the owner is told only after the entry is deleted and unlinked; whatever
  // the owner does in response meets a consistent table.
  const uint32_t owner = e->ownerGuid;
  const uint32_t flags = e->flags;
  delete e;
  if (flags & kRagdollSlotNotifyOwner) SendOwnerDestroy(owner);
  if (flags & kRagdollSlotDestroyOwner) {
    if (RuntimeObject* o = EntitySet_FindRuntimeByGuid(EntitySets_GameObjects(), owner)) o->RequestDestroy();
  }
}

// The ragdoll's rows (row k the world direction of local axis k).
void RootRows(const Vec4* rows, Matrix3* out) {
  for (int k = 0; k < 3; ++k) {
    out->m[k][0] = rows[k].x;
    out->m[k][1] = rows[k].y;
    out->m[k][2] = rows[k].z;
  }
}

float RagdollAge(const RagdollSlot* e) {
  const RagdollInstance* r = SlotRagdoll(e);
  return r ? r->age : kMissingRagdollAge;
}

// True when a is the better victim than b.
bool BetterVictim(const RagdollSlot* a, const RagdollSlot* b, bool destroying) {
  if (!b) return true;
  // The bits weigh in this order, and the entry without the bit goes first: an unprotected visible
  // ragdoll is taken before a protected hidden one. Protection only ranks; if every candidate is
  // protected, one of them still goes.
  for (uint32_t bit : {kRagdollSlotProtected, kRagdollSlotVisible, kRagdollSlotInFrustum}) {
    const bool ha = (a->flags & bit) != 0, hb = (b->flags & bit) != 0;
    if (ha != hb) return !ha;
  }
  const bool fa = a->fadeTimer >= 0.0f, fb = b->fadeTimer >= 0.0f;
  // Destroying prefers an entry that is already fading, while marking prefers one that is not,
  // since marking a fading entry again gains nothing.
  if (fa != fb) return destroying ? fa : !fa;
  if (a->priority != b->priority) return a->priority < b->priority;
  // Lower priority goes first, then greater age. A full tie answers false, so Evict keeps the
  // candidate it met first.
  return RagdollAge(a) > RagdollAge(b);
}

// Destroys one entry or starts its fade, and answers false when no entry qualifies. Entries of
// keepOwner are passed over, unless that GUID is kEntityGuidNone, which shields nobody.
bool Evict(bool destroying, bool awakeOnly, uint32_t keepOwner) {
  CameraService* camera = CameraService_Get();
  const bool visibilityTests = camera->Camera_DoesVisibilityTests();
  RagdollSlot* best = nullptr;
  for (uint32_t i = g_table.count; i-- > 0;) {
    RagdollSlot* e = g_table.entries[g_table.list[i]];
    if (!e || !SlotOwnerObject(e)) continue;
    RagdollInstance* r = SlotRagdoll(e);
    // Destroying a sleeping ragdoll would not lower the awake count, so the awake pass skips it.
    if (awakeOnly && (!r || (r->flags & kRagdollAsleep))) continue;
    // Both bits are refreshed before the comparison. When the camera does no visibility tests they
    // stay clear for all candidates and the choice falls to the other criteria.
    e->flags &= ~(kRagdollSlotVisible | kRagdollSlotInFrustum);
    if (visibilityTests && r) {
      if (camera->Camera_IsBoxVisibleCached(&e->nextVisibilityCheck, r->box)) e->flags |= kRagdollSlotVisible;
      if (camera->Camera_IsBoxInFrustum(r->box)) e->flags |= kRagdollSlotInFrustum;
    }
    if (BetterVictim(e, best, destroying) && (e->ownerGuid == kEntityGuidNone || e->ownerGuid != keepOwner))
      best = e;
  }
  if (!best) return false;
  if (destroying) {
    if (RagdollSlot* again = RagdollSlots_FindByHandle(best->handle)) DestroyEntry(again);
  } else if (best->fadeTimer < 0.0f) {
    // A timer at or above zero is what marks an entry as fading; RagdollSlot_Update counts it down
    // from here.
    best->fadeTimer = best->fadeDuration;
  }
  return true;
}
}  // namespace

int32_t RagdollSlotPool::Create(const RagdollDef* def, ModelInstance* model, const Vec3& position,
                                const Matrix3& orientation, float parameter) {
  return RagdollDef_Spawn(def, model, Vec4{position.x, position.y, position.z, 0.0f}, orientation, parameter);
}
RagdollInstance* RagdollSlotPool::Get(int32_t id) { return RagdollPool_GetById(id); }
void RagdollSlotPool::Destroy(int32_t id) { RagdollPool_Release(id); }
uint32_t RagdollSlotPool::CountAwake() { return Ragdolls_CountAwake(); }
void RagdollSlotPool::AddVelocity(RagdollInstance* ragdoll, const Vec3& velocity) {
  RagdollInstance_AddVelocity(ragdoll, Vec4{velocity.x, velocity.y, velocity.z, 0.0f});
}

// Entries store bare pool ids, so a pool swapped under live entries would be asked for ids it did
// not hand out.
void RagdollSlots_SetPool(RagdollSlotPool* pool) { g_pool = pool ? pool : &g_physicsPool; }

int32_t RagdollSlots_Spawn(uint32_t ownerGuid, uint32_t keepOwner, int32_t priority, const RagdollDef* def,
                           ModelInstance* model, const Vec3& position, const Matrix3& orientation,
                           const Vec3& velocity, float parameter, bool protectedEntry) {
  bool found = true;
  // At most 7 simulated ragdolls: destroy awake ones first.
  for (uint32_t n = g_pool->CountAwake(); n > kRagdollSlotMaxAwake; --n) {
    found = Evict(true, true, keepOwner);
    if (!found) break;
  }
  // At most 15 entries.
  uint32_t g = g_table.count;
  if (g >= kRagdollSlotCount) {
    do {
      found = Evict(true, false, keepOwner);
      if (found) --g;
    } while (found && g > kRagdollSlotCount - 1);
  }
  // At most 9 entries not yet fading.
  uint32_t fading = 0;
  for (uint32_t i = 0; i < g_table.count; ++i) {
    const RagdollSlot* e = g_table.entries[g_table.list[i]];
    if (e && e->fadeTimer >= 0.0f) ++fading;
  }
  // With 14 entries of which 2 are fading, m runs through 12, 11 and 10, so three more entries are
  // marked.
  for (int32_t m = int32_t(g) - int32_t(fading); m > int32_t(kRagdollSlotMaxUnmarked); --m) {
    found = Evict(false, false, keepOwner);
    if (!found) return -1;
  }
  if (!found || g_table.count >= kRagdollSlotCount) return -1;

  RagdollSlot* e = new RagdollSlot;
  // The item just past the live part of the list is the next free slot; raising count below makes
  // it live.
  const uint8_t slot = g_table.list[g_table.count];
  e->slot = slot;
  e->handle = g_table.nextHandle++;
  ++g_table.count;
  g_table.entries[slot] = e;
  g_table.handles[slot] = e->handle;
  e->priority = priority;
  e->ownerGuid = ownerGuid;
  e->flags = protectedEntry ? (kRagdollSlotFadesItself | kRagdollSlotProtected) : kRagdollSlotFadesItself;
  e->poolId = g_pool->Create(def, model, position, orientation, parameter);
  RagdollInstance* r = SlotRagdoll(e);
  if (!r) {
    // A failed spawn is undone without a word to the owner, and the caller learns of it from the
    // -1.
    e->flags &= ~(kRagdollSlotNotifyOwner | kRagdollSlotDestroyOwner);
    DestroyEntry(e);
    return -1;
  }
  if (velocity.x != 0.0f || velocity.y != 0.0f || velocity.z != 0.0f) g_pool->AddVelocity(r, velocity);
  return e->handle;
}

RagdollSlot* RagdollSlots_FindByHandle(int32_t handle) {
  if (handle < 0) return nullptr;
  for (uint32_t i = g_table.count; i-- > 0;) {
    const uint8_t slot = g_table.list[i];
    if (g_table.handles[slot] == handle) return g_table.entries[slot];
  }
  return nullptr;
}

void RagdollSlots_Release(int32_t handle, bool notify) {
  RagdollSlot* e = RagdollSlots_FindByHandle(handle);
  if (!e) return;
  if (!notify) e->flags &= ~(kRagdollSlotNotifyOwner | kRagdollSlotDestroyOwner);
  DestroyEntry(e);
}

// May delete the entry when its fade ends, so the caller must not use the pointer afterwards
// without finding the handle again.
void RagdollSlot_Update(RagdollSlot* e, CharAnimCtrlBase* controller) {
  RagdollInstance* r = SlotRagdoll(e);
  RuntimeObject* ownerObject = EntitySet_FindRuntimeByGuid(EntitySets_Placed(), e->ownerGuid);
  if (ownerObject && r) {
    // Members of the placed set are placed objects.
    PlacedObject* owner = static_cast<PlacedObject*>(ownerObject);
    Vec3 p{0, 0, 0};
    Matrix3 m = Matrix3_Identity();
    bool have = false;
    // The root comes from the first skeleton joint when the ragdoll has skeleton data, otherwise
    // from its first bone. With neither, the owner stays where it is.
    if (r->skeletonCount && r->skeletonPositions && r->skeletonRows) {
      const Vec4& sp = r->skeletonPositions[0];
      p = Vec3{sp.x, sp.y, sp.z};
      RootRows(r->skeletonRows, &m);
      have = true;
    } else if (r->boneCount && r->bones) {
      const RagdollBone& b = r->bones[0];
      p = Vec3{b.position.x, b.position.y, b.position.z};
      RootRows(b.rows, &m);
      have = true;
    }
    if (have) {
      if (owner->history) {
        Quat q;
        Matrix3_ToQuat(&q, m);
        // An owner with a transform history gets the pose as a sample stamped with that history's
        // current time, instead of having its transform set directly.
        PlacedObject_SetTransformSample(owner, p, q, TransformHistory_Now(owner->history));
      } else {
        owner->SetTransform(p, m);
      }
    }
  }
  if (!(e->flags & kRagdollSlotFadesItself) || !(e->fadeTimer >= 0.0f)) return;
  e->fadeTimer -= GameClock_Step();
  if (e->fadeTimer <= 0.0f) {
    RagdollSlots_Release(e->handle, true);
    return;
  }
  // Reached only while time is left, so the ratio stays above zero: a duration of 1.0 with 0.25
  // left gives 0.25.
  if (controller) controller->FadeAttachedComponents(e->fadeTimer / e->fadeDuration);
}

uint32_t RagdollSlots_Count() { return g_table.count; }

// Releasing entry i moves the last live entry into its place. A loop that may release,
// RagdollSlot_Update included, should run from the end down, or it passes over the moved entry.
RagdollSlot* RagdollSlots_At(uint32_t i) { return i < g_table.count ? g_table.entries[g_table.list[i]] : nullptr; }

int32_t RagdollSlots_FindOwner(uint32_t ownerGuid) {
  for (uint32_t i = 0; i < g_table.count; ++i) {
    const RagdollSlot* e = g_table.entries[g_table.list[i]];
    // Answers the pool id, not the handle. If an owner has several entries, the first in list
    // order is used.
    if (e && e->ownerGuid == ownerGuid) return e->poolId;
  }
  return -1;
}

void RagdollSlots_Clear() {
  while (g_table.count) {
    // Taking the last live item each time means no other item moves while the table empties.
    RagdollSlot* e = g_table.entries[g_table.list[g_table.count - 1]];
    e->flags &= ~(kRagdollSlotNotifyOwner | kRagdollSlotDestroyOwner);
    DestroyEntry(e);
  }
  // An emptied table takes its slots in their first order again, so a
  // level's slots do not depend on the levels before it.
  for (uint32_t i = 0; i < kRagdollSlotCount; ++i) g_table.list[i] = uint8_t(i);
}
