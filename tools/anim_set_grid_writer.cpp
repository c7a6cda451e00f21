/*
 * Turns a grid description into one chunk: the grid's counts, then a presence flag per cell in
 * state, posture, speed order, with an entry reference after each set flag. The reference writer
 * has the body writer lay out the entry by its kind, and cells and regions both end up in the same
 * clip writer. Stored counts and sizes can be made to differ from the data that follows.
 */
#include "tools/anim_set_grid_writer.h"

#include "tools/chunk_builder.h"

namespace {
// The two version words lead, so a clip takes 24 bytes in version 0, 28 in version 1 and 36 in
// version 2.
void PasdWriteClip(ChunkBuilder& b, const PasdClipDesc& c) {
  b.U32(c.version).U32(c.entryVersion);
  b.U32(c.animation).F32(c.speedFactor).U32(c.word1).U32(c.word2);
  if (c.version >= 1) b.U32(c.flags);
  if (c.version >= 2) b.F32(c.angleA).F32(c.angleB);
}

void PasdWriteCell(ChunkBuilder& b, const PasdEntryDesc& e) {
  b.U32(e.cellVersion);
  PasdWriteClip(b, e.clip);
  b.U32(e.holdingAnim).U32(e.itemPoseAnim).F32(e.poseMin).F32(e.poseMax);
  b.U32(e.cellWords[0]).U32(e.cellWords[1]).U32(e.cellWords[2]);
  if (e.cellVersion >= 1) b.I32(e.tag);
}

void PasdWriteRegion(ChunkBuilder& b, const PasdRegionDesc& r) {
  b.U32(r.version).F32(r.coreMin).F32(r.coreMax);
  // The override changes only the stored number: itemCount 5 with two items stores 5 and still
  // writes two.
  b.U32(r.itemCount >= 0 ? uint32_t(r.itemCount) : uint32_t(r.items.size()));
  b.U32(r.holdingAnim).U32(r.itemPoseAnim).F32(r.poseMin).F32(r.poseMax);
  b.U32(r.words[0]).U32(r.words[1]).U32(r.words[2]).U32(r.leanA).U32(r.leanB);
  for (const PasdItemDesc& item : r.items) {
    b.F32(item.keyAngle).U32(item.word).U32(item.version);
    PasdWriteClip(b, item.clip);
  }
}

// A non-zero classHash wins over the kind, so the class word can name another layout than the body
// has. Zero can't be stored this way, as it selects the kind's own class.
uint32_t PasdClassOf(const PasdEntryDesc& e) {
  if (e.classHash) return e.classHash;
  switch (e.kind) {
    case kPasdCellEx: return kPasdCellExClass;
    case kPasdRegionSet: return kPasdRegionSetClass;
    case kPasdRaw: return 0x0BADC1A5;
    default: return kPasdCellClass;
  }
}
}  // namespace

void PasdWriter_EntryBody(ChunkBuilder& b, const PasdEntryDesc& e) {
  switch (e.kind) {
    case kPasdCell:
      PasdWriteCell(b, e);
      break;
    case kPasdCellEx:
      b.U32(e.cellExVersion);
      PasdWriteCell(b, e);
      for (uint32_t w : e.extraWords) b.U32(w);
      // Version 0 therefore has seven words after the cell, later versions six.
      if (e.cellExVersion == 0) b.U32(e.droppedWord);
      break;
    case kPasdRegionSet:
      b.U32(e.setVersion).U32(e.setEntryVersion).U32(e.setWord);
      b.U32(e.regionCount >= 0 ? uint32_t(e.regionCount) : uint32_t(e.regions.size()));
      for (const PasdRegionDesc& r : e.regions) PasdWriteRegion(b, r);
      if (e.setVersion >= 1) b.I32(e.tag);
      break;
    case kPasdRaw:
      if (!e.raw.empty()) b.Bytes(e.raw.data(), uint32_t(e.raw.size()));
      break;
  }
}

void PasdWriter_EntryReference(ChunkBuilder& b, const PasdEntryDesc& e) {
  const uint32_t cls = PasdClassOf(e);
  b.U32(e.format).U32(cls);
  // Other formats consist of these two words alone, whatever the entry holds.
  if (e.format != 1 && e.format != 2) return;
  if (cls == 0) return;
  // Built apart because format 2 stores the size ahead of the body. A byteSize override replaces
  // that number but neither cuts nor pads the bytes.
  ChunkBuilder body;
  PasdWriter_EntryBody(body, e);
  if (e.format == 2) b.U32(e.byteSize >= 0 ? uint32_t(e.byteSize) : body.Size());
  if (body.Size()) b.Bytes(body.Bytes().data(), body.Size());
}

void PasdWriter_Body(ChunkBuilder& b, const PasdGridDesc& g) {
  b.Bool(g.present);
  if (!g.present) return;
  b.U32(g.gridId).U32(g.stateCount).U32(g.postureCount).U32(g.speedCount);
  // The counts above are stored as given and only the loops are capped: a stateCount of 40 is
  // stored as 40, but 16 states are written.
  const uint32_t ns = g.stateCount < 16 ? g.stateCount : 16;
  const uint32_t np = g.postureCount < 16 ? g.postureCount : 16;
  const uint32_t nv = g.speedCount < 16 ? g.speedCount : 16;
  int64_t written = 0;
  for (uint32_t s = 0; s < ns; ++s)
    for (uint32_t p = 0; p < np; ++p)
      for (uint32_t v = 0; v < nv; ++v) {
        // The limit counts absent cells too and stops before the next flag, so a limit of 3 leaves
        // three flags and 0 leaves none.
        if (g.cellLimit >= 0 && written >= g.cellLimit) return;
        ++written;
        const PasdCellDesc* found = nullptr;
        // The search runs to the end of the list, so the last of several cells with the same
        // position wins. A cell outside the loop ranges is never written.
        for (const PasdCellDesc& c : g.cells)
          if (c.state == s && c.posture == p && c.speed == v) found = &c;
        b.Bool(found != nullptr);
        if (found) PasdWriter_EntryReference(b, found->entry);
      }
}

ChunkBuilder& PasdWriter_Chunk(ChunkBuilder& b, const PasdGridDesc& g) {
  b.Begin("pasd", g.chunkVersion, 0);
  PasdWriter_Body(b, g);
  return b.End();
}

// The grid keeps its default counts, so state must be below 4 and posture below 11 for the cells
// to be written.
PasdGridDesc PasdWriter_Sample(uint32_t gridId, uint32_t state, uint32_t posture) {
  PasdGridDesc g;
  g.gridId = gridId;
  for (uint32_t v = 0; v < 4; ++v) {
    PasdCellDesc c{state, posture, v, {}};
    c.entry.clip.animation = 0xA0000000u + v;
    c.entry.clip.speedFactor = 1.0f + float(v);
    c.entry.tag = int32_t(v);
    if (v == 2) {
      c.entry.kind = kPasdRegionSet;
      c.entry.setWord = 2;
      for (uint32_t r = 0; r < 2; ++r) {
        PasdRegionDesc region;
        region.coreMin = r == 0 ? 0.0f : 3.1415927f;
        region.coreMax = r == 0 ? 3.1415927f : 6.2831855f;
        region.holdingAnim = 0xB0000000u + r;
        region.leanA = 0xC0000000u + r;
        for (uint32_t i = 0; i < 3; ++i) {
          PasdItemDesc item;
          // Items lie a quarter turn apart from the region's start: region 1 gets pi, 1.5 pi and 2
          // pi, ending on its coreMax.
          item.keyAngle = region.coreMin + 1.5707964f * float(i);
          item.word = i;
          item.clip.animation = 0xD0000000u + r * 16 + i;
          region.items.push_back(item);
        }
        c.entry.regions.push_back(region);
      }
    }
    g.cells.push_back(c);
  }
  return g;
}

std::vector<std::vector<uint8_t>> PasdWriter_FuzzSeeds() {
  std::vector<std::vector<uint8_t>> seeds;
  for (uint32_t kind = 0; kind < 3; ++kind) {
    PasdGridDesc g = PasdWriter_Sample(0x100 + kind, kind, kind * 3);
    // The second seed turns its plain cells into extended ones; the region set at speed 2 stays as
    // it is.
    for (PasdCellDesc& c : g.cells)
      if (c.entry.kind == kPasdCell && kind == 1) c.entry.kind = kPasdCellEx;
    ChunkBuilder b;
    b.FileHeader();
    PasdWriter_Chunk(b, g);
    b.EndMarker();
    seeds.push_back(b.Take());
  }
  return seeds;
}
