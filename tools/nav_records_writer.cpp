/*
 * Builds little-endian byte vectors for navigation records by appending to one buffer, with
 * nothing padded or patched afterwards. Blocks open with a version word, then hold counted
 * records; the three-list block embeds whole spline streams in its second list. The sample spec
 * joins three such blocks with a square of linked waypoints, while the fuzz seeds put one selector
 * byte before a stream. Links lie in one flat array, so each waypoint's linkCount has to agree
 * with the order in which its links were pushed.
 */
#include "tools/nav_records_writer.h"

#include <cstring>

#include "tools/chunk_builder.h"
#include "tools/waypoint_writer.h"

namespace {
void U8(NavBytes& b, uint8_t v) { b.push_back(v); }
void U16(NavBytes& b, uint16_t v) {
  b.push_back(uint8_t(v));
  b.push_back(uint8_t(v >> 8));
}
void U32(NavBytes& b, uint32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back(uint8_t(v >> (8 * i)));
}
void F32(NavBytes& b, float f) {
  uint32_t v;
  std::memcpy(&v, &f, 4);
  U32(b, v);
}
void Append(NavBytes& b, const NavBytes& more) { b.insert(b.end(), more.begin(), more.end()); }

// Fifteen floats make five control points, with x from -1 to 3, beside three lengths and three
// flags, so the stored count is 5 and not 3.
NavSplineSpec ThreePointSpline() {
  NavSplineSpec s;
  s.points = {-1, 0, 0, 0, 0, 0, 1, 0, 0, 2, 0, 0, 3, 0, 0};
  s.lengths = {0, 1, 2};
  s.flags = {0, 1, 0};
  s.inverseLength = 0.5f;
  return s;
}
}  // namespace

NavBytes NavRecordsWriter_Spline(const NavSplineSpec& s) {
  NavBytes b;
  // The override changes this header count alone; the arrays below keep their real size. points
  // must hold whole triples, because the division drops a remainder that the loops would still
  // write.
  const uint32_t m = s.countOverride >= 0 ? uint32_t(s.countOverride) : uint32_t(s.points.size() / 3);
  U32(b, s.format);
  U32(b, m);
  if (s.format == 1) {
    U32(b, s.blockVersion);
    U32(b, uint32_t(s.points.size() / 3));
    for (float f : s.points) F32(b, f);
    U32(b, s.blockVersion);
    U32(b, uint32_t(s.lengths.size()));
    for (float f : s.lengths) F32(b, f);
    U32(b, s.blockVersion);
    U32(b, uint32_t(s.flags.size()));
    for (uint8_t f : s.flags) U8(b, f);
  } else {
    // Any format but 1 lands here: no version or size precedes an array, which leaves the header
    // count as the one size in the stream.
    for (float f : s.points) F32(b, f);
    for (float f : s.lengths) F32(b, f);
    for (uint8_t f : s.flags) U8(b, f);
  }
  F32(b, s.inverseLength);
  return b;
}

NavBytes NavRecordsWriter_MarkerBlock(uint32_t version, uint32_t count) {
  NavBytes b;
  U32(b, version);
  U32(b, count);
  // A record takes 40 bytes: two words, seven floats and a last word. A count of 2 thus gives 8 +
  // 80 = 88 bytes, whatever the version.
  for (uint32_t i = 0; i < count; ++i) {
    U32(b, 0);
    U32(b, i + 1);
    for (float f : {1.0f, 2.0f, 3.0f, 0.0f, 0.0f, 0.0f, 1.0f}) F32(b, f);
    U32(b, 7);
  }
  return b;
}

NavBytes NavRecordsWriter_OtherBlock(uint32_t version, const std::vector<NavVectorSpec>& vectors,
                                     const std::vector<NavSplineSpec>& splines,
                                     const std::vector<NavOptionSpec>& options) {
  NavBytes b;
  U32(b, version);
  if (version == 0) return b;
  U32(b, uint32_t(vectors.size()));
  for (const NavVectorSpec& v : vectors) {
    U32(b, 0);
    U32(b, v.id);
    U32(b, v.value);
    for (float f : {0.0f, 1.0f, 2.0f, 0.0f, -1.0f, 0.0f}) F32(b, f);
  }
  U32(b, uint32_t(splines.size()));
  for (uint32_t i = 0; i < splines.size(); ++i) {
    U32(b, 0);
    U32(b, i + 1);
    for (float f : {4.0f, 5.0f, 6.0f}) F32(b, f);
    Append(b, NavRecordsWriter_Spline(splines[i]));
  }
  U32(b, uint32_t(options.size()));
  for (const NavOptionSpec& o : options) {
    U32(b, o.version);
    U32(b, o.id);
    U8(b, 1);
    F32(b, 3.0f);
    // The option's own version decides this, not the block's: a record is 19 bytes at version 1
    // and 14 at others, so both kinds can stand in one list.
    if (o.version == 1) {
      U8(b, 1);
      F32(b, 0.75f);
    }
    U8(b, 0);
  }
  return b;
}

NavBytes NavRecordsWriter_Bindings(uint32_t version, const std::vector<NavBindingSpec>& records) {
  NavBytes b;
  U32(b, version);
  U32(b, uint32_t(records.size()));
  for (const NavBindingSpec& r : records) {
    U16(b, r.waypoint);
    // The count has 16 bits, so a record must stay below 65536 guids. Records that repeat a
    // waypoint are written separately, not merged.
    U16(b, uint16_t(r.guids.size()));
    for (uint32_t g : r.guids) U32(b, g);
  }
  return b;
}

std::vector<NavBytes> NavRecordsWriter_FuzzSeeds() {
  auto seed = [](uint8_t selector, const NavBytes& body) {
    NavBytes b{selector};
    Append(b, body);
    return b;
  };
  NavSplineSpec plain = ThreePointSpline();
  plain.format = 0;
  NavSplineSpec badBlock = ThreePointSpline();
  badBlock.blockVersion = 2;
  NavSplineSpec hugeCount = ThreePointSpline();
  // Only the header count grows; the format 1 blocks still say 5 points. Four bytes times
  // 0x40000000 is 2^32, which wraps to 0 in 32 bits.
  hugeCount.countOverride = 0x40000000;
  return {
      seed(0, NavRecordsWriter_MarkerBlock(0, 2)),
      seed(0, NavRecordsWriter_MarkerBlock(1, 1)),
      seed(1, NavRecordsWriter_OtherBlock(1, {{1, 2}}, {ThreePointSpline(), plain}, {{1, 3}, {0, 4}})),
      seed(1, NavRecordsWriter_OtherBlock(0, {}, {}, {})),
      seed(2, NavRecordsWriter_Bindings(1, {{3, {10, 11}}, {3, {12}}, {999, {13}}})),
      seed(3, NavRecordsWriter_Spline(ThreePointSpline())),
      seed(3, NavRecordsWriter_Spline(plain)),
      seed(3, NavRecordsWriter_Spline(badBlock)),
      seed(3, NavRecordsWriter_Spline(hugeCount)),
  };
}

ChunkBuilder& NavRecordsWriter_SampleChunk(ChunkBuilder& b) { return WaypointWriter_Chunk(b, NavRecordsWriter_SampleSpec()); }

NavChunkSpec NavRecordsWriter_SampleSpec() {
  NavChunkSpec nav;
  nav.version = 19;
  nav.flags = 1u | 8u;
  const float corners[4][2] = {{0, 0}, {8, 0}, {8, 8}, {0, 8}};
  for (int i = 0; i < 4; ++i) {
    WaypointSpec w;
    w.x = corners[i][0];
    w.z = corners[i][1];
    w.radius = 2.0f;
    w.linkCount = 2;
    w.flags = i == 2 ? 0x20 : 0;
    w.normalIndex = 252;
    nav.waypoints.push_back(w);
    // Previous corner, then next: waypoint 0 links to 3 and 1. These two pushes must match the
    // linkCount of 2 set above, and the cost is the side length, 8.
    nav.links.push_back({uint16_t((i + 3) % 4), 0, 8.0f});
    nav.links.push_back({uint16_t((i + 1) % 4), 0, 8.0f});
  }
  nav.queryObjects = NavRecordsWriter_MarkerBlock(1, 1);
  nav.queryLists = NavRecordsWriter_OtherBlock(1, {{1, 2}}, {ThreePointSpline()}, {{1, 3}});
  nav.groups = NavRecordsWriter_Bindings(1, {{2, {7001}}});
  return nav;
}

void NavRecordsWriter_AddLink(NavChunkSpec* nav, uint16_t from, uint16_t to, float cost) {
  size_t at = 0;
  // Sums the counts up to and including from, which gives the index just past its last link. In
  // the sample, from = 1 gives 2 + 2 = 4, ahead of waypoint 2's links. If the counts exceed the
  // stored links, nothing is changed.
  for (uint16_t i = 0; i <= from && i < nav->waypoints.size(); ++i) at += nav->waypoints[i].linkCount;
  if (from >= nav->waypoints.size() || at > nav->links.size()) return;
  nav->links.insert(nav->links.begin() + long(at), WaypointLinkSpec{to, 0, cost});
  nav->waypoints[from].linkCount++;
}
