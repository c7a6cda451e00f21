/*
 * Collects model draws into a fixed arena during an open cycle and replays them in sorted order.
 * Begin empties the state, Submit appends entries, Flush closes the queue, sorts and draws the
 * opaque part, and FlushTransparent draws the rest and empties the list. The sort key's top bit
 * separates the two parts, and the first blended index found by Flush is what the second step
 * starts from. All state is file-wide and unlocked, so calls must not overlap. Drawing goes
 * through a replaceable drawer, and listeners are told after each flush.
 */
#include "render/scene/queue/render_queue.h"

#include <algorithm>

namespace {

RenderQueueDrawer g_defaultDrawer;
RenderQueueDrawer* g_drawer = &g_defaultDrawer;
RenderQueueListener* g_filterList = nullptr;
RenderQueueListener* g_flushList = nullptr;

RenderQueueState g_state;
// With 32-byte entries, 512 of them take 16,384 of the 65,536 bytes, so the entry count runs out
// before the arena does.
alignas(16) uint8_t g_arena[kRenderQueueArenaBytes];
RenderQueueEntry* g_entries[kRenderQueueMaxEntries];
// Begin does not clear this; it counts on across cycles until one of the two resets.
uint32_t g_frameSubmissions = 0;

bool EntryLess(const RenderQueueEntry* a, const RenderQueueEntry* b) {
  if (a->sortKey != b->sortKey) return a->sortKey < b->sortKey;
  return a->groupKey < b->groupKey;
}

void DrawEntry(const RenderQueueEntry* e) {
  if (e->kind == kQueueSkinned || e->kind == kQueueRigid) g_drawer->Draw(e->instance, e->argument, e->flags);
}

// The cap keeps the value within int32_t: 2,000,000 times 1000 is below 2,147,483,647. It also
// leaves the top bit clear for marking blended entries.
uint32_t NearKey(float distance) { return uint32_t(int32_t(std::min(distance, 2000000.0f) * 1000.0f)); }

void DrawGroupEntries(uint32_t first, uint32_t count);
void DrawGroup(uint32_t first, uint32_t count) {
  DrawGroupEntries(first, count);
  g_drawer->AfterGroup(g_entries + first, count);
}

void DrawGroupEntries(uint32_t first, uint32_t count) {
  RenderQueueEntry** group = g_entries + first;
  if (group[0]->kind == kQueueRigid) {
    const RenderQueueItemInfo info = g_drawer->Describe(group[0]->instance);
    // Nothing of the group is drawn without render data, yet DrawGroup still calls AfterGroup for
    // it.
    if (!info.hasRenderData) return;
    // One instance of a multi-part model skips batching and is drawn once below. Otherwise each
    // part goes over all instances: 3 parts and 4 instances make 12 draws.
    if (!(count == 1 && info.partCount > 1)) {
      g_drawer->BeginBatch(info.partCount, count);
      for (uint32_t part = 0; part < info.partCount; ++part) {
        // The sort keys are overwritten with distances here. That is harmless to the flush, which
        // has already passed these entries and compares runs by group key and kind.
        if (!info.secondaryView && info.hasFurtherLod) {
          // Near first, so the nearer copies fill depth before the far ones.
          for (uint32_t i = 0; i < count; ++i)
            group[i]->sortKey = NearKey(g_drawer->Describe(group[i]->instance).distanceToCamera0);
          std::stable_sort(group, group + count, [](const RenderQueueEntry* a, const RenderQueueEntry* b) {
            return a->sortKey < b->sortKey;
          });
        }
        for (uint32_t i = 0; i < count; ++i) DrawEntry(group[i]);
      }
      g_drawer->EndBatch();
      return;
    }
  }
  for (uint32_t i = 0; i < count; ++i) DrawEntry(group[i]);
}

void CallFlushListeners(bool transparent) {
  for (RenderQueueListener* l = g_flushList; l; l = l->nextFlush) transparent ? l->OnFlushTransparent() : l->OnFlush();
}

void DrawTransparentPart() {
  g_state.flushing = true;
  for (uint32_t i = uint32_t(g_state.firstTransparent); i < g_state.count; ++i) {
    DrawEntry(g_entries[i]);
    // Blended entries are followed up one at a time, because their distance order must not be
    // broken by grouping.
    g_drawer->AfterGroup(g_entries + i, 1);
  }
  g_state.flushing = false;
}

RenderQueueEntry* AllocateEntry() {
  // The 513th submission of a cycle lands here.
  if (g_state.count >= kRenderQueueMaxEntries ||
      g_state.arenaOffset + sizeof(RenderQueueEntry) > kRenderQueueArenaBytes) {
    // A full cycle draws now, its blended part included, so that no
    // submission is lost; the new entry starts a fresh cycle.
    RenderQueue_Flush();
    if (g_state.count && g_state.firstTransparent >= 0) DrawTransparentPart();
    RenderQueue_Begin();
  }
  RenderQueueEntry* e = reinterpret_cast<RenderQueueEntry*>(g_arena + g_state.arenaOffset);
  g_state.arenaOffset += sizeof(RenderQueueEntry);
  g_entries[g_state.count++] = e;
  return e;
}

}  // namespace

void RenderQueue_SetDrawer(RenderQueueDrawer* drawer) { g_drawer = drawer ? drawer : &g_defaultDrawer; }

// Calling this repeatedly is fine. The filter link lasts until RenderQueue_Reset, but the flush
// link is removed by each RenderQueue_FlushTransparent, so a listener must register again to hear
// the next flushes.
void RenderQueueListener_Register(RenderQueueListener* listener) {
  bool linked = false;
  for (RenderQueueListener* l = g_filterList; l; l = l->nextFilter) linked = linked || l == listener;
  if (!linked) {
    listener->nextFilter = g_filterList;
    g_filterList = listener;
  }
  if (!listener->registeredForFlush) {
    listener->nextFlush = g_flushList;
    g_flushList = listener;
    listener->registeredForFlush = true;
  }
}

const RenderQueueState* RenderQueue_State() { return &g_state; }
const RenderQueueEntry* RenderQueue_Entry(uint32_t index) {
  return index < g_state.count ? g_entries[index] : nullptr;
}

void RenderQueue_Begin() {
  g_state = RenderQueueState();
  g_state.open = true;
}

void RenderQueue_Submit(ModelInstance* instance, int32_t argument, uint32_t flags) {
  if (!g_state.open) return;
  if (g_filterList && g_filterList->Filter(instance, flags)) return;
  const RenderQueueItemInfo info = g_drawer->Describe(instance);
  if (!info.transparent) {
    RenderQueueEntry* e = AllocateEntry();
    *e = RenderQueueEntry{info.kind, uint32_t(info.kind) << 16, info.modelHash, 0, instance, argument, flags};
  } else {
    // Blended draws need bit 0 of the argument and are dropped in a secondary view. Inverting the
    // distance sorts far before near: 20 units give 0xFFFFB1DF, which precedes 0xFFFFD8EF for 10
    // units.
    if (!(argument & 1) || info.secondaryView) return;
    RenderQueueEntry* e = AllocateEntry();
    *e = RenderQueueEntry{info.kind, ~NearKey(info.distanceToCamera0) | 0x80000000u, 0, 0, instance, 1, flags};
  }
  ++g_frameSubmissions;
}

void RenderQueue_Flush() {
  if (!g_state.open) return;
  // Closed before drawing, so a submission made from inside a draw is refused instead of changing
  // the list being walked.
  g_state.open = false;
  if (g_state.count == 0) {
    CallFlushListeners(false);
    return;
  }
  // The stable sort keeps submission order among entries with equal keys.
  std::stable_sort(g_entries, g_entries + g_state.count, &EntryLess);
  g_state.flushing = true;
  uint32_t runStart = 0, runLength = 0;
  for (uint32_t i = 0; i < g_state.count; ++i) {
    const RenderQueueEntry* e = g_entries[i];
    // The top bit marks the first blended entry; everything after it is blended too.
    if (int32_t(e->sortKey) < 0) {
      if (g_state.firstTransparent < 0) g_state.firstTransparent = int32_t(i);
      break;
    }
    if (runLength && e->groupKey != 0 && e->groupKey == g_entries[runStart]->groupKey &&
        e->kind == g_entries[runStart]->kind) {
      ++runLength;
      continue;
    }
    if (runLength) DrawGroup(runStart, runLength);
    runStart = i;
    runLength = 1;
    // Group key 0 means no grouping, so the entry is drawn at once and no run is left open.
    if (e->groupKey == 0) {
      DrawGroup(i, 1);
      runLength = 0;
    }
  }
  // The last run has no following entry to trigger its draw.
  if (runLength) DrawGroup(runStart, runLength);
  g_state.flushing = false;
  CallFlushListeners(false);
}

void RenderQueue_FlushTransparent() {
  if (g_state.count && g_state.firstTransparent >= 0) {
    g_state.flushingTransparent = true;
    DrawTransparentPart();
  }
  CallFlushListeners(true);
  // Each listener is unlinked completely, so that it can register again for the next cycle.
  while (RenderQueueListener* l = g_flushList) {
    g_flushList = l->nextFlush;
    l->nextFlush = nullptr;
    l->registeredForFlush = false;
  }
  g_state.count = 0;
  g_state.firstTransparent = -1;
  g_state.flushingTransparent = false;
}

void RenderModel_ResetQueues() {
  g_state = RenderQueueState();
  g_frameSubmissions = 0;
}

void RenderQueue_Reset() {
  g_state = RenderQueueState();
  while (RenderQueueListener* l = g_flushList) {
    g_flushList = l->nextFlush;
    l->nextFlush = nullptr;
    l->registeredForFlush = false;
  }
  while (RenderQueueListener* l = g_filterList) {
    g_filterList = l->nextFilter;
    l->nextFilter = nullptr;
  }
  g_frameSubmissions = 0;
}

uint32_t RenderQueue_FrameSubmissions() { return g_frameSubmissions; }
