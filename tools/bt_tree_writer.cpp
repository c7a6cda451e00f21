#include "tools/bt_tree_writer.h"

#include <cstring>

#include "tools/chunk_builder.h"

BTNodeSpec BTTreeWriter_Node(uint32_t typeCode, uint32_t runtimeType) {
  BTNodeSpec n;
  n.typeCode = typeCode;
  n.runtimeType = runtimeType;
  return n;
}

BTNodeSpec BTTreeWriter_NullNode() {
  BTNodeSpec n;
  n.typeCode = 0;
  n.runtimeType = 0;
  return n;
}

void BTTreeWriter_Common(ChunkBuilder& b, const BTCommonSpec& c) {
  b.U32(c.version);
  if (c.version < 3 || c.version > 8) return;
  b.U32(c.id);
  if (c.version >= 5) b.U8(c.enabled);
  if (c.version >= 8) b.U8(c.tickOnDone);
  b.NullString();
  if (c.version >= 4) b.NullString();
  b.U8(0);
  if (c.version >= 6) b.U32(0);
  if (c.version == 6) b.U32(0).U32(0);
}

void BTTreeWriter_Frame(ChunkBuilder& b, const BTNodeSpec& n) {
  b.U32(n.frameVersion).U32(n.typeCode).U32(n.runtimeType);
  if (n.frameVersion != 0 || n.typeCode == 0 || n.runtimeType == 0) return;
  b.U32(n.childCountOverride >= 0 ? uint32_t(n.childCountOverride) : uint32_t(n.children.size()));
  for (const BTNodeSpec& c : n.children) BTTreeWriter_Frame(b, c);
  if (n.body.empty()) BTTreeWriter_Common(b, n.common);
  else b.Bytes(n.body.data(), uint32_t(n.body.size()));
}

void BTTreeWriter_Record(ChunkBuilder& b, const BTTreeSpec& t) {
  b.U32(t.version).U32(t.treeId).U32(t.nodeCount);
  if (t.version >= 1) b.U32(0);
  if (t.version >= 2) b.U32(0).U32(0);
  BTTreeWriter_Frame(b, t.root);
}

ChunkBuilder& BTTreeWriter_Chunk(ChunkBuilder& b, const std::vector<BTTreeSpec>& trees, uint32_t headerVersion,
                                 bool versioned, uint32_t libraryVersion) {
  b.Begin("AXBT", headerVersion, versioned ? 1u : 0u);
  if (versioned) b.U32(libraryVersion);
  b.U32(uint32_t(trees.size()));
  for (const BTTreeSpec& t : trees) BTTreeWriter_Record(b, t);
  return b.End();
}

std::vector<uint8_t> BTTreeWriter_WaitBody(const BTWaitSpec& s) {
  ChunkBuilder b;
  b.U32(s.version);
  if (s.version <= 1) {
    BTTreeWriter_Common(b, s.common);
    b.U8(s.waitHere).U32(s.animationId).U32(s.waitKind).F32(s.minWait).F32(s.maxWait);
  }
  return b.Take();
}

std::vector<uint8_t> BTTreeWriter_SplineBody(const BTSplineSpec& s) {
  ChunkBuilder b;
  b.U32(s.version);
  if (s.version <= 5) {
    BTTreeWriter_Common(b, s.common);
    b.U32(s.animationId).U32(s.mode).F32(s.duration);
    if (s.version >= 1) b.U8(s.flagA);
    if (s.version >= 2) b.U8(s.hasDuration);
    if (s.version >= 3) b.U32(s.count);
    if (s.version >= 4) b.U8(s.flagB);
  }
  return b.Take();
}

std::vector<uint8_t> BTTreeWriter_ApproachBody(const BTApproachSpec& s) {
  ChunkBuilder b;
  b.U32(s.version);
  if (s.version <= 3) {
    BTTreeWriter_Common(b, s.common);
    if (s.version <= 1) b.U32(0);
    if (s.version == 0) {
      b.F32(s.radius);
    } else {
      b.U8(s.useOffset).F32(s.radius);
      if (s.version == 3) b.U32(s.attempts);
    }
  }
  return b.Take();
}

void BTTreeWriter_Param(ChunkBuilder& b, const BTParamSpec& p) {
  b.U32(p.version);
  if (p.version > 7) return;
  b.I32(p.kind);
  b.U32(1).U32(p.typeId);
  for (uint32_t w : p.payload) b.U32(w);
  if (p.version == 1 || p.version == 2) {
    b.U32(p.path.empty() ? 0 : p.path[0]);
  } else if (p.version >= 3) {
    b.U32(uint32_t(p.path.size()));
    for (uint32_t k : p.path) b.U32(k);
    if (p.version == 7)
      for (size_t i = 0; i < p.path.size(); ++i) b.U32(i < p.links.size() ? p.links[i] : 0);
  }
}

void BTTreeWriter_RuntimeFrame(ChunkBuilder& b, const BTRuntimeSpec& n) {
  b.U32(n.frameVersion).U32(n.type).U32(uint32_t(n.children.size()));
  for (const BTRuntimeSpec& c : n.children) BTTreeWriter_RuntimeFrame(b, c);
  if (n.state.empty()) b.U32(3).U32(n.flags);
  else b.Bytes(n.state.data(), uint32_t(n.state.size()));
}

void BTTreeWriter_State(ChunkBuilder& b, const BTStateSpec& s) {
  b.U32(s.version);
  if (s.version < 12 || s.version > 16) return;
  b.U32(s.flagsWord).U32(s.pendingWalkerNode).U32(s.defaultTreeId);
  b.U32(uint32_t(s.modes.size()));
  for (uint32_t m : s.modes) b.U32(m);
  b.U32(s.treeCountOverride >= 0 ? uint32_t(s.treeCountOverride) : uint32_t(s.trees.size()));
  for (const BTRuntimeSpec& t : s.trees) BTTreeWriter_RuntimeFrame(b, t);
  b.U32(s.animationId);
  if (s.version >= 14 && s.animationId == 0xFFFFFFFFu) return;
  b.F32(s.elapsed);
  if (s.version >= 14) {
    b.Vec3(s.position[0], s.position[1], s.position[2]);
    b.Vec4(s.rotation[0], s.rotation[1], s.rotation[2], s.rotation[3]);
    b.U32(s.animationFlags);
  }
  if (s.version == 12) b.U32(s.pendingState).U32(s.pendingAnimationId);
}

std::vector<std::vector<uint8_t>> BTTreeWriter_LibraryFuzzSeeds() {
  std::vector<std::vector<uint8_t>> seeds;
  BTNodeSpec root = BTTreeWriter_Node(1, kBTTreeWriterPlainType);
  BTNodeSpec wait = BTTreeWriter_Node(2, 7);
  wait.body = BTTreeWriter_WaitBody(BTWaitSpec{});
  BTNodeSpec spline = BTTreeWriter_Node(3, 8);
  spline.body = BTTreeWriter_SplineBody(BTSplineSpec{});
  BTNodeSpec approach = BTTreeWriter_Node(4, 9);
  approach.body = BTTreeWriter_ApproachBody(BTApproachSpec{});
  root.children = {wait, spline, approach};
  // Every engine leaf and condition class at its newest version, the
  // conditions under an all-of.
  for (uint32_t code = 101; code <= 123; ++code) {
    BTLeafSpec leaf;
    leaf.version = leaf.newest = BTTreeWriter_LeafNewest(code);
    leaf.fields = BTTreeWriter_LeafFields(code);
    BTNodeSpec n = BTTreeWriter_Node(code, code);
    n.body = BTTreeWriter_LeafBody(leaf);
    root.children.push_back(n);
  }
  BTNodeSpec all = BTTreeWriter_Node(908, 908);
  BTConditionSpec allBlock;
  allBlock.typeVersion = allBlock.newestTypeVersion = 1;
  all.body = BTTreeWriter_ConditionBody(allBlock);
  for (uint32_t code : {901u, 909u, 915u, 916u, 917u}) {
    BTNodeSpec c = BTTreeWriter_Node(code, code);
    BTConditionSpec s;
    s.typeVersion = s.newestTypeVersion = (code == 909 || code == 915) ? 1 : 0;
    c.body = BTTreeWriter_ConditionBody(s);
    all.children.push_back(c);
  }
  BTNodeSpec compare = BTTreeWriter_Node(907, 907);
  BTCompareSpec less;
  less.condition.typeVersion = less.condition.newestTypeVersion = 4;
  less.op = 5;
  compare.body = BTTreeWriter_CompareBody(less);
  all.children.push_back(compare);
  root.children.push_back(all);
  for (uint32_t version = 0; version <= 3; ++version)
    for (bool versioned : {false, true}) {
      ChunkBuilder b;
      b.FileHeader();
      BTTreeWriter_Chunk(b, {BTTreeSpec{version, 10 + version, 0, root}, BTTreeSpec{version, 20, 0, {}}}, 0,
                         versioned);
      b.EndMarker();
      seeds.push_back(b.Take());
    }
  return seeds;
}

std::vector<std::vector<uint8_t>> BTTreeWriter_StateFuzzSeeds() {
  std::vector<std::vector<uint8_t>> seeds;
  BTRuntimeSpec child{0, kBTTreeWriterPlainType, 0x1, {}, {}};
  BTRuntimeSpec root{0, kBTTreeWriterPlainType, 0x5, {child, child}, {}};
  for (uint32_t version : {0u, 12u, 14u, 15u, 16u}) {
    BTStateSpec s;
    s.version = version;
    s.modes = {1, 2};
    s.trees = {root, child};
    s.animationId = version == 14 ? 0xFFFFFFFFu : 5;
    s.elapsed = 1.5f;
    ChunkBuilder b;
    BTTreeWriter_State(b, s);
    seeds.push_back(b.Take());
  }
  return seeds;
}

// ---- conditions and the compare condition -----------------------------------------------

uint32_t BTTreeWriter_FloatWord(float value) {
  uint32_t w = 0;
  std::memcpy(&w, &value, 4);
  return w;
}

BTParamSpec BTTreeWriter_FloatParam(float value) {
  BTParamSpec p;
  p.kind = 3;
  p.typeId = 3;
  p.payload = {BTTreeWriter_FloatWord(value)};
  return p;
}

void BTTreeWriter_ConditionBlock(ChunkBuilder& b, const BTConditionSpec& s) {
  b.U32(s.blockVersion);
  if (s.blockVersion > 2) return;
  b.U32(s.commonWord);
  if (s.commonWord == 0) BTTreeWriter_Common(b, s.common);
  b.U8(s.monitor);
  if (s.blockVersion >= 1) BTTreeWriter_Param(b, s.interval);
  else b.F32(s.intervalValue);
}

std::vector<uint8_t> BTTreeWriter_ConditionBody(const BTConditionSpec& s) {
  ChunkBuilder b;
  b.U32(s.typeVersion);
  if (s.typeVersion <= s.newestTypeVersion) BTTreeWriter_ConditionBlock(b, s);
  return b.Take();
}

namespace {
void BTWriterValue(ChunkBuilder& b, const BTValueSpec& v, bool versioned) {
  if (versioned) b.U32(1);
  b.U32(v.typeId);
  for (uint32_t w : v.payload) b.U32(w);
}
}  // namespace

std::vector<uint8_t> BTTreeWriter_CompareBody(const BTCompareSpec& s) {
  ChunkBuilder b;
  const uint32_t version = s.condition.typeVersion;
  b.U32(version);
  if (version > 4) return b.Take();
  BTTreeWriter_ConditionBlock(b, s.condition);
  if (version == 4) {
    BTTreeWriter_Param(b, s.valueA);
    b.U32(s.op);
    BTTreeWriter_Param(b, s.valueB);
  } else if (version == 3) {
    BTTreeWriter_Param(b, s.valueA);
    BTTreeWriter_Param(b, s.valueB);
    b.U32(s.keyA[0]).U32(s.keyA[1]).U32(s.indexA).U32(s.op);
    b.U8(s.bIsVariable).U32(s.keyB[0]).U32(s.keyB[1]).U32(s.indexB);
    BTWriterValue(b, s.constantB, true);
  } else if (version >= 1) {
    b.U32(s.keyA[0]).U32(s.keyA[1]).U32(s.indexA).U32(s.op);
    b.U8(s.bIsVariable).U32(s.keyB[0]).U32(s.keyB[1]).U32(s.indexB);
    BTWriterValue(b, s.constantB, version == 2);
  }
  return b.Take();
}

// ---- category-100 leaves ------------------------------------------------------------------

std::vector<uint8_t> BTTreeWriter_LeafBody(const BTLeafSpec& s) {
  ChunkBuilder b;
  b.U32(s.version);
  if (s.version > s.newest) return b.Take();
  b.U32(s.categoryWord);
  if (s.categoryWord == 0) {
    b.U32(s.commonWord);
    if (s.commonWord == 0) BTTreeWriter_Common(b, s.common);
  }
  if (!s.fields.empty()) b.Bytes(s.fields.data(), uint32_t(s.fields.size()));
  return b.Take();
}

uint32_t BTTreeWriter_LeafNewest(uint32_t code) {
  switch (code) {
    case 101: case 102: case 103: case 114: case 115: case 117: return 1;
    case 119: return 2;
    case 104: case 105: case 111: return 3;
    case 106: case 109: return 5;
    case 107: return 4;
    case 108: return 2;
    case 110: return 3;
    case 112: case 123: return 6;
    default: return 0;
  }
}

std::vector<uint8_t> BTTreeWriter_LeafFields(uint32_t code) {
  ChunkBuilder b;
  const BTParamSpec f = BTTreeWriter_FloatParam(1.0f);
  const BTParamSpec v{7, 3, 6, {0, 0, 0}, {}, {}};
  switch (code) {
    case 101: case 114: BTTreeWriter_Param(b, f); break;
    case 102: case 118: for (int i = 0; i < 3; ++i) BTTreeWriter_Param(b, f); break;
    case 104: BTTreeWriter_Param(b, v); b.U32(0); BTTreeWriter_Param(b, f); b.U8(1); break;
    case 105: BTTreeWriter_Param(b, v); b.F32(10).F32(1).F32(2); break;
    case 106: BTTreeWriter_Param(b, f); b.U8(0).U8(1); break;
    case 107: for (int i = 0; i < 4; ++i) BTTreeWriter_Param(b, i == 0 ? v : f); break;
    case 108: b.I32(3).U8(1); break;
    case 109:
      b.U8(1);
      BTTreeWriter_Param(b, f);
      BTTreeWriter_Param(b, v);
      b.U32(2).U32(0).U32(8).F32(1).NullString().U32(4).U8(0);
      b.U32(1).U32(4).U32(0).U32(0).U32(4).F32(1).NullString().U32(1);
      for (int i = 0; i < 3; ++i) BTTreeWriter_Param(b, i == 2 ? v : f);
      b.U32(3).U32(0).U32(0);
      BTTreeWriter_Param(b, f);
      BTTreeWriter_Param(b, BTParamSpec{7, 0, 13, {1, 2}, {}, {}});
      break;
    case 110: case 117: BTTreeWriter_Param(b, BTParamSpec{7, 0, 13, {1, 2}, {}, {}}); BTTreeWriter_Param(b, f); break;
    case 111: b.U32(0).U8(0).U8(1); break;
    case 112: BTTreeWriter_Param(b, v); b.U32(0); BTTreeWriter_Param(b, f); b.U8(1).U8(1); break;
    case 113: BTTreeWriter_Param(b, BTParamSpec{7, 3, 12, {1, 2}, {}, {}}); b.U32(1); break;
    case 115: b.U8(1); break;
    case 116: b.String("note"); break;
    case 119: b.U32(0).F32(100).String("note"); break;
    case 121: b.U32(0).U8(0).U32(0); break;
    case 122: BTTreeWriter_Param(b, BTParamSpec{7, 3, 12, {1, 2}, {}, {}}); b.U8(1); break;
    case 123: BTTreeWriter_Param(b, v); BTTreeWriter_Param(b, BTParamSpec{7, 3, 16, {0, 0, 0, 0x3F800000u}, {}, {}}); b.U8(0); break;
    default: break;
  }
  return b.Take();
}

// ---- saved states of the steering, messaging and choosing leaves ----------------------------

std::vector<uint8_t> BTTreeWriter_LeafState(uint32_t version, uint32_t defId, uint32_t treeId,
                                            const std::vector<uint8_t>& own, uint32_t flags) {
  ChunkBuilder b;
  b.U32(version).U32(0).U32(2).U32(3).U32(flags).U32(defId).U32(treeId);
  if (!own.empty()) b.Bytes(own.data(), uint32_t(own.size()));
  return b.Take();
}

BTParamSpec BTTreeWriter_Vec3Param(float x, float y, float z) {
  return BTParamSpec{7, 3, 6, {BTTreeWriter_FloatWord(x), BTTreeWriter_FloatWord(y), BTTreeWriter_FloatWord(z)}, {}, {}};
}

BTParamSpec BTTreeWriter_EntityParam(uint32_t guid, uint32_t classWord) {
  return BTParamSpec{7, 3, 14, {guid, classWord}, {}, {}};
}
