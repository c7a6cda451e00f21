/*
 * Loads the level's waypoints from a "NAV1" chunk and registers the handler for it.
 * WaypointChunk_Load reads waypoints and links into arrays it still owns, joins them, and takes
 * the box tree and the optional blocks before it publishes the table. The direction table and the
 * groups follow after publishing. The stream is read strictly in file order, so a block that is
 * not used must still be skipped by its exact size.
 */
#include "resources/waypoints/waypoint_chunk.h"

#include <cstring>

#include "foundation/memory/heap.h"
#include "foundation/navigation/waypoint_dir_table.h"
#include "foundation/navigation/waypoint_table.h"
#include "foundation/navigation/waypoint_tree.h"
#include "foundation/text/log_hook.h"
#include "resources/dispatch_internal.h"

namespace {
// Position 12, radius 4, link count 1, area 2, flags 2 and normal index 1, packed without padding.
constexpr uint32_t kWaypointRecordBytes = 22;
constexpr uint32_t kWaypointMaxLinks = 0x200000;

// Owns the arrays until the table is published, so an early return from the loader frees whatever
// was allocated by then.
struct WaypointChunkArrays {
  Waypoint* waypoints = nullptr;
  WaypointLink* links = nullptr;
  uint8_t* states = nullptr;
  ~WaypointChunkArrays() {
    Heap_Free(waypoints);
    Heap_Free(links);
    Heap_Free(states);
  }
};

bool WaypointChunk_Refuse(ChunkReader* s, const char* why) {
  Dispatch_Report(s, "NAV1", why);
  return false;
}

// Hundredths, truncated, kept inside the 16-bit field.
uint16_t WaypointChunk_Hundredths(float v) {
  float h = v * 100.0f;
  // Written as a negation so that NaN also gives 0. For example 1.25 becomes 125, and 700 would be
  // 70000 and is held at 65535.
  if (!(h > 0.0f)) return 0;
  if (h >= 65535.0f) return 65535;
  return uint16_t(h);
}

// The length is 64-bit so that a count times a record size cannot wrap before it is compared with
// the bytes left; only then is it narrowed.
bool WaypointChunk_Skip(ChunkReader* s, uint64_t bytes) {
  if (bytes > ChunkReader_BytesLeft(s)) return false;
  return bytes == 0 || s->Skip(uint32_t(bytes)) == bytes;
}

// Zero bytes up to a multiple of 4 from the chunk's start.
bool WaypointChunk_Align(ChunkReader* s, uint32_t chunkStart) {
  // At offset 10 this skips 2 bytes, at offset 12 none.
  uint32_t rel = s->Tell() - chunkStart;
  return WaypointChunk_Skip(s, (4 - (rel & 3)) & 3);
}

bool WaypointChunk_SkipRecords(ChunkReader* s, uint32_t recordBytes) {
  uint32_t count = 0;
  ChunkReader_ReadU32(s, &count);
  return s->state != kChunkFailed && WaypointChunk_Skip(s, uint64_t(count) * recordBytes);
}
}  // namespace

// A false return means nothing was published. Failures in the blocks read after publishing are
// only reported, and the load still succeeds.
bool WaypointChunk_Load(const ChunkHeader& header, ChunkReader* s) {
  NavSystem* nav = NavSystem_Get();
  if (!nav) return WaypointChunk_Refuse(s, "no navigation service");
  if (WaypointTable_IsLoaded()) return WaypointChunk_Refuse(s, "a waypoint table is already loaded");
  uint32_t version = header.Version();
  if (version < 17 || version > 21) return WaypointChunk_Refuse(s, "version not supported");
  // Read as signed so that a count with the top bit set is refused. The limit of 65535 lets N fit
  // the 16-bit count passed on publishing.
  int32_t n = int32_t(header.Extra(0));
  int32_t b = int32_t(header.Extra(1));
  if (n < 0 || n > 65535 || b < 0) return WaypointChunk_Refuse(s, "waypoint or legacy count out of range");
  uint32_t chunkStart = s->chunkEnd - header.Size();
  uint32_t N = uint32_t(n);

  WaypointChunkArrays a;
  uint32_t L = 0;
  if (N > 0) {
    if (uint64_t(N) * kWaypointRecordBytes > ChunkReader_BytesLeft(s))
      return WaypointChunk_Refuse(s, "waypoint records pass the chunk's end");
    a.waypoints = static_cast<Waypoint*>(Heap_AllocArray(sizeof(Waypoint), N));
    if (!a.waypoints) return WaypointChunk_Refuse(s, "no memory for the waypoints");
    Vec3 origin = nav->OriginPoint();
    uint32_t pastNormals = 0;
    for (uint32_t i = 0; i < N; ++i) {
      uint8_t rec[kWaypointRecordBytes];
      if (!ChunkReader_ReadChecked(s, rec, kWaypointRecordBytes))
        return WaypointChunk_Refuse(s, "waypoint records cut short");
      Waypoint& w = a.waypoints[i];
      // Zeroing leaves the link pointer null for waypoints without links, which the joining loop
      // below passes over.
      std::memset(&w, 0, sizeof(w));
      w.x = origin.x;
      w.y = origin.y;
      w.z = origin.z;
      float radius;
      uint16_t area, flags;
      // Fills x, y and z in one copy, so they must stay adjacent in Waypoint. The area and flags
      // sit at odd offsets, hence the byte copies.
      std::memcpy(&w.x, rec + 0, 12);
      std::memcpy(&radius, rec + 12, 4);
      w.linkCount = rec[16];
      std::memcpy(&area, rec + 17, 2);
      std::memcpy(&flags, rec + 19, 2);
      w.normalIndex = rec[21];
      // The normal table has no row 255: such waypoints stand upright.
      if (w.normalIndex >= kWaypointNormalRows) {
        w.normalIndex = 252;
        ++pastNormals;
      }
      w.areaId = int16_t(area);
      w.flags = flags;
      w.radius = WaypointChunk_Hundredths(radius);
    }
    if (pastNormals)
      Log_Printf("NAV1: %u waypoints name normal 255, past the table; they use the up direction\n", pastNormals);
    ChunkReader_ReadU32(s, &L);
    if (L >= kWaypointMaxLinks) return WaypointChunk_Refuse(s, "too many links");
    if (uint64_t(L) * 8 > ChunkReader_BytesLeft(s)) return WaypointChunk_Refuse(s, "links pass the chunk's end");
    // Room for at least one link, so that a null pointer here means a failed allocation and not an
    // empty list.
    a.links = static_cast<WaypointLink*>(Heap_AllocArray(sizeof(WaypointLink), L ? L : 1));
    a.states = static_cast<uint8_t*>(Heap_Alloc(N));
    if (!a.links || !a.states) return WaypointChunk_Refuse(s, "no memory for the links");
    std::memset(a.states, 0, N);
    for (uint32_t i = 0; i < L; ++i) {
      uint16_t target = 0, flags = 0;
      float cost = 0.0f;
      ChunkReader_ReadU16(s, &target);
      ChunkReader_ReadU16(s, &flags);
      ChunkReader_ReadF32(s, &cost);
      if (target >= N) return WaypointChunk_Refuse(s, "a link names a waypoint past the table");
      // The blocked bit from the file is dropped, so every link starts unblocked.
      a.links[i] = WaypointLink{target, uint16_t(flags & ~kWaypointLinkBlocked), 0, WaypointChunk_Hundredths(cost)};
    }
  }
  if (b != 0) {
    bool ok = true;
    // Two waypoints without links end at a multiple of 4, so each 2-byte entry is followed by 2
    // bytes of padding and 8 bytes are passed.
    for (uint32_t i = 0; ok && i < N; ++i) ok = WaypointChunk_Skip(s, 2) && WaypointChunk_Align(s, chunkStart);
    uint32_t k = 0;
    if (ok) {
      ChunkReader_ReadU32(s, &k);
      // With k = 3 and b = 2 this passes 3 * 2 + 2 * 16 = 38 bytes after the alignment.
      ok = s->state != kChunkFailed && WaypointChunk_Align(s, chunkStart) &&
           WaypointChunk_Skip(s, uint64_t(k) * 2 + uint64_t(uint32_t(b)) * 16);
    }
    if (!ok) return WaypointChunk_Refuse(s, "legacy block passes the chunk's end");
  }
  uint64_t linkSum = 0;
  for (uint32_t i = 0; i < N; ++i) {
    Waypoint& w = a.waypoints[i];
    if (w.linkCount == 0) continue;
    // Links are stored in waypoint order without start indices. Link counts 3, 0 and 2 put the
    // first waypoint at link 0 and the third at link 3, and need L to be at least 5.
    if (linkSum + w.linkCount > L) return WaypointChunk_Refuse(s, "link counts add up past the links");
    w.links = a.links + linkSum;
    linkSum += w.linkCount;
  }
  if (N > 0) {
    WaypointTree_Release();
    bool ok = true;
    if (version <= 19) {
      // The size follows from N alone: 5 waypoints give 24 + 4 * 12 = 72 bytes.
      ok = WaypointChunk_Skip(s, 24 + uint64_t(N - 1) * 12);
    } else if (version == 20) {
      uint32_t count = 0;
      ChunkReader_ReadU32(s, &count);
      // Here the size follows from a stored count, halved and rounded up: 5 gives 24 + 3 * 12 = 60
      // bytes.
      ok = s->state != kChunkFailed && WaypointChunk_Skip(s, 24 + (uint64_t(count) + 1) / 2 * 12);
    } else {
      ok = WaypointTree_Read(s, N);
    }
    if (!ok) return WaypointChunk_Refuse(s, "waypoint box tree refused");
  }
  uint32_t flags = header.Flags();
  if ((flags & 1u) && !NavSystem_ReadQueryObjects(s)) Dispatch_Report(s, "NAV1", "query objects not read");
  if ((flags & 8u) && !NavSystem_ReadQueryLists(s)) Dispatch_Report(s, "NAV1", "query lists not read");
  // An unset flag counts as success. The 8-byte records come first in the stream although their
  // flag bit is the higher one.
  bool skipped = (!(flags & 4u) || WaypointChunk_SkipRecords(s, 8)) && (!(flags & 2u) || WaypointChunk_SkipRecords(s, 24));
  if (!skipped) {
    WaypointTree_Release();  // nothing of a refused chunk stays
    return WaypointChunk_Refuse(s, "skipped records pass the chunk's end");
  }

  WaypointTable_Publish(a.waypoints, uint16_t(N), a.links, L, a.states);
  // The table holds the arrays from here on; clearing the pointers keeps the destructor from
  // freeing them.
  a.waypoints = nullptr;
  a.links = nullptr;
  a.states = nullptr;

  if (version >= 18) {
    WaypointDirTable* dir = nav->DirTable();
    WaypointDirTable passOver;  // keeps the stream in step when the service has none
    if (!WaypointDirTable_Read(dir ? dir : &passOver, s)) Dispatch_Report(s, "NAV1", "direction table not read");
  }
  if (version >= 19 && !WaypointGroups_Read(s)) Dispatch_Report(s, "NAV1", "waypoint groups not read");
  // Versions 17 to 20 had their stored tree skipped above, so one is built once the waypoints are
  // published.
  if (version < 21) NavSystem_RebuildWaypointTree();
  return true;
}

namespace {
class WaypointChunkHandler final : public ChunkHandler {
 public:
  bool HandleChunk(const ChunkHeader& h, ChunkReader* s) override { return WaypointChunk_Load(h, s); }
};
// The dispatcher is given this object's address, so it has static lifetime.
WaypointChunkHandler g_waypointChunkHandler;
}  // namespace

void WaypointChunk_Install() { ChunkDispatcher_Install(ChunkTag("NAV1"), &g_waypointChunkHandler); }
