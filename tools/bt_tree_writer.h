// Writer of the behaviour-tree formats for tests, fuzz seeds and the sample
// data: tree records (versions 0 to 3) with their node frames, the common
// block of node bodies (versions 3 to 8), the bodies of the GS2 step
// definitions, "AXBT" library chunks, parameter bindings (versions 0 to 7)
// and the instance state record (versions 0 to 16) with its runtime frames.
// Hostile forms (child counts past the data, a null child, frame versions
// other than 0) come from the same specs.
//
//   BTNodeSpec root = BTTreeWriter_Node(1, 101);
//   root.children.push_back(BTTreeWriter_Node(2, 7));
//   ChunkBuilder b;
//   b.FileHeader();
//   BTTreeWriter_Chunk(b, {BTTreeSpec{3, 42, 0, root}});
//   b.EndMarker();
#pragma once
#include <cstdint>
#include <vector>

class ChunkBuilder;

struct BTCommonSpec {
  uint32_t version = 8;
  uint32_t id = 0;
  uint8_t enabled = 1;
  uint8_t tickOnDone = 0;
};

struct BTNodeSpec {
  uint32_t frameVersion = 0;
  uint32_t typeCode = 1;
  uint32_t runtimeType = 1;
  std::vector<BTNodeSpec> children;
  // The node body; when empty, the common block of `common`.
  std::vector<uint8_t> body;
  BTCommonSpec common;
  // A stored child count other than the children written (hostile data).
  int64_t childCountOverride = -1;
};

struct BTTreeSpec {
  uint32_t version = 3;
  uint32_t treeId = 0;
  uint32_t nodeCount = 0;
  BTNodeSpec root;
};

// A node of type code and runtime type whose body is a version-8 common block.
BTNodeSpec BTTreeWriter_Node(uint32_t typeCode, uint32_t runtimeType);
// The frame of a null node: 0, 0, 0.
BTNodeSpec BTTreeWriter_NullNode();

void BTTreeWriter_Common(ChunkBuilder& b, const BTCommonSpec& c);
void BTTreeWriter_Frame(ChunkBuilder& b, const BTNodeSpec& node);
void BTTreeWriter_Record(ChunkBuilder& b, const BTTreeSpec& tree);
// Plain body (flag bit 0 clear) or versioned body with its library version.
ChunkBuilder& BTTreeWriter_Chunk(ChunkBuilder& b, const std::vector<BTTreeSpec>& trees, uint32_t headerVersion = 0,
                                 bool versioned = false, uint32_t libraryVersion = 0);

// Bodies of the GS2 step definitions of a given class version.
struct BTWaitSpec {
  uint32_t version = 1;
  BTCommonSpec common;
  uint8_t waitHere = 1;
  uint32_t animationId = 0xFFFFFFFFu;
  uint32_t waitKind = 1;
  float minWait = 1.0f, maxWait = 2.0f;
};
struct BTSplineSpec {
  uint32_t version = 5;
  BTCommonSpec common;
  uint32_t animationId = 0xFFFFFFFFu, mode = 3;
  float duration = 0.0f;
  uint8_t flagA = 0, hasDuration = 0, flagB = 0;
  uint32_t count = 1;
};
struct BTApproachSpec {
  uint32_t version = 3;
  BTCommonSpec common;
  uint8_t useOffset = 0;
  float radius = 0.0f;
  uint32_t attempts = 1;
};
std::vector<uint8_t> BTTreeWriter_WaitBody(const BTWaitSpec& s);
std::vector<uint8_t> BTTreeWriter_SplineBody(const BTSplineSpec& s);
std::vector<uint8_t> BTTreeWriter_ApproachBody(const BTApproachSpec& s);

// A parameter binding: kind, a typed value (its stream form: version 1,
// type id, payload words; a bool's (type 4) payload is one byte, the first
// word's low byte), path keys and, in version 7, link keys. Version
// 7 stores n = the path's length and as many link keys.
struct BTParamSpec {
  uint32_t version = 7;
  int32_t kind = 3;
  uint32_t typeId = 2;
  std::vector<uint32_t> payload = {0};
  std::vector<uint32_t> path;
  std::vector<uint32_t> links;
};
void BTTreeWriter_Param(ChunkBuilder& b, const BTParamSpec& p);

// A runtime subtree frame: {0, type, child count, children, state}; the
// state defaults to the base record {3, flags}.
struct BTRuntimeSpec {
  uint32_t frameVersion = 0;
  uint32_t type = 0;
  uint32_t flags = 0;
  std::vector<BTRuntimeSpec> children;
  std::vector<uint8_t> state;
};
void BTTreeWriter_RuntimeFrame(ChunkBuilder& b, const BTRuntimeSpec& node);

struct BTStateSpec {
  uint32_t version = 16;
  uint32_t flagsWord = 0x50;
  uint32_t pendingWalkerNode = 999;
  uint32_t defaultTreeId = 0;
  std::vector<uint32_t> modes;
  std::vector<BTRuntimeSpec> trees;
  int64_t treeCountOverride = -1;
  uint32_t animationId = 0xFFFFFFFFu;
  float elapsed = 0.0f;
  float position[3] = {0, 0, 0};
  float rotation[4] = {0, 0, 0, 1};
  uint32_t animationFlags = 0;
  uint32_t pendingState = 0, pendingAnimationId = 0xFFFFFFFFu;  // version 12
};
void BTTreeWriter_State(ChunkBuilder& b, const BTStateSpec& s);

// Seeds of the fuzz targets: "AXBT" chunk files, and state records (a
// leading byte picks the owner's test node types).
std::vector<std::vector<uint8_t>> BTTreeWriter_LibraryFuzzSeeds();
std::vector<std::vector<uint8_t>> BTTreeWriter_StateFuzzSeeds();
// The runtime type of the plain node the tests and fuzz targets register
// (no engine type).
constexpr uint32_t kBTTreeWriterPlainType = 60001;

// ---- conditions (category 900) and the compare condition ----

// The bits of a float, for typed-value payload words.
uint32_t BTTreeWriter_FloatWord(float value);
// A constant float binding.
BTParamSpec BTTreeWriter_FloatParam(float value);
// A constant bool binding (its payload one byte).
BTParamSpec BTTreeWriter_BoolParam(bool value);

// A condition's type block: the type version, then (for versions the type
// reads) the condition block {version, common-level word, common block when
// that word is 0, then monitor and interval by block version}.
struct BTConditionSpec {
  uint32_t typeVersion = 0;  // 0 for 901, 916, 917; 1 for 908, 909, 915; 4 for 907
  uint32_t blockVersion = 2;
  uint32_t commonWord = 0;
  BTCommonSpec common;
  uint8_t monitor = 0;
  BTParamSpec interval = BTTreeWriter_FloatParam(-1.0f);  // block versions 1, 2
  float intervalValue = -1.0f;                            // block version 0
  // The highest type version the type reads (1 for 908, 909, 915; 4 for 907).
  uint32_t newestTypeVersion = 0;
};
void BTTreeWriter_ConditionBlock(ChunkBuilder& b, const BTConditionSpec& s);
std::vector<uint8_t> BTTreeWriter_ConditionBody(const BTConditionSpec& s);

// A typed value: {version 1, type id, payload} or, unversioned, {type id,
// payload}.
struct BTValueSpec {
  uint32_t typeId = 2;
  std::vector<uint32_t> payload = {0};
};

// The compare condition's body (type versions 0 to 4). Versions 1 and 2
// store A and B inline (key, index word, B-is-variable flag, B's constant;
// 1 in the unversioned value form); version 3 stores both bindings and then
// the old inline words, of which A's index word and the operator are kept.
struct BTCompareSpec {
  BTConditionSpec condition;  // condition.typeVersion is the compare's version
  BTParamSpec valueA, valueB;
  uint32_t op = 0;
  uint32_t keyA[2] = {0, 0}, indexA = 0;
  uint8_t bIsVariable = 0;
  uint32_t keyB[2] = {0, 0}, indexB = 0;
  BTValueSpec constantB;
};
std::vector<uint8_t> BTTreeWriter_CompareBody(const BTCompareSpec& s);

// ---- category-100 leaves ----

// A leaf body: class version, category word, the common-level word when the
// category word is 0, the common block when both are 0, then the own
// fields as given (build them with a ChunkBuilder and BTTreeWriter_Param).
// A version above the class's newest is written alone.
struct BTLeafSpec {
  uint32_t version = 0;
  uint32_t newest = 0;
  uint32_t categoryWord = 0;
  uint32_t commonWord = 0;
  BTCommonSpec common;
  std::vector<uint8_t> fields;
};
std::vector<uint8_t> BTTreeWriter_LeafBody(const BTLeafSpec& s);
// The newest own fields of a category-100 class (101 to 123, 111 with no
// command record) holding plain values: constants for bindings, zero words.
std::vector<uint8_t> BTTreeWriter_LeafFields(uint32_t typeCode);
// The newest version of a category-100 class.
uint32_t BTTreeWriter_LeafNewest(uint32_t typeCode);

// ---- decorators (category 800) and composites (category 700) ----

// A decorator body: class version, category word, the common-level word when
// the category word is 0, the common block when both are 0, the own fields.
// A composite body: class version, composite word; when that is 0 the
// common-level word, the common block when it is 0, and the policy; then
// the own fields. A version above the class's newest is written alone.
struct BTControlSpec {
  uint32_t version = 0;
  uint32_t newest = 0;
  uint32_t categoryWord = 0;
  uint32_t commonWord = 0;
  BTCommonSpec common;
  bool composite = false;
  int32_t policy = 1;
  std::vector<uint8_t> fields;
};
std::vector<uint8_t> BTTreeWriter_ControlBody(const BTControlSpec& s);
// The newest definition version of a class (801 to 816, 701 to 706).
uint32_t BTTreeWriter_ControlNewest(uint32_t typeCode);
// The newest own fields of a class holding plain values (constant bindings,
// empty strings and trees, zero ids).
std::vector<uint8_t> BTTreeWriter_ControlFields(uint32_t typeCode);
// A framed expression tree without a root: u32 0, u8 0, u32 0.
void BTTreeWriter_EmptyTree(ChunkBuilder& b);
// A runtime state record of a class in its newest version with plain
// values and a bound word of 1 (no bound record follows).
std::vector<uint8_t> BTTreeWriter_ControlState(uint32_t type);

// Whole nodes for hand-written trees; each body carries its node's id
// (restored runtime nodes find their definitions by tree and node id).
// A category-100 leaf (or a game leaf of the given version) with its own
// fields.
BTNodeSpec BTTreeWriter_LeafNode(uint32_t typeCode, uint32_t id, std::vector<uint8_t> fields = {},
                                 uint32_t version = 0xFFFFFFFFu);
// A composite (701 to 706) of its newest version with the policy and the
// children given (704 always stores policy 4).
BTNodeSpec BTTreeWriter_CompositeNode(uint32_t typeCode, uint32_t id, int32_t policy, std::vector<BTNodeSpec> children);
// A decorator (801 to 816) of its newest version with its own fields and
// its one child.
BTNodeSpec BTTreeWriter_DecoratorNode(uint32_t typeCode, uint32_t id, std::vector<uint8_t> fields, BTNodeSpec child);
// A condition of type 901 (type version 0); `monitor` keeps it running
// while it holds.
BTNodeSpec BTTreeWriter_ThreatNode(uint32_t id, bool monitor = false);
// A compare condition (907, type version 4): A op B.
BTNodeSpec BTTreeWriter_CompareNode(uint32_t id, const BTParamSpec& a, uint32_t op, const BTParamSpec& b,
                                    bool monitor = false);

// The sample level's tree: a priority selector (704, policy 4) over two
// sequences (701), each a condition and an idle leaf (103): first a
// has-threat condition (901), then a compare condition (907, 3 < 5). The
// bodies carry node ids in pre-order (the record's node count is 7):
// 1 selector, 2 sequence, 3 has-threat, 4 idle, 5 sequence, 6 compare,
// 7 idle.
BTNodeSpec BTTreeWriter_SampleTree();
constexpr uint32_t kBTTreeWriterSampleNodeCount = 7;

// ---- the conditions on the world (903-906, 910-914, 918-923) ----

// A world condition's body: the condition body of `s` (type version, then
// the condition block when the type reads that version), then the own
// fields as given (build them with a ChunkBuilder and BTTreeWriter_Param).
std::vector<uint8_t> BTTreeWriter_WorldConditionBody(const BTConditionSpec& s, const std::vector<uint8_t>& fields);
// The newest type version of a world condition class.
uint32_t BTTreeWriter_WorldConditionNewest(uint32_t typeCode);
// Its own fields of a stored version (the newest by default) holding plain
// values: constant points at the origin, entity references to 999, floats
// 1, zero words, an empty expression.
std::vector<uint8_t> BTTreeWriter_WorldConditionFields(uint32_t typeCode, uint32_t version = 0xFFFFFFFFu);
// A constant point binding and a constant entity-reference binding.
BTParamSpec BTTreeWriter_PointParam(float x, float y, float z);
BTParamSpec BTTreeWriter_EntityParam(uint32_t guid, uint32_t classId = 0);
// ---- saved states of the steering, messaging and choosing leaves ----

// A category-100 node state: class version, bound word 0, the bound record
// {2, base record {3, flags}, defId, treeId}, then the own state as given.
std::vector<uint8_t> BTTreeWriter_LeafState(uint32_t version, uint32_t defId, uint32_t treeId,
                                            const std::vector<uint8_t>& own, uint32_t flags = 0);

// ---- utility choices (109, 919): candidate source, considerations, policy ----

// A utility object's record: with `gameWord`, the game factory's version
// word first (its types 0 and 8 read one), then the member version, the
// base block {0, type, weight, null string} and the own fields as given.
struct BTUtilitySpec {
  uint32_t type = 0;
  float weight = 1.0f;
  uint32_t memberVersion = 0;
  bool gameWord = false;
  std::vector<uint8_t> fields;
};
void BTTreeWriter_Utility(ChunkBuilder& b, const BTUtilitySpec& u);
// The game's candidate source (type 8) of a kind, and its class test (0).
BTUtilitySpec BTTreeWriter_SourceUtility(uint32_t kind, bool includeOccupied = false);
BTUtilitySpec BTTreeWriter_IsClassUtility(uint32_t classId);
// The engine's entity test (2), distance (4) and angle (5) considerations.
BTUtilitySpec BTTreeWriter_IsEntityUtility(bool match, const BTParamSpec& entity, float weight = 1.0f);
BTUtilitySpec BTTreeWriter_DistanceUtility(uint32_t mode, float minDistance, float maxDistance, const BTParamSpec& point,
                                           float weight = 1.0f);
BTUtilitySpec BTTreeWriter_AngleUtility(const BTParamSpec& origin, const BTParamSpec& from, const BTParamSpec& to,
                                        float preferredDegrees, float maxDegrees, float weight = 1.0f);
// The newest own fields of a utility choice (109; 919 after its condition
// block): has-data byte, radius, position, source, considerations, policy
// (type 0, the best, or 1 to 3 with an amount) and output.
struct BTUtilityChoiceSpec {
  BTParamSpec radius = BTTreeWriter_FloatParam(50.0f);
  BTParamSpec position = BTTreeWriter_PointParam(0, 0, 0);
  BTUtilitySpec source = BTTreeWriter_SourceUtility(2);
  std::vector<BTUtilitySpec> considerations;
  uint32_t policyType = 0;
  BTParamSpec policyAmount = BTTreeWriter_FloatParam(10.0f);
  BTParamSpec output;
};
std::vector<uint8_t> BTTreeWriter_UtilityChoiceFields(const BTUtilityChoiceSpec& s);

// ---- waypoint query definitions (inside the nodes that own them) ----

// A definition of an engine type (10, 11, 50-53, 100-102) in its stream
// form, without the type id in front. `versions` are the levels' version
// words outermost first (missing ones 0; the innermost base word comes
// last); after a word other than 0 nothing more of the definition is
// written, as a reader stops there. Only the members of the type are
// written; the sections of 10 and 51 carry their bodies when enabled.
struct BTQueryDefSpec {
  uint32_t type = 50;
  std::vector<uint32_t> versions;
  bool exposureEnabled = false;
  float exposureWeight = 1.0f;
  bool exposureWhenHidden = false;
  BTParamSpec exposurePoint = BTTreeWriter_PointParam(0, 0, 0);
  bool clearanceEnabled = false;
  float clearanceWeight = 1.0f;
  float clearanceReference = 0.0f;
  bool avoidEnabled = false;
  float avoidWeight = 1.0f;
  BTParamSpec avoidRadius = BTTreeWriter_FloatParam(0.0f);
  BTParamSpec avoidPoint = BTTreeWriter_PointParam(0, 0, 0);
  BTParamSpec centre = BTTreeWriter_PointParam(0, 0, 0);  // 11's band centre, 50-53's centre
  float radius = 20.0f;                                    // 11's band radius, 50-53's radius
  float weightInside = 1.0f, weightOutside = 1.0f;
  BTParamSpec direction = BTTreeWriter_PointParam(0, 0, 0);  // 52, 101, 102
  float tetherRadius = 20.0f;
  BTParamSpec tetherPoint = BTTreeWriter_PointParam(0, 0, 0);
  float maxCost = 20.0f;
  float exitRadius = 20.0f;
};
void BTTreeWriter_QueryDef(ChunkBuilder& b, const BTQueryDefSpec& s);
std::vector<uint8_t> BTTreeWriter_QueryDefBytes(const BTQueryDefSpec& s);
// The newest own fields of the waypoint-query scope (811) carrying a
// definition: queryType, the definition's type id, the definition,
// refinementType.
std::vector<uint8_t> BTTreeWriter_QueryScopeFields(int32_t queryType, const BTQueryDefSpec& definition,
                                                   uint32_t refinementType = 511);
// The path modifiers of the older scope bodies (versions 1 and 2), without
// section flags: version 1 lacks the three weights.
std::vector<uint8_t> BTTreeWriter_QueryScopeLegacyFields(uint32_t version, const BTQueryDefSpec& modifiers);
// Seeds of the query definition fuzz target: u32 type id, then the
// definition (every type with its sections on and off, one stopped by an
// inner version word).
std::vector<std::vector<uint8_t>> BTTreeWriter_QueryDefFuzzSeeds();
