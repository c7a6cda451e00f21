/*
 * Builds navigation chunks and box-tree records byte by byte from plain structs.
 * WaypointWriter_Chunk emits the blocks in one fixed order, with version, flags and counts
 * deciding which appear; no block carries a tag, so moving or dropping one shifts everything after
 * it. Counts can be overridden to disagree with the data, while the loops follow the real vectors.
 * When no tree is supplied, a version 21 chunk gets one made by passing WaypointWriter_Node's
 * words through WaypointWriter_TreeRecord. The seed functions run these same paths on small fixed
 * inputs.
 */
#include "tools/waypoint_writer.h"

#include <cstring>

#include "tools/chunk_builder.h"

std::vector<uint32_t> WaypointWriter_Node(const std::vector<std::vector<float>>& boxes,
                                          const std::vector<uint32_t>& childWords) {
  // Six rows of four lanes fill words 0 to 23, child words take 24 to 27, and 28 to 31 stay zero.
  std::vector<uint32_t> w(32, 0);
  auto put = [&w](int row, int lane, float v) { std::memcpy(&w[row * 4 + lane], &v, 4); };
  for (int k = 0; k < 4; ++k) {
    // A missing slot, or a box without exactly six values, gets min 1e30 and max -1e30, an
    // inverted box that ordinary overlap tests miss. Its child word is still written if one was
    // given.
    bool has = k < int(boxes.size()) && boxes[k].size() == 6;
    const float e = 1e30f;
    // Node rows are minX, minY, minZ, maxX, maxY, maxZ.
    put(0, k, has ? boxes[k][0] : e);
    // Input boxes interleave min and max per axis, while the node groups mins before maxes, hence
    // the index jumps 0, 2, 4 and then 1, 3, 5.
    put(1, k, has ? boxes[k][2] : e);
    put(2, k, has ? boxes[k][4] : e);
    put(3, k, has ? boxes[k][1] : -e);
    put(4, k, has ? boxes[k][3] : -e);
    put(5, k, has ? boxes[k][5] : -e);
    w[24 + k] = k < int(childWords.size()) ? childWords[k] : 0;
  }
  return w;
}

std::vector<uint8_t> WaypointWriter_TreeRecord(uint32_t version, uint32_t extra,
                                               const std::vector<uint32_t>& nodeWords) {
  ChunkBuilder b;
  // nodeWords must hold a multiple of 32 words for the count to match the data: 160 words store 5.
  b.U32(version).U32(uint32_t(nodeWords.size() / 32));
  if (version == 2) b.U32(extra);
  for (uint32_t w : nodeWords) b.U32(w);
  return b.Take();
}

namespace {
std::vector<uint8_t> WaypointWriter_DefaultTree(const NavChunkSpec& nav) {
  std::vector<std::vector<float>> boxes;
  std::vector<uint32_t> words;
  for (size_t i = 0; i < nav.waypoints.size() && i < 4; ++i) {
    const WaypointSpec& w = nav.waypoints[i];
    float r = w.radius;
    boxes.push_back({w.x - r, w.x + r, w.y - r, w.y + r, w.z - r, w.z + r});
    // Bit 0 marks a waypoint entry and the index sits from bit 8 up, so waypoint 2 becomes 0x201.
    words.push_back(1u | uint32_t(i) << 8);
  }
  return WaypointWriter_TreeRecord(2, 0, WaypointWriter_Node(boxes, words));
}
}  // namespace

ChunkBuilder& WaypointWriter_Chunk(ChunkBuilder& b, const NavChunkSpec& nav) {
  uint32_t n = nav.countOverride >= 0 ? uint32_t(nav.countOverride) : uint32_t(nav.waypoints.size());
  b.Begin("NAV1", nav.version, nav.flags, {n, uint32_t(nav.legacyCount)});
  // Per-waypoint blocks hold the records there are, whatever N claims.
  uint32_t have = uint32_t(nav.waypoints.size());
  // This tests the claimed count: an override of 0 drops the waypoint, link and tree blocks even
  // when waypoints exist.
  if (n > 0) {
    for (const WaypointSpec& w : nav.waypoints) {
      b.F32(w.x).F32(w.y).F32(w.z).F32(w.radius).U8(w.linkCount).U16(w.areaId).U16(w.flags).U8(w.normalIndex);
    }
    b.U32(nav.linkCountOverride >= 0 ? uint32_t(nav.linkCountOverride) : uint32_t(nav.links.size()));
    for (const WaypointLinkSpec& l : nav.links) b.U16(l.target).U16(l.flags).F32(l.cost);
  }
  if (nav.legacyCount != 0) {
    for (uint32_t i = 0; i < have; ++i) b.U16(0xAAAA).PadTo4();
    if (nav.legacyKClaimed) {
      b.U32(nav.legacyKClaimed);
    } else {
      b.U32(nav.legacyK).PadTo4();
      for (uint32_t i = 0; i < nav.legacyK; ++i) b.U16(0xBBBB);
      // A negative legacyCount still produces the block, but must not reach this cast, which would
      // turn it into a huge length.
      if (nav.legacyCount > 0) b.Zeros(uint32_t(nav.legacyCount) * 16);
    }
  }
  if (n > 0) {
    if (nav.version <= 19) {
      // The guard keeps have - 1 from wrapping at zero waypoints. Three waypoints give 24 + 2 * 12
      // = 48 bytes, none gives 24.
      b.Zeros(24 + (have ? have - 1 : 0) * 12);
    } else if (nav.version == 20) {
      // The division rounds up to pairs before scaling: 3 nodes give 24 + 4 / 2 * 12 = 48 zero
      // bytes.
      b.U32(nav.v20NodeCount).Zeros(24 + (nav.v20NodeCount + 1) / 2 * 12);
    } else {
      std::vector<uint8_t> tree = nav.tree.empty() ? WaypointWriter_DefaultTree(nav) : nav.tree;
      b.Bytes(tree.data(), uint32_t(tree.size()));
    }
  }
  // Blocks follow the order bit 0, 3, 2, 1, not numeric bit order. The first two are raw bytes, so
  // any count they need must already be inside the vectors.
  if (nav.flags & 1u) b.Bytes(nav.queryObjects.data(), uint32_t(nav.queryObjects.size()));
  if (nav.flags & 8u) b.Bytes(nav.queryLists.data(), uint32_t(nav.queryLists.size()));
  if (nav.flags & 4u) b.U32(nav.skipped8).Zeros(nav.skipped8 * 8);
  if (nav.flags & 2u) {
    if (nav.skipped24Claimed) {
      b.U32(nav.skipped24Claimed);
    } else {
      b.U32(nav.skipped24).Zeros(nav.skipped24 * 24);
    }
  }
  if (nav.version >= 18) {
    b.U32(0).Bool(nav.dirPresent);
    if (nav.dirPresent) {
      b.U32(n);
      for (uint32_t i = 0; i < have; ++i) {
        b.Zeros(8);
        for (uint32_t o = 0; o < 8; ++o) {
          // Limits lie flat, eight per waypoint: octant 2 of waypoint 1 is entry 10. A short
          // vector is filled up with 255.
          size_t at = size_t(i) * 8 + o;
          b.U8(at < nav.dirLimits.size() ? nav.dirLimits[at] : 255);
        }
      }
    }
  }
  if (nav.version >= 19) {
    if (nav.groups.empty()) {
      b.U32(1).U32(0);
    } else {
      b.Bytes(nav.groups.data(), uint32_t(nav.groups.size()));
    }
  }
  return b.End();
}

std::vector<std::vector<uint8_t>> WaypointWriter_FuzzSeeds() {
  std::vector<std::vector<uint8_t>> seeds;
  for (uint32_t version : {17u, 19u, 20u, 21u}) {
    NavChunkSpec nav;
    nav.version = version;
    // 0x6 selects only the two skipped blocks, so the query bytes set below reach the version 21
    // seed alone.
    nav.flags = version == 21 ? 0xFu : 0x6u;
    nav.queryObjects = {1, 0, 0, 0, 0, 0, 0, 0};
    nav.queryLists = {1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    nav.skipped8 = 1;
    nav.skipped24 = 1;
    nav.legacyCount = version == 19 ? 1 : 0;
    nav.legacyK = 1;
    // The link counts 2, 0 and 1 add up to the three links below; keep them in step when editing
    // either list.
    nav.waypoints = {{0, 0, 0, 1.5f, 2, 3, 0, 0}, {3, 0, 0, 1.0f, 0, 3, 0x20, 1}, {0, 0, 4, 2.0f, 1, 4, 0, 2}};
    nav.links = {{1, 1, 2.5f}, {2, 0, 1.0f}, {0, 0, 3.0f}};
    ChunkBuilder b;
    WaypointWriter_Chunk(b, nav);
    seeds.push_back(b.Take());
  }
  return seeds;
}

std::vector<std::vector<uint8_t>> WaypointWriter_TreeFuzzSeeds() {
  std::vector<std::vector<uint8_t>> seeds;
  std::vector<uint32_t> words;
  for (int j = 0; j < 5; ++j) {
    std::vector<uint32_t> node =
        WaypointWriter_Node({{0, 1, 0, 1, 0, 1}, {1, 2, 0, 1, 0, 1}, {2, 3, 0, 1, 0, 1}, {3, 4, 0, 1, 0, 1}},
                            j == 0 ? std::vector<uint32_t>{0, 0, 0, 0} : std::vector<uint32_t>{0x101, 0, 0x301, 0});
    words.insert(words.end(), node.begin(), node.end());
  }
  seeds.push_back(WaypointWriter_TreeRecord(1, 0, words));
  std::vector<uint32_t> two = words;
  // Words 24 and 25 are the first node's first two child words. They carry 1 and 2 from bit 8 up
  // with bit 0 clear, unlike the 0x101 style entries of the other nodes.
  two[24] = 1u << 8;
  two[25] = 2u << 8;
  seeds.push_back(WaypointWriter_TreeRecord(2, 1, two));
  return seeds;
}
