// The frame's render queue of model draws. While the queue is open a model
// draw only records a 32-byte entry; the flush sorts the entries and draws
// the opaque ones grouped by model (rigid multi-part models part by part,
// batched), and the transparent flush draws the blended and fading ones
// from far to near.
//
//   RenderQueue_Begin();                       // render step 0x8E62F095
//   RenderQueue_Submit(instance, arg, flags);  // from the model draws
//   RenderQueue_Flush();                       // render step 0x6C4D25CE
//   RenderQueue_FlushTransparent();            // render step 0xF1010A25
#pragma once
#include <cstdint>

class ModelInstance;

constexpr uint32_t kRenderQueueStepBegin = 0x8E62F095u;
constexpr uint32_t kRenderQueueStepFlush = 0x6C4D25CEu;
constexpr uint32_t kRenderQueueStepFlushTransparent = 0xF1010A25u;
constexpr uint32_t kRenderQueueArenaBytes = 64 * 1024;
constexpr uint32_t kRenderQueueMaxEntries = 512;

enum RenderQueueKind : int32_t { kQueueSkinned = 1, kQueueRigid = 2 };

struct RenderQueueEntry {
  int32_t kind;
  uint32_t sortKey;
  uint32_t groupKey;  // the model's name hash, 0 for transparent entries
  uint32_t pad;
  ModelInstance* instance;
  int32_t argument;
  uint32_t flags;
};
static_assert(sizeof(RenderQueueEntry) == 32, "queue entries are 32 bytes");

// What the queue asks of a model instance and how it draws one: the model
// draw of the scene renderer (the default knows no instance and draws
// nothing).
struct RenderQueueItemInfo {
  int32_t kind = kQueueRigid;
  uint32_t modelHash = 0;
  bool transparent = false;      // fading, or a blended non-decal material
  float distanceToCamera0 = 0.0f;
  bool secondaryView = false;    // a secondary view with a camera other than camera 0
  uint32_t partCount = 1;
  bool hasRenderData = true;     // the model has a model render-data entry
  bool hasFurtherLod = false;
};
class RenderQueueDrawer {
 public:
  virtual ~RenderQueueDrawer() = default;
  virtual RenderQueueItemInfo Describe(ModelInstance* /*instance*/) { return RenderQueueItemInfo{}; }
  // ModelInstance_UpdateSkinning with the queue closed to this draw.
  virtual void Draw(ModelInstance* /*instance*/, int32_t /*argument*/, uint32_t /*flags*/) {}
  virtual void BeginBatch(uint32_t /*parts*/, uint32_t /*instances*/) {}
  virtual void EndBatch() {}
  // After a group of entries was drawn: what follows each drawn model (its
  // decals), once per group.
  virtual void AfterGroup(RenderQueueEntry* const* /*entries*/, uint32_t /*count*/) {}
};
void RenderQueue_SetDrawer(RenderQueueDrawer* drawer);  // null: the default

// Game code that draws some objects itself: Filter answering true drops a
// submission; the flush calls tell it when the queue drew.
class RenderQueueListener {
 public:
  virtual ~RenderQueueListener() = default;
  virtual bool Filter(ModelInstance* /*instance*/, uint32_t /*flags*/) { return false; }
  virtual void OnFlush() {}
  virtual void OnFlushTransparent() {}
  RenderQueueListener* nextFilter = nullptr;
  RenderQueueListener* nextFlush = nullptr;
  bool registeredForFlush = false;
};
void RenderQueueListener_Register(RenderQueueListener* listener);

struct RenderQueueState {
  bool open = false;
  uint32_t count = 0;
  uint32_t arenaOffset = 0;
  int32_t firstTransparent = -1;
  bool flushingTransparent = false;
  bool flushing = false;  // either flush is drawing its entries
};
const RenderQueueState* RenderQueue_State();
// The sorted entries of the current cycle (tests and the console trace).
const RenderQueueEntry* RenderQueue_Entry(uint32_t index);

void RenderQueue_Begin();
void RenderQueue_Submit(ModelInstance* instance, int32_t argument, uint32_t flags);
void RenderQueue_Flush();
void RenderQueue_FlushTransparent();
// Empties the queue of its entries (the render world's reset between
// levels); the listeners stay linked.
void RenderModel_ResetQueues();
// Empties the queue and unlinks every listener (shutdown, tests).
void RenderQueue_Reset();
// Entries submitted in each frame so far (the console trace).
uint32_t RenderQueue_FrameSubmissions();
