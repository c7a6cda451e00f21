#include "physics/solver/solver_workspace.h"

#include <atomic>
#include <cassert>
#include <cstring>

#include "foundation/memory/heap.h"
#include "foundation/memory/recursive_lock.h"
#include "foundation/tasks/task_system.h"
#include "physics/bodies/physics_body.h"
#include "physics/contacts/contact_manifold.h"
#include "physics/solver/solver_vec.h"

namespace {
enum SolverRecordKind : uint32_t {
  kSolverKindBody = 0,
  kSolverKindBodyContact = 1,
  kSolverKindWorldContact = 2,
  kSolverKindTwoBody = 3,
  kSolverKindOneBody = 4,
};
constexpr uint32_t kSolverWeights[5] = {kSolverWeightBody, kSolverWeightBodyContact, kSolverWeightWorldContact,
                                        kSolverWeightTwoBody, kSolverWeightOneBody};
// Room kept behind the solver bodies for the rows that may be added before
// a budget test stops the loop.
constexpr uint64_t kSolverHeadroom = kSolverBlockSize - kSolverBudget;

// Blocks: the first ones in one allocation made at init, more (when the task
// system gained workers since) one by one; never moved while in use.
constexpr uint32_t kSolverMaxBlocks = 128;
uint8_t* g_solverBlocks = nullptr;
SolverWorkspace* g_solverBlockTable[kSolverMaxBlocks];
std::atomic<uint8_t> g_solverFree[kSolverMaxBlocks];  // 1 free, 0 taken
uint32_t g_solverBlockCount = 0;
uint32_t g_solverInitialCount = 0;
RecursiveLock g_solverLock;

uint8_t* SolverBlockStorage(SolverWorkspace* ws) {
  uint8_t* base = reinterpret_cast<uint8_t*>(ws);
  return base + ((sizeof(SolverWorkspace) + 15u) & ~uintptr_t(15));
}

uint32_t* SolverCounts(SolverWorkspace* ws) { return &ws->bodyCount; }

void** SolverAreaPointer(SolverWorkspace* ws, uint32_t kind) {
  switch (kind) {
    case kSolverKindBody: return reinterpret_cast<void**>(&ws->bodies);
    case kSolverKindBodyContact: return reinterpret_cast<void**>(&ws->bodyContacts);
    case kSolverKindWorldContact: return reinterpret_cast<void**>(&ws->worldContacts);
    case kSolverKindTwoBody: return reinterpret_cast<void**>(&ws->twoBodyRows);
    default: return reinterpret_cast<void**>(&ws->oneBodyRows);
  }
}

// Moves the solver bodies to heap storage with room for the rows behind
// them. Only while no row exists (rows point at solver bodies).
bool SolverGrow(SolverWorkspace* ws, uint64_t needed) {
  uint64_t size = ws->grownSize ? ws->grownSize * 2 : uint64_t(kSolverBlockSize) * 2;
  while (size < needed) size *= 2;
  uint8_t* storage = static_cast<uint8_t*>(AlignedAlloc(size, 16));
  if (!storage) return false;
  const uint64_t used = uint64_t(ws->cursor - reinterpret_cast<uint8_t*>(ws->bodies));
  if (ws->bodyCount) std::memcpy(storage, ws->bodies, used);
  AlignedFree(ws->grown);
  ws->grown = storage;
  ws->grownSize = size;
  ws->bodies = reinterpret_cast<SolverBody*>(storage);
  ws->cursor = storage + used;
  ws->end = storage + size;
  return true;
}

void* SolverAppend(SolverWorkspace* ws, uint32_t kind, uint32_t size) {
  uint32_t* counts = SolverCounts(ws);
  for (uint32_t later = kind + 1; later < 5; ++later) {
    if (counts[later]) {
      assert(!"solver records must be added in the order of their areas");
      return nullptr;
    }
  }
  if (counts[kind] == 0) {
    ws->cursor = reinterpret_cast<uint8_t*>((reinterpret_cast<uintptr_t>(ws->cursor) + 15u) & ~uintptr_t(15));
    *SolverAreaPointer(ws, kind) = ws->cursor;
  }
  if (kind == kSolverKindBody) {
    // Bodies are never left out. Once they alone reach the budget, the rows
    // get a budget of their own behind them (SolverWorkspace_OverBudget), and
    // the storage grows to hold it.
    const uint64_t bodyBytes = uint64_t(ws->cursor - reinterpret_cast<uint8_t*>(ws->bodies)) + size;
    const bool ownBudget = uint64_t(ws->bodyCount + 1) * kSolverWeightBody >= kSolverBudget;
    const uint64_t needed = bodyBytes + (ownBudget ? uint64_t(kSolverBlockSize) : kSolverHeadroom);
    if (uint64_t(ws->end - reinterpret_cast<uint8_t*>(ws->bodies)) < needed && !SolverGrow(ws, needed))
      return nullptr;
  }
  uint64_t room = uint64_t(ws->end - ws->cursor);
  // Body-contact rows leave the reserved room to the kinds after them.
  if (kind == kSolverKindBodyContact) room = room > ws->reserved ? room - ws->reserved : 0;
  if (room < size) return nullptr;  // the row is dropped
  void* p = ws->cursor;
  ws->cursor += size;
  ++counts[kind];
  ws->budgetUsed += kSolverWeights[kind];
  std::memset(p, 0, size);
  return p;
}

// Below this many solver bodies a lookup walks them; from it on, the
// workspace's index answers (every pair and contact looks its two bodies up,
// so a walk would cost bodies x pairs in a big island).
constexpr uint32_t kSolverIndexFrom = 32;
constexpr uint32_t kSolverIndexMinBits = 7;
}  // namespace

struct SolverBodyIndexSlot {
  const PhysicsBody* key;
  uint32_t stamp;
  uint32_t index;
};

namespace {
uint32_t SolverIndexHome(const SolverWorkspace* ws, const PhysicsBody* body) {
  return uint32_t((uint64_t(reinterpret_cast<uintptr_t>(body)) * 0x9E3779B97F4A7C15ull) >> (64 - ws->indexBits));
}

// Enters solver body i under its source, unless an earlier one holds it (a
// lookup answers the first).
void SolverIndexEnter(SolverWorkspace* ws, uint32_t i) {
  const PhysicsBody* key = ws->bodies[i].source;
  if (!key) return;
  const uint32_t mask = (1u << ws->indexBits) - 1u;
  for (uint32_t h = SolverIndexHome(ws, key);; h = (h + 1) & mask) {
    SolverBodyIndexSlot& s = ws->indexSlots[h];
    if (s.stamp != ws->indexStamp) {
      s = SolverBodyIndexSlot{key, ws->indexStamp, i};
      return;
    }
    if (s.key == key) return;
  }
}

// A fresh index of the bodies held, at most a quarter full; false (the
// lookups walk) without memory.
bool SolverIndexRebuild(SolverWorkspace* ws) {
  uint32_t bits = kSolverIndexMinBits;
  while (bits < 31 && (1ull << bits) < uint64_t(ws->bodyCount) * 4) ++bits;
  if (bits > ws->indexBits) {
    auto* slots = static_cast<SolverBodyIndexSlot*>(AlignedAlloc(sizeof(SolverBodyIndexSlot) << bits, 16));
    if (!slots) return ws->indexLive = false;
    std::memset(slots, 0, sizeof(SolverBodyIndexSlot) << bits);
    AlignedFree(ws->indexSlots);
    ws->indexSlots = slots;
    ws->indexBits = bits;
    ws->indexStamp = 0;
  }
  // Stamps tell the slots of this index from older ones.
  if (++ws->indexStamp == 0) {
    std::memset(ws->indexSlots, 0, sizeof(SolverBodyIndexSlot) << ws->indexBits);
    ws->indexStamp = 1;
  }
  for (uint32_t i = 0; i < ws->bodyCount; ++i) SolverIndexEnter(ws, i);
  ws->indexedCount = ws->bodyCount;
  return ws->indexLive = true;
}

// The first solver body of the source, or null.
SolverBody* SolverFindBody(SolverWorkspace* ws, const PhysicsBody* body) {
  const bool indexed = body && (ws->indexLive || ws->bodyCount >= kSolverIndexFrom);
  if (indexed) {
    const bool stale = !ws->indexLive || ws->indexedCount > ws->bodyCount ||
                       uint64_t(ws->bodyCount) * 2 > (1ull << ws->indexBits);
    if (!stale || SolverIndexRebuild(ws)) {
      while (ws->indexedCount < ws->bodyCount) SolverIndexEnter(ws, ws->indexedCount++);
      const uint32_t mask = (1u << ws->indexBits) - 1u;
      for (uint32_t h = SolverIndexHome(ws, body);; h = (h + 1) & mask) {
        const SolverBodyIndexSlot& s = ws->indexSlots[h];
        if (s.stamp != ws->indexStamp) return nullptr;
        if (s.key != body) continue;
        if (s.index < ws->bodyCount && ws->bodies[s.index].source == body) return &ws->bodies[s.index];
        break;  // the bodies changed behind the index: walk them
      }
    }
  }
  for (uint32_t i = 0; i < ws->bodyCount; ++i)
    if (ws->bodies[i].source == body) return &ws->bodies[i];
  return nullptr;
}

Vec4 SolverPerpendicular(Vec4 n) {
  if (n.x != 0.0f || n.z != 0.0f) return SVec_Normalized(Vec4{n.z, 0.0f, -n.x, 0.0f});
  return SVec_Normalized(Vec4{-n.y, 0.0f, 0.0f, 0.0f});
}
}  // namespace

void SolverWorkspace_InitPool() {
  SolverWorkspace_FreePool();
  uint32_t count = TaskSystem_WorkerCount() + 1;
  if (count > kSolverMaxBlocks) count = kSolverMaxBlocks;
  g_solverBlocks = static_cast<uint8_t*>(AlignedAlloc(uint64_t(count) * kSolverBlockSize, 16));
  if (!g_solverBlocks) return;
  for (uint32_t i = 0; i < count; ++i) {
    SolverWorkspace* ws = reinterpret_cast<SolverWorkspace*>(g_solverBlocks + uint64_t(i) * kSolverBlockSize);
    std::memset(ws, 0, sizeof(SolverWorkspace));
    ws->slot = i;
    g_solverBlockTable[i] = ws;
    g_solverFree[i].store(1, std::memory_order_relaxed);
  }
  g_solverBlockCount = g_solverInitialCount = count;
}

void SolverWorkspace_FreePool() {
  for (uint32_t i = 0; i < g_solverBlockCount; ++i) {
    AlignedFree(g_solverBlockTable[i]->grown);
    AlignedFree(g_solverBlockTable[i]->indexSlots);
    if (i >= g_solverInitialCount) AlignedFree(g_solverBlockTable[i]);
    g_solverBlockTable[i] = nullptr;
  }
  AlignedFree(g_solverBlocks);
  g_solverBlocks = nullptr;
  g_solverBlockCount = g_solverInitialCount = 0;
}

uint32_t SolverWorkspace_BlockCount() { return g_solverBlockCount; }

SolverWorkspace* SolverWorkspace_Acquire() {
  if (!g_solverBlocks) SolverWorkspace_InitPool();
  if (!g_solverBlocks) return nullptr;
  RecursiveLock_Lock(&g_solverLock);
  uint32_t slot = g_solverBlockCount;
  for (uint32_t i = 0; i < g_solverBlockCount; ++i) {
    if (g_solverFree[i].load(std::memory_order_acquire)) {
      slot = i;
      break;
    }
  }
  // The task system may have gained workers since the pool was made: one
  // more block per thread that can now solve at once.
  if (slot == g_solverBlockCount && g_solverBlockCount < kSolverMaxBlocks &&
      g_solverBlockCount < TaskSystem_WorkerCount() + 1) {
    SolverWorkspace* ws = static_cast<SolverWorkspace*>(AlignedAlloc(kSolverBlockSize, 16));
    if (ws) {
      std::memset(ws, 0, sizeof(SolverWorkspace));
      ws->slot = slot;
      g_solverBlockTable[slot] = ws;
      g_solverFree[slot].store(1, std::memory_order_relaxed);
      ++g_solverBlockCount;
    }
  }
  // At most workers + 1 threads solve at once, so a block is always free.
  assert(slot < g_solverBlockCount && "no free solver workspace");
  if (slot >= g_solverBlockCount) slot = 0;
  g_solverFree[slot].store(0, std::memory_order_relaxed);
  RecursiveLock_Unlock(&g_solverLock);
  SolverWorkspace* ws = g_solverBlockTable[slot];
  ws->bodyCount = ws->bodyContactCount = ws->worldContactCount = ws->twoBodyCount = ws->oneBodyCount = 0;
  ws->budgetUsed = 0;
  ws->reserved = 0;
  ws->indexedCount = 0;
  ws->indexLive = false;
  ws->bodyContacts = nullptr;
  ws->worldContacts = nullptr;
  ws->twoBodyRows = nullptr;
  ws->oneBodyRows = nullptr;
  if (ws->grown) {
    ws->cursor = ws->grown;
    ws->end = ws->grown + ws->grownSize;
  } else {
    ws->cursor = SolverBlockStorage(ws);
    ws->end = reinterpret_cast<uint8_t*>(ws) + kSolverBlockSize;
  }
  ws->bodies = reinterpret_cast<SolverBody*>(ws->cursor);
  return ws;
}

void SolverWorkspace_Release(SolverWorkspace* ws) {
  if (ws && ws->slot < kSolverMaxBlocks) g_solverFree[ws->slot].store(1, std::memory_order_release);
}

bool SolverWorkspace_OverBudget(const SolverWorkspace* ws) {
  const uint64_t bodies = uint64_t(ws->bodyCount) * kSolverWeightBody;
  const uint64_t limit = bodies >= kSolverBudget ? bodies + kSolverBudget : kSolverBudget;
  return uint64_t(ws->budgetUsed) + ws->reserved > limit;
}

void SolverWorkspace_Reserve(SolverWorkspace* ws, uint64_t bytes) {
  // Alignment of the four row areas that may follow.
  ws->reserved = bytes ? bytes + 64 : 0;
  if (!bytes || ws->bodyContactCount || ws->worldContactCount || ws->twoBodyCount || ws->oneBodyCount) return;
  const uint64_t bodyBytes = uint64_t(ws->cursor - reinterpret_cast<uint8_t*>(ws->bodies));
  const uint64_t needed = bodyBytes + uint64_t(kSolverBlockSize) + ws->reserved;
  if (uint64_t(ws->end - reinterpret_cast<uint8_t*>(ws->bodies)) < needed) SolverGrow(ws, needed);
}

void SolverWorkspace_ClearRows(SolverWorkspace* ws, uint32_t keepBodyContacts) {
  const uint32_t keep = keepBodyContacts < ws->bodyContactCount ? keepBodyContacts : ws->bodyContactCount;
  ws->cursor = reinterpret_cast<uint8_t*>(ws->bodies + ws->bodyCount);
  ws->budgetUsed = ws->bodyCount * kSolverWeightBody;
  if (keep) {
    // The area begins where it began before (right after the bodies).
    std::memmove(ws->bodyContacts, ws->bodyContacts + (ws->bodyContactCount - keep), keep * sizeof(BodyContactRow));
    ws->cursor = reinterpret_cast<uint8_t*>(ws->bodyContacts + keep);
    ws->budgetUsed += keep * kSolverWeightBodyContact;
  } else {
    ws->bodyContacts = nullptr;
  }
  ws->bodyContactCount = keep;
  ws->worldContactCount = ws->twoBodyCount = ws->oneBodyCount = 0;
  ws->worldContacts = nullptr;
  ws->twoBodyRows = nullptr;
  ws->oneBodyRows = nullptr;
  ws->reserved = 0;
}

SolverBody* SolverWorkspace_AddBody(SolverWorkspace* ws, const SolverBody& body) {
  SolverBody* s = static_cast<SolverBody*>(SolverAppend(ws, kSolverKindBody, sizeof(SolverBody)));
  if (s) *s = body;
  return s;
}

SolverBody* SolverWorkspace_FindOrAddBody(SolverWorkspace* ws, PhysicsBody* body, bool add) {
  if (SolverBody* found = SolverFindBody(ws, body)) return found;
  if (!add) return ws->bodyCount ? &ws->bodies[0] : nullptr;
  SolverBody s;
  // A sleeping body is not integrated, so it is held where it lies: pushed
  // like a movable one it would take the impulses of a body resting on it
  // (which then sinks into it step by step) and keep the velocity for its
  // wake-up. It is solved as immovable until something wakes it.
  const bool held = (body->flags & kBodyAsleep) != 0;
  for (int k = 0; k < 3; ++k) s.inverseInertia[k] = held ? Vec4{0, 0, 0, 0} : body->worldInverseInertia[k];
  s.linearVelocity = body->linearVelocity;
  s.angularVelocity = body->angularVelocity;
  s.pseudoLinear = Vec4{0, 0, 0, 0};
  s.pseudoAngular = Vec4{0, 0, 0, 0};
  s.inverseMass = held ? 0.0f : PhysicsBody_InverseMass(body);
  s.restitution = body->restitution;
  s.friction = body->friction;
  s.source = body;
  s.bone = nullptr;
  s.flags = 0;
  return SolverWorkspace_AddBody(ws, s);
}

float Solver_EffectiveMass(float sum) { return sum == 0.0f ? 0.0f : 1.0f / sum; }

float Solver_AxisMass(const SolverBody* s, Vec4 r, Vec4 axis, Vec4* angularTerm) {
  const Vec4 c = SVec_Cross(r, axis);
  const Vec4 t = SVec_MulRows(s->inverseInertia, c);
  if (angularTerm) *angularTerm = t;
  return Solver_EffectiveMass(s->inverseMass + SVec_Dot(c, t));
}

float Solver_PairAxisMass(const SolverBody* a, Vec4 rA, const SolverBody* b, Vec4 rB, Vec4 axis, Vec4* angularA,
                          Vec4* angularB) {
  const Vec4 ca = SVec_Cross(rA, axis);
  const Vec4 cb = SVec_Cross(rB, axis);
  const Vec4 ta = SVec_MulRows(a->inverseInertia, ca);
  const Vec4 tb = SVec_MulRows(b->inverseInertia, cb);
  if (angularA) *angularA = ta;
  if (angularB) *angularB = tb;
  return Solver_EffectiveMass(a->inverseMass + b->inverseMass + SVec_Dot(ca, ta) + SVec_Dot(cb, tb));
}

void SolverWorkspace_AddBodyContact(SolverWorkspace* ws, SolverBody* a, Vec4 rA, SolverBody* b, Vec4 rB, Vec4 n,
                                    float depth) {
  if (!a || !b) return;
  BodyContactRow* row =
      static_cast<BodyContactRow*>(SolverAppend(ws, kSolverKindBodyContact, sizeof(BodyContactRow)));
  if (!row) return;
  row->rA = rA;
  row->rB = rB;
  row->n = n;
  row->a = a;
  row->b = b;
  row->normalMass = Solver_PairAxisMass(a, rA, b, rB, n, &row->angularA[0], &row->angularB[0]);
  row->bias = kSolverBiasFactor * (depth > 0.0f ? depth : 0.0f);
  const Vec4 va = SVec_Add(a->linearVelocity, SVec_Cross(a->angularVelocity, rA));
  const Vec4 vb = SVec_Add(b->linearVelocity, SVec_Cross(b->angularVelocity, rB));
  const Vec4 vrel = SVec_Sub(va, vb);
  const float vn = SVec_Dot(vrel, n);
  const float target = -a->restitution * b->restitution * vn;
  row->restitutionTarget = target > 0.0f ? target : 0.0f;
  if (row->restitutionTarget > row->bias) row->bias = 0.0f;
  const Vec4 tangent = SVec_MulAdd(vrel, n, -vn);
  const float tl = SVec_Length(tangent);
  row->t1 = tl > 0.000001f ? SVec_Scale(tangent, 1.0f / tl) : SolverPerpendicular(n);
  row->t2 = SVec_Cross(row->t1, n);
  row->mass1 = Solver_PairAxisMass(a, rA, b, rB, row->t1, &row->angularA[1], &row->angularB[1]);
  row->mass2 = Solver_PairAxisMass(a, rA, b, rB, row->t2, &row->angularA[2], &row->angularB[2]);
}

void WorldContactRow_Setup(WorldContactRow* row, SolverBody* s, Vec4 r, Vec4 n, float depth) {
  row->r = r;
  row->n = n;
  row->body = s;
  row->normalMass = Solver_AxisMass(s, r, n, &row->angular[0]);
  row->bias = kSolverBiasFactor * (depth > 0.0f ? depth : 0.0f);
  const Vec4 v = SVec_Add(s->linearVelocity, SVec_Cross(s->angularVelocity, r));
  const float vn = SVec_Dot(v, n);
  const float target = -s->restitution * vn;
  row->restitutionTarget = target > 0.0f ? target : 0.0f;
  if (row->restitutionTarget > row->bias) row->bias = 0.0f;
  const Vec4 tangent = SVec_MulAdd(v, n, -vn);
  const float tl = SVec_Length(tangent);
  row->t1 = tl > 0.0f ? SVec_Scale(tangent, 1.0f / tl) : SolverPerpendicular(n);
  row->t2 = SVec_Cross(row->t1, n);
  row->mass1 = Solver_AxisMass(s, r, row->t1, &row->angular[1]);
  row->mass2 = Solver_AxisMass(s, r, row->t2, &row->angular[2]);
  row->normalImpulse = row->pseudoImpulse = 0.0f;
  row->friction1 = row->friction2 = 0.0f;
  row->flags &= ~kWorldContactBone;
}

WorldContactRow* SolverWorkspace_AppendWorldContact(SolverWorkspace* ws) {
  return static_cast<WorldContactRow*>(SolverAppend(ws, kSolverKindWorldContact, sizeof(WorldContactRow)));
}
TwoBodyConstraintRow* SolverWorkspace_AppendTwoBody(SolverWorkspace* ws) {
  return static_cast<TwoBodyConstraintRow*>(SolverAppend(ws, kSolverKindTwoBody, sizeof(TwoBodyConstraintRow)));
}
OneBodyConstraintRow* SolverWorkspace_AppendOneBody(SolverWorkspace* ws) {
  return static_cast<OneBodyConstraintRow*>(SolverAppend(ws, kSolverKindOneBody, sizeof(OneBodyConstraintRow)));
}

void SolverWorkspace_AddWorldContacts(SolverWorkspace* ws, PhysicsBody* body, SolverBody* s,
                                      const ContactManifold* m) {
  if (!s) return;
  const Vec4 n = m->direction;
  const float depth = m->extent - SVec_Dot(body->centre, n);
  const bool fromOrigin = (body->flags & (kBodyKeyframed | kBodyTakesTurns)) == (kBodyKeyframed | kBodyTakesTurns);
  const Vec4 reference = fromOrigin ? body->origin : body->centre;
  // World contacts are always in (the island solve keeps room for them).
  for (uint32_t i = 0; i < m->pointCount; ++i) {
    WorldContactRow* row = SolverWorkspace_AppendWorldContact(ws);
    if (!row) return;
    WorldContactRow_Setup(row, s, SVec_Sub(m->points[i], reference), n, depth);
  }
}

void SolverWorkspace_AddBoneWorldContacts(SolverWorkspace* ws, const ContactManifold* manifolds, Vec4 position,
                                          SolverBody* s) {
  if (!s) return;
  for (const ContactManifold* m = manifolds; m; m = m->next) {
    const float depth = m->extent - SVec_Dot(position, m->direction);
    for (uint32_t i = 0; i < m->pointCount; ++i) {
      WorldContactRow* row = SolverWorkspace_AppendWorldContact(ws);
      if (!row) return;
      WorldContactRow_Setup(row, s, SVec_Sub(m->points[i], position), m->direction, depth);
      row->flags |= kWorldContactBone;
    }
  }
}
