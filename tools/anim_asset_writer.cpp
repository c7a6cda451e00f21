/*
 * Writes animation asset descriptions field by field into a chunk, with the stored version numbers
 * deciding which fields follow. The chunk function picks the old or new list layout from the
 * header version, the asset function writes the kind word and a variation set's outer record, and
 * both kinds share one sequence writer that calls the clip writer. The order of the writes is the
 * format, so none can be moved.
 */
#include "tools/anim_asset_writer.h"

#include "tools/chunk_builder.h"


void AnimAssetWriter_Clip(ChunkBuilder& b, const AxatClipSpec& c) {
  if (c.weighted) b.U32(c.weightedVersion);
  const uint32_t v = c.version;
  b.U32(v);
  // Nothing follows such a version, not even the weight of a weighted clip.
  if (v >= 10) return;
  b.U32(c.flags);
  if (v > 2) b.U32(c.loopValue);
  if (v >= 3) b.U32(c.blendKind);
  if (v != 0) b.F32(c.blendTime);
  if (v >= 8) b.U32(c.fadeInEase);
  if (v >= 5) b.F32(c.fadeOutTime);
  if (v >= 8) b.U32(c.fadeOutEase);
  if (v >= 5) b.F32(c.weightMin).F32(c.weightMax);
  b.U32(c.fixedAnimId).U32(c.extra);
  if (v == 3) b.U32(0);
  // A plain version 1 clip is thus version, flags, blend time, fixed id, extra and two zeros: 7
  // words.
  if (v < 2) b.U32(0).U32(0);
  if (v >= 7) {
    b.U32(uint32_t(c.tags.size()));
    for (uint32_t t : c.tags) b.U32(t);
  }
  if (c.weighted) b.F32(c.weight);
}

namespace {
void AxatWriterSequence(ChunkBuilder& b, const AxatAssetSpec& a, bool legacy) {
  if (legacy) b.U32(a.legacyWord);
  const uint32_t v = a.version;
  b.U32(v);
  if (v < 2 || v > 6) return;
  b.U32(a.id).String(a.name.c_str());
  if (v >= 4) {
    b.U32(uint32_t(a.tags.size()));
    for (uint32_t t : a.tags) b.U32(t);
  }
  b.U32(uint32_t(a.clips.size()));
  // Taken by value so that the asset's kind can set the weighted flag; the flag in the caller's
  // clip is ignored.
  for (AxatClipSpec c : a.clips) {
    c.weighted = a.variation;
    AnimAssetWriter_Clip(b, c);
  }
  b.U32(uint32_t(a.rows.size()));
  for (const AxatRowSpec& r : a.rows) {
    // Version 2 rows have no fixed byte: the id is written even for a tag row, and its tags are
    // dropped.
    if (v == 2) {
      b.U32(r.assetId);
      continue;
    }
    b.U8(r.fixed ? 1 : 0);
    if (r.fixed) {
      b.U32(r.assetId);
      continue;
    }
    b.U32(uint32_t(r.tags.size()));
    for (uint32_t t : r.tags) b.U32(t);
  }
  if (v >= 5) {
    b.U8(a.hasExit ? 1 : 0);
    if (a.hasExit) {
      AxatClipSpec c = a.exitClip;
      c.weighted = a.variation;
      AnimAssetWriter_Clip(b, c);
    }
  }
  if (v == 6) b.U32(a.propSetKey);
}
}  // namespace

void AnimAssetWriter_Asset(ChunkBuilder& b, const AxatAssetSpec& a, bool newList, uint32_t /*headerVersion*/) {
  if (newList) b.U32(a.variation ? 1 : 0);
  else b.U32(a.variation ? 3 : a.oldKind);
  // A variation set's inner sequence goes without the legacy word in both list layouts.
  const bool legacy = !newList && !a.variation;
  if (!a.variation) {
    AxatWriterSequence(b, a, legacy);
    return;
  }
  const uint32_t w = a.variationVersion;
  b.U32(w);
  if (w > 3) return;
  AxatWriterSequence(b, a, false);
  b.F32(a.delayMax).F32(a.delayMin).F32(a.totalWeight);
  if (w >= 2) b.U32(a.selectMode);
  if (w >= 3) b.F32(a.fadeStartDistance).F32(a.maxDistance).U8(a.hasMaxDistance ? 1 : 0);
}

ChunkBuilder& AnimAssetWriter_Chunk(ChunkBuilder& b, const std::vector<AxatAssetSpec>& assets,
                                    uint32_t headerVersion) {
  b.Begin("AXAT", headerVersion, 0);
  const bool newList = headerVersion >= 2;
  b.U32(uint32_t(assets.size()));
  for (const AxatAssetSpec& a : assets) AnimAssetWriter_Asset(b, a, newList, headerVersion);
  // Versions 0 and 3 end right after the last asset.
  if (headerVersion == 1 || headerVersion == 2) b.U32(0xA7A7A7A7u);
  return b.End();
}

std::vector<std::vector<uint8_t>> AnimAssetWriter_FuzzSeeds() {
  AxatAssetSpec seq;
  seq.id = 1;
  seq.tags = {11, 12};
  seq.clips.resize(2);
  seq.clips[1].version = 4;
  seq.rows = {AxatRowSpec{true, 2, {}}, AxatRowSpec{false, 0, {11}}};
  seq.hasExit = true;
  seq.propSetKey = 5;
  AxatAssetSpec set;
  set.id = 2;
  set.variation = true;
  set.clips.resize(3);
  set.clips[2].version = 1;
  set.selectMode = 1;
  std::vector<std::vector<uint8_t>> seeds;
  for (uint32_t v = 0; v <= 3; ++v) {
    ChunkBuilder b;
    b.FileHeader();
    AxatAssetSpec old = seq;
    // Only headers 0 and 1 store this kind; new lists write 0 for a sequence.
    old.oldKind = v;
    AnimAssetWriter_Chunk(b, {old, set}, v);
    b.EndMarker();
    seeds.push_back(b.Take());
  }
  return seeds;
}
