/*
 * Closes a stored set of waypoint links while the volume runs and opens them again when it stops,
 * is destroyed or has its updates disabled. Load fills the boxes and links, InitialiseState
 * applies the first state, and the activation callbacks follow later changes. They all end in
 * BlockerSetBlocked, where the kWaypointBlockerBlocked flag remembers whether the links are
 * currently closed. The work happens on these events alone, so the volume is kept out of the
 * update set.
 */
#include "entity/engine_classes/misc/waypoint_blocker_volume.h"

#include <new>

#include "app/console.h"
#include "entity/core/entity_set.h"
#include "entity/objects/physical/physical_services.h"
#include "foundation/memory/heap.h"
#include "foundation/navigation/waypoint_table.h"
#include "foundation/streams/chunk_stream.h"
#include "network/base/net_message.h"

namespace {
constexpr uint16_t kBlockerMessageActivate = 3;

ClassObjectTable* WaypointBlockerTable() {
  static ClassObjectTable table;
  // The static initialiser runs ClassObjectTable_Init once, on the first call, so the table is
  // ready however early the first blocker is constructed.
  static bool made = ClassObjectTable_Init(&table, 16);
  (void)made;
  return &table;
}

// The blocker has no per-frame work.
void BlockerLeaveUpdateSet(WaypointBlockerVolume* v) {
  // The registration flag is tested first, so a repeated call does nothing.
  if (v->regFlags & kEntityRegInUpdateSet) {
    EntitySet_RemoveEntityBoth(EntitySets_Update(), v);
    v->regFlags &= ~kEntityRegInUpdateSet;
  }
}

// Links are stored as plain indices, so both are checked against the waypoint table in force now,
// which may be empty or smaller than the saved data expects.
bool BlockerLinkExists(const WaypointBlockerLink& l) {
  const WaypointTable* t = WaypointTable_Get();
  return t->waypoints && l.waypoint < t->count && t->waypoints[l.waypoint].links &&
         l.link < t->waypoints[l.waypoint].linkCount;
}

void BlockerReadBoxes(WaypointBlockerVolume* v, ChunkReader* r) {
  // Drops the boxes of an earlier load, so loading twice does not leak them.
  Heap_Free(v->boxes);
  v->boxes = nullptr;
  int32_t count = 0;
  ChunkReader_ReadI32(r, &count);
  v->boxCount = 0;
  if (count <= 0) return;
  // The count comes from the stream, so it is checked against the bytes left before anything is
  // allocated. The product is taken in 64 bits, where a huge count cannot wrap to a small size.
  if (uint64_t(count) * sizeof(WaypointBlockerBox) > ChunkReader_BytesAvailable(r)) {
    Console_PrintfNarrow("WaypointBlockerVolume %u: %d boxes past the end of its data dropped", v->guid, count);
    ChunkReader_SkipChecked(r, uint32_t(ChunkReader_BytesAvailable(r) & 0xFFFFFFFFu));
    return;
  }
  v->boxes = static_cast<WaypointBlockerBox*>(Heap_AllocArray(sizeof(WaypointBlockerBox), uint64_t(count)));
  if (!v->boxes) return;
  v->boxCount = count;
  for (int32_t i = 0; i < count; ++i) {
    for (float& f : v->boxes[i].bounds) ChunkReader_ReadF32(r, &f);
    for (float& f : v->boxes[i].rotation) ChunkReader_ReadF32(r, &f);
  }
}

void BlockerReadLinks(WaypointBlockerVolume* v, ChunkReader* r, uint32_t count) {
  Heap_Free(v->blockedLinks);
  v->blockedLinks = nullptr;
  v->linkCount = 0;
  if (count == 0) return;
  // A link takes 4 bytes in the stream, two 16-bit indices, so 3 links need 12 bytes left.
  if (uint64_t(count) * 4 > ChunkReader_BytesAvailable(r)) {
    Console_PrintfNarrow("WaypointBlockerVolume %u: %u links past the end of its data dropped", v->guid, count);
    ChunkReader_SkipChecked(r, uint32_t(ChunkReader_BytesAvailable(r) & 0xFFFFFFFFu));
    return;
  }
  v->blockedLinks = static_cast<WaypointBlockerLink*>(Heap_AllocArray(sizeof(WaypointBlockerLink), count));
  if (!v->blockedLinks) return;
  v->linkCount = count;
  for (uint32_t i = 0; i < count; ++i) {
    ChunkReader_ReadU16(r, &v->blockedLinks[i].waypoint);
    ChunkReader_ReadU16(r, &v->blockedLinks[i].link);
  }
}
}  // namespace

namespace {
void BlockerSetBlocked(WaypointBlockerVolume* v, bool blocked, bool report) {
  // Acts only on a change of state, which lets callers pass the wanted state as often as they
  // like.
  if (((v->blockerFlags & kWaypointBlockerBlocked) != 0) == blocked) return;
  for (uint32_t i = 0; i < v->linkCount; ++i) {
    const WaypointBlockerLink& l = v->blockedLinks[i];
    if (!BlockerLinkExists(l)) {
      if (report)
        Console_PrintfNarrow("WaypointBlockerVolume %u: waypoint %u has no link %u; skipped", v->guid,
                           uint32_t(l.waypoint), uint32_t(l.link));
      continue;
    }
    // Links that do not exist are skipped one by one; the rest are still switched and the flag
    // below changes either way.
    Waypoint_SetLinkBlocked(l.waypoint, l.link, blocked);
  }
  if (blocked) v->blockerFlags |= kWaypointBlockerBlocked;
  else v->blockerFlags &= ~kWaypointBlockerBlocked;
}
}  // namespace

WaypointBlockerVolume::WaypointBlockerVolume(EntityGuid id, uint16_t cls) : OrientedVolume(cls, id) {
  ClassObjectTable_Insert(WaypointBlockerTable(), this);
}

WaypointBlockerVolume::~WaypointBlockerVolume() {
  // A blocker that goes while blocking frees its links, so they do not stay
  // closed for the rest of the level.
  BlockerSetBlocked(this, false, false);
  ClassObjectTable_Remove(WaypointBlockerTable(), this);
  // Freed only after the links were opened above, since that step reads blockedLinks.
  Heap_Free(boxes);
  Heap_Free(blockedLinks);
}

// Answers null when memory runs out, instead of throwing.
Entity* WaypointBlockerVolume_Create(EntityGuid guid) { return new (std::nothrow) WaypointBlockerVolume(guid); }


void WaypointBlockerVolume_SetBlocked(WaypointBlockerVolume* v, bool blocked) { BlockerSetBlocked(v, blocked, true); }

void WaypointBlockerVolume::DisableUpdates() {
  // Without updates the volume must not go on holding links closed, so they are opened before the
  // base class takes over.
  WaypointBlockerVolume_SetBlocked(this, false);
  OrientedVolume::DisableUpdates();
}

void WaypointBlockerVolume::InitialiseState() {
  // The saved active bit is applied first because the blocking state on the next line is read from
  // whether the entity runs.
  EntityCore_SetActive(this, (ownState & 1) != 0);
  WaypointBlockerVolume_SetBlocked(this, EntityCore_IsRunning(this));
  // Comes last, so that a place in the update set gained during activation is given up again.
  BlockerLeaveUpdateSet(this);
}

bool WaypointBlockerVolume::HandleMessage(NetMessage* message) {
  const bool handled = Trigger_HandleMessage(this, message);
  if (message && message->type == kBlockerMessageActivate) {
    BlockerLeaveUpdateSet(this);
    // Activation counts as handled whatever the trigger code answered.
    return true;
  }
  return handled;
}

// Both callbacks ask EntityCore_IsRunning instead of assuming a state, so a blocker that was
// activated but does not run leaves its links open.
void WaypointBlockerVolume::OnActivate() { WaypointBlockerVolume_SetBlocked(this, EntityCore_IsRunning(this)); }
void WaypointBlockerVolume::OnDeactivate() { WaypointBlockerVolume_SetBlocked(this, EntityCore_IsRunning(this)); }

void WaypointBlockerVolume::OnDestroyMessage() {
  RequestDestroy();
  EntityCore_SetActive(this, false);
  // Opens the links at once on deactivation, without waiting for the destructor. If a callback has
  // already done so, this call changes nothing.
  WaypointBlockerVolume_SetBlocked(this, EntityCore_IsRunning(this));
}

// The order and widths of the fields must match what Load reads for the version written here.
void WaypointBlockerVolume::Save(ChunkWriter* w) {
  OrientedVolume_SaveBlock(this, w);
  ChunkWriter_WriteU32(w, kWaypointBlockerVersion);
  ChunkWriter_WriteF32(w, size);
  ChunkWriter_WriteU32(w, uint32_t(boxCount));
  for (int32_t i = 0; i < boxCount; ++i) {
    for (float f : boxes[i].bounds) ChunkWriter_WriteF32(w, f);
    for (float f : boxes[i].rotation) ChunkWriter_WriteF32(w, f);
  }
  ChunkWriter_WriteU32(w, linkCount);
  for (uint32_t i = 0; i < linkCount; ++i) {
    ChunkWriter_WriteU16(w, blockedLinks[i].waypoint);
    ChunkWriter_WriteU16(w, blockedLinks[i].link);
  }
  EngineClass_AlignWrite(w);
}

void WaypointBlockerVolume::Load(ChunkReader* r) {
  OrientedVolume_LoadBlock(this, r);
  uint32_t version = 0;
  ChunkReader_ReadU32(r, &version);
  // Data newer than this code knows is left unread, and the boxes and links stay as they were.
  if (version > kWaypointBlockerVersion) return;
  ChunkReader_ReadF32(r, &size);
  BlockerReadBoxes(this, r);
  // Version 2 stores the link count in 32 bits. Older data has a single byte, so at most 255
  // links, followed by a 32-bit value that is read only to step over it.
  if (version == 2) {
    uint32_t count = 0;
    ChunkReader_ReadU32(r, &count);
    BlockerReadLinks(this, r, count);
  } else {
    uint8_t count = 0;
    ChunkReader_ReadU8(r, &count);
    BlockerReadLinks(this, r, count);
    uint32_t ignored = 0;
    ChunkReader_ReadU32(r, &ignored);
  }
  // Version 0 data carries no alignment padding at its end, so none is skipped for it.
  if (version >= 1) EngineClass_AlignRead(r);
}
