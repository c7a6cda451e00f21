/*
 * Projects decals onto the skinned meshes of a model with the help of a worker thread.
 * ModelDecal_Create links a decal into the model's list and the global list, captures the pose and
 * variant in a snapshot, and queues the job. The worker cuts the posed triangles into buffers and
 * passes the decal to the done ring, from which the submitting side takes it to upload the
 * buffers. Process therefore runs twice for a decal, with the state choosing the step. The lists
 * and counters have no lock and belong to the submitting side; the rings carry the handover
 * between the threads.
 */
#include "render/effects/decals/model_decal.h"

#include <cmath>
#include <cstring>

#include "app/console.h"
#include "foundation/tasks/thread.h"
#include "foundation/time/clock.h"
#include "render/effects/decals/decal_place.h"
#include "render/scene/instances/half.h"
#include "render/scene/meshes/skin_mesh.h"
#include "resources/models/skinned_model.h"

namespace {

PointerRing g_requests;
PointerRing g_done;
// Jobs submitted and not yet finished on the submitting side. The worker does not touch it, so it
// needs no atomic.
uint32_t g_pending = 0;
std::atomic<bool> g_quit{false};
Semaphore g_exit;
bool g_running = false;

ModelDecal* g_globalOldest = nullptr;
ModelDecal* g_globalNewest = nullptr;
uint32_t g_live = 0;

// The worker: projections until a null job after the quit flag.
void WorkerRun(void*) {
  while (!g_quit.load(std::memory_order_acquire)) {
    // The pop blocks while the ring is empty, so the quit flag alone cannot wake the worker; a
    // null job has to follow it.
    ModelDecal* job = PointerRing_Pop(&g_requests);
    if (!job) continue;
    job->Process();
    PointerRing_Push(&g_done, job);
  }
  Semaphore_Signal(&g_exit);
}

void FinishOne(ModelDecal* job) {
  // This second Process call may delete the job, so the pointer must not be used afterwards.
  job->Process();
  if (g_pending) --g_pending;
}

// A full request ring waits for the worker, which may itself wait for room
// in the done ring that only this thread empties: while the push would
// block, the finished jobs are taken back here.
void PushRequest(ModelDecal* job) {
  while (!PointerRing_TryPush(&g_requests, job)) {
    // With nothing outstanding, a pop from the done ring would wait for ever, so the blocking push
    // is used instead.
    if (g_pending == 0) {
      PointerRing_Push(&g_requests, job);
      return;
    }
    FinishOne(PointerRing_Pop(&g_done));
  }
}

float MaterialLifetime(int32_t materialIndex) {
  const DecalMaterial* m = DecalDefs_Material(materialIndex);
  if (!m) return 0.0f;
  // Total time from spawn to the end of the fade out; a missing material gives 0.
  return m->fadeIn + m->fadeOut + DecalMaterial_Lifetime(*m);
}

// A decal without an older neighbour is the head, so the model's own pointer moves on instead; the
// newer end works the same way. The decal's model pointer is left for the caller to clear.
void UnlinkFromModel(ModelDecal* d) {
  ModelInstance* m = d->model;
  if (!m) return;
  (d->modelOlder ? d->modelOlder->modelNewer : m->decalOldest) = d->modelNewer;
  (d->modelNewer ? d->modelNewer->modelOlder : m->decalNewest) = d->modelOlder;
  d->modelOlder = d->modelNewer = nullptr;
}

Vec3 Vec3Of(const float* p) { return Vec3{p[0], p[1], p[2]}; }

float Lerp1(float a, float b, float t) {
  // Both ends come back exactly, without rounding, and a t outside 0..1 cannot overshoot.
  if (t <= 0.0f) return a;
  if (t >= 1.0f) return b;
  return a * (1.0f - t) + b * t;
}

uint32_t ModelClipTexturePlane(const ModelDecalClipVertex* in, uint32_t count, ModelDecalClipVertex* out, bool vAxis,
                          bool upper) {
  auto value = [vAxis](const ModelDecalClipVertex& c) { return vAxis ? c.v : c.u; };
  auto outside = [&](const ModelDecalClipVertex& c) { return upper ? value(c) > 1.0f : value(c) < 0.0f; };
  bool allOutside = true;
  for (uint32_t i = 0; i < count && allOutside; ++i) allOutside = outside(in[i]);
  if (allOutside) return 0;
  const float bound = upper ? 1.0f : 0.0f;
  uint32_t n = 0;
  for (uint32_t i = 0; i < count && n < kModelDecalClipVertices; ++i) {
    const ModelDecalClipVertex& c = in[i];
    const ModelDecalClipVertex& p = in[i == 0 ? count - 1 : i - 1];
    if (outside(c) != outside(p)) {
      ModelDecalClipVertex x;
      // Interpolates the posed and bind positions and the normal along with the coordinates, so
      // they stay in step at the new corner. With the upper bound, p at 0.5 and c at 1.5 give 0.5
      // / 1.0 = 0.5.
      ModelDecal_LerpVertex(&x, p, c, (bound - value(p)) / (value(c) - value(p)));
      (vAxis ? x.v : x.u) = bound;
      out[n++] = x;
    }
    if (!outside(c) && n < kModelDecalClipVertices) out[n++] = c;
  }
  return n;
}

// The box in posed space, which the cutting uses, along with the two directions that are stored in
// the finished vertices as tangent and binormal.
struct ProjectionBox {
  Vec3 p, u, v, w;
  float hu, hv, hw;
  Vec3 modelU, modelMinusV;
};

// Cuts one posed triangle to the box and the unit square; the strip-ordered
// polygon lands in out (its vertex count returned, 0 when nothing is left).
uint32_t ModelClipTriangle(const ProjectionBox& b, const ModelDecalClipVertex tri[3], const Vec3& n,
                      ModelDecalClipVertex* out) {
  ModelDecalClipVertex a[kModelDecalClipVertices], c[kModelDecalClipVertices];
  a[0] = tri[0];
  a[1] = tri[1];
  a[2] = tri[2];
  uint32_t k = 3;
  const struct {
    Vec3 axis;
    float half;
  } planes[3] = {{b.u, b.hu}, {b.v, b.hv}, {b.w, b.hw}};
  for (const auto& pl : planes) {
    const float along = Vec3_Dot(pl.axis, b.p);
    k = ModelDecal_ClipByPlane(a, k, c, pl.axis, pl.half - along);
    if (!k) return 0;
    k = ModelDecal_ClipByPlane(c, k, a, Vec3_Neg(pl.axis), pl.half + along);
    if (!k) return 0;
  }
  for (uint32_t i = 0; i < k; ++i) {
    // Coordinates come from the posed position, since the box lies in that space; the bind
    // position is only carried along for the finished vertex.
    const Vec3 d = Vec3_Sub(Vec3Of(a[i].posed), b.p);
    const float t = Vec3_Dot(d, b.w);
    const Vec3 slid = Vec3_Sub(d, Vec3_Scale(n, t));
    a[i].u = Vec3_Dot(slid, b.u) * 0.5f / b.hu + 0.5f;
    a[i].v = Vec3_Dot(slid, b.v) * 0.5f / b.hv + 0.5f;
  }
  k = ModelDecal_ClipU(a, c, k);
  if (k) k = ModelDecal_ClipV(a, c, k);
  if (k < 3) return 0;
  // Strip order, as ModelDecal_AppendPolygon expects when it turns the polygon into a triangle
  // list.
  out[0] = a[0];
  uint32_t front = 1, back = k - 1;
  for (uint32_t i = 1; i < k; ++i) out[i] = (i % 2) ? a[front++] : a[back--];
  return k;
}

// Recently skinned vertices, keyed by vertex index and replaced in turn when full. The empty key
// -1 cannot match, because mesh indices are unsigned 16-bit values.
struct VertexCache {
  int32_t keys[kModelDecalCacheEntries];
  ModelDecalClipVertex values[kModelDecalCacheEntries];
  uint32_t replace = 0;
  void Reset() {
    for (int32_t& k : keys) k = -1;
    replace = 0;
  }
};

// Projects into one slot's mesh; the slot's buffer is made on first use.
void ProjectSlot(ModelDecal* decal, uint32_t slot, const SkinMesh& mesh, const ProjectionBox& box) {
  const ModelDecalSnapshot& s = *decal->snapshot;
  VertexCache cache;
  cache.Reset();
  Mat44 matrix = Mat44_Identity();
  uint32_t start = 0;
  for (uint32_t part = 0; part < mesh.submeshCount; ++part) {
    const uint32_t count = mesh.submeshes[part].indexCount;
    // Stops a submesh at the end of the index array. With 100 indices, a start of 90 and a count
    // of 30 it ends at 100, and a submesh starting at 120 runs no loop at all.
    const uint32_t end = start + count <= mesh.indexCount ? start + count : mesh.indexCount;
    int32_t lastBone = -1;
    for (uint32_t i = start; i + 3 <= end; i += 3) {
      const uint16_t* idx = mesh.indices + i;
      // An index past the vertex count would read beyond the vertex bytes, so the triangle is
      // skipped.
      if (idx[0] >= mesh.vertexCount || idx[1] >= mesh.vertexCount || idx[2] >= mesh.vertexCount) continue;
      const uint32_t bone = mesh.vertexBytes[size_t(idx[0]) * kSkinVertexBytes + 32];
      // A bone the captured pose does not hold moves nothing.
      if (bone >= s.pose.count || !s.pose.matrices) continue;
      // Neighbouring triangles often share a bone, so the product of bone and world matrix is
      // rebuilt only when the bone changes.
      if (int32_t(bone) != lastBone) {
        matrix = Mat44_Mul(s.pose.matrices[bone], s.pose.world);
        lastBone = int32_t(bone);
      }
      ModelDecalClipVertex tri[3];
      for (uint32_t j = 0; j < 3; ++j) {
        uint32_t e = 0;
        while (e < kModelDecalCacheEntries && cache.keys[e] != int32_t(idx[j])) ++e;
        if (e == kModelDecalCacheEntries) {
          e = cache.replace;
          cache.replace = (cache.replace + 1) % kModelDecalCacheEntries;
          cache.keys[e] = idx[j];
          ModelDecal_SkinVertex(mesh, idx[j], matrix, &cache.values[e]);
        }
        tri[j] = cache.values[e];
      }
      const Vec3 p0 = Vec3Of(tri[0].posed);
      Vec3 n = Vec3_Cross(Vec3_Sub(Vec3Of(tri[1].posed), p0), Vec3_Sub(Vec3Of(tri[2].posed), p0));
      // A triangle without area keeps a zero normal instead of being divided by a zero length; its
      // dot product of 0 then passes the facing test.
      if (Vec3_LengthSq(n) > 0.0f) n = Vec3_Normalized(n);
      if (!(Vec3_Dot(box.w, n) > -0.7f)) continue;
      ModelDecalClipVertex polygon[kModelDecalClipVertices];
      const uint32_t k = ModelClipTriangle(box, tri, n, polygon);
      if (!k) continue;
      // A reference to the decal's own slot, so the new buffer is stored there. It is made only
      // once a polygon survives, and a slot left null is skipped at upload.
      ModelDecalBuffer*& buffer = decal->buffers[slot];
      if (!buffer) {
        buffer = new ModelDecalBuffer;
        buffer->materialIndex = s.variant.materialIndex;
      }
      // A full buffer ends the work on this slot; polygons already added stay and the remaining
      // triangles get none.
      if (!ModelDecal_AppendPolygon(buffer, polygon, k, box.modelU, box.modelMinusV, decal->spawnTime, bone)) return;
    }
    start += count;
  }
}

}  // namespace

// ---- rings ----------------------------------------------------------------------------

void PointerRing_Init(PointerRing* r) {
  // One semaphore counts free slots and starts full, the other counts stored items and starts at
  // zero. Masking the counters works as a wrap only if the slot count is a power of two.
  Semaphore_Construct(&r->freeSlots, int32_t(kModelDecalRingSlots));
  Semaphore_Construct(&r->items, 0);
  r->mask = kModelDecalRingSlots - 1;
  r->writeCounter.store(0);
  r->readCounter.store(0);
}

void PointerRing_Destroy(PointerRing* r) {
  Semaphore_Destroy(&r->freeSlots);
  Semaphore_Destroy(&r->items);
}

static void RingStore(PointerRing* r, ModelDecal* job) {
  // The caller must already hold a free slot. The atomic step gives each producer its own slot;
  // with a mask of 7, counter 9 lands in slot 1. The item is signalled only after the pointer is
  // stored, so a reader cannot wake to an old one.
  const uint32_t slot = r->writeCounter.fetch_add(1, std::memory_order_acq_rel) & r->mask;
  r->slots[slot] = job;
  Semaphore_Signal(&r->items);
}

static ModelDecal* RingLoad(PointerRing* r) {
  const uint32_t slot = r->readCounter.fetch_add(1, std::memory_order_acq_rel) & r->mask;
  // The pointer is read before the slot is given back, otherwise a producer could overwrite it
  // first.
  ModelDecal* job = r->slots[slot];
  Semaphore_Signal(&r->freeSlots);
  return job;
}

void PointerRing_Push(PointerRing* r, ModelDecal* job) {
  Semaphore_Wait(&r->freeSlots);
  RingStore(r, job);
}

bool PointerRing_TryPush(PointerRing* r, ModelDecal* job) {
  if (!Semaphore_TryWait(&r->freeSlots)) return false;
  RingStore(r, job);
  return true;
}

ModelDecal* PointerRing_Pop(PointerRing* r) {
  // Blocks until something is stored. The result can be null, as that is how the worker is woken
  // to stop.
  Semaphore_Wait(&r->items);
  return RingLoad(r);
}

bool PointerRing_TryPop(PointerRing* r, ModelDecal** out) {
  if (!Semaphore_TryWait(&r->items)) return false;
  *out = RingLoad(r);
  return true;
}

// ---- the decal ---------------------------------------------------------------------------

ModelDecalSnapshot::~ModelDecalSnapshot() = default;

// Takes the decal out of the global list only. The model's list is handled by Detach, which must
// come first or the model would keep a dangling pointer.
ModelDecal::~ModelDecal() {
  delete snapshot;
  snapshot = nullptr;
  for (ModelDecalBuffer*& b : buffers) {
    delete b;
    b = nullptr;
  }
  for (ModelDecalDraw*& d : draws) {
    delete d;
    d = nullptr;
  }
  (globalOlder ? globalOlder->globalNewer : g_globalOldest) = globalNewer;
  (globalNewer ? globalNewer->globalOlder : g_globalNewest) = globalOlder;
  if (g_live) --g_live;
}

// Gives up the decal's place on its model and deletes it if possible. A return of -1 means it has
// been deleted and the pointer is dead; any other value is its current state.
int32_t ModelDecal::Detach() {
  if (!detached) {
    UnlinkFromModel(this);
    model = nullptr;
    detached = 1;
  }
  // A queued or projected decal is still held by a ring or by the worker, so deleting it has to
  // wait until its job is finished.
  if (state != kModelDecalReady) return state;
  // The oldest decal in the global list goes at once; one with an older neighbour stays until
  // IsFree agrees.
  if (globalOlder && !IsFree()) return state;
  delete this;
  return -1;
}

void SkinModelDecal::Process() {
  if (state == kModelDecalQueued) {
    ModelDecal_Project(this);
    return;
  }
  if (state != kModelDecalProjected) return;
  // A decal detached during projection has no model any more, so its buffers are dropped without
  // an upload.
  if (!detached)
    for (uint32_t s = 0; s < 3; ++s)
      if (buffers[s]) ModelDecal_Upload(this, s);
  for (ModelDecalBuffer*& b : buffers) {
    delete b;
    b = nullptr;
  }
  state = kModelDecalReady;
  if (ModelDecals_Trace()) {
    uint32_t vertices = 0, indices = 0, slots = 0;
    for (const ModelDecalDraw* d : draws)
      if (d) vertices += d->vertexCount, indices += d->indexCount, ++slots;
    Console_PrintfNarrow("Decals: model decal %s, %u vertices and %u indices in %u slots", detached ? "given up" : "uploaded",
                         vertices, indices, slots);
  }
  // Has to be the last step, because Detach may delete this object. It catches decals that hit
  // nothing as well as those given up.
  if (!draws[0] && !draws[1] && !draws[2]) Detach();
}

void ModelDecal_Process(ModelDecal* decal) {
  if (decal) decal->Process();
}
int32_t ModelDecal_Detach(ModelDecal* decal) { return decal ? decal->Detach() : -1; }
bool ModelDecal_IsFree(ModelDecal* decal) { return decal && decal->IsFree(); }

void ModelDecals_DetachModel(ModelInstance* model) {
  if (!model) return;
  while (ModelDecal* d = model->decalOldest) {
    // Detach moves the list's head on, so the loop ends. A decal whose job is unfinished outlives
    // the model with its model pointer cleared.
    d->Detach();
    if (model->decalOldest == d) break;  // cannot happen: the first step unlinks it
  }
  model->decalOldest = model->decalNewest = nullptr;
}

ModelDecal* ModelDecals_Oldest() { return g_globalOldest; }
ModelDecal* ModelDecals_Newest() { return g_globalNewest; }
uint32_t ModelDecals_LiveCount() { return g_live; }
uint32_t ModelDecals_Pending() { return g_pending; }
bool ModelDecals_Trace() { return *Decals_TraceSwitch(); }

// ---- requests and the worker -----------------------------------------------------------------

ModelDecal* ModelDecal_Create(const ModelDecalRequest& r) {
  ModelInstance* model = r.model;
  if (!g_running || !model || !r.variant) return nullptr;
  const SkinnedModel* primary = model->skeletons[0];
  if (!primary || primary->auxFlag) return nullptr;
  SkinModelDecal* d = new SkinModelDecal;
  d->spawnTime = GameClock_Time();
  d->lifetime = MaterialLifetime(r.variant->materialIndex);
  d->model = model;
  // Joins both lists at the newest end, which keeps them ordered by age.
  d->globalOlder = g_globalNewest;
  (g_globalNewest ? g_globalNewest->globalNewer : g_globalOldest) = d;
  g_globalNewest = d;
  d->modelOlder = model->decalNewest;
  (model->decalNewest ? model->decalNewest->modelNewer : model->decalOldest) = d;
  model->decalNewest = d;
  ++g_live;
  ModelDecalSnapshot* s = new ModelDecalSnapshot;
  // The pose is captured into the model and then copied, so the worker reads its own snapshot
  // while the model goes on moving. The variant is copied by value for the same reason, as the
  // tables may be rebuilt.
  Pose_CaptureFromModel(model);
  Pose_CopyFrom(&s->pose, &model->storedPose);
  s->position = r.position;
  s->variant = *r.variant;
  s->basis = r.basis;
  s->scale = r.scale;
  // A missing skeleton leaves the id 0, which the projection skips.
  for (uint32_t i = 0; i < 3; ++i) s->meshIds[i] = model->skeletons[i] ? model->skeletons[i]->nameHash : 0;
  d->snapshot = s;
  ++g_pending;
  // Comes last: from here the worker may be using the decal, so the snapshot must already be
  // attached. The job is counted beforehand because PushRequest reads the count.
  PushRequest(d);
  return d;
}

void ModelDecalWorker_Init() {
  if (g_running) return;
  // The flag, rings and exit semaphore must be ready before the thread starts, since it uses them
  // at once. If the start fails, g_running stays false and ModelDecal_Create refuses requests.
  g_quit.store(false);
  PointerRing_Init(&g_requests);
  PointerRing_Init(&g_done);
  Semaphore_Construct(&g_exit, 0);
  g_running = Thread_StartNamed("ObjectDecal_Thread", &WorkerRun, nullptr);
  g_pending = 0;
  ModelDecalStore_Create();
}

void ModelDecalWorker_Drain() {
  if (!g_running) return;
  while (g_pending > 0) FinishOne(PointerRing_Pop(&g_done));
}

void ModelDecalWorker_Release() {
  ModelDecalStore_Release();
  if (!g_running) return;
  ModelDecalWorker_Drain();
  // The flag is set before the null job. The other way round, the worker could wake, find the flag
  // still clear and block again in its pop. The semaphores are destroyed only after the worker has
  // signalled its exit.
  g_quit.store(true, std::memory_order_release);
  PointerRing_Push(&g_requests, nullptr);
  Semaphore_Wait(&g_exit);
  Semaphore_Destroy(&g_exit);
  PointerRing_Destroy(&g_requests);
  PointerRing_Destroy(&g_done);
  g_running = false;
}

bool ModelDecalWorker_Running() { return g_running; }

bool ModelDecalWorker_TakeFinished() {
  ModelDecal* job = nullptr;
  // Does not block, and finishes at most one job per call, so a caller can spread the uploads out.
  if (!g_running || !PointerRing_TryPop(&g_done, &job)) return false;
  FinishOne(job);
  return true;
}

// ---- projection ---------------------------------------------------------------------------------

void ModelDecal_SkinVertex(const SkinMesh& mesh, uint32_t index, const Mat44& matrix, ModelDecalClipVertex* out) {
  const uint8_t* v = mesh.vertexBytes + size_t(index) * kSkinVertexBytes;
  uint16_t h[3];
  // Copied out rather than read through a cast pointer, because the bytes need not be aligned for
  // the wider types.
  std::memcpy(h, v, sizeof h);
  const Vec3 bind{Half_ToFloat(h[0]), Half_ToFloat(h[1]), Half_ToFloat(h[2])};
  uint32_t n = 0;
  std::memcpy(&n, v + 16, 4);
  // Only the position is posed. The normal is unpacked from three 10-bit fields and stays in the
  // stored 0..1 form, so a field of 1023 becomes 1.0.
  const Vec3 posed = Mat44_TransformPoint(matrix, bind);
  *out = ModelDecalClipVertex{{posed.x, posed.y, posed.z},
                              {bind.x, bind.y, bind.z},
                              {float(n & 1023u) / 1023.0f, float((n >> 10) & 1023u) / 1023.0f,
                               float((n >> 20) & 1023u) / 1023.0f},
                              0.0f,
                              0.0f};
}

void ModelDecal_LerpVertex(ModelDecalClipVertex* out, const ModelDecalClipVertex& a, const ModelDecalClipVertex& b,
                           float t) {
  for (int i = 0; i < 3; ++i) {
    out->posed[i] = Lerp1(a.posed[i], b.posed[i], t);
    out->bind[i] = Lerp1(a.bind[i], b.bind[i], t);
    out->normal[i] = Lerp1(a.normal[i], b.normal[i], t);
  }
  out->u = a.u == b.u ? a.u : Lerp1(a.u, b.u, t);
  out->v = a.v == b.v ? a.v : Lerp1(a.v, b.v, t);
}

uint32_t ModelDecal_ClipByPlane(const ModelDecalClipVertex* in, uint32_t count, ModelDecalClipVertex* out,
                                const Vec3& n, float d) {
  float s[kModelDecalClipVertices];
  if (count > kModelDecalClipVertices) count = kModelDecalClipVertices;
  bool allOutside = true;
  for (uint32_t i = 0; i < count; ++i) {
    s[i] = Vec3_Dot(n, Vec3Of(in[i].posed)) + d;
    allOutside = allOutside && s[i] < 0.0f;
  }
  if (allOutside) return 0;
  uint32_t k = 0;
  for (uint32_t i = 0; i < count; ++i) {
    const uint32_t j = i == 0 ? count - 1 : i - 1;
    // The crossing is written before the vertex itself, which keeps the polygon's winding.
    // Distances of -1 at the previous vertex and 3 at this one give -1 / -4 = 0.25, a quarter of
    // the edge.
    if ((s[i] < 0.0f) != (s[j] < 0.0f) && k < kModelDecalClipVertices)
      ModelDecal_LerpVertex(&out[k++], in[j], in[i], s[j] / (s[j] - s[i]));
    if (s[i] >= 0.0f && k < kModelDecalClipVertices) out[k++] = in[i];
  }
  return k;
}

uint32_t ModelDecal_ClipU(ModelDecalClipVertex* polygon, ModelDecalClipVertex* scratch, uint32_t count) {
  if (count > kModelDecalClipVertices) count = kModelDecalClipVertices;
  const uint32_t n = ModelClipTexturePlane(polygon, count, scratch, false, false);
  // Two cuts bring the result back into polygon; scratch holds only the step between. On 0 the
  // contents of polygon no longer matter.
  return n ? ModelClipTexturePlane(scratch, n, polygon, false, true) : 0;
}

uint32_t ModelDecal_ClipV(ModelDecalClipVertex* polygon, ModelDecalClipVertex* scratch, uint32_t count) {
  if (count > kModelDecalClipVertices) count = kModelDecalClipVertices;
  const uint32_t n = ModelClipTexturePlane(polygon, count, scratch, true, false);
  return n ? ModelClipTexturePlane(scratch, n, polygon, true, true) : 0;
}

void ModelDecal_PackVertex(ModelDecalVertex* out, const ModelDecalClipVertex& in, const Vec3& t, const Vec3& b,
                           float spawnTime, uint32_t bone) {
  *out = ModelDecalVertex{};
  // Stores the bind position, not the posed one, together with the bone, so the vertex can be
  // posed anew as the model moves.
  out->position[0] = in.bind[0];
  out->position[1] = in.bind[1];
  out->position[2] = in.bind[2];
  out->position[3] = 1.0f;
  const float tv[3] = {t.x, t.y, t.z}, bv[3] = {b.x, b.y, b.z};
  for (int i = 0; i < 3; ++i) {
    out->tangent[i] = Half_FromFloat(tv[i]);
    out->binormal[i] = Half_FromFloat(bv[i]);
    out->normal[i] = Half_FromFloat(in.normal[i]);
  }
  out->texcoord[0] = Half_FromFloat(in.u);
  out->texcoord[1] = Half_FromFloat(in.v);
  out->bone[0] = uint8_t(bone);
  out->spawnTime = spawnTime;
}

bool ModelDecal_AppendPolygon(ModelDecalBuffer* buffer, const ModelDecalClipVertex* polygon, uint32_t k,
                              const Vec3& tangent, const Vec3& binormal, float spawnTime, uint32_t bone) {
  if (!buffer || k < 3) return false;
  // Both limits are tested before anything is written, so a refused polygon leaves the buffer as
  // it was. The test for k < 3 comes first because 3 * k - 6 would wrap around below 2.
  if (buffer->indexCount + 3 * k - 6 > kModelDecalBufferIndices) return false;
  if (buffer->vertexCount + k > kModelDecalBufferVertices) return false;
  const uint32_t e = buffer->vertexCount;
  for (uint32_t i = 0; i < k; ++i)
    ModelDecal_PackVertex(&buffer->vertices[e + i], polygon[i], tangent, binormal, spawnTime, bone);
  uint16_t* out = buffer->indices + buffer->indexCount;
  // Odd triangles swap their last two corners so that all keep the same winding. Five vertices
  // from 10 on give 10 11 12, 11 13 12 and 12 13 14, which is 3 * 5 - 6 = 9 indices.
  for (uint32_t t = 0; t + 2 < k; ++t) {
    const bool odd = (t & 1u) != 0;
    *out++ = uint16_t(e + t);
    *out++ = uint16_t(e + t + (odd ? 2 : 1));
    *out++ = uint16_t(e + t + (odd ? 1 : 2));
  }
  buffer->vertexCount += k;
  buffer->indexCount += 3 * k - 6;
  return true;
}

void ModelDecal_Project(ModelDecal* decal) {
  ModelDecalSnapshot* s = decal->snapshot;
  if (s) {
    ProjectionBox box;
    box.hu = s->scale * s->variant.halfU;
    box.hv = s->scale * s->variant.halfV;
    box.hw = s->scale * s->variant.halfDepth;
    box.u = Matrix3_Column(s->basis, 0);
    box.v = Matrix3_Column(s->basis, 1);
    box.w = Matrix3_Column(s->basis, 2);
    box.p = s->position;
    const Matrix3 inverse = Mat44_Rotation(s->pose.world);
    box.modelU = Matrix3_MulVec3(inverse, box.u);
    box.modelMinusV = Matrix3_MulVec3(inverse, Vec3_Neg(box.v));
    // Both half sizes are divisors for the texture coordinates; the negative or zero case skips
    // all slots.
    if (box.hu > 0.0f && box.hv > 0.0f)
      for (uint32_t slot = 0; slot < 3; ++slot) {
        if (!s->meshIds[slot]) continue;
        const SkinMesh* mesh = SkinMeshTable_Find(s->meshIds[slot]);
        if (!mesh || !mesh->submeshCount || !mesh->vertexCount || !mesh->indexCount || !mesh->vertexBytes ||
            !mesh->indices)
          continue;
        ProjectSlot(decal, slot, *mesh, box);
      }
  }
  // The state advances even when nothing was projected, so the second Process call still runs and
  // can release the decal.
  decal->state = kModelDecalProjected;
  delete decal->snapshot;
  decal->snapshot = nullptr;
}
