/*
 * Culls instanced scenery for the camera and the shadow cascades, sways and draws it, casts rays
 * at it and keeps the decals attached to it. The functions share one module state, g_inst, whose
 * active set supplies the instances and their tree. A camera frame is a chain of three jobs: a
 * gather of visible leaf slots, a cull that appends instances to per-type lists, and a sort by
 * distance. Instances_BeginFrameWith submits the chain and Instances_Draw waits for it; loading
 * and unloading wait too, because the jobs read the same data. Shadow culling fills lists 1 to 4
 * of the same storage from a flat candidate list: begin, chunk jobs, then sort.
 */
#include "render/scene/instances/instances.h"

#include <algorithm>
#include <atomic>
#include <climits>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "foundation/environment/affectors.h"
#include "foundation/tasks/task_system.h"
#include "foundation/time/random.h"
#include "physics/geometry/ray_query.h"
#include "physics/geometry/view.h"
#include "physics/queries/space_free.h"
#include "render/scene/instances/half.h"
#include "render/scene/instances/instances_internal.h"
#include "render/scene/meshes/instancing.h"
#include "render/core/gpu/gpu_object.h"
#include "render/scene/shadows/shadow_cascades.h"

namespace {

constexpr uint32_t kCullChunk = 64;
constexpr uint32_t kSortChunk = 4;
// Leaf slots up to which a frame's gather runs where it is submitted.
constexpr uint32_t kGatherInlineSlots = 256;
constexpr uint32_t kShadowChunk = 32;
constexpr uint32_t kMaxDrawnPerType = 10000;

// An instance that is not hidden, paired with the leaf slot holding it. The slot is node * 4 +
// child, so child 2 of node 3 is slot 14; shadow culling takes the bounding box from it without
// walking the tree.
struct InstCandidate {
  uint32_t instance;
  uint32_t slot;
};

struct InstancePusher {
  Vec3 point;
  float strength;
};

struct InstancesModule {
  InstancesData data;
  uint32_t active = 0;
  bool detailOn = true;
  bool detailSeen = true;
  std::vector<InstCandidate> candidates;
  // Per type: the first entry of each of its five lists and its capacity.
  std::vector<uint64_t> storage;
  std::vector<uint64_t> listStart;
  std::vector<uint32_t> capacity;
  // Appends tried, not entries stored: the counter runs past the capacity when a list is full, so
  // read it through InstListCount.
  std::unique_ptr<std::atomic<uint32_t>[]> listCount;  // type x 5
  std::unique_ptr<std::atomic<uint32_t>[]> priority;   // float bits per type
  // Indexed by instance and sized for the larger of the two sets, so a change of set needs no
  // resize.
  std::vector<Vec3> swayOffset, swayVelocity;
  // Leaf slots the frame's gather found, of which the first gatheredCount are valid. Sized for
  // every leaf slot of the active tree.
  std::vector<uint32_t> gathered;
  uint32_t gatheredCount = 0;
  // Adds up over frames and over camera and shadow lists alike; unloading sets it back to zero.
  std::atomic<uint32_t> dropped{0};
  std::atomic<uint32_t> listed{0};
  std::atomic<uint32_t> shadowListed{0};
  std::atomic<bool> shadowChanged{false};
  std::atomic<bool> cascadeConsumed[4] = {};
  InstancesView view;
  // s2 is the squared lodScale that multiplies squared distances, and r2 the squared priority
  // radius, so culling compares squares and needs no root for a rejected instance.
  float s2 = 1.0f, r2 = 900.0f, dt = 0.0f, noiseAmplitude = 0.0f;
  bool swayOn = false;
  uint32_t frame = 0;
  InstancesView shadowView;
  float shadowS2 = 1.0f;
  InstancePusher pushers[kInstanceMaxPushers];
  uint32_t pusherCount = 0;
  float priorityRadius = 30.0f;
  bool enabled = true;
  InstanceTextureRequest textureRequest = nullptr;
  // Decals.
  InstanceDecalGroup groups[kInstanceDecalGroups];
  InstanceDecal records[kInstanceDecalGroups * kInstanceDecalSlots];
  uint32_t ring = 0, groupsInUse = 0;
  std::vector<InstanceDecalDefinition> definitions;
  InstanceDecalRequest request;
  float requestTime = 0.0f;
  // Jobs.
  SingleRunJob* gatherJob = nullptr;
  ParallelForJob* cullJob = nullptr;
  ParallelForJob* sortJob = nullptr;
  bool submitted = false;
  uint32_t leafSlots = 0;
  uint32_t drawn = 0;
};
InstancesModule g_inst;

const ScenerySet& InstActive() { return g_inst.data.sets[g_inst.active]; }
uint32_t InstTypeOf(const SceneryInstance& i) { return i.typeWord & kSceneryTypeMask; }

// The three columns read here hold rotation times scale. A fourth half in each row carries the
// sway rotation and is not part of this matrix.
Vec3 InstanceColumn(const SceneryInstance& in, int c) {
  return Vec3{Half_ToFloat(in.rows[0][c]), Half_ToFloat(in.rows[1][c]), Half_ToFloat(in.rows[2][c])};
}
Vec3 InstancePosition(const SceneryInstance& in) { return Vec3{in.position[0], in.position[1], in.position[2]}; }

// The records keep their old contents: a record counts only while its live flag is set, and
// claiming a slot rewrites the record whole.
void InstResetDecals() {
  for (InstanceDecalGroup& gr : g_inst.groups) {
    gr.instance = -1;
    std::memset(gr.live, 0, sizeof gr.live);
    gr.count = 0;
    gr.next = 0;
  }
  g_inst.ring = 0;
  g_inst.groupsInUse = 0;
}

// Lists the unhidden instances in tree order for the shadow jobs and counts the leaf slots, which
// sizes the gather's output. It has to run again whenever the active set changes, because both
// results index that set's tree.
void InstBuildCandidates() {
  const ScenerySet& s = InstActive();
  g_inst.candidates.clear();
  uint32_t visible = 0;
  // Counted first so the list is reserved once; the same number caps the list below, should the
  // tree name an instance twice.
  for (const SceneryInstance& i : s.instances) visible += (i.typeWord & kSceneryHidden) ? 0 : 1;
  g_inst.candidates.reserve(visible);
  g_inst.leafSlots = 0;
  for (uint32_t n = 0; n < s.tree.nodeCount; ++n) {
    for (uint32_t k = 0; k < 4; ++k) {
      // A child word's kind is the number of consecutive items in a leaf, and 0 means the child is
      // no leaf. The item loop therefore skips inner and empty children by itself.
      const uint32_t word = s.tree.nodes[n].child[k];
      g_inst.leafSlots += Bvh4_ChildKind(word) != 0 ? 1 : 0;
      for (uint32_t j = 0; j < Bvh4_ChildKind(word); ++j) {
        const uint32_t item = Bvh4_ChildIndex(word) + j;
        if (!(s.instances[item].typeWord & kSceneryHidden) && g_inst.candidates.size() < visible)
          g_inst.candidates.push_back({item, n * 4 + k});
      }
    }
  }
  g_inst.gathered.assign(std::max(g_inst.leafSlots, 1u), 0);
}

// One block holds the five lists of every type. Each instance is listed at
// most once per list, so a capacity beyond the type's instances in either
// set could never fill and is not reserved: the block stays within five
// entries per instance whatever capacities the chunk claims.
void InstAllocateLists() {
  const uint32_t types = uint32_t(g_inst.data.types.size());
  std::vector<uint32_t> most(types, 0);
  for (uint32_t s = 0; s < g_inst.data.setCount; ++s) {
    std::vector<uint32_t> count(types, 0);
    // The type number is used as an index without a check, so loaded instances must name an
    // existing type.
    for (const SceneryInstance& i : g_inst.data.sets[s].instances) ++count[InstTypeOf(i)];
    for (uint32_t t = 0; t < types; ++t) most[t] = std::max(most[t], count[t]);
  }
  g_inst.capacity.resize(types);
  g_inst.listStart.resize(types);
  uint64_t total = 0;
  for (uint32_t t = 0; t < types; ++t) {
    g_inst.capacity[t] = std::min(g_inst.data.types[t].capacity, most[t]);
    // Types lie one after another, each with its five lists side by side. With capacities 10 and 4
    // the starts are 0 and 50, and the total is 70 entries.
    g_inst.listStart[t] = total;
    total += uint64_t(g_inst.capacity[t]) * kInstanceListCount;
  }
  g_inst.storage.assign(total, 0);
  g_inst.listCount.reset(new std::atomic<uint32_t>[std::max(types, 1u) * kInstanceListCount]);
  g_inst.priority.reset(new std::atomic<uint32_t>[std::max(types, 1u)]);
  // The explicit stores are needed because new[] without an initialiser does not promise zeroed
  // atomics before C++20.
  for (uint32_t i = 0; i < types * kInstanceListCount; ++i) g_inst.listCount[i].store(0);
  for (uint32_t t = 0; t < types; ++t) g_inst.priority[t].store(0);
}

// Safe to run from several workers: fetch_add hands each caller its own index, so two appends
// never write the same entry. A full list counts the instance as dropped and returns false, which
// keeps it out of the callers' listed totals.
bool InstAppend(uint32_t type, uint32_t list, int32_t key, uint32_t instance) {
  const uint32_t index = g_inst.listCount[type * kInstanceListCount + list].fetch_add(1, std::memory_order_relaxed);
  if (index >= g_inst.capacity[type]) {
    g_inst.dropped.fetch_add(1, std::memory_order_relaxed);
    return false;
  }
  // The low half is the distance key and the high half the instance. For a type that starts at 50
  // with capacity 4, index 1 of list 2 lands at 50 + 8 + 1 = 59.
  g_inst.storage[g_inst.listStart[type] + uint64_t(list) * g_inst.capacity[type] + index] =
      uint64_t(uint32_t(key)) | (uint64_t(instance) << 32);
  return true;
}

uint32_t InstListCount(uint32_t type, uint32_t list) {
  return std::min(g_inst.listCount[type * kInstanceListCount + list].load(), g_inst.capacity[type]);
}

// Keeps the maximum of the values offered by concurrent cull chunks. A failed exchange reloads
// old, so the loop ends as soon as another worker has stored something at least as high. p must
// not be negative, or its sign bit would make it compare as the greatest.
void InstRaisePriority(uint32_t type, float p) {
  std::atomic<uint32_t>& a = g_inst.priority[type];
  uint32_t bits;
  std::memcpy(&bits, &p, 4);
  uint32_t old = a.load(std::memory_order_relaxed);
  // Non-negative floats order as their bit patterns.
  while (bits > old && !a.compare_exchange_weak(old, bits, std::memory_order_relaxed)) {
  }
}

// The distance key in 1/128 m. The comparison against the draw distance
// has already dropped NaN; a distance past the key's range takes its end.
int32_t InstDistanceKey(float d2) {
  // Ten metres become key 1280. The limit below is the largest float under 2^31; converting a
  // greater value to int32_t would be undefined.
  const float k = std::sqrt(d2) * 128.0f;
  return k < 2147483520.0f ? int32_t(k) : INT32_MAX;
}

// Ascending by the signed key; equal keys by instance, so the order is the
// same however the appends interleaved.
void InstSortList(uint64_t* entries, uint32_t count) {
  std::sort(entries, entries + count, [](uint64_t a, uint64_t b) {
    const int32_t ka = int32_t(uint32_t(a)), kb = int32_t(uint32_t(b));
    return ka != kb ? ka < kb : (a >> 32) < (b >> 32);
  });
}

// The next occlusion test of a visible slot: 10 to 20 frames on, drawn from
// a generator seeded by the slot and the frame so the schedule does not
// depend on which worker tested it.
uint32_t InstNextTestFrame(uint32_t slot) {
  Random r{slot * 0x9E3779B9u ^ 0x5BD1E995u, g_inst.frame};
  return g_inst.frame + 10 + ((Random_Step(&r) >> 1) % 11);
}

// The stamp is the last frame in which the slot passes without an occlusion test. A slot tested
// visible in frame 100 with a draw of 7 gets stamp 117 and is tested again in frame 118. A failed
// test leaves the stamp alone, so a hidden slot is tested again the next time it is asked for and
// can reappear at once.
bool InstSlotVisible(Bvh4Node* node, uint32_t child) {
  if (node->stamp[child] >= g_inst.frame || !Visibility_IsOcclusionActive()) return true;
  if (!Visibility_IsBoxVisible(Bvh4Node_GetBox(node, child), 0)) return false;
  // The pointer difference gives the node's index, so node must belong to the active set's tree.
  node->stamp[child] = InstNextTestFrame(uint32_t(node - InstActive().tree.nodes) * 4 + child);
  return true;
}

// Runs on the workers for each instance of a visible slot. It appends to camera list 0, advances
// the sway of near instances and raises the texture priority of the type.
void InstCullInstance(uint32_t index) {
  const SceneryInstance& in = InstActive().instances[index];
  if (in.typeWord & kSceneryHidden) return;
  const uint32_t type = InstTypeOf(in);
  const SceneryType& t = g_inst.data.types[type];
  const Vec3 to = Vec3_Sub(InstancePosition(in), g_inst.view.position);
  const float d2 = Vec3_LengthSq(to) * g_inst.s2;
  // Written so that a NaN position or draw distance drops the instance.
  if (!(d2 <= t.drawDistance * t.drawDistance)) return;
  if (InstAppend(type, 0, InstDistanceKey(d2), index)) g_inst.listed.fetch_add(1, std::memory_order_relaxed);
  // Sway stops at 40 scaled metres (1600 is 40 squared). It does not depend on the append, so an
  // instance dropped from a full list still moves.
  if (g_inst.swayOn && (t.flags & kSceneryTypeSways) && d2 < 1600.0f) Instances_AnimateSway(index, g_inst.dt);
  if (d2 <= g_inst.r2) {
    if (d2 >= 0.0001f) {
      // Facing runs from 0 straight behind the view to 2 straight ahead. With a lodScale of 1, a
      // unit forward vector and a radius of 30, an instance 15 m ahead gives 2 * (1 - 225 / 900) *
      // 10000 = 15000.
      const float facing = std::max(0.0f, Vec3_Dot(to, g_inst.view.forward) / std::sqrt(d2) + 1.0f);
      InstRaisePriority(type, facing * std::max(0.0f, 1.0f - d2 / g_inst.r2) * 10000.0f);
    } else {
      // At almost no distance the direction is undefined and the division would blow up, so the
      // instance takes the formula's maximum, 2 * 1 * 10000.
      InstRaisePriority(type, 20000.0f);
    }
  }
}

void InstCullChunk(uint32_t start, uint32_t count, uint32_t, void*) {
  Bvh4& tree = g_inst.data.sets[g_inst.active].tree;
  for (uint32_t c = start; c < start + count; ++c) {
    const uint32_t first = c * kCullChunk;
    // The number of chunks was fixed from the leaf slots before the gather ran. A chunk past the
    // gathered count gets last at or below first and does nothing.
    const uint32_t last = std::min(first + kCullChunk, g_inst.gatheredCount);
    for (uint32_t e = first; e < last; ++e) {
      const uint32_t slot = g_inst.gathered[e];
      Bvh4Node* node = &tree.nodes[slot >> 2];
      if (!InstSlotVisible(node, slot & 3)) continue;
      const uint32_t word = node->child[slot & 3];
      for (uint32_t j = 0; j < Bvh4_ChildKind(word); ++j) InstCullInstance(Bvh4_ChildIndex(word) + j);
    }
  }
}

// Relies on the cull having finished, since it reads the final counts. A type falls into exactly
// one chunk, so no two workers sort the same list.
void InstSortChunk(uint32_t start, uint32_t count, uint32_t, void*) {
  const uint32_t types = uint32_t(g_inst.data.types.size());
  for (uint32_t c = start; c < start + count; ++c) {
    for (uint32_t t = c * kSortChunk; t < std::min(types, (c + 1) * kSortChunk); ++t)
      InstSortList(&g_inst.storage[g_inst.listStart[t]], InstListCount(t, 0));
  }
}

void InstGather(SingleRunJob*, void*) {
  for (uint32_t t = 0; t < g_inst.data.types.size(); ++t) {
    // Clears camera list 0 alone; lists 1 to 4 belong to the shadow pass and are cleared in
    // Instances_BeginShadowCulling.
    g_inst.listCount[t * kInstanceListCount].store(0);
    g_inst.priority[t].store(0);
  }
  // The cap of 0.1 s keeps the sway integration steady after a long frame: its damping takes off 5
  // * dt of the velocity, at most half.
  g_inst.dt = std::min(g_inst.view.frameTime, 0.1f);
  // A frame time near zero, as in a pause, leaves the stored sway rotations as they are.
  g_inst.swayOn = g_inst.dt > 0.0001f;
  g_inst.pusherCount = std::min(g_inst.pusherCount, kInstanceMaxPushers);
  g_inst.gatheredCount = Bvh4_GatherVisibleSlots(&InstActive().tree, g_inst.gathered.data(), g_inst.leafSlots);
}

void InstCameraValues(const InstancesView& v, float* s2) {
  *s2 = v.lodScale * v.lodScale;
  g_inst.r2 = g_inst.priorityRadius * g_inst.priorityRadius;
}

Vec3 InstanceNormalised(Vec3 v) {
  Vec3_Normalize(&v);
  return v;
}

}  // namespace

// ---- module life --------------------------------------------------------------

void InstancesData_Free(InstancesData* d) {
  // Serves both the loaded data and a read that failed part way. The trees go through Bvh4_Free
  // before clear() destroys the elements that hold them.
  for (ScenerySet& s : d->sets) {
    Bvh4_Free(&s.tree);
    s.instances.clear();
  }
  for (SceneryCollision& c : d->collision) Bvh4_Free(&c.tree);
  d->collision.clear();
  d->types.clear();
  d->parts.clear();
  d->setCount = 0;
}

void Instances_Init() {
  // The jobs are created once and reused every frame, so a repeated call just resets the decals.
  if (!g_inst.gatherJob) {
    g_inst.gatherJob = new SingleRunJob(&InstGather, nullptr);
    g_inst.cullJob = new ParallelForJob();
    g_inst.sortJob = new ParallelForJob();
  }
  InstResetDecals();
}

// Waits on the sort because it is the last job of the chain. The submitted flag makes further
// calls return at once, so callers may wait without knowing whether a frame is in flight.
void Instances_FinishCulling() {
  if (!g_inst.submitted) return;
  Job_Wait(g_inst.sortJob);
  g_inst.submitted = false;
}

void Instances_Shutdown() {
  Instances_FinishCulling();
  Instances_Unload();
  delete g_inst.gatherJob;
  delete g_inst.cullJob;
  delete g_inst.sortJob;
  // The null pointers let Instances_Init create the jobs again and make Instances_BeginFrameWith
  // return early until it does.
  g_inst.gatherJob = nullptr;
  g_inst.cullJob = g_inst.sortJob = nullptr;
}

// The wait comes first because the jobs read the vectors cleared here. Decal definitions, the
// texture requester and the detail switch are not scenery data and survive the unload.
void Instances_Unload() {
  Instances_FinishCulling();
  InstancesData_Free(&g_inst.data);
  g_inst.active = 0;
  g_inst.candidates.clear();
  g_inst.storage.clear();
  g_inst.listStart.clear();
  g_inst.capacity.clear();
  g_inst.listCount.reset();
  g_inst.priority.reset();
  g_inst.swayOffset.clear();
  g_inst.swayVelocity.clear();
  g_inst.gathered.clear();
  g_inst.gatheredCount = 0;
  g_inst.dropped = 0;
  g_inst.listed = 0;
  g_inst.shadowListed = 0;
  g_inst.pusherCount = 0;
  InstResetDecals();
}

// Reads into a separate object, so a failed read frees the partial data and leaves the current
// scenery loaded. Unloading happens only once the new data is complete, and the swap then hands
// over ownership.
bool Instances_ReadChunk(ChunkReader* stream, uint32_t version) {
  InstancesData pending;
  if (!InstancesLoad_Read(stream, version, &pending)) {
    InstancesData_Free(&pending);
    return false;
  }
  Instances_Unload();
  std::swap(g_inst.data, pending);
  // Set 1 serves when detail is off, and only if the chunk brought two sets. Copying the switch to
  // detailSeen keeps the next shadow pass from rebuilding the candidates for nothing.
  g_inst.active = (g_inst.data.setCount == 2 && !g_inst.detailOn) ? 1 : 0;
  g_inst.detailSeen = g_inst.detailOn;
  size_t most = std::max(g_inst.data.sets[0].instances.size(), g_inst.data.sets[1].instances.size());
  g_inst.swayOffset.assign(most, Vec3{});
  g_inst.swayVelocity.assign(most, Vec3{});
  InstBuildCandidates();
  InstAllocateLists();
  return true;
}

// ---- the camera lists ---------------------------------------------------------

void Instances_SetView(const InstancesView& view) { g_inst.view = view; }

void Instances_BeginFrame() { Instances_BeginFrameWith(g_inst.view); }

void Instances_BeginFrameWith(const InstancesView& view) {
  // The previous chain has to end before the view, the counters and the jobs themselves are
  // written again.
  Instances_FinishCulling();
  // Cleared ahead of the early return, so a frame without culling leaves Instances_Draw nothing to
  // draw.
  g_inst.listed = 0;
  ++g_inst.frame;
  if (!g_inst.enabled || InstActive().instances.empty() || !g_inst.gatherJob) return;
  g_inst.view = view;
  InstCameraValues(view, &g_inst.s2);
  float wind[4] = {0, 0, 0, 0};
  WindVolume_SumVectors(wind);
  // A tenth of the summed wind's length. This replaces whatever Instances_SetNoiseAmplitude stored
  // before the frame began.
  g_inst.noiseAmplitude = 0.1f * Vec3_Length(Vec3{wind[0], wind[1], wind[2]});
  // Rounded up, so 130 leaf slots make 3 chunks. The count covers every leaf slot because the
  // gather has yet to find the visible ones.
  const uint32_t cullChunks = (g_inst.leafSlots + kCullChunk - 1) / kCullChunk;
  const uint32_t sortChunks = (uint32_t(g_inst.data.types.size()) + kSortChunk - 1) / kSortChunk;
  ParallelForJob_Construct(g_inst.cullJob, cullChunks, &InstCullChunk, nullptr);
  ParallelForJob_Construct(g_inst.sortJob, sortChunks, &InstSortChunk, nullptr);
  // The order matters: the cull reads the gathered slots, and the sort reads the lists the cull
  // filled.
  g_inst.gatherJob->next = g_inst.cullJob;
  g_inst.cullJob->next = g_inst.sortJob;
  g_inst.submitted = true;
  // A gather over a few leaves runs here (its loops of one chunk follow it
  // inline), as without workers: a woken worker would cost more than it.
  g_inst.gatherJob->runInline = g_inst.leafSlots <= kGatherInlineSlots;
  TaskSystem_Submit(g_inst.gatherJob);
}

void Instances_Draw() {
  Instances_FinishCulling();
  // The sway jobs read the pushers, so they are cleared after the wait. Pushers last one frame and
  // have to be added again between this call and the next Instances_BeginFrameWith.
  g_inst.pusherCount = 0;
  Instancing_BeginFrame();
  if (g_inst.listed.load() == 0) return;
  g_inst.drawn = 0;
  for (uint32_t t = 0; t < g_inst.data.types.size(); ++t) g_inst.drawn += std::min(InstListCount(t, 0), kMaxDrawnPerType);
  // One instanced draw per mesh part of every group with a camera list.
  Instancing_BeginPass(0, nullptr);
  for (uint32_t t = 0; t < g_inst.data.types.size(); ++t)
    if (InstListCount(t, 0) != 0) Instancing_DrawGroup(t, 0, 0);
  Render_SetTopology(kGpuTriangleList);
  InstanceDecals_Draw();
}

uint32_t Instances_TypeCount() { return uint32_t(g_inst.data.types.size()); }
uint32_t Instances_InstanceCount() { return uint32_t(InstActive().instances.size()); }
// The pointer goes into the active set's vector: loading or unloading invalidates it, and after a
// detail switch the same index names an instance of the other set.
const SceneryInstance* Instances_Get(uint32_t index) {
  return index < InstActive().instances.size() ? &InstActive().instances[index] : nullptr;
}
const SceneryType* Instances_Type(uint32_t type) { return type < g_inst.data.types.size() ? &g_inst.data.types[type] : nullptr; }
uint32_t Instances_PartCount() { return uint32_t(g_inst.data.parts.size()); }
const SceneryPart* Instances_Part(uint32_t index) {
  return index < g_inst.data.parts.size() ? &g_inst.data.parts[index] : nullptr;
}
const InstancesView* Instances_View() { return &g_inst.view; }
// A bad type or list gives null and a count of zero. Entries are complete and in distance order
// only after the list's sort: Instances_FinishCulling for list 0, Instances_SortShadowLists for
// lists 1 to 4.
const uint64_t* Instances_List(uint32_t type, uint32_t list, uint32_t* count) {
  *count = 0;
  if (type >= g_inst.data.types.size() || list >= kInstanceListCount) return nullptr;
  *count = InstListCount(type, list);
  return g_inst.storage.data() + g_inst.listStart[type] + uint64_t(list) * g_inst.capacity[type];
}
uint32_t Instances_DroppedCount() { return g_inst.dropped.load(); }
uint32_t Instances_ListedCount() { return g_inst.listed.load(); }
uint32_t Instances_DrawnCount() { return g_inst.drawn; }
uint32_t Instances_ShadowListedCount() { return g_inst.shadowListed.load(); }
float Instances_TypePriority(uint32_t type) {
  if (type >= g_inst.data.types.size()) return 0.0f;
  const uint32_t bits = g_inst.priority[type].load();
  float p;
  std::memcpy(&p, &bits, 4);
  return p;
}
Vec3 Instances_SwayOffset(uint32_t index) { return index < g_inst.swayOffset.size() ? g_inst.swayOffset[index] : Vec3{}; }
uint32_t Instances_ActiveSet() { return g_inst.active; }
const Bvh4* Instances_ActiveTree() { return &InstActive().tree; }

// ---- shadow lists -------------------------------------------------------------

void Instances_SetDetailSwitch(bool on) { g_inst.detailOn = on; }

void Instances_BeginShadowCulling(const InstancesView& view) {
  // The detail switch takes effect here rather than where it is set, since changing the set
  // rebuilds arrays the camera jobs read. The list storage stays as it is, having been sized for
  // the larger count of both sets.
  if (g_inst.data.setCount == 2 && g_inst.detailOn != g_inst.detailSeen) {
    Instances_FinishCulling();
    g_inst.detailSeen = g_inst.detailOn;
    g_inst.active = g_inst.detailOn ? 0 : 1;
    InstBuildCandidates();
  }
  g_inst.shadowListed = 0;
  for (uint32_t t = 0; t < g_inst.data.types.size(); ++t)
    for (uint32_t l = 1; l < kInstanceListCount; ++l) g_inst.listCount[t * kInstanceListCount + l].store(0);
  g_inst.shadowView = view;
  g_inst.shadowS2 = view.lodScale * view.lodScale;
}

// Rounded up: 33 candidates make 2 chunks, the second with a single candidate.
uint32_t Instances_ShadowChunkCount() { return (uint32_t(g_inst.candidates.size()) + kShadowChunk - 1) / kShadowChunk; }

// nearBounds is only ever lowered, so the caller fills it with large values first. Its floats are
// plain memory: chunks running at the same time need an array each, merged afterwards.
void Instances_ShadowCullJob(uint32_t chunk, float nearBounds[4]) {
  const uint32_t first = chunk * kShadowChunk;
  const uint32_t last = std::min<uint32_t>(first + kShadowChunk, uint32_t(g_inst.candidates.size()));
  const ScenerySet& s = InstActive();
  const float small = ShadowCascades_SmallSlotSize2();
  for (uint32_t e = first; e < last; ++e) {
    const InstCandidate& c = g_inst.candidates[e];
    const SceneryInstance& in = s.instances[c.instance];
    const uint32_t type = InstTypeOf(in);
    const SceneryType& t = g_inst.data.types[type];
    const float d2 = Vec3_DistanceSq(InstancePosition(in), g_inst.shadowView.position) * g_inst.shadowS2;
    if (!(d2 <= t.drawDistance * t.drawDistance)) continue;
    // The box is the leaf slot's, so instances sharing a slot get the same cascade mask and depth.
    // The distance test above is still their own.
    const Aabb box = Bvh4Node_GetBox(&s.tree.nodes[c.slot >> 2], c.slot & 3);
    const Vec3 centre{(box.minX + box.maxX) * 0.5f, (box.minY + box.maxY) * 0.5f, (box.minZ + box.maxZ) * 0.5f};
    const Vec3 half{(box.maxX - box.minX) * 0.5f, (box.maxY - box.minY) * 0.5f, (box.maxZ - box.minZ) * 0.5f};
    float depth = 0.0f;
    // The comparison uses the squared half diagonal. A box smaller than the threshold passes 3
    // instead of 4 as the last argument of the caster test.
    const uint32_t mask = ShadowCasters_TestBox(centre, half, &depth, Vec3_LengthSq(half) < small ? 3 : 4);
    const int32_t key = InstDistanceKey(d2);
    for (uint32_t j = 0; j < 4; ++j) {
      // Bit j of the mask feeds list 1 + j, so one instance can stand in up to four cascade lists.
      if (!(mask & (1u << j))) continue;
      if (InstAppend(type, 1 + j, key, c.instance)) g_inst.shadowListed.fetch_add(1, std::memory_order_relaxed);
      nearBounds[j] = std::min(nearBounds[j], depth);
    }
  }
}

// To be called after the last Instances_ShadowCullJob has returned, since it reads final counts.
// The consumed flags are cleared before the change is announced, so a reader that sees the change
// does not find the old lists' flags.
void Instances_SortShadowLists() {
  for (uint32_t t = 0; t < g_inst.data.types.size(); ++t)
    for (uint32_t l = 1; l < kInstanceListCount; ++l)
      InstSortList(&g_inst.storage[g_inst.listStart[t] + uint64_t(l) * g_inst.capacity[t]], InstListCount(t, l));
  for (std::atomic<bool>& c : g_inst.cascadeConsumed) c.store(false);
  g_inst.shadowChanged.store(true);
}

bool Instances_ShadowListsChanged() { return g_inst.shadowChanged.load(); }
void Instances_ClearShadowListsChanged() { g_inst.shadowChanged.store(false); }
void Instances_MarkCascadeConsumed(uint32_t cascade) {
  if (cascade < 4) g_inst.cascadeConsumed[cascade].exchange(true);
}
bool Instances_CascadeConsumed(uint32_t cascade) { return cascade < 4 && g_inst.cascadeConsumed[cascade].load(); }

bool Instances_DrawShadowCascade(const float* cascadeConstants, uint32_t cascade) {
  if (cascade >= 4) return false;
  bool drawn = false;
  for (uint32_t t = 0; t < g_inst.data.types.size(); ++t) {
    if (InstListCount(t, 1 + cascade) == 0) continue;
    // The pass begins at the first type with casters, so an empty cascade costs no pass setup and
    // returns false. Null constants leave the view-projection at identity.
    if (!drawn) {
      Mat44 vp = Mat44_Identity();
      if (cascadeConstants) std::memcpy(&vp.m[0][0], cascadeConstants, sizeof vp.m);
      Instancing_BeginPass(1, &vp);
    }
    drawn = true;
    Instancing_DrawGroup(t, 1, cascade);
  }
  return drawn;
}

// ---- sway -----------------------------------------------------------------------

void Instances_AddPusher(const Vec3& point, float strength) {
  // Pushers past the limit are ignored. The sway jobs read this array without a lock, so add them
  // while no culling is in flight.
  if (g_inst.pusherCount < kInstanceMaxPushers) g_inst.pushers[g_inst.pusherCount++] = {point, strength};
}
void Instances_SetNoiseAmplitude(float amplitude) { g_inst.noiseAmplitude = amplitude; }

void Instances_AnimateSway(uint32_t index, float dt) {
  if (index >= InstActive().instances.size()) return;
  // Fetched through the set rather than InstActive, which is const, because the new rotation is
  // written back into the instance.
  SceneryInstance& in = g_inst.data.sets[g_inst.active].instances[index];
  const SceneryType& type = g_inst.data.types[InstTypeOf(in)];
  const Vec3 p = InstancePosition(in);
  // The gradient noise and the wind turbulence belong to the effects; until
  // they answer both are zero and only the noise amplitude is kept.
  Vec3 f{0.0f * g_inst.noiseAmplitude, 0.0f, 0.0f * g_inst.noiseAmplitude};
  LocalAffector* spheres[kAffectorQueryMax];
  uint32_t found = 0;
  Affectors_QueryLocal(Aabb{p.x - 1, p.x + 1, p.y - 1, p.y + 1, p.z - 1, p.z + 1}, spheres, &found);
  for (uint32_t i = 0; i < found; ++i) {
    const Vec3 d = Vec3_Sub(p, Vec3{spheres[i]->position[0], spheres[i]->position[1], spheres[i]->position[2]});
    const float L = Vec3_Length(d);
    const float reach = spheres[i]->radius + 1.0f;
    if (L > reach) continue;
    const float scale = (1.0f - L / reach) * spheres[i]->strength;
    // The push points away from the affector and fades to zero at its radius plus 1. With radius
    // 1, strength 4 and a distance of 1 it is (1 - 1 / 2) * 4 = 2. The test for L avoids dividing
    // by zero at the centre.
    f = Vec3_Add(f, Vec3_Scale(d, L > 0.0f ? scale / L : scale));
  }
  for (uint32_t i = 0; i < std::min(g_inst.pusherCount, kInstanceMaxPushers); ++i) {
    const Vec3 d = Vec3_Sub(p, g_inst.pushers[i].point);
    const float q = Vec3_LengthSq(d);
    // 1.44 is 1.2 squared, the distance at which 10 - 8.333333 * L reaches zero, so the force ends
    // without a jump. At 0.6 it is 5 times the strength.
    if (q >= 1.44f) continue;
    // The tiny addend keeps the quotient finite when the pusher sits exactly on the instance; d is
    // zero there, so the force is too, instead of NaN.
    const float L = std::sqrt(q) + 1e-27f;
    f = Vec3_Add(f, Vec3_Scale(d, (10.0f - 8.333333f * L) * g_inst.pushers[i].strength / L));
  }
  Vec3& o = g_inst.swayOffset[index];
  Vec3& v = g_inst.swayVelocity[index];
  // A stiffness of zero turns outside forces off instead of dividing by zero.
  const float k = type.stiffness != 0.0f ? 1.0f / type.stiffness : 0.0f;
  const float lo = Vec3_Length(o);
  // A damped spring: the pull back grows with the square of the offset and the damping with the
  // velocity. The offset below then moves by the new velocity, which is steadier than using the
  // old one.
  v = Vec3_Add(v, Vec3_Scale(Vec3_Sub(Vec3_Sub(Vec3_Scale(f, k), Vec3_Scale(o, 5.0f * lo)), Vec3_Scale(v, 5.0f)), dt));
  o = Vec3_Add(o, Vec3_Scale(v, dt));
  // U is the instance's negated second axis and W the same direction pushed by the offset. The
  // rotation stored at the end turns U into W.
  const Vec3 U = InstanceNormalised(Vec3_Neg(InstanceColumn(in, 1)));
  const Vec3 W = InstanceNormalised(Vec3_Add(U, o));
  const float cosine = Vec3_Dot(U, W);
  float q[4];
  if (cosine >= -0.999f) {
    // The cross product with 1 + cosine as w is the unnormalised quaternion between two unit
    // vectors. At a right angle it has an axis of length 1 and w = 1, which normalises to 0.7071
    // each: a turn of 90 degrees.
    const Vec3 a = Vec3_Cross(U, W);
    q[0] = a.x, q[1] = a.y, q[2] = a.z, q[3] = 1.0f + cosine;
  } else {
    // For nearly opposite vectors the cross product vanishes and gives no axis. A horizontal axis
    // across U with w = 0 makes a half turn instead; the first form covers a vertical U, where the
    // second would be almost zero.
    const Vec3 a = std::fabs(U.y) > 0.999f ? Vec3{-U.y, 0, 0} : Vec3{U.z, 0, -U.x};
    q[0] = a.x, q[1] = a.y, q[2] = a.z, q[3] = 0.0f;
  }
  const float len = std::sqrt(q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3]);
  const float sign = q[3] < 0.0f ? -1.0f : 1.0f;
  // Only x, y and z fit into the rows' fourth column. Since w is not negative, it can be recovered
  // as the square root of 1 - x*x - y*y - z*z.
  for (int i = 0; i < 3; ++i) in.rows[i][3] = Half_FromFloat(len > 0.0f ? sign * q[i] / len : 0.0f);
}

// ---- textures -------------------------------------------------------------------

void Instances_SetTextureRequester(InstanceTextureRequest request) { g_inst.textureRequest = request; }

// Asks for the materials of types in the camera list, with the priority the cull raised. The
// counts and priorities are final once culling has finished. A priority of zero, as for a type
// wholly outside the priority radius, makes no request.
void Instances_RequestTextures() {
  if (g_inst.listed.load() == 0 || !g_inst.textureRequest) return;
  for (uint32_t t = 0; t < g_inst.data.types.size(); ++t) {
    const float p = Instances_TypePriority(t);
    if (InstListCount(t, 0) == 0 || p == 0.0f) continue;
    const SceneryType& type = g_inst.data.types[t];
    for (uint32_t i = 0; i < type.partCount; ++i)
      g_inst.textureRequest(g_inst.data.parts[type.firstPart + i].materialId, uint32_t(p), true);
  }
}

// ---- rays -----------------------------------------------------------------------

namespace {
// Carried through two nested walks: the outer one over instances sets the ray in the instance's
// frame, the inner one over its triangles records the nearest hit so far.
struct InstRayWalk {
  const RayQuery* query;
  RayHit* hit;
  Vec3 origin, direction;        // of the instance being tested, in its frame
  const SceneryCollision* collision;
  bool found;
  uint32_t hitInstance, hitTriangle;
  Vec3 hitA, hitB, hitC;
  uint32_t instance;
};

void InstTestTriangle(uint32_t item, void* user) {
  InstRayWalk& w = *static_cast<InstRayWalk*>(user);
  const SceneryCollision& c = *w.collision;
  const uint32_t flags = c.flags[item];
  // An includeMask of -1 accepts any flags; otherwise one shared bit is enough. A single bit in
  // excludeMask rejects the triangle even if it was included.
  if (w.query->includeMask != -1 && (flags & uint32_t(w.query->includeMask)) == 0) return;
  if (flags & w.query->excludeMask) return;
  const SceneryTriangle& t = c.triangles[item];
  const bool backs = (flags & kSceneryTriangleDoubleSided) || (w.query->flags & RayQueryFlags::DoubleSided);
  // An item is a quad unless its d is 0xFFFF; the quad splits along the edge from a to c, and both
  // halves keep the same winding.
  const uint16_t corners[2][3] = {{t.a, t.b, t.c}, {t.c, t.d, t.a}};
  for (int k = 0; k < (t.d != 0xFFFF ? 2 : 1); ++k) {
    const Vec3& a = c.vertices[corners[k][0]];
    const Vec3& b = c.vertices[corners[k][1]];
    const Vec3& cc = c.vertices[corners[k][2]];
    bool front = false;
    float d = 0.0f;
    if (!Triangle_RayIntersect(w.origin, w.direction, a, b, cc, &front, &d)) continue;
    // hit->distance is the limit as well as the result. Every accepted hit shortens it, so what
    // remains at the end is the nearest hit, and at equal distance the first one found stays.
    if (d < 0.0f || d >= w.hit->distance) continue;
    if (!front && !backs) continue;
    w.hit->distance = d;
    w.hit->materialId = t.materialId;
    w.found = true;
    w.hitInstance = w.instance;
    w.hitTriangle = item;
    w.hitA = a, w.hitB = b, w.hitC = cc;
    return;
  }
}

void InstTestInstance(uint32_t item, void* user) {
  InstRayWalk& w = *static_cast<InstRayWalk*>(user);
  const SceneryInstance& in = InstActive().instances[item];
  const SceneryCollision& c = g_inst.data.collision[InstTypeOf(in)];
  if (c.triangles.empty()) return;
  // The inverse of rotation x scale: the transpose with each column divided
  // by its squared length.
  Vec3 rows[3];
  for (int i = 0; i < 3; ++i) {
    // A column (2, 0, 0) has squared length 4 and becomes the row (0.5, 0, 0), which undoes the
    // scale of 2. A column of zero length gives a zero row rather than a division by zero. Sway is
    // left out, so rays meet the scenery in its resting pose.
    const Vec3 col = InstanceColumn(in, i);
    const float l2 = Vec3_LengthSq(col);
    rows[i] = l2 > 0.0f ? Vec3_Scale(col, 1.0f / l2) : Vec3{};
  }
  const Vec3 rel = Vec3_Sub(w.query->origin, InstancePosition(in));
  w.origin = Vec3{Vec3_Dot(rows[0], rel), Vec3_Dot(rows[1], rel), Vec3_Dot(rows[2], rel)};
  // The direction is not normalised again. A point at origin + t * direction therefore has the
  // same t in the instance's frame as in the world, which lets one hit->distance be compared
  // across instances.
  w.direction = Vec3{Vec3_Dot(rows[0], w.query->direction), Vec3_Dot(rows[1], w.query->direction),
                     Vec3_Dot(rows[2], w.query->direction)};
  w.collision = &c;
  w.instance = item;
  Bvh4_QueryRay(&c.tree, Bvh4Ray_Make(w.origin, w.direction, w.hit->distance), &InstTestTriangle, &w);
}
}  // namespace

// The caller sets hit->distance to the greatest distance it accepts. False means nothing nearer
// was found, and the hit is then unchanged.
bool Instances_RayCastScenery(const RayQuery& query, RayHit* hit) {
  const ScenerySet& s = InstActive();
  if (s.instances.empty() || !hit) return false;
  InstRayWalk w{};
  w.query = &query;
  w.hit = hit;
  Bvh4_QueryRay(&s.tree, Bvh4Ray_Make(query.origin, query.direction, hit->distance), &InstTestInstance, &w);
  if (!w.found) return false;
  const SceneryInstance& in = s.instances[w.hitInstance];
  // The normal is worked out once, for the winning triangle, from the corners kept during the
  // walk. They are in the instance's frame, so its columns turn the normal into the world.
  const Vec3 n = Vec3_Cross(Vec3_Sub(w.hitB, w.hitA), Vec3_Sub(w.hitC, w.hitA));
  const Vec3 c0 = InstanceColumn(in, 0), c1 = InstanceColumn(in, 1), c2 = InstanceColumn(in, 2);
  hit->normal = InstanceNormalised(Vec3_Add(Vec3_Add(Vec3_Scale(c0, n.x), Vec3_Scale(c1, n.y)), Vec3_Scale(c2, n.z)));
  if (hit->normalFacesRay && Vec3_Dot(hit->normal, query.direction) > 0.0f) hit->normal = Vec3_Scale(hit->normal, -1.0f);
  return true;
}

// ---- tree walks -----------------------------------------------------------------

void InstanceTree_ForEachVisible(const Bvh4* tree, InstanceCallback callback, void* user) {
  // Walks the tree with a stack of its own and calls back for the items of leaves that pass the
  // frustum test.
  if (!tree || tree->nodeCount == 0) return;
  struct InstPending {
    uint32_t node, planes;
  };
  InstPending stack[kBvh4QueryStack];
  uint32_t top = 0;
  stack[top++] = {0, kViewAllPlanes};
  while (top > 0) {
    const InstPending p = stack[--top];
    Bvh4Node* node = &tree->nodes[p.node];
    for (uint32_t k = 0; k < 4; ++k) {
      const uint32_t word = node->child[k];
      if (Bvh4_ChildKind(word) == 0 && word < 256) continue;
      uint32_t straddle = 0;
      // Planes the parent's box lay wholly inside are not tested again: straddle returns those
      // still crossed and goes down with the child. Once the mask is 0 the whole subtree is inside
      // and skips the test.
      if (p.planes && !BvhNode_TestFrustum(Bvh4Node_GetBox(node, k), &straddle, p.planes)) continue;
      if (Bvh4_ChildKind(word) == 0) {
        if (Bvh4_ChildIndex(word) < tree->nodeCount && top < kBvh4QueryStack)
          stack[top++] = {Bvh4_ChildIndex(word), straddle};
        continue;
      }
      // Occlusion stamps are kept for the active set's tree alone, because InstSlotVisible derives
      // the slot number from that tree's node array.
      if (tree == &InstActive().tree && !InstSlotVisible(node, k)) continue;
      for (uint32_t j = 0; j < Bvh4_ChildKind(word); ++j) callback(Bvh4_ChildIndex(word) + j, user);
    }
  }
}

// ---- decals ---------------------------------------------------------------------

void InstanceDecals_SetDefinitions(const InstanceDecalDefinition* definitions, uint32_t count) {
  g_inst.definitions.assign(definitions, definitions + count);
}

// The request stays in the module and is read by each Instances_AddDecal that follows. Set it
// before InstanceTree_ForEachInBox, whose visitor passes on nothing but the instance.
void InstanceDecals_SetRequest(const InstanceDecalRequest& request, float now) {
  g_inst.request = request;
  g_inst.requestTime = now;
}

namespace {
void InstAddDecalVisitor(uint32_t item, void*) { Instances_AddDecal(item); }
}  // namespace

void InstanceTree_ForEachInBox(const Bvh4* tree, const Aabb& box) {
  if (tree) Bvh4_QueryBox(tree, box, &InstAddDecalVisitor, nullptr);
}

void Instances_AddDecal(uint32_t instance) {
  const SceneryInstance* in = Instances_Get(instance);
  if (!in) return;
  const uint32_t type = InstTypeOf(*in);
  // Swaying types are refused, as are types without collision triangles.
  if ((g_inst.data.types[type].flags & kSceneryTypeSways) || g_inst.data.collision[type].triangles.empty()) return;
  uint32_t group = kInstanceDecalGroups;
  for (uint32_t i = 0; i < g_inst.groupsInUse; ++i)
    if (g_inst.groups[i].instance == int32_t(instance)) group = i;
  // Without a group of its own, the instance takes the one at the ring position. When all groups
  // are in use this is the one claimed longest ago, and its decals disappear.
  if (group == kInstanceDecalGroups) {
    group = g_inst.ring;
    InstanceDecalGroup& gr = g_inst.groups[group];
    gr.instance = int32_t(instance);
    std::memset(gr.live, 0, sizeof gr.live);
    gr.count = 0;
    gr.next = 0;
    g_inst.ring = (g_inst.ring + 1) % kInstanceDecalGroups;
    g_inst.groupsInUse = std::min(g_inst.groupsInUse + 1, kInstanceDecalGroups);
  }
  InstanceDecalGroup& gr = g_inst.groups[group];
  // next goes round the group's slots, so a full group overwrites its oldest decal.
  InstanceDecal& d = g_inst.records[group * kInstanceDecalSlots + gr.next];
  // A kind beyond the definitions still gets a decal, with a size factor of 1 and a negative
  // lifetime.
  const InstanceDecalDefinition def =
      g_inst.request.kind < g_inst.definitions.size() ? g_inst.definitions[g_inst.request.kind] : InstanceDecalDefinition{-1, 1, 1, 1, 1, 1};
  d = InstanceDecal{};
  d.instance = int32_t(instance);
  d.start = g_inst.requestTime;
  d.alpha = 1.0f;
  d.kind = g_inst.request.kind;
  d.centre = g_inst.request.centre;
  // The axes are scaled so that a dot product replaces a division: with unit axes, size 2 and
  // width 1 the factor is 0.25, and a point 2 units from the centre along U gives 0.5. Size, width
  // and height must not be zero.
  d.axisU = Vec3_Scale(g_inst.request.axisU, 0.5f / (g_inst.request.size * def.width));
  d.axisV = Vec3_Scale(g_inst.request.axisV, 0.5f / (g_inst.request.size * def.height));
  d.axisN = g_inst.request.axisN;
  d.depth = g_inst.request.size * def.depth;
  gr.live[gr.next] = 1;
  gr.next = (gr.next + 1) % kInstanceDecalSlots;
  gr.count = std::min(gr.count + 1, kInstanceDecalSlots);
}

void InstanceDecals_Update(float now) {
  for (uint32_t gi = 0; gi < kInstanceDecalGroups; ++gi) {
    InstanceDecalGroup& gr = g_inst.groups[gi];
    for (uint32_t s = 0; s < kInstanceDecalSlots; ++s) {
      if (!gr.live[s]) continue;
      InstanceDecal& d = g_inst.records[gi * kInstanceDecalSlots + s];
      // An unknown kind borrows the timing of definition 0; with no definitions at all the decal
      // ends here.
      const uint32_t kind = d.kind < g_inst.definitions.size() ? d.kind : 0;
      if (kind >= g_inst.definitions.size()) {
        gr.live[s] = 0;
        continue;
      }
      const InstanceDecalDefinition& def = g_inst.definitions[kind];
      // A negative lifetime stands for 100000 seconds, in practice a decal that stays until its
      // slot is reused.
      const float life = def.lifetime < 0.0f ? 100000.0f : def.lifetime;
      const float end = d.start + life + def.fadeOut;
      // Expiry clears the live flag alone. count and next stay, so new decals keep going round the
      // slots in order.
      if (now > end) {
        gr.live[s] = 0;
        continue;
      }
      // With start 10, a life of 5 and a fadeOut of 2 the end is 17, and at time 16 alpha is 0.5.
      // Fade times of zero switch at once instead of dividing by zero.
      if (now >= d.start + life)
        d.alpha = def.fadeOut > 0.0f ? std::max(0.0f, (end - now) / def.fadeOut) : 0.0f;
      else
        d.alpha = def.fadeIn > 0.0f ? std::min(1.0f, (now - d.start) / def.fadeIn) : 1.0f;
    }
  }
}

void InstanceDecals_Draw() {
  bool begun = false;
  for (uint32_t gi = 0; gi < kInstanceDecalGroups; ++gi)
    for (uint32_t s = 0; s < kInstanceDecalSlots; ++s) {
      if (!g_inst.groups[gi].live[s]) continue;
      // The decal pass opens at the first live decal and closes only if it was opened, so a frame
      // without decals changes no render state.
      if (!begun) Instancing_BeginDecalPass();
      begun = true;
      Instancing_DrawDecal(g_inst.records[gi * kInstanceDecalSlots + s]);
    }
  if (begun) Instancing_EndDecalPass();
}

const InstanceDecalDefinition* InstanceDecals_Definition(uint32_t kind) {
  return kind < g_inst.definitions.size() ? &g_inst.definitions[kind] : nullptr;
}

const InstanceDecalGroup* InstanceDecals_Group(uint32_t group) {
  return group < kInstanceDecalGroups ? &g_inst.groups[group] : nullptr;
}
// Returns the record whether or not it is live; the group's live flags tell which slots hold a
// current decal.
const InstanceDecal* InstanceDecals_Record(uint32_t group, uint32_t slot) {
  return group < kInstanceDecalGroups && slot < kInstanceDecalSlots ? &g_inst.records[group * kInstanceDecalSlots + slot]
                                                                    : nullptr;
}
