/*
 * Turns descriptions of models, animations, sounds, regions, query caches and coronas into chunks,
 * and combines those chunks into fuzz seed files. Each public writer opens one chunk with Begin,
 * appends the fields that the version and flags select, and closes it with End; the caller owns
 * the builder and adds the file header and end marker. The order of the writes is the layout, and
 * it does not follow the version numbers, so a field that came with a later version may stand
 * before an older one. Many arrays are filled with defaults where a description is too short.
 */
#include "tools/model_chunk_writer.h"

#include "tools/chunk_builder.h"

// The stated bone count B goes only into the chunk's opening words. The per-bone arrays run to n,
// the real number of parents, so an override makes the count disagree with the data without
// changing the data. Vectors shorter than n are filled up: default bones, mesh 0, hash 0 and a
// remap of each bone to itself.
void ModelWriter_Hskn(ChunkBuilder& b, const SkinnedModelDesc& m) {
  const uint32_t v = m.version, f = m.flags;
  const uint32_t B = m.boneCountOverride >= 0 ? uint32_t(m.boneCountOverride) : uint32_t(m.parents.size());
  const uint32_t n = uint32_t(m.parents.size());
  b.Begin("HSKN", v, f, {m.oldLocators, B}).String(m.name.c_str());
  // The count is stated in either case; flag 0x40 leaves out only the 72-byte records.
  if (m.oldLocators > 0 && !(f & 0x40)) b.Zeros(72 * m.oldLocators);
  for (int32_t p : m.parents) b.I32(p);
  for (uint32_t i = 0; i < n; ++i) {
    const BoneDesc d = i < m.locals.size() ? m.locals[i] : BoneDesc{};
    b.Vec3(d.position[0], d.position[1], d.position[2]).Vec4(d.rotation[0], d.rotation[1], d.rotation[2], d.rotation[3]);
  }
  if (v >= 10) b.U8(0);
  if (f & 1)
    for (uint32_t i = 0; i < n; ++i) {
      b.String("bone");
      if (v >= 10) b.U8(0);
      // A ready-made stream takes precedence over the bone's mesh word and is preceded by a
      // presence word of 1. Without one, a mesh word of 0 is written once and ends the bone, while
      // a nonzero word serves first as the presence word and then as the mesh.
      if (i < m.boneMeshStreams.size() && !m.boneMeshStreams[i].empty()) {
        b.U32(1).Bytes(m.boneMeshStreams[i].data(), uint32_t(m.boneMeshStreams[i].size()));
        continue;
      }
      const uint32_t mesh = i < m.boneMeshWords.size() ? m.boneMeshWords[i] : 0;
      b.U32(mesh);
      if (mesh) b.U32(mesh);  // the test meshes are one word
    }
  if (v >= 5 && (f & 2)) b.Floats6(m.boundsBox);
  if (v >= 6 && (f & 4)) b.U32(0).U32(0xB0B0);
  if (v >= 7)
    for (uint32_t i = 0; i < n; ++i) b.U32(i < m.boneHashes.size() ? m.boneHashes[i] : 0);
  if (v >= 8 && (f & 0x10)) b.Zeros(28 * n);
  if (v >= 9 && (f & 0x20)) b.Zeros(4 * n);
  if (v >= 11) b.U32(m.wordA);
  // This compares the whole flags word instead of testing one bit, so 0x100 also selects the key
  // and the remap.
  if (v >= 12 && f >= 0x80) {
    b.U32(m.skeletonKey);
    for (uint32_t i = 0; i < n; ++i) b.U32(i < m.remap.size() ? m.remap[i] : i);
  }
  if (v >= 13) b.U32(m.wordC);
  // The version 17 word stands before the limb list of version 14; moving it behind the list would
  // shift the fields after it.
  if (v >= 17) b.U32(m.wordD);
  if (v >= 14) {
    b.U32(uint32_t(m.limbs.size()));
    for (const auto& l : m.limbs) b.F32(l.first).U32(l.second);
  }
  // Only version 16 has this word, so the test must stay an equality: version 17 ends with the
  // limbs.
  if (v == 16) b.U32(0);
  b.End();
}

// The same 72-byte locator records as in ModelWriter_Hskn, but here bit 0 leaves them out. Two
// locators with the bit clear give 144 zero bytes.
void ModelWriter_Hskl(ChunkBuilder& b, uint32_t version, uint32_t flags, const char* base, const char* level,
                      uint32_t oldLocators, float switchDistance, float secondDistance) {
  b.Begin("HSKL", version, flags).String(base).String(level).U32(oldLocators);
  if (!(flags & 1)) b.Zeros(72 * oldLocators);
  b.F32(switchDistance);
  if (version >= 1) b.F32(secondDistance);
  b.End();
}

// The count is handed to Begin and so precedes the model name, whereas ModelWriter_Hsbb writes its
// count after the name.
void ModelWriter_Hmpt(ChunkBuilder& b, const char* model, const std::vector<LocatorDesc>& ls, int64_t countOverride) {
  b.Begin("HMPT", 1, 0, {countOverride >= 0 ? uint32_t(countOverride) : uint32_t(ls.size())}).String(model);
  for (const LocatorDesc& l : ls) {
    b.Vec3(l.position[0], l.position[1], l.position[2]);
    for (float f : l.rows) b.F32(f);
    b.I32(l.bone).String(l.name.c_str());
  }
  b.End();
}

void ModelWriter_Hsbb(ChunkBuilder& b, const char* model, const std::vector<BoneBoxDesc>& boxes, int64_t countOverride) {
  b.Begin("HSBB", 1, 0).String(model).U32(countOverride >= 0 ? uint32_t(countOverride) : uint32_t(boxes.size()));
  for (const BoneBoxDesc& x : boxes) b.Floats6(x.box).U32(x.flags);
  b.End();
}

// Each limb carries two versions: `version` governs the common fields and `kindVersion` the tail
// that depends on the kind. A kind other than 0, 1 or 2 gets no tail. nOverride changes the stated
// bone count only, as the bones and their names follow the real vector.
void ModelWriter_Iktm(ChunkBuilder& b, const char* name, const std::vector<IkLimbDesc>& limbs, uint32_t bodyVersion,
                      uint32_t chunkVersion) {
  b.Begin("IKTM", chunkVersion, 0).String(name).U32(bodyVersion).U32(0x5EED).U32(uint32_t(limbs.size()));
  for (const IkLimbDesc& l : limbs) {
    b.U32(l.kind).U32(l.kindVersion);
    const uint32_t v = l.version;
    const uint32_t n = l.nOverride >= 0 ? uint32_t(l.nOverride) : uint32_t(l.bones.size());
    b.U32(v).U32(n).U32(l.flags);
    for (uint32_t x : l.bones) b.U32(x);
    if (l.flags & 8)
      for (uint32_t x : l.second) b.U32(x);
    // The order is by position, not by version. A version 3 limb writes t[0], t[1], t[2], t[3],
    // t[5], t[6] and then the chain key; version 5 puts t[4] in the middle.
    b.F32(l.t[0]).F32(l.t[1]);
    if (v >= 1) b.F32(l.t[2]).F32(l.t[3]);
    if (v >= 5) b.F32(l.t[4]);
    if (v >= 3) b.F32(l.t[5]).F32(l.t[6]);
    if (v >= 2) b.U32(l.chainKey);
    for (size_t i = 0; i < l.bones.size(); ++i) b.String("bone");
    // The second chain has one name fewer than there are bones: three bones give two names, and
    // one bone gives none.
    if ((l.flags & 8) && !l.bones.empty())
      for (size_t i = 0; i + 1 < l.bones.size(); ++i) b.String("second");
    const uint32_t w = l.kindVersion;
    if (l.kind == 0) {
      b.F32(l.values[0]).F32(l.values[1]).F32(l.values[2]);
      if (w != 0) b.F32(l.values[3]);
    } else if (l.kind == 1) {
      b.U32(l.word).U32(l.flagWord).String("target");
    } else if (l.kind == 2) {
      // The leading word disappears at kind version 3, so version 2 has it and five floats, and
      // version 3 the five floats alone.
      if (w < 3) b.U32(0);
      if (w >= 1) b.F32(l.values[0]).F32(l.values[1]);
      if (w >= 2) b.F32(l.values[2]).F32(l.values[3]).F32(l.values[4]);
      if (w >= 4) b.F32(l.values[5]).Bool(l.flag);
    }
  }
  b.End();
}

namespace {
// Writes made-up events whose values differ by column and index: event 1 has 11, 21, 31 and 41.
// The caller chooses the optional columns because the two animation chunks gain them at different
// versions, 15, 16 and 22 in one and 6, 7 and 11 in the other.
void ModelWriterTimed(ChunkBuilder& b, uint32_t count, bool w1, bool w3, bool w4) {
  b.U32(count);
  for (uint32_t i = 0; i < count; ++i) {
    b.U32(10 + i).U32(20 + i);
    if (w1) b.U32(30 + i);
    if (w3) b.U32(1);
    if (w4) b.U32(40 + i);
  }
}
// With flag 0x10 the stated count is one less than the tracks, though the track loops still write
// every one: three tracks are stated as 2. The test for n > 0 keeps an empty list from wrapping
// round to 4294967295. The result also sizes the per-track arrays after the keys, so an override
// changes their length too.
uint32_t ModelWriterTrackCount(const AnimationDesc& a) {
  if (a.trackCountOverride >= 0) return uint32_t(a.trackCountOverride);
  const uint32_t n = uint32_t(a.tracks.size());
  return (a.flags & 0x10) && n > 0 ? n - 1 : n;
}
// Writes no count; the caller must have stated keys.size() before.
void ModelWriterEvents(ChunkBuilder& b, const std::vector<uint32_t>& keys, bool fourth) {
  for (uint32_t k : keys) {
    b.U32(k).U32(1).U32(2);
    if (fourth) b.U32(3);
  }
}
}  // namespace

void ModelWriter_Hanm(ChunkBuilder& b, const AnimationDesc& a) {
  const uint32_t v = a.version, f = a.flags;
  const uint32_t count = ModelWriterTrackCount(a);
  b.Begin("HANM", v, f);
  // Before version 6 the name fills a fixed 256-byte field ahead of the count; later it is a
  // string behind the time value. Copying at most 255 characters leaves the last byte zero.
  if (v < 6) {
    char field[256] = {};
    for (size_t i = 0; i < a.name.size() && i < 255; ++i) field[i] = a.name[i];
    b.Bytes(field, 256).U32(count).F32(a.timeValue);
  } else {
    b.U32(count).F32(a.timeValue).String(a.name.c_str());
  }
  for (size_t ti = 0; ti < a.tracks.size(); ++ti) {
    const AnimTrackDesc& t = a.tracks[ti];
    const std::vector<AnimKeyDesc>* keys = ti < a.trackKeys.size() ? &a.trackKeys[ti] : nullptr;
    // Explicit keys need version 3. Below that they are ignored and the track falls back to t.keys
    // generated ones.
    if (keys && !keys->empty() && v >= 3) {
      b.U32(uint32_t(keys->size())).U8(t.constant ? 1 : 0);
      for (const AnimKeyDesc& k : *keys) b.Vec4(k.rotation[0], k.rotation[1], k.rotation[2], k.rotation[3]).F32(k.time);
      // A constant track keeps all its rotations but only one position: three keys give three
      // rotations and one position.
      for (size_t k = 0; k < (t.constant ? 1 : keys->size()); ++k)
        b.Vec3((*keys)[k].position[0], (*keys)[k].position[1], (*keys)[k].position[2]);
      continue;
    }
    b.U32(t.keys);
    if (v >= 3) {
      b.U8(t.constant ? 1 : 0);
      // Without this test a constant track of no keys would still write its one position.
      if (t.keys > 0) {
        for (uint32_t k = 0; k < t.keys; ++k) b.Vec4(0.5f, 0.5f, 0.5f, 0.5f).U32(k);
        for (uint32_t k = 0; k < (t.constant ? 1 : t.keys); ++k) b.Vec3(1, 2, 3);
      }
    } else {
      // The old layout keeps each key together as eight 4-byte values and has no constant byte.
      for (uint32_t k = 0; k < t.keys; ++k) b.Vec3(1, 2, 3).Vec3(0.5f, 0.5f, 0.5f).F32(0.5f).U32(k);
    }
  }
  if (v >= 2) b.U32(a.wordA).U32(a.wordB);
  if (f & 1)
    for (uint32_t i = 0; i < count; ++i) b.F32(i < a.references.size() ? a.references[i] : 1.0f);
  if (v >= 5) {
    // Markers and events share one slot, so any marker suppresses the events. Both records are
    // three words long, and four from version 18. With both lists empty a count of 0 is still
    // written.
    if (!a.markers.empty()) {
      b.U32(uint32_t(a.markers.size()));
      for (const AnimMarkerDesc& m : a.markers) {
        b.U32(m.bits).F32(m.start).F32(m.end);
        if (v >= 18) b.U32(m.directions);
      }
    } else {
      b.U32(uint32_t(a.events.size()));
      ModelWriterEvents(b, a.events, v >= 18);
    }
  }
  if (v >= 7 && (f & 8)) b.Floats6(a.box);
  if (v >= 8) b.F32(a.clampedValue);
  // Explicit events replace the generated ones of ModelWriterTimed. Their columns appear at the
  // same versions, 15, 16 and 22, so a change to one branch belongs in the other as well.
  if (v >= 9 && !a.timedEvents.empty()) {
    b.U32(uint32_t(a.timedEvents.size()));
    for (const AnimTimedEventDesc& e : a.timedEvents) {
      b.F32(e.start).U32(e.hash);
      if (v >= 15) b.F32(e.end);
      if (v >= 16) b.U32(e.flags);
      if (v >= 22) b.U32(0);
    }
  } else if (v >= 9) {
    ModelWriterTimed(b, a.timedCount, v >= 15, v >= 16, v >= 22);
  }
  if (v >= 11 && (f & 0x40)) {
    for (uint32_t i = 0; i < count; ++i) b.U32(i < a.boneHashes.size() ? a.boneHashes[i] : 0);
    for (uint32_t i = 0; i < count; ++i) b.String("bone");
  }
  if (v >= 12 && (f & 0x80)) b.Zeros(16 * count);
  if (v >= 13 && (f & 0x400)) b.Zeros(28 * count);
  if (v >= 14 && (f & 0x800)) b.Zeros(28 * count);
  if (v >= 17) b.U8(0).U32(0).U32(0);
  if (v >= 19) {
    b.U32(1).U32(uint32_t(a.tags.size()));
    for (uint32_t t : a.tags) b.U32(t);
  }
  if (v >= 20 && (f & 0x2000)) {
    b.U32(a.trackWord);
    for (uint32_t i = 0; i < count; ++i) b.U32(100 + i);
  }
  b.End();
}

void ModelWriter_Hcan(ChunkBuilder& b, const AnimationDesc& a) {
  const uint32_t v = a.version, f = a.flags;
  const uint32_t count = ModelWriterTrackCount(a);
  // Only the first element of positionsCount is read, and an empty vector means no positions.
  const uint32_t P = a.positionsCount.empty() ? 0 : a.positionsCount[0];
  // The rotation, position and event counts all stand here ahead of the name, so those arrays
  // follow without counts of their own. wordB comes before wordA, the reverse of ModelWriter_Hanm.
  b.Begin("HCAN", v, f)
      .U32(count)
      .F32(a.timeValue)
      .U32(a.wordB)
      .U32(a.wordA)
      .U32(uint32_t(a.rotations.size()))
      .U32(P)
      .U32(uint32_t(a.events.size()))
      .String(a.name.c_str());
  for (size_t i = 0; i < a.tracks.size(); ++i) {
    // Flag 0x20 selects 16-bit fields, which makes a track 8 bytes instead of 16.
    if (f & 0x20)
      b.U16(1).U16(2).U16(3).U16(4);
    else
      b.U32(0x10001).U32(0x20002).U32(0x30003).U32(0x40004);
  }
  for (uint32_t r : a.rotations) b.U32(r);
  for (size_t i = 0; i < a.rotations.size(); ++i) b.U16(uint16_t(i));
  for (uint32_t i = 0; i < P; ++i) b.Vec3(1, 2, 3);
  if (f & 1)
    for (uint32_t i = 0; i < count; ++i) b.F32(i < a.references.size() ? a.references[i] : 1.0f);
  ModelWriterEvents(b, a.events, v >= 8);
  if ((f & 8) && v >= 1) b.Floats6(a.box);
  if (v >= 2) b.F32(a.clampedValue);
  if (v >= 3) ModelWriterTimed(b, a.timedCount, v >= 6, v >= 7, v >= 11);
  // The track words come before the tags here, while ModelWriter_Hanm writes them after.
  if ((f & 0x1000) && v >= 9) {
    b.U32(a.trackWord);
    for (uint32_t i = 0; i < count; ++i) b.U32(100 + i);
  }
  if (v >= 10) {
    b.U32(1).U32(uint32_t(a.tags.size()));
    for (uint32_t t : a.tags) b.U32(t);
  }
  b.End();
}

void ModelWriter_Hsnd(ChunkBuilder& b, uint32_t v, bool animationTarget, const char* target,
                      const std::vector<std::string>& names) {
  b.Begin("HSND", v, animationTarget ? 1 : 0, {uint32_t(names.size())}).String(target);
  for (size_t i = 0; i < names.size(); ++i) {
    b.U32(uint32_t(i) + 1);
    if (v >= 1) b.F32(2.0f);
    if (v >= 2) b.F32(3.0f).F32(4.0f);
    if (v >= 3) b.F32(5.0f);
    if (v >= 4) b.U32(6);
    // The version 6 word goes in front of the version 5 one: version 5 writes 6, 8 and version 6
    // writes 6, 7, 8.
    if (v >= 6) b.U32(7);
    if (v >= 5) b.U32(8);
    b.String(names[i].c_str());
  }
  b.End();
}

// Uses the version 6 layout of ModelWriter_Hsnd with real values: the four params take the places
// of the floats 2 to 5, and the three sound words those of 6, 7 and 8. The two must stay in step.
void ModelWriter_HsndEvents(ChunkBuilder& b, bool animationTarget, const char* target,
                            const std::vector<SoundEventDesc>& events) {
  b.Begin("HSND", 6, animationTarget ? 1 : 0, {uint32_t(events.size())}).String(target);
  for (const SoundEventDesc& e : events) {
    b.U32(e.id).F32(e.params[0]).F32(e.params[1]).F32(e.params[2]).F32(e.params[3]);
    b.U32(e.sound).U32(e.altSound).U32(e.soundEvent).String(e.wave.c_str());
  }
  b.End();
}

namespace {
void ModelWriterRegion(ChunkBuilder& b, const RegionDesc& r, uint32_t v, bool large) {
  b.U32(3).U32(2).F32(r.point[0]).F32(r.point[1]).F32(r.point[2]).F32(1.0f).U32(14).F32(15.0f);
  b.U32(r.guid).U32(r.listCount);
  // A region with an empty list has no start word, so its record is one word shorter.
  if (r.listCount) b.U32(r.listStart);
  if (large) {
    b.U32(r.objectId);
    for (int i = 0; i < 6; ++i) b.U32(21 + i);
  }
  if (v >= 5) b.U32(16).U32(17).U32(18);
  if (v >= 6) b.U32(r.state);
}
}  // namespace

void ModelWriter_Atrt(ChunkBuilder& b, const RegionTableDesc& t) {
  b.Begin("ATRT", t.version, 0).U32(uint32_t(t.shared.size()));
  for (uint32_t x : t.shared) b.U32(x);
  b.U32(uint32_t(t.small.size()));
  for (const RegionDesc& r : t.small) ModelWriterRegion(b, r, t.version, false);
  // Below version 4 the large regions are left out altogether, count included.
  if (t.version >= 4) {
    b.U32(uint32_t(t.large.size()));
    for (const RegionDesc& r : t.large) ModelWriterRegion(b, r, t.version, true);
  }
  b.U32(t.nodeCount).Floats6(t.root);
  // Nodes are stored in pairs of 12 bytes and an odd one takes a full pair: 3 nodes need 24 bytes.
  // The resize then pads or cuts the given bytes to that size. nodeCount therefore sets the amount
  // of data as well as the stated number.
  const size_t bytes = ((size_t(t.nodeCount) + 1) / 2) * 12;
  std::vector<int8_t> nodes = t.nodes;
  nodes.resize(bytes, 0);
  if (bytes) b.Bytes(nodes.data(), uint32_t(bytes));
  b.End();
}

void ModelWriter_QueryCache(ChunkBuilder& b, const char* tag, uint32_t format, const std::vector<QueryEntryDesc>& es) {
  b.Begin(tag, 1, 0).U32(format).U32(uint32_t(es.size()));
  for (const QueryEntryDesc& e : es) {
    b.U32(1).U32(uint32_t(e.pairs.size()));
    for (const auto& p : e.pairs) b.U32(p.first).U32(p.second);
    // Format 1 has one more word between the pairs and `extra`.
    if (format == 1) b.U32(0);
    b.U32(e.extra).U32(uint32_t(e.ids.size()));
    for (uint32_t id : e.ids) b.U32(id);
  }
  b.End();
}

void ModelWriter_Crna(ChunkBuilder& b, uint32_t v, const std::vector<CoronaDesc>& cs) {
  b.Begin("CRNA", v, 0, {uint32_t(cs.size())});
  if (v >= 1) b.U32(0);
  for (const CoronaDesc& c : cs) {
    if (v >= 1) b.Zeros(12);
    for (int w = 0; w <= 4; ++w) b.U32(c.words[w]);
    // Word 5 is skipped here and written last, from version 4 on; older versions lose it.
    for (int w = 6; w <= 12; ++w) b.U32(c.words[w]);
    if (v >= 2) b.String("corona");
    if (v >= 3) b.U32(0);
    if (v >= 4) b.U32(c.words[5]);
  }
  b.End();
}

// The target name must match exactly; another name gives an empty list.
std::vector<std::vector<uint8_t>> ModelWriter_FuzzSeeds(const std::string& target) {
  std::vector<std::vector<uint8_t>> seeds;
  auto file = [&](auto&& fill) {
    ChunkBuilder b;
    b.FileHeader();
    fill(b);
    b.EndMarker();
    seeds.push_back(b.Take());
  };
  if (target == "fuzz_skinned_model_fuzz") {
    // The limbs are set for each version but reach only the version 17 chunk, and the skeleton key
    // and remap start with version 12.
    for (uint32_t v : {6u, 12u, 17u}) {
      file([&](ChunkBuilder& b) {
        SkinnedModelDesc m;
        m.version = v;
        m.flags = 0x80 | 0x2;
        m.parents = {-1, 0, 1};
        m.limbs = {{1.0f, 2}, {2.0f, 9}};
        ModelWriter_Hskn(b, m);
        ModelWriter_Hskl(b, 1, 0, "model", "model_lod1", 0, 10.0f, 20.0f);
        ModelWriter_Hmpt(b, "model", {LocatorDesc{{1, 2, 3}, {1, 0, 0, 0, 1, 0, 0, 0, 1}, 1, "hand"}});
        ModelWriter_Hsbb(b, "model", {{{0, 1, 0, 1, 0, 1}, 1}, {{0, 1, 0, 1, 0, 1}, 1}, {{0, 1, 0, 1, 0, 1}, 0}});
        IkLimbDesc leg;
        leg.bones = {1, 2};
        leg.chainKey = 7;
        ModelWriter_Iktm(b, "biped", {leg});
      });
    }
  } else if (target == "fuzz_animation_fuzz") {
    // Version 2 takes the interleaved keys and the fixed name field, version 11 the split keys and
    // bone hashes, and version 22 also the tags and track words.
    for (uint32_t v : {2u, 11u, 22u}) {
      file([&](ChunkBuilder& b) {
        AnimationDesc a;
        a.version = v;
        a.flags = 0x1 | 0x8 | 0x40 | 0x2000;
        a.tracks = {{2, false}, {3, true}};
        a.events = {1, 2, 2};
        a.timedCount = 2;
        a.tags = {5, 6};
        ModelWriter_Hanm(b, a);
        ModelWriter_Hsnd(b, 6, true, "anim", {"step", "breath"});
      });
    }
    for (uint32_t v : {4u, 11u}) {
      file([&](ChunkBuilder& b) {
        AnimationDesc a;
        a.version = v;
        a.flags = 0x1 | 0x8 | 0x1000;
        a.name = "canim";
        a.tracks = {{}, {}};
        a.rotations = {0x3FF, 0x12345678};
        a.positionsCount = {2};
        a.events = {4};
        ModelWriter_Hcan(b, a);
      });
    }
  } else if (target == "fuzz_region_table_fuzz") {
    file([&](ChunkBuilder& b) {
      RegionTableDesc t;
      t.shared = {1, 2, 3};
      t.small = {RegionDesc{10, 2, 0, 0xF0, {0, 0, 0}, 0}, RegionDesc{999, 1, 2, 1, {1, 1, 1}, 0}};
      t.large = {RegionDesc{11, 0, 0, 1, {1, 0, 0}, 5}};
      // Two nodes make one pair, which the 12 bytes below fill exactly.
      t.nodeCount = 2;
      t.nodes = {10, 0, 0, -10, 0, 0, 0, 0, 0, 0, 0, 0};
      ModelWriter_Atrt(b, t);
      ModelWriter_QueryCache(b, "QCHA", 1, {QueryEntryDesc{{{1, 2}}, 0, {7}}});
      CoronaDesc c;
      c.words[4] = 0xFFFFFFFFu;
      ModelWriter_Crna(b, 4, {c});
    });
  }
  return seeds;
}
