/*
 * Keeps a list of shape slots, tests points and boxes against it, and reads and writes it as chunk
 * records. The three yes/no queries share one routine that walks either the tree or the plain list
 * and leaves the exact test to the shape. Slot order matters, since leaf i of a tree stands for
 * slot i, and empty slots are kept so that the numbering holds. The volume owns its shapes and
 * deletes them in Volume_Clear, which loading and copying call first. A service object at the end
 * of the helpers offers loading and box building through untyped pointers.
 */
#include "entity/volumes/volume.h"

#include <cstring>

#include "app/console.h"
#include "foundation/streams/chunk_stream.h"
#include "physics/geometry/packed_box_tree.h"
#include "resources/chunk_body.h"
#include "resources/services/audio_service.h"

namespace {
// A tree query asks the shapes of the leaves it finds until one answers
// true. Leaves at or past the shape count are never handed on.
struct VolumeTreeQuery : PackedAabbTreeVisitor {
  const Volume* volume = nullptr;
  bool (*test)(const VolumeShape* shape, const void* query) = nullptr;
  const void* query = nullptr;
  bool found = false;
};

// The box only narrows the tree walk and is ignored without a tree, so it must enclose the whole
// query or hits would be lost. q must point to the type that the given test casts it to.
bool VolumeAnyShape(const Volume* v, const Aabb& box, bool (*test)(const VolumeShape*, const void*), const void* q) {
  if (!v) return false;
  if (!v->hasTree) {
    for (uint32_t i = 0; i < v->shapeCount; ++i)
      if (v->shapes[i] && test(v->shapes[i], q)) return true;
    return false;
  }
  VolumeTreeQuery walk;
  walk.volume = v;
  walk.test = test;
  walk.query = q;
  // The lambda captures nothing, so it converts to a plain function pointer; its state comes back
  // through the downcast of self.
  walk.visit = [](PackedAabbTreeVisitor* self, uint32_t leaf) {
    VolumeTreeQuery* w = static_cast<VolumeTreeQuery*>(self);
    // The visitor returns nothing and so cannot end the walk; once a shape has answered true, the
    // remaining leaves are passed over without a test.
    if (w->found || leaf >= w->volume->shapeCount) return;
    const VolumeShape* s = w->volume->shapes[leaf];
    if (s && w->test(s, w->query)) w->found = true;
  };
  PackedAabbTree_QueryBox(&v->tree, box, &walk);
  return walk.found;
}

bool VolumeTestPoint(const VolumeShape* s, const void* q) { return s->ContainsPoint(*static_cast<const Vec3*>(q)); }
bool VolumeTestBox(const VolumeShape* s, const void* q) { return s->IntersectsAabb(*static_cast<const Aabb*>(q)); }
bool VolumeTestOriented(const VolumeShape* s, const void* q) {
  return s->IntersectsOrientedBox(*static_cast<const OrientedBox*>(q));
}

void VolumeDropTree(Volume* v) {
  PackedAabbTree_Free(&v->tree);
  v->hasTree = false;
}

// Null stands for a type without a class, 0 included; Volume_Load handles 0 before it calls this.
VolumeShape* VolumeNewShape(uint32_t type) {
  switch (type) {
    case kVolumeShapeBox: return new VolumeBox;
    case kVolumeShapeSphere: return new VolumeSphere;
    case kVolumeShapeCylinder: return new VolumeCylinder;
    default: return nullptr;
  }
}

// The enclosing box of an oriented box.
Aabb VolumeOrientedBounds(const OrientedBox& b) {
  Aabb out;
  const float* h = &b.halfExtents.x;
  float e[3] = {0.0f, 0.0f, 0.0f};
  for (int k = 0; k < 3; ++k) {
    const float* a = &b.axes[k].x;
    // Each half extent adds its share along world axis i, taken as positive whichever way the box
    // axis points. Half extents 2,1,1 turned 45 degrees about y reach 2 * 0.707 + 1 * 0.707 = 2.12
    // along x.
    for (int i = 0; i < 3; ++i) e[i] += (a[i] < 0.0f ? -a[i] : a[i]) * h[k];
  }
  out = Aabb{b.centre.x - e[0], b.centre.x + e[0], b.centre.y - e[1], b.centre.y + e[1], b.centre.z - e[2],
             b.centre.z + e[2]};
  return out;
}

// The volume reader behind the level data.
class VolumeReaderService : public VolumeService {
 public:
  bool Present() override { return true; }
  // A volume that fails to load is destroyed whole here, whereas Volume_Load itself leaves the
  // shapes read so far with its caller.
  void* Load(ChunkReader* r) override {
    Volume* v = new Volume;
    if (!Volume_Load(v, r)) {
      Volume_Destroy(v);
      return nullptr;
    }
    return v;
  }
  // A null volume starts a new one, so the caller has to keep the returned pointer. box6 is in
  // Aabb order: min and max of x, then y, then z.
  void* AddBox(void* volume, const float* box6, const uint32_t* orientation4) override {
    Volume* v = volume ? static_cast<Volume*>(volume) : new Volume;
    VolumeBox* b = new VolumeBox;
    b->box = Aabb{box6[0], box6[1], box6[2], box6[3], box6[4], box6[5]};
    // The four words hold the bits of floats; they are copied as they are, since a numeric
    // conversion would change them.
    std::memcpy(&b->rotation, orientation4, sizeof(Quat));
    Volume_AddShape(v, b);
    return v;
  }
  void Destroy(void* volume) override { Volume_Destroy(static_cast<Volume*>(volume)); }
};
VolumeReaderService g_volumeReaderService;
}  // namespace

Volume::~Volume() { Volume_Clear(this); }

bool Volume_ContainsPoint(const Volume* v, const Vec3& p) {
  return VolumeAnyShape(v, Aabb{p.x, p.x, p.y, p.y, p.z, p.z}, &VolumeTestPoint, &p);
}

bool Volume_IntersectsBox(const Volume* v, const Aabb& box) { return VolumeAnyShape(v, box, &VolumeTestBox, &box); }

// The tree is searched with the enclosing box, which is larger than the turned one; the shape's
// own test then rejects what only touches the corners.
bool Volume_IntersectsOrientedBox(const Volume* v, const OrientedBox& box) {
  return VolumeAnyShape(v, VolumeOrientedBounds(box), &VolumeTestOriented, &box);
}

// Both loops run over all slots, as the tree answers only yes or no. A point held by two shapes, 1
// below the surface of one and 3 below the other's, gives -3. A null volume fails the first test
// and ends at 1e30.
float Volume_SignedDistance(const Volume* v, const Vec3& p) {
  if (Volume_ContainsPoint(v, p)) {
    float deepest = 0.0f;
    for (uint32_t i = 0; i < v->shapeCount; ++i) {
      const VolumeShape* s = v->shapes[i];
      if (!s || !s->ContainsPoint(p)) continue;
      const float d = s->DistanceToSurface(p);
      if (d > deepest) deepest = d;
    }
    return -deepest;
  }
  float nearest = 1e30f;
  for (uint32_t i = 0; v && i < v->shapeCount; ++i) {
    if (!v->shapes[i]) continue;
    const float d = v->shapes[i]->DistanceToSurface(p);
    if (d < nearest) nearest = d;
  }
  return nearest;
}

// Without shapes the result stays the empty box, which callers must expect.
void Volume_GetBounds(const Volume* v, Aabb* out) {
  *out = Aabb_Empty();
  for (uint32_t i = 0; i < v->shapeCount; ++i) {
    if (!v->shapes[i]) continue;
    Aabb b;
    v->shapes[i]->GetBounds(&b);
    Aabb_AddBox(out, b);
  }
}

void Volume_Translate(Volume* v, const Vec3& offset) {
  for (uint32_t i = 0; i < v->shapeCount; ++i)
    if (v->shapes[i]) v->shapes[i]->Translate(offset);
}

void Volume_Rotate(Volume* v, const Matrix3& m) {
  for (uint32_t i = 0; i < v->shapeCount; ++i)
    if (v->shapes[i]) v->shapes[i]->RotateAbout(Vec3{0.0f, 0.0f, 0.0f}, m);
}

// shapeCount counts slots, not shapes. They are set to null because the loops and Volume_AddShape
// take null as empty.
void Volume_Reserve(Volume* v, uint32_t n) {
  if (v->shapeCount != 0 || n == 0) return;
  v->shapes = new VolumeShape*[n];
  for (uint32_t i = 0; i < n; ++i) v->shapes[i] = nullptr;
  v->shapeCount = n;
}

// The volume owns the shape from here on. Without a free slot the array is copied to grow by one,
// so reserving first spares a copy per shape: after Volume_Reserve(v, 3), three adds allocate no
// new array.
void Volume_AddShape(Volume* v, VolumeShape* shape) {
  for (uint32_t i = 0; i < v->shapeCount; ++i) {
    if (!v->shapes[i]) {
      v->shapes[i] = shape;
      return;
    }
  }
  VolumeShape** grown = new VolumeShape*[v->shapeCount + 1];
  for (uint32_t i = 0; i < v->shapeCount; ++i) grown[i] = v->shapes[i];
  grown[v->shapeCount] = shape;
  delete[] v->shapes;
  v->shapes = grown;
  ++v->shapeCount;
}

void Volume_CopyFrom(Volume* v, const Volume* other) {
  // Clearing would otherwise delete the very shapes to be cloned.
  if (v == other) return;
  Volume_Clear(v);
  // Takes effect only because Volume_Clear has set the count to 0. Empty slots of the source stay
  // empty, at the same index.
  Volume_Reserve(v, other->shapeCount);
  for (uint32_t i = 0; i < other->shapeCount; ++i)
    v->shapes[i] = other->shapes[i] ? other->shapes[i]->Clone() : nullptr;
}

void Volume_Clear(Volume* v) {
  for (uint32_t i = 0; i < v->shapeCount; ++i) delete v->shapes[i];
  delete[] v->shapes;
  v->shapes = nullptr;
  v->shapeCount = 0;
  VolumeDropTree(v);
}

void Volume_Destroy(Volume* v) { delete v; }

bool Volume_Load(Volume* v, ChunkReader* s) {
  Volume_Clear(v);
  // Counts are bounded by what is left of the body being read.
  if (s->state != kChunkInside) {
    Console_PrintfNarrow("Volume: read outside a chunk body; refused");
    return false;
  }
  const uint32_t version = ChunkBody_U32(s);
  if (!ChunkBody_Ok(s)) return false;
  if (version > 1) {
    Console_PrintfNarrow("Volume: record version %u not read", version);
    return false;
  }
  // Version 0 has no flags word, so its count follows at once and it never has a tree.
  const uint32_t flags = version == 1 ? ChunkBody_U32(s) : 0;
  uint32_t count = 0;
  // Every shape takes at least its type word.
  if (!ChunkBody_ReadCount(s, 4, &count, "volume shape count larger than the data; refused")) return false;
  Volume_Reserve(v, count);
  for (uint32_t i = 0; i < count; ++i) {
    const uint32_t type = ChunkBody_U32(s);
    if (!ChunkBody_Ok(s)) return false;
    // An empty slot has no record after its type word; it keeps its index so that later shapes
    // still match their leaves.
    if (type == 0) continue;
    VolumeShape* shape = VolumeNewShape(type);
    if (!shape) {
      Console_PrintfNarrow("Volume: shape type %u; read stopped after %u shapes", type, i);
      return false;
    }
    // Stored before its Load, so that Volume_Clear frees it even when the read fails.
    v->shapes[i] = shape;
    if (!shape->Load(s)) return false;
  }
  if ((flags & 1u) == 0) return true;
  // hasTree is still false on failure, so queries on what was read use the plain list.
  if (!PackedAabbTree_Read(&v->tree, s)) {
    Console_PrintfNarrow("Volume: shape tree not read");
    return false;
  }
  v->hasTree = true;
  // The first tree word counts inner nodes: n of them have n + 1 leaves,
  // and none a single leaf. Leaf i stands for shape i, so a tree over
  // another number of leaves is dropped; the shapes answer alone.
  const uint64_t leaves = v->tree.nodeCount == 0 ? 1 : uint64_t(v->tree.nodeCount) + 1;
  if (leaves != v->shapeCount) {
    Console_PrintfNarrow("Volume: shape tree of %u leaves over %u shapes dropped", uint32_t(leaves - 1) + 1u,
                         v->shapeCount);
    VolumeDropTree(v);
  }
  return true;
}

// Writes version 1 in the order Volume_Load reads it. Empty slots go out as type 0, which keeps
// the leaf numbering intact.
bool Volume_Save(const Volume* v, ChunkWriter* s) {
  ChunkWriter_WriteU32(s, 1);
  ChunkWriter_WriteU32(s, v->hasTree ? 1u : 0u);
  ChunkWriter_WriteU32(s, v->shapeCount);
  for (uint32_t i = 0; i < v->shapeCount; ++i) {
    const VolumeShape* shape = v->shapes[i];
    ChunkWriter_WriteU32(s, shape ? shape->GetShapeType() : 0u);
    if (shape) shape->Save(s);
  }
  if (v->hasTree && !PackedAabbTree_Write(&v->tree, s)) return false;
  return s->state != kChunkFailed;
}

// The count comes from the caller, not from the stream, and is checked against 40 bytes a box (ten
// floats) before anything is allocated. Existing shapes stay and the boxes are added to them, even
// when the final check answers false.
bool Volume_LoadLegacyBoxes(Volume* v, ChunkReader* s, uint32_t count) {
  if (!ChunkBody_CountFits(s, count, 40, "volume box count larger than the data; refused")) return false;
  for (uint32_t i = 0; i < count; ++i) {
    VolumeBox* b = new VolumeBox;
    b->box.minX = ChunkBody_F32(s);
    b->box.maxX = ChunkBody_F32(s);
    b->box.minY = ChunkBody_F32(s);
    b->box.maxY = ChunkBody_F32(s);
    b->box.minZ = ChunkBody_F32(s);
    b->box.maxZ = ChunkBody_F32(s);
    b->rotation.x = ChunkBody_F32(s);
    b->rotation.y = ChunkBody_F32(s);
    b->rotation.z = ChunkBody_F32(s);
    b->rotation.w = ChunkBody_F32(s);
    Volume_AddShape(v, b);
  }
  return ChunkBody_Ok(s);
}

void Volumes_InstallService() { VolumeService_Install(&g_volumeReaderService); }
