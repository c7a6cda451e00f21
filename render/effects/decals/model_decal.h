// Model decals: wounds projected onto the skinned meshes of an animated
// model as it is posed at the moment of the hit. The main thread snapshots
// the request and the pose and hands a job through the request ring to the
// worker thread "ObjectDecal_Thread", which cuts the mesh triangles inside
// the decal box and keeps the polygons in bind space, each on one bone; the
// done ring brings the job back, the main thread copies the polygons into
// one shared vertex store and four index rings, and the skinned decal draw
// moves them with the model's bones right after the model is drawn.
//
//   ModelDecalWorker_Init();                 // render-world start-up
//   ModelDecal_Create(request);              // a hit on a body (main thread)
//   ModelDecals_Update();                    // once a frame: upload, expire
//   ModelDecals_BindDrawState();             // a pass's model draws ...
//   ModelDecals_DrawModel(model->decalOldest);
//   ModelDecalWorker_Drain();                // render-world release / reset
//   ModelDecals_DeleteReady();
//   ModelDecalWorker_Release();
//
// The main thread touches a job only before it enters the request ring and
// after it leaves the done ring; the worker only in between.
#pragma once
#include <atomic>
#include <cstdint>

#include "animation/model/model_instance.h"
#include "foundation/math/matrix3.h"
#include "foundation/math/vec.h"
#include "foundation/tasks/semaphore.h"
#include "render/effects/decals/decal_defs.h"

class GpuBuffer;
struct SkinMesh;

constexpr uint32_t kModelDecalRingSlots = 64;
constexpr uint32_t kModelDecalBufferVertices = 1024;
constexpr uint32_t kModelDecalBufferIndices = 3072;
constexpr uint32_t kModelDecalVertexBytes = 52;
constexpr uint32_t kModelDecalStoreVertices = 32768;
constexpr uint32_t kModelDecalBlockIndices = 8192;
constexpr uint32_t kModelDecalIndexBlocks = 4;
constexpr uint32_t kModelDecalCacheEntries = 32;
constexpr uint32_t kModelDecalClipVertices = 16;

// ---- the vertex as the skinned decal vertex shader reads it -------------------
struct ModelDecalVertex {
  float position[4];     // bind space, 1.0
  uint16_t tangent[4];   // half floats: the decal's U axis in model space, 0
  uint16_t binormal[4];  // the decal's V axis negated, in model space, 0
  uint16_t normal[4];    // the mesh normal decoded to [0, 1], 0
  uint16_t texcoord[2];  // atlas u, v
  uint8_t bone[4];       // bone index, 0, 0, 0
  float spawnTime;
};
static_assert(sizeof(ModelDecalVertex) == kModelDecalVertexBytes, "model-decal vertices are 52 bytes");

// One clip vertex: posed world position, bind position, decoded normal,
// atlas u and v.
struct ModelDecalClipVertex {
  float posed[3];
  float bind[3];
  float normal[3];
  float u, v;
};

// ---- the two rings of jobs ------------------------------------------------------
class ModelDecal;
struct PointerRing {
  Semaphore freeSlots;
  Semaphore items;
  uint32_t mask = kModelDecalRingSlots - 1;
  std::atomic<uint32_t> writeCounter{0};
  std::atomic<uint32_t> readCounter{0};
  ModelDecal* slots[kModelDecalRingSlots] = {};
};
void PointerRing_Init(PointerRing* ring);
void PointerRing_Destroy(PointerRing* ring);
void PointerRing_Push(PointerRing* ring, ModelDecal* job);
// Pushes when a slot is free at once (false: nothing pushed).
bool PointerRing_TryPush(PointerRing* ring, ModelDecal* job);
ModelDecal* PointerRing_Pop(PointerRing* ring);
// False (nothing taken) while the ring is empty.
bool PointerRing_TryPop(PointerRing* ring, ModelDecal** out);

// ---- the snapshot and the per-slot results ---------------------------------------
struct ModelDecalSnapshot {
  virtual ~ModelDecalSnapshot();
  PosePalette pose;  // the model's world transform and bone matrices at request time
  Vec3 position{};
  DecalVariant variant{};
  Matrix3 basis = Matrix3_Identity();
  float scale = 1.0f;
  uint32_t meshIds[3] = {};
};

struct ModelDecalBuffer {
  ModelDecalVertex vertices[kModelDecalBufferVertices];
  uint16_t indices[kModelDecalBufferIndices];
  uint32_t vertexCount = 0;
  uint32_t indexCount = 0;
  int32_t materialIndex = 0;
};

// ---- the shared store and index rings ---------------------------------------------
// The ring placement of the store (n = 32768) and of each index block
// (n = 8192): contiguous placements freed strictly in placement order; a
// placement never ends exactly at n.
struct ModelDecalRing {
  uint32_t n = 0;
  uint32_t start = 0;
  uint32_t used = 0;
  uint32_t lastPosition = 0;
  uint32_t lastSize = 0;
};
// The position of a placement of count entries (false: no room).
bool ModelDecalRing_Place(ModelDecalRing* ring, uint32_t count, uint32_t* position);
// The largest block a placement could take.
uint32_t ModelDecalRing_Room(const ModelDecalRing& ring);
// Frees the oldest placement, of count entries.
void ModelDecalRing_FreeOldest(ModelDecalRing* ring, uint32_t count);

struct ModelDecalVertexStore {
  GpuBuffer* gpu = nullptr;
  ModelDecalVertex* cpu = nullptr;  // kModelDecalStoreVertices
  ModelDecalRing ring;
};

struct ModelDecalIndexBlock {
  ModelDecalIndexBlock* next = nullptr;
  ModelDecalIndexBlock* previous = nullptr;
  ModelInstance* model = nullptr;
  uint32_t slot = 0;
  GpuBuffer* gpu = nullptr;
  uint16_t* cpu = nullptr;  // kModelDecalBlockIndices
  ModelDecalRing ring;
};

// One uploaded span of one slot; its destruction frees the spans.
struct ModelDecalDraw {
  virtual ~ModelDecalDraw();
  ModelDecalIndexBlock* block = nullptr;
  ModelDecalVertexStore* store = nullptr;
  uint32_t firstIndex = 0;
  uint32_t firstVertex = 0;
  uint32_t indexCount = 0;
  uint32_t vertexCount = 0;
  int32_t materialIndex = 0;
};

// ---- the decal ---------------------------------------------------------------------
enum ModelDecalState : int32_t { kModelDecalQueued = 0, kModelDecalProjected = 1, kModelDecalReady = 2 };

class ModelDecal {
 public:
  // State 0 (worker): the projection. State 1 (main thread): the upload
  // unless detached, then ready; detached at once when nothing was made.
  virtual void Process() = 0;
  // Leaves the model's list the first time; deletes the decal once it is
  // ready and either the globally oldest or holding no draw records.
  // Answers the state (-1 once deleted).
  virtual int32_t Detach();
  virtual ~ModelDecal();
  virtual bool IsFree() { return false; }

  ModelDecal* globalNewer = nullptr;
  ModelDecal* globalOlder = nullptr;
  ModelDecal* modelNewer = nullptr;
  ModelDecal* modelOlder = nullptr;
  // Written by the worker (0 to 1) while the main thread may read it (only
  // ever acting on 2, which the worker never writes).
  std::atomic<int32_t> state{kModelDecalQueued};
  uint8_t detached = 0;
  ModelInstance* model = nullptr;
  float spawnTime = 0.0f;
  float lifetime = 0.0f;
  ModelDecalSnapshot* snapshot = nullptr;
  ModelDecalBuffer* buffers[3] = {};
  ModelDecalDraw* draws[3] = {};
};

class SkinModelDecal final : public ModelDecal {
 public:
  void Process() override;
  bool IsFree() override { return !draws[0] && !draws[1] && !draws[2]; }
};

// ---- requests and the worker ----------------------------------------------------------
// A decal on the request's model; nothing when its first skeleton slot is
// empty or builds skinning matrices. Main thread.
ModelDecal* ModelDecal_Create(const ModelDecalRequest& request);
void ModelDecalWorker_Init();
void ModelDecalWorker_Drain();
void ModelDecalWorker_Release();
bool ModelDecalWorker_Running();
// One finished job taken from the done ring without waiting and processed
// (false: none was there).
bool ModelDecalWorker_TakeFinished();
// Jobs handed to the worker and not yet finished on the main thread.
uint32_t ModelDecals_Pending();
void ModelDecal_Process(ModelDecal* decal);
int32_t ModelDecal_Detach(ModelDecal* decal);
bool ModelDecal_IsFree(ModelDecal* decal);
// Every decal of the model detached, oldest first, and both ends cleared
// (the model goes away or is rebuilt).
void ModelDecals_DetachModel(ModelInstance* model);

// ---- projection (worker thread) -----------------------------------------------------------
void ModelDecal_Project(ModelDecal* decal);
void ModelDecal_SkinVertex(const SkinMesh& mesh, uint32_t index, const Mat44& matrix, ModelDecalClipVertex* out);
void ModelDecal_LerpVertex(ModelDecalClipVertex* out, const ModelDecalClipVertex& a, const ModelDecalClipVertex& b,
                           float t);
// Keeps the part where n . posed + d >= 0; at most kModelDecalClipVertices out.
uint32_t ModelDecal_ClipByPlane(const ModelDecalClipVertex* in, uint32_t count, ModelDecalClipVertex* out,
                                const Vec3& n, float d);
uint32_t ModelDecal_ClipU(ModelDecalClipVertex* polygon, ModelDecalClipVertex* scratch, uint32_t count);
uint32_t ModelDecal_ClipV(ModelDecalClipVertex* polygon, ModelDecalClipVertex* scratch, uint32_t count);
bool ModelDecal_AppendPolygon(ModelDecalBuffer* buffer, const ModelDecalClipVertex* polygon, uint32_t k,
                              const Vec3& tangent, const Vec3& binormal, float spawnTime, uint32_t bone);
void ModelDecal_PackVertex(ModelDecalVertex* out, const ModelDecalClipVertex& in, const Vec3& tangent,
                           const Vec3& binormal, float spawnTime, uint32_t bone);

// ---- store, upload and drawing (main thread) ----------------------------------------------
void ModelDecalStore_Create();
void ModelDecalStore_Release();
ModelDecalVertexStore* ModelDecals_Store();
ModelDecalIndexBlock* ModelDecalIndexBlocks_Acquire(ModelInstance* model, uint32_t slot);
ModelDecalIndexBlock* ModelDecalIndexBlocks_First();
void ModelDecal_Upload(ModelDecal* decal, uint32_t slot);
void ModelDecals_Update();
// Every ready decal detached from the oldest end (stopping at the first not
// ready).
void ModelDecals_DeleteReady();
void ModelDecals_BindDrawState();
void ModelDecals_DrawModel(ModelDecal* oldest);
void ModelDecal_Draw(ModelDecal* decal, uint32_t* covered);
uint32_t ModelDecalDraw_Draw(ModelDecalDraw* record, uint32_t slot, ModelDecal* next);
// The global list's ends and its length (tests and the live-object report).
ModelDecal* ModelDecals_Oldest();
ModelDecal* ModelDecals_Newest();
uint32_t ModelDecals_LiveCount();
// Under "Render.Decals.Trace" the uploads and the draws print a line each.
bool ModelDecals_Trace();
