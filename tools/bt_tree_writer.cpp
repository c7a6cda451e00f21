/*
 * Produces behaviour-tree libraries, node bodies and saved runtime states as bytes. The body
 * functions each return a finished byte vector, node helpers store it in a BTNodeSpec, and
 * BTTreeWriter_Frame later writes header, children and body recursively. Frames and bodies carry
 * no length, so a field's presence must follow from the version words ahead of it. The tables of
 * newest versions, fields and states are keyed by class code and must therefore change together.
 * The seed functions run all of this over the known codes.
 */
#include "tools/bt_tree_writer.h"

#include <cstring>
#include <utility>

#include "tools/chunk_builder.h"

// The body stays empty, which makes BTTreeWriter_Frame write the node's common block in its place.
BTNodeSpec BTTreeWriter_Node(uint32_t typeCode, uint32_t runtimeType) {
  BTNodeSpec n;
  n.typeCode = typeCode;
  n.runtimeType = runtimeType;
  return n;
}

// Both codes are zeroed explicitly; either one being 0 makes BTTreeWriter_Frame end the node after
// its three header words.
BTNodeSpec BTTreeWriter_NullNode() {
  BTNodeSpec n;
  n.typeCode = 0;
  n.runtimeType = 0;
  return n;
}

void BTTreeWriter_Common(ChunkBuilder& b, const BTCommonSpec& c) {
  b.U32(c.version);
  // Outside 3 to 8 the version word stands alone.
  if (c.version < 3 || c.version > 8) return;
  b.U32(c.id);
  if (c.version >= 5) b.U8(c.enabled);
  if (c.version >= 8) b.U8(c.tickOnDone);
  b.NullString();
  if (c.version >= 4) b.NullString();
  b.U8(0);
  if (c.version >= 6) b.U32(0);
  // Version 6 alone has three zero words here; 7 and 8 go back to the single one written above.
  if (c.version == 6) b.U32(0).U32(0);
}

void BTTreeWriter_Frame(ChunkBuilder& b, const BTNodeSpec& n) {
  b.U32(n.frameVersion).U32(n.typeCode).U32(n.runtimeType);
  // A frame that stops here has no child count, so any children or body set on the node are left
  // out.
  if (n.frameVersion != 0 || n.typeCode == 0 || n.runtimeType == 0) return;
  // The override changes the count word only, and 0 counts as an override; the children written
  // stay the same.
  b.U32(n.childCountOverride >= 0 ? uint32_t(n.childCountOverride) : uint32_t(n.children.size()));
  // Children come before the node's own body, so a parent's body bytes follow its whole subtree.
  for (const BTNodeSpec& c : n.children) BTTreeWriter_Frame(b, c);
  // n.common matters only here; a prepared body must already contain its own common block.
  if (n.body.empty()) BTTreeWriter_Common(b, n.common);
  else b.Bytes(n.body.data(), uint32_t(n.body.size()));
}

void BTTreeWriter_Record(ChunkBuilder& b, const BTTreeSpec& t) {
  // nodeCount is stored as the caller gave it and is not counted from the root.
  b.U32(t.version).U32(t.treeId).U32(t.nodeCount);
  if (t.version >= 1) b.U32(0);
  // Version 1 has one zero word before the root frame, versions 2 and up have three.
  if (t.version >= 2) b.U32(0).U32(0);
  BTTreeWriter_Frame(b, t.root);
}

ChunkBuilder& BTTreeWriter_Chunk(ChunkBuilder& b, const std::vector<BTTreeSpec>& trees, uint32_t headerVersion,
                                 bool versioned, uint32_t libraryVersion) {
  // Flag bit 0 announces the library version word, so the flag and the word must depend on the
  // same argument.
  b.Begin("AXBT", headerVersion, versioned ? 1u : 0u);
  if (versioned) b.U32(libraryVersion);
  b.U32(uint32_t(trees.size()));
  for (const BTTreeSpec& t : trees) BTTreeWriter_Record(b, t);
  return b.End();
}

std::vector<uint8_t> BTTreeWriter_WaitBody(const BTWaitSpec& s) {
  ChunkBuilder b;
  b.U32(s.version);
  // Versions 0 and 1 share one layout; a higher one leaves just the version word.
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
    // Each version appends to the one before: version 2, for instance, ends after flagA and
    // hasDuration and has neither count nor flagB.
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
    // The versions do not simply grow. 0 is a zero word and the radius, 1 puts the offset byte
    // between them, 2 drops the zero word, and 3 adds the attempts at the end.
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

// Writes version, kind, a fixed 1, the type, the payload and the path. Version 7 with two payload
// words and an empty path takes 4 + 2 + 1 = 7 words, or 28 bytes.
void BTTreeWriter_Param(ChunkBuilder& b, const BTParamSpec& p) {
  b.U32(p.version);
  if (p.version > 7) return;
  b.I32(p.kind);
  b.U32(1).U32(p.typeId);
  // Type 4 is a single byte, 0 if the payload is empty. Other types store their words without a
  // count, so the payload must have exactly the length the type calls for.
  if (p.typeId == 4) b.U8(uint8_t(p.payload.empty() ? 0 : p.payload[0]));
  else for (uint32_t w : p.payload) b.U32(w);
  // These two versions hold one path key without a count, so later keys are dropped; version 0 has
  // no path at all.
  if (p.version == 1 || p.version == 2) {
    b.U32(p.path.empty() ? 0 : p.path[0]);
  } else if (p.version >= 3) {
    b.U32(uint32_t(p.path.size()));
    for (uint32_t k : p.path) b.U32(k);
    if (p.version == 7)
      for (size_t i = 0; i < p.path.size(); ++i) b.U32(i < p.links.size() ? p.links[i] : 0);
  }
}

// Unlike a library frame, this one has no early stop: the child count, the children and a state
// are written for any version or type.
void BTTreeWriter_RuntimeFrame(ChunkBuilder& b, const BTRuntimeSpec& n) {
  b.U32(n.frameVersion).U32(n.type).U32(uint32_t(n.children.size()));
  for (const BTRuntimeSpec& c : n.children) BTTreeWriter_RuntimeFrame(b, c);
  // Without a prepared state the node gets the word 3 and its flags. A prepared one replaces both,
  // so n.flags is not written then.
  if (n.state.empty()) b.U32(3).U32(n.flags);
  else b.Bytes(n.state.data(), uint32_t(n.state.size()));
}

void BTTreeWriter_State(ChunkBuilder& b, const BTStateSpec& s) {
  b.U32(s.version);
  // Only versions 12 to 16 have a layout here; any other state is 4 bytes long.
  if (s.version < 12 || s.version > 16) return;
  b.U32(s.flagsWord).U32(s.pendingWalkerNode).U32(s.defaultTreeId);
  b.U32(uint32_t(s.modes.size()));
  for (uint32_t m : s.modes) b.U32(m);
  b.U32(s.treeCountOverride >= 0 ? uint32_t(s.treeCountOverride) : uint32_t(s.trees.size()));
  for (const BTRuntimeSpec& t : s.trees) BTTreeWriter_RuntimeFrame(b, t);
  b.U32(s.animationId);
  // From version 14 on, this id means that there is no animation data, and the record ends.
  // Versions 12 and 13 go on to the elapsed time whatever the id is.
  if (s.version >= 14 && s.animationId == 0xFFFFFFFFu) return;
  b.F32(s.elapsed);
  if (s.version >= 14) {
    b.Vec3(s.position[0], s.position[1], s.position[2]);
    b.Vec4(s.rotation[0], s.rotation[1], s.rotation[2], s.rotation[3]);
    b.U32(s.animationFlags);
  }
  // Version 12 alone ends with these two words, so it is longer than version 13 for the same data.
  if (s.version == 12) b.U32(s.pendingState).U32(s.pendingAnimationId);
}

// Builds one large root that covers the class codes and writes it under four record versions, with
// and without the library version word: eight seeds.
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
    // Both members are set because the body writer compares them: a version above newest would cut
    // the body after its first word.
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
    // Must agree with the condition's own layout: 909 and 915 are at version 1, the other three at
    // 0.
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
  // push_back stores a copy, so this has to wait until all has its body and its last child.
  root.children.push_back(all);
  // Every decorator and composite class at its newest version, each over a
  // plain child.
  for (uint32_t code : {801u, 802u, 803u, 804u, 805u, 806u, 807u, 808u, 809u, 810u, 811u, 812u, 813u, 814u, 815u,
                        816u, 701u, 702u, 703u, 704u, 705u, 706u}) {
    BTControlSpec spec;
    spec.version = spec.newest = BTTreeWriter_ControlNewest(code);
    // The 700 codes store a policy word that the 800 codes lack; this flag decides whether it is
    // written.
    spec.composite = code < 800;
    spec.fields = BTTreeWriter_ControlFields(code);
    BTNodeSpec n = BTTreeWriter_Node(code, code);
    n.body = BTTreeWriter_ControlBody(spec);
    n.children.push_back(BTTreeWriter_Node(1, kBTTreeWriterPlainType));
    root.children.push_back(n);
  }
  // A waypoint-query scope over each engine query definition.
  for (uint32_t type : {10u, 11u, 50u, 51u, 52u, 53u, 100u, 101u, 102u}) {
    BTControlSpec spec;
    // The same number that BTTreeWriter_ControlNewest returns for 811, the code used for these
    // nodes.
    spec.version = spec.newest = 3;
    BTQueryDefSpec def;
    def.type = type;
    def.exposureEnabled = def.clearanceEnabled = def.avoidEnabled = true;
    // The query each definition serves: 10 is read by 11, 11 by 12.
    spec.fields = BTTreeWriter_QueryScopeFields(type < 50 ? int32_t(type) + 1 : int32_t(type), def);
    BTNodeSpec n = BTTreeWriter_Node(811, 811);
    n.body = BTTreeWriter_ControlBody(spec);
    n.children.push_back(BTTreeWriter_Node(1, kBTTreeWriterPlainType));
    root.children.push_back(n);
  }
  // The conditions on the world in every version, and two whose runtime
  // type is another class's.
  for (uint32_t code : {903u, 904u, 905u, 906u, 910u, 911u, 912u, 913u, 914u, 918u, 919u, 920u, 921u, 922u, 923u}) {
    BTConditionSpec s;
    s.typeVersion = s.newestTypeVersion = BTTreeWriter_WorldConditionNewest(code);
    // Both ends are included, so 919 with newest version 5 yields six nodes. The same version goes
    // into the body and the field writer, since the fields must match the version word.
    for (uint32_t version = 0; version <= s.newestTypeVersion; ++version) {
      BTConditionSpec old = s;
      old.typeVersion = version;
      BTNodeSpec c = BTTreeWriter_Node(code, code);
      c.body = BTTreeWriter_WorldConditionBody(old, BTTreeWriter_WorldConditionFields(code, version));
      root.children.push_back(c);
    }
  }
  for (uint32_t code : {903u, 922u}) {
    // Copies the last node as a base, then replaces its codes and its body. The body follows
    // typeCode, while runtimeType names the other class.
    BTNodeSpec c = root.children.back();
    c.typeCode = code;
    c.runtimeType = code == 903 ? 905 : 919;
    BTConditionSpec s;
    s.typeVersion = s.newestTypeVersion = BTTreeWriter_WorldConditionNewest(code);
    c.body = BTTreeWriter_WorldConditionBody(s, BTTreeWriter_WorldConditionFields(code));
    root.children.push_back(c);
  }
  for (uint32_t version = 0; version <= 3; ++version)
    for (bool versioned : {false, true}) {
      ChunkBuilder b;
      b.FileHeader();
      // Both trees store a node count of 0, and the second keeps a default root. Ids run from 10
      // to 13 for the first tree and stay at 20 for the second.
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
  // Version 0 gives a seed of just the version word; the others contain two modes and two trees.
  for (uint32_t version : {0u, 12u, 14u, 15u, 16u}) {
    BTStateSpec s;
    s.version = version;
    s.modes = {1, 2};
    s.trees = {root, child};
    // Version 14 gets the id that ends the record early, so versions 15 and 16 cover the long
    // form.
    s.animationId = version == 14 ? 0xFFFFFFFFu : 5;
    s.elapsed = 1.5f;
    ChunkBuilder b;
    BTTreeWriter_State(b, s);
    seeds.push_back(b.Take());
  }
  // A saved sequence over every decorator and composite class, each over a
  // pass leaf (type 120: version 0, bound word 1).
  ChunkBuilder passState;
  passState.U32(0).U32(1);
  const BTRuntimeSpec pass{0, 120, 0x1, {}, passState.Take()};
  BTRuntimeSpec sequence{0, 701, 0x1, {}, BTTreeWriter_ControlState(701)};
  for (uint32_t type : {801u, 802u, 803u, 804u, 805u, 806u, 807u, 808u, 809u, 810u, 811u, 812u, 813u, 814u, 815u,
                        816u, 702u, 703u, 704u, 705u, 706u})
    sequence.children.push_back(BTRuntimeSpec{0, type, 0x1, {pass}, BTTreeWriter_ControlState(type)});
  BTStateSpec controls;
  controls.trees = {sequence};
  ChunkBuilder b;
  BTTreeWriter_State(b, controls);
  seeds.push_back(b.Take());
  return seeds;
}

// ---- conditions and the compare condition -----------------------------------------------

uint32_t BTTreeWriter_FloatWord(float value) {
  uint32_t w = 0;
  // Copies the bits instead of converting the number: 1.0f becomes 0x3F800000, not 1. Parameter
  // payloads are words, so floats have to pass through here.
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

// The block shared by all conditions; type-specific fields come after it.
void BTTreeWriter_ConditionBlock(ChunkBuilder& b, const BTConditionSpec& s) {
  b.U32(s.blockVersion);
  if (s.blockVersion > 2) return;
  b.U32(s.commonWord);
  // A nonzero common word leaves out the common block, but the monitor byte and the interval still
  // follow.
  if (s.commonWord == 0) BTTreeWriter_Common(b, s.common);
  b.U8(s.monitor);
  // Version 0 stores the interval as a bare float from intervalValue, versions 1 and 2 as a full
  // parameter from interval.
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
// Stores every payload word in full, with no one-byte case for type 4 as BTTreeWriter_Param has.
void BTWriterValue(ChunkBuilder& b, const BTValueSpec& v, bool versioned) {
  if (versioned) b.U32(1);
  b.U32(v.typeId);
  for (uint32_t w : v.payload) b.U32(w);
}
}  // namespace

std::vector<uint8_t> BTTreeWriter_CompareBody(const BTCompareSpec& s) {
  ChunkBuilder b;
  // The compare's version is the one held by its condition part, so the two cannot disagree.
  const uint32_t version = s.condition.typeVersion;
  b.U32(version);
  if (version > 4) return b.Take();
  BTTreeWriter_ConditionBlock(b, s.condition);
  // Version 4 puts the operator between the two values. Version 3 has both values first and then
  // still stores the key form of versions 1 and 2, with the operator after the first key group.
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
    // Only version 2 puts the extra word 1 before the constant here; version 1 starts with the
    // type.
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
  // The words nest: a nonzero category word drops the common word and the common block, a nonzero
  // common word drops only the block. The leaf's own fields follow in either case.
  if (s.categoryWord == 0) {
    b.U32(s.commonWord);
    if (s.commonWord == 0) BTTreeWriter_Common(b, s.common);
  }
  if (!s.fields.empty()) b.Bytes(s.fields.data(), uint32_t(s.fields.size()));
  return b.Take();
}

// A code that is not listed is at version 0. BTTreeWriter_LeafFields writes the layout for the
// number returned here, so raising one means changing the other.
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

// Sample fields for a leaf at its newest version. Codes 103 and 120 have no case and return
// nothing, so their bodies end after the common block.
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
    // One three-word parameter, then three float ones.
    case 107: for (int i = 0; i < 4; ++i) BTTreeWriter_Param(b, i == 0 ? v : f); break;
    case 108: b.I32(3).U8(1); break;
    case 109:
      b.U8(1);
      BTTreeWriter_Param(b, f);
      BTTreeWriter_Param(b, v);
      b.U32(2).U32(0).U32(8).F32(1).NullString().U32(4).U8(0);
      // One consideration, in the order used by BTTreeWriter_UtilityChoiceFields: the count 1, the
      // type 4, then the utility, which repeats the type. Its fields are a mode word and the three
      // parameters of the loop below.
      b.U32(1).U32(4).U32(0).U32(0).U32(4).F32(1).NullString().U32(1);
      for (int i = 0; i < 3; ++i) BTTreeWriter_Param(b, i == 2 ? v : f);
      // Policy type 3 is within 1 to 3, so an amount parameter has to follow before the output.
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
    // The second payload reads as the floats 0, 0, 0, 1, since 0x3F800000 is the bit pattern of
    // 1.0f.
    case 123: BTTreeWriter_Param(b, v); BTTreeWriter_Param(b, BTParamSpec{7, 3, 16, {0, 0, 0, 0x3F800000u}, {}, {}}); b.U8(0); break;
    default: break;
  }
  return b.Take();
}

// ---- the conditions on the world ------------------------------------------------------------

std::vector<uint8_t> BTTreeWriter_WorldConditionBody(const BTConditionSpec& s, const std::vector<uint8_t>& fields) {
  std::vector<uint8_t> body = BTTreeWriter_ConditionBody(s);
  // Repeats the version test of BTTreeWriter_ConditionBody: when that stopped after the version
  // word, no fields may follow it.
  if (s.typeVersion <= s.newestTypeVersion) body.insert(body.end(), fields.begin(), fields.end());
  return body;
}

// Also the upper end of the version loop in the library seeds, so each version up to this number
// needs a layout in BTTreeWriter_WorldConditionFields.
uint32_t BTTreeWriter_WorldConditionNewest(uint32_t code) {
  switch (code) {
    case 904: case 905: return 3;
    case 910: case 912: return 1;
    case 922: return 2;
    case 919: return 5;
    default: return 0;
  }
}

BTParamSpec BTTreeWriter_PointParam(float x, float y, float z) {
  return BTParamSpec{7, 3, 6, {BTTreeWriter_FloatWord(x), BTTreeWriter_FloatWord(y), BTTreeWriter_FloatWord(z)}, {}, {}};
}

BTParamSpec BTTreeWriter_EntityParam(uint32_t guid, uint32_t classId) {
  return BTParamSpec{7, 3, 14, {guid, classId}, {}, {}};
}

BTParamSpec BTTreeWriter_BoolParam(bool value) {
  BTParamSpec p;
  p.kind = 3;
  p.typeId = 4;
  // Type 4 goes out as one byte, so this parameter is 3 bytes shorter than a float one of the same
  // version.
  p.payload = {value ? 1u : 0u};
  return p;
}

// ---- utility choices ----------------------------------------------------------------------

void BTTreeWriter_Utility(ChunkBuilder& b, const BTUtilitySpec& u) {
  if (u.gameWord) b.U32(0);
  b.U32(u.memberVersion).U32(0).U32(u.type).F32(u.weight).NullString();
  if (!u.fields.empty()) b.Bytes(u.fields.data(), uint32_t(u.fields.size()));
}

BTUtilitySpec BTTreeWriter_SourceUtility(uint32_t kind, bool includeOccupied) {
  ChunkBuilder f;
  f.U32(kind).U8(includeOccupied ? 1 : 0);
  return BTUtilitySpec{8, 1.0f, 2, true, f.Take()};
}

BTUtilitySpec BTTreeWriter_IsClassUtility(uint32_t classId) {
  ChunkBuilder f;
  f.U32(classId);
  return BTUtilitySpec{0, 1.0f, 0, true, f.Take()};
}

BTUtilitySpec BTTreeWriter_IsEntityUtility(bool match, const BTParamSpec& entity, float weight) {
  ChunkBuilder f;
  f.U8(match ? 1 : 0);
  BTTreeWriter_Param(f, entity);
  return BTUtilitySpec{2, weight, 0, false, f.Take()};
}

// The field order is mode, nearest distance, farthest distance, point. Both distances become float
// parameters rather than plain floats.
BTUtilitySpec BTTreeWriter_DistanceUtility(uint32_t mode, float minDistance, float maxDistance, const BTParamSpec& point,
                                           float weight) {
  ChunkBuilder f;
  f.U32(mode);
  BTTreeWriter_Param(f, BTTreeWriter_FloatParam(minDistance));
  BTTreeWriter_Param(f, BTTreeWriter_FloatParam(maxDistance));
  BTTreeWriter_Param(f, point);
  return BTUtilitySpec{4, weight, 0, false, f.Take()};
}

BTUtilitySpec BTTreeWriter_AngleUtility(const BTParamSpec& origin, const BTParamSpec& from, const BTParamSpec& to,
                                        float preferredDegrees, float maxDegrees, float weight) {
  ChunkBuilder f;
  BTTreeWriter_Param(f, origin);
  BTTreeWriter_Param(f, from);
  BTTreeWriter_Param(f, to);
  BTTreeWriter_Param(f, BTTreeWriter_FloatParam(preferredDegrees));
  BTTreeWriter_Param(f, BTTreeWriter_FloatParam(maxDegrees));
  return BTUtilitySpec{5, weight, 1, false, f.Take()};
}

std::vector<uint8_t> BTTreeWriter_UtilityChoiceFields(const BTUtilityChoiceSpec& s) {
  ChunkBuilder b;
  b.U8(1);
  BTTreeWriter_Param(b, s.radius);
  BTTreeWriter_Param(b, s.position);
  BTTreeWriter_Utility(b, s.source);
  b.U32(uint32_t(s.considerations.size()));
  for (const BTUtilitySpec& u : s.considerations) {
    // The type is stored twice, here and inside the utility; both come from u.type and so always
    // match.
    b.U32(u.type);
    BTTreeWriter_Utility(b, u);
  }
  b.U32(s.policyType).U32(0).U32(0);
  // For other policy types the output follows the two zero words directly. The policy type is
  // already written, which is what tells the two forms apart.
  if (s.policyType >= 1 && s.policyType <= 3) BTTreeWriter_Param(b, s.policyAmount);
  BTTreeWriter_Param(b, s.output);
  return b.Take();
}

std::vector<uint8_t> BTTreeWriter_WorldConditionFields(uint32_t code, uint32_t version) {
  // 0xFFFFFFFF is not a version but asks for the newest one; 919 then resolves to 5.
  const uint32_t v = version == 0xFFFFFFFFu ? BTTreeWriter_WorldConditionNewest(code) : version;
  ChunkBuilder b;
  const BTParamSpec f = BTTreeWriter_FloatParam(1.0f);
  const BTParamSpec p = BTTreeWriter_PointParam(0, 0, 0);
  const BTParamSpec e = BTTreeWriter_EntityParam(999);
  switch (code) {
    case 903: b.I32(1).F32(40).F32(60); break;
    case 904:
      // 3: pointA, shape, band, four radii, pointB; 2: without shape and the
      // heights; 1: the radii as floats; 0: a dropped word for pointA, no pointB.
      if (v == 0) b.U32(0);
      else BTTreeWriter_Param(b, p);
      if (v == 3) b.I32(1);
      b.I32(1);
      if (v == 3) {
        for (int i = 0; i < 4; ++i) BTTreeWriter_Param(b, f);
      } else if (v == 2) {
        BTTreeWriter_Param(b, f);
        BTTreeWriter_Param(b, f);
      } else {
        // Versions 0 and 1 both come here. Version 0 as a whole is a zero word, the word 1 and
        // these two floats: 16 bytes.
        b.F32(1).F32(2);
      }
      if (v >= 1) BTTreeWriter_Param(b, p);
      break;
    case 905:
      // 3: everything; 2: without target and ignore; 1: also without the
      // point hashes; 0: from and to only.
      BTTreeWriter_Param(b, p);
      if (v >= 2) b.U32(0);
      BTTreeWriter_Param(b, p);
      if (v >= 2) b.U32(0);
      // Version 0 ends after its two points, with no hash words between them.
      if (v == 0) break;
      if (v >= 3) BTTreeWriter_Param(b, e);
      b.F32(100);
      if (v >= 3) BTTreeWriter_Param(b, e);
      b.I32(10).I32(-1).U8(1).I32(2);
      break;
    case 906: case 923: BTTreeWriter_Param(b, p); BTTreeWriter_Param(b, p); break;
    case 910: case 914:
      BTTreeWriter_Param(b, e);
      b.U32(0);
      // 914 has this byte although its newest version is 0; 910 gains it with version 1.
      if (code == 914 || v >= 1) b.U8(1);
      break;
    case 911: BTTreeWriter_Param(b, e); BTTreeWriter_Param(b, e); BTTreeWriter_Param(b, f); break;
    case 912:
      BTTreeWriter_Param(b, e);
      BTTreeWriter_Param(b, p);
      if (v >= 1) b.U8(1);
      break;
    case 913: b.U32(0); BTTreeWriter_Param(b, p); BTTreeWriter_Param(b, f); b.U8(1); break;
    case 918: BTTreeWriter_Param(b, p); BTTreeWriter_Param(b, f); break;
    case 919: {
      // The newest form is the same bytes as the fields of leaf 109, so a change to that leaf's
      // sample also changes this condition.
      if (v == 5) {
        const std::vector<uint8_t> choice = BTTreeWriter_LeafFields(109);
        b.Bytes(choice.data(), uint32_t(choice.size()));
        break;
      }
      // The utility choice's older forms: from 2 a has-data byte, radius,
      // position and the source; from 1 the considerations; 0 a dropped
      // word; up to 2 the output key, from 3 the output binding; 4 a byte.
      if (v >= 2) {
        b.U8(1);
        BTTreeWriter_Param(b, f);
        BTTreeWriter_Param(b, p);
        b.U32(2).U32(0).U32(8).F32(1).NullString().U32(4).U8(0);
      }
      // A count of 0 considerations, so none follow.
      if (v >= 1) b.U32(0);
      if (v == 0) b.U32(0);
      // For version 0 these two words and the dropped word before them are everything: 12 bytes.
      // Versions 3 and 4 have a parameter in their place.
      if (v <= 2) b.U32(1).U32(2);
      else BTTreeWriter_Param(b, BTParamSpec{7, 0, 13, {1, 2}, {}, {}});
      if (v == 4) b.U8(0);
      break;
    }
    case 920: b.U32(0).U8(0).U32(0); break;
    case 921: BTTreeWriter_Param(b, p); BTTreeWriter_Param(b, p); BTTreeWriter_Param(b, f); break;
    case 922:
      // 2: everything; 1: without maxDistance; 0: also without ignore.
      BTTreeWriter_Param(b, p);
      BTTreeWriter_Param(b, p);
      b.U32(2);
      BTTreeWriter_Param(b, e);
      BTTreeWriter_Param(b, f);
      b.U8(1).U8(0).U8(0).U8(1).U8(0);
      if (v >= 1) BTTreeWriter_Param(b, e);
      if (v >= 2) BTTreeWriter_Param(b, f);
      break;
    default: break;
  }
  return b.Take();
}

// ---- decorators and composites ----------------------------------------------------------------

std::vector<uint8_t> BTTreeWriter_ControlBody(const BTControlSpec& s) {
  ChunkBuilder b;
  b.U32(s.version);
  if (s.version > s.newest) return b.Take();
  b.U32(s.categoryWord);
  if (s.categoryWord == 0) {
    b.U32(s.commonWord);
    if (s.commonWord == 0) BTTreeWriter_Common(b, s.common);
    // The policy belongs to the category part: a nonzero category word drops it, while a nonzero
    // common word does not.
    if (s.composite) b.I32(s.policy);
  }
  if (!s.fields.empty()) b.Bytes(s.fields.data(), uint32_t(s.fields.size()));
  return b.Take();
}

// Body versions only. Saved states count separately: 801 is at 2 here, while
// BTTreeWriter_ControlState writes 3 for it.
uint32_t BTTreeWriter_ControlNewest(uint32_t code) {
  switch (code) {
    case 801: case 808: case 813: return 2;
    case 806: case 807: case 810: case 812: case 815: case 702: case 705: return 1;
    case 811: return 3;
    default: return 0;
  }
}

// 4 + 1 + 4 = 9 bytes, unpadded.
void BTTreeWriter_EmptyTree(ChunkBuilder& b) { b.U32(0).U8(0).U32(0); }

// Sample fields at the newest version. 701, 703, 803 and 804 have no case and add nothing to their
// bodies.
std::vector<uint8_t> BTTreeWriter_ControlFields(uint32_t code) {
  ChunkBuilder b;
  const BTParamSpec f = BTTreeWriter_FloatParam(1.0f);
  const BTParamSpec var{7, 0, 13, {1, 2}, {}, {}};
  switch (code) {
    case 801: case 812: BTTreeWriter_Param(b, f); break;
    case 802: b.I32(0).I32(2).I32(3).F32(-1.0f); break;
    case 805: b.U8(0); break;
    case 806: BTTreeWriter_Param(b, var); break;
    case 807: b.U32(4).String("line").NullString().NullString().NullString(); break;
    case 808: b.F32(2.0f).U8(1).U8(0).U8(1); break;
    // The loop limit has to equal the count word just written; the same holds for 810, 814 and
    // 816.
    case 809: b.U32(4); for (uint32_t i = 0; i < 4; ++i) b.U32(i + 1).U16(uint16_t(i)).NullString(); break;
    case 810: b.U32(4); for (int i = 0; i < 4; ++i) { BTTreeWriter_Param(b, var); BTTreeWriter_Param(b, f); } break;
    // The refinement type comes straight after definition type 0, without the definition words
    // that BTTreeWriter_QueryScopeFields would put between them.
    case 811: b.I32(10).U32(0).U32(511); break;
    case 813: b.U32(1).U32(2).U8(1).U8(0); break;
    case 814: b.U32(4); for (int i = 0; i < 4; ++i) b.String("note").I32(i).F32(100.0f); break;
    case 815: b.U32(4).U8(1).U8(0).U8(1).U8(0); break;
    // Each entry is a byte and a 9-byte empty tree, so the fields take 4 + 4 * 10 = 44 bytes.
    case 816: b.U32(4); for (int i = 0; i < 4; ++i) { b.U8(0); BTTreeWriter_EmptyTree(b); } break;
    case 702: b.U32(0); break;
    case 704: b.F32(0.25f); break;
    case 705: b.U32(1); BTTreeWriter_EmptyTree(b); b.U32(0).U8(0); break;
    case 706: b.U32(3).U32(0).U32(0).U32(0); break;
    default: break;
  }
  return b.Take();
}

// Sample saved states. Each starts with the class's state version and the word 1; the classes
// differ from the third field on.
std::vector<uint8_t> BTTreeWriter_ControlState(uint32_t type) {
  ChunkBuilder b;
  switch (type) {
    case 801: b.U32(3).U32(1).F32(1.0f).U8(0); break;
    case 802: b.U32(1).U32(1).I32(0).I32(2).I32(-1).F32(-1.0f).U8(0).I32(0).F32(0).U8(0); break;
    case 805: b.U32(0).U32(1).U8(0); break;
    case 806: b.U32(0).U32(1).U32(999); break;
    case 807: b.U32(1).U32(1).U32(1).String("line"); break;
    case 808: b.U32(0).U32(1).F32(1.0f).F32(0.5f).U16(0); break;
    case 809: b.U32(0).U32(1).U32(1).U32(5).U16(0xFFFF).NullString(); break;
    case 810: case 812: case 816: b.U32(1).U32(1); break;
    case 811: b.U32(2).U32(1); break;
    case 813: b.U32(1).U32(1).U32(1).U32(2); break;
    case 815: b.U32(0).U32(1).U8(0).U8(0); break;
    case 701: b.U32(1).U32(1).U32(0).U8(0).U8(0).U8(1).U32(5); break;
    case 702: b.U32(2).U32(1).U32(0).U8(0).U8(0).U8(0); break;
    case 703: b.U32(2).U32(1).U32(1).U32(0).U8(0).U8(1).U8(0); break;
    case 704: b.U32(3).U32(1).F32(0.25f).F32(0).U32(0).U32(0).U8(0); break;
    case 705: b.U32(0).U32(1).U32(0); break;
    case 706: b.U32(0).U32(1).U32(10).U8(0).U8(0).U8(0); break;
    // Reached by 803, 804 and 814, which store nothing beyond the two leading words.
    default: b.U32(0).U32(1); break;
  }
  return b.Take();
}

// ---- saved states of the steering, messaging and choosing leaves ----------------------------

std::vector<uint8_t> BTTreeWriter_LeafState(uint32_t version, uint32_t defId, uint32_t treeId,
                                            const std::vector<uint8_t>& own, uint32_t flags) {
  ChunkBuilder b;
  // Seven words, 28 bytes, ahead of the leaf's own state. The 3 and the flags are the same pair
  // that BTTreeWriter_RuntimeFrame writes for a node without a prepared state.
  b.U32(version).U32(0).U32(2).U32(3).U32(flags).U32(defId).U32(treeId);
  if (!own.empty()) b.Bytes(own.data(), uint32_t(own.size()));
  return b.Take();
}


BTNodeSpec BTTreeWriter_LeafNode(uint32_t code, uint32_t id, std::vector<uint8_t> fields, uint32_t version) {
  BTLeafSpec spec;
  // newest follows an explicit version, so an old layout is still written in full. The fields
  // passed in must then be in that version's form.
  spec.version = spec.newest = version == 0xFFFFFFFFu ? BTTreeWriter_LeafNewest(code) : version;
  spec.common.id = id;
  spec.fields = std::move(fields);
  BTNodeSpec n = BTTreeWriter_Node(code, code);
  n.body = BTTreeWriter_LeafBody(spec);
  return n;
}

BTNodeSpec BTTreeWriter_CompositeNode(uint32_t code, uint32_t id, int32_t policy, std::vector<BTNodeSpec> children) {
  BTControlSpec spec;
  spec.version = spec.newest = BTTreeWriter_ControlNewest(code);
  spec.composite = true;
  // 704 takes policy 4 whatever the caller passes.
  spec.policy = code == 704 ? 4 : policy;
  spec.fields = BTTreeWriter_ControlFields(code);
  spec.common.id = id;
  BTNodeSpec n = BTTreeWriter_Node(code, code);
  n.body = BTTreeWriter_ControlBody(spec);
  // The body does not depend on the children; their number is first stored when the frame is
  // written.
  n.children = std::move(children);
  return n;
}

BTNodeSpec BTTreeWriter_DecoratorNode(uint32_t code, uint32_t id, std::vector<uint8_t> fields, BTNodeSpec child) {
  BTControlSpec spec;
  spec.version = spec.newest = BTTreeWriter_ControlNewest(code);
  // The caller's fields must fit the newest version of the code, as no other can be chosen here.
  // The node gets exactly one child.
  spec.fields = std::move(fields);
  spec.common.id = id;
  BTNodeSpec n = BTTreeWriter_Node(code, code);
  n.body = BTTreeWriter_ControlBody(spec);
  n.children.push_back(std::move(child));
  return n;
}

BTNodeSpec BTTreeWriter_ThreatNode(uint32_t id, bool monitor) {
  BTConditionSpec spec;
  // The id goes into the common block inside the body; n.common is unused once a body is set.
  spec.common.id = id;
  spec.monitor = monitor ? 1 : 0;
  BTNodeSpec n = BTTreeWriter_Node(901, 901);
  n.body = BTTreeWriter_ConditionBody(spec);
  return n;
}

BTNodeSpec BTTreeWriter_CompareNode(uint32_t id, const BTParamSpec& a, uint32_t op, const BTParamSpec& b,
                                    bool monitor) {
  BTCompareSpec spec;
  // Version 4 stores just the two values and the operator, so the key and constant members can
  // keep their defaults.
  spec.condition.typeVersion = spec.condition.newestTypeVersion = 4;
  spec.condition.common.id = id;
  spec.condition.monitor = monitor ? 1 : 0;
  spec.valueA = a;
  spec.op = op;
  spec.valueB = b;
  BTNodeSpec n = BTTreeWriter_Node(907, 907);
  n.body = BTTreeWriter_CompareBody(spec);
  return n;
}

BTNodeSpec BTTreeWriter_SampleTree() {
  // Two parameters of type 2 with one payload word each, 3 and 5, for the comparison in the second
  // branch.
  const BTParamSpec three{7, 3, 2, {3}, {}, {}}, five{7, 3, 2, {5}, {}, {}};
  // Ids 1 to 7 follow depth-first order: the root is 1, the first branch 2 with 3 and 4, the
  // second 5 with 6 and 7. Each branch is a condition followed by a leaf 103.
  return BTTreeWriter_CompositeNode(
      704, 1, 4,
      {BTTreeWriter_CompositeNode(701, 2, 1, {BTTreeWriter_ThreatNode(3), BTTreeWriter_LeafNode(103, 4)}),
       BTTreeWriter_CompositeNode(701, 5, 1,
                                  {BTTreeWriter_CompareNode(6, three, 5, five), BTTreeWriter_LeafNode(103, 7)})});
}
