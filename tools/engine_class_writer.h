// Writer of the "ENTI" bodies of the engine entity classes: the trigger and
// polled-trigger blocks in each stored version, then each class's body,
// for tests, the sample level and fuzz seeds. Bodies are built from their
// first byte, so the polled block's alignment is that of the body.
//
//   EngineClassWriterTimeTrigger t;
//   t.duration = 0.5f; t.flags = 1;                  // looping
//   TableChunkWriter_Entity(b, 0, guid, 1, EngineClassWriter_TimeTrigger(t));
#pragma once
#include <cstdint>
#include <utility>
#include <vector>

#include "tools/entity_base_writer.h"

struct EngineClassWriterTrigger {
  uint32_t version = 4;
  EntityBaseWriterBlock base;  // versions 3 and above
  uint32_t active = 1;         // versions below 4
};

struct EngineClassWriterPolled {
  EngineClassWriterTrigger trigger;
  uint32_t version = 6;  // below 6: ten obsolete bytes follow
};

struct EngineClassWriterTimeTrigger {
  EngineClassWriterPolled polled;
  uint32_t version = 4;
  float duration = 0.0f;
  float remaining = 0.0f;
  uint32_t flags = 0;  // bit 0 loop, 1 hold in cutscenes, 2 paused, 31 elapsed
};

struct EngineClassWriterActionTrigger {
  uint32_t version = 0;
  EngineClassWriterPolled polled;
  uint32_t key = 0;
  uint8_t once = 1;
};

// Each appends to `out`.
void EngineClassWriter_TriggerBlock(std::vector<uint8_t>& out, const EngineClassWriterTrigger& t);
void EngineClassWriter_PolledBlock(std::vector<uint8_t>& out, const EngineClassWriterPolled& p);

std::vector<uint8_t> EngineClassWriter_TimeTrigger(const EngineClassWriterTimeTrigger& t);
std::vector<uint8_t> EngineClassWriter_ActionTrigger(const EngineClassWriterActionTrigger& a);

// Seeds of the engine class body fuzz target: u16 class id, then the body.
std::vector<std::vector<uint8_t>> EngineClassWriter_FuzzSeeds();

// ---- the node family ------------------------------------------------------
struct EngineClassWriterNode {
  uint32_t version = 3;
  EntityBaseWriterBlock base;  // versions above 0
  uint32_t flags = 0x2001;     // bits 4..11 are the link count of `links`
  float position[3] = {0.0f, 0.0f, 0.0f};
  std::vector<uint32_t> links;
  int64_t linkCountOverride = -1;  // a stored count other than links.size()
};

struct EngineClassWriterOrientedNode {
  uint32_t version = 1;
  EngineClassWriterNode node;
  uint32_t orientation = 0x7FDFF7FCu;  // the packed identity
  float euler[3] = {0.0f, 0.0f, 0.0f};  // version 0, radians
};

struct EngineClassWriterGuardZone {
  uint32_t version = 2;
  EngineClassWriterNode node;
  std::vector<uint32_t> zoneNodes;
  float radius = 5.0f;
  bool hasBoxes = false;                        // versions 1 and 2
  std::vector<std::vector<uint32_t>> boxes;     // ten words each
};

struct EngineClassWriterLiftNode {
  uint32_t version = 0;
  EngineClassWriterOrientedNode oriented;
  uint32_t liftFlags = 0;
};

struct EngineClassWriterCoverSide {
  uint8_t sideByte = 0;  // version 10 and above: the flag; below: bit 1
  float offset[3] = {0.0f, 0.0f, 0.0f};
  float euler[3] = {0.0f, 0.0f, 0.0f};
  float hAngle = 90.0f, vAngle = 60.0f;              // versions 11 and 12
  uint32_t rows = 4, cols = 8, allocRows = 4, allocCols = 8;
  std::vector<float> grid;                           // `clear` values, row by row
};

struct EngineClassWriterCoverpoint {
  uint32_t version = 12;
  EngineClassWriterOrientedNode oriented;
  float hAngle = 90.0f, minRange = 0.0f, coverRange = 40.0f;
  uint32_t coverFlags = 0xFFFF0000u;  // bits 1-2 are set from sides.size()
  std::vector<EngineClassWriterCoverSide> sides;
  uint32_t rows = 4, cols = 16;
  std::vector<float> grid;  // main `clear` values (missing ones 0); limit 250
};

void EngineClassWriter_NodeBlock(std::vector<uint8_t>& out, const EngineClassWriterNode& n);
void EngineClassWriter_OrientedNodeBlock(std::vector<uint8_t>& out, const EngineClassWriterOrientedNode& n);
std::vector<uint8_t> EngineClassWriter_Node(const EngineClassWriterNode& n);
std::vector<uint8_t> EngineClassWriter_OrientedNode(const EngineClassWriterOrientedNode& n);
std::vector<uint8_t> EngineClassWriter_GuardZone(const EngineClassWriterGuardZone& z);
std::vector<uint8_t> EngineClassWriter_LiftNode(const EngineClassWriterLiftNode& l);
std::vector<uint8_t> EngineClassWriter_Coverpoint(const EngineClassWriterCoverpoint& c);
struct EngineClassWriterSplineEvent {
  float distance = 0.0f;
  uint16_t script = 0xFFFF;
  uint32_t eventFlags = 0;  // version 6 and above
};

// The curve goes through the given points (phantom ends added); `straight`
// marks segments by their first given point.
struct EngineClassWriterSpline {
  uint32_t version = 7;
  EngineClassWriterNode node;
  uint32_t startNode = 999, endNode = 999;
  std::vector<float> points;  // x, y, z per given point
  std::vector<uint8_t> straight;
  std::vector<float> orientations;  // x, y, z, w per given point (identity when missing)
  std::vector<EngineClassWriterSplineEvent> events;  // versions 5 and above
};
std::vector<uint8_t> EngineClassWriter_Spline(const EngineClassWriterSpline& s);

// The oriented volume block and a waypoint blocker body after it.
struct EngineClassWriterOrientedVolume {
  EngineClassWriterTrigger trigger;
  float position[3] = {0.0f, 0.0f, 0.0f};
  float rotation[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};  // rows
};
struct EngineClassWriterBlocker {
  EngineClassWriterOrientedVolume volume;
  uint32_t version = 2;
  float size = 5.0f;
  std::vector<std::vector<float>> boxes;  // ten floats each
  std::vector<std::pair<uint16_t, uint16_t>> links;  // {waypoint, link}; version 0/1: at most 255
};
void EngineClassWriter_OrientedVolumeBlock(std::vector<uint8_t>& out, const EngineClassWriterOrientedVolume& v);
std::vector<uint8_t> EngineClassWriter_WaypointBlocker(const EngineClassWriterBlocker& b);

// {class id, body} seeds of the node classes.
std::vector<std::pair<uint16_t, std::vector<uint8_t>>> EngineClassWriter_NodeSeeds();
// ---- relays and markers: proxy trigger (52) and proxy volume (96),
// template (34), start point (41), teleport destination (69), teleporter
// (68). A count override writes that count over the real one (hostile
// input).
struct EngineClassWriterProxyTrigger {
  uint32_t version = 2;
  EntityBaseWriterBlock base;  // versions above 0
  uint32_t flags = 0;          // below 2: the start-active word
  uint32_t classFilter = 0;
  std::vector<uint32_t> targets;
  int64_t countOverride = -1;
};

struct EngineClassWriterProxyVolume {
  uint32_t version = 2;
  EntityBaseWriterBlock base;
  // The volume record: its shapes as raw records (u32 type, then the body).
  std::vector<uint8_t> volume = {0, 0, 0, 0, 0, 0, 0, 0};  // version 0, no shapes
  uint32_t setVersion = 1;
  std::vector<uint16_t> classes;
  uint32_t mode = 0;
  int64_t countOverride = -1;
};

struct EngineClassWriterTemplatePort {
  uint32_t key = 0;
  uint16_t scriptIndex = 0xFFFF;
};

struct EngineClassWriterTemplate {
  uint32_t version = 15;
  uint32_t startFlag = 0;
  std::vector<EngineClassWriterTemplatePort> inputs, outputs;
  std::vector<uint32_t> children;  // from version 8
  uint32_t flags = 0;              // from version 9
  float position[3] = {0, 0, 0};   // from version 14
  float rotation[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  std::vector<uint32_t> startInputs;  // from version 9
  EntityBaseWriterBlock base;         // from version 6, last
  int64_t inputCountOverride = -1;
};

struct EngineClassWriterStartPoint {
  uint32_t version = 2;
  EntityBaseWriterBlock base;  // versions above 0
  float position[3] = {0, 0, 0};
  float rotation[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  uint32_t startActive = 1;  // versions 0 and 1
};

struct EngineClassWriterTeleportDestination {
  uint32_t version = 1;
  EntityBaseWriterBlock base;  // versions other than 0
  float position[3] = {0, 0, 0};
  float rotation[4] = {0, 0, 0, 1};
};

struct EngineClassWriterTeleporter {
  uint32_t version = 1;
  EntityBaseWriterBlock base;  // version 1
  uint32_t flags = 2;
  float extraFadeTime = 0.25f;
  float fadeTime = 0.25f;
  uint32_t fadeColour = 0xFF000000u;
  std::vector<uint32_t> destinations = {999, 999};
  int64_t countOverride = -1;
};

std::vector<uint8_t> EngineClassWriter_ProxyTrigger(const EngineClassWriterProxyTrigger& p);
std::vector<uint8_t> EngineClassWriter_ProxyVolume(const EngineClassWriterProxyVolume& p);
std::vector<uint8_t> EngineClassWriter_Template(const EngineClassWriterTemplate& t);
std::vector<uint8_t> EngineClassWriter_StartPoint(const EngineClassWriterStartPoint& s);
std::vector<uint8_t> EngineClassWriter_TeleportDestination(const EngineClassWriterTeleportDestination& d);
std::vector<uint8_t> EngineClassWriter_Teleporter(const EngineClassWriterTeleporter& t);
// The relay and marker bodies of the fuzz seeds ({class id, body}).
std::vector<std::pair<uint16_t, std::vector<uint8_t>>> EngineClassWriter_RelaySeeds();

// ---- The level logic: volume, counted, logic, splitter, timeline, clock ----

struct VolumeRecord;

struct EngineClassWriterVolumeTrigger {
  uint32_t version = 5;
  EngineClassWriterPolled polled;
  uint32_t flags = 2;
  uint32_t referenceGuid = 999;
  uint32_t attachedGuid = 999;                   // version 1 and above
  float attachedPosition[3] = {0, 0, 0};         // version 2 and above
  float attachedRotation[4] = {0, 0, 0, 1};      // version 2 and above
  uint32_t triggeringGuid = 999;                 // version 3 and above
  float delay = -1.0f;                           // version 5
  float deadlineLeft = 1e30f;                    // version 5
  std::vector<uint8_t> volume;                   // EngineClassWriter_Volume
};

struct EngineClassWriterThreshold {
  uint32_t id = 0;
  int32_t value = 0;
  uint16_t script = 0xFFFF;
  uint16_t flags = 1;  // bit 0 armed, bit 1 repeatable
};

struct EngineClassWriterCountedTrigger {
  EngineClassWriterPolled polled;
  uint32_t version = 3;
  int32_t count = 0;
  std::vector<EngineClassWriterThreshold> thresholds;
  int64_t countOverride = -1;  // a threshold count other than the records'
  uint32_t extraSize = 0;      // zero bytes follow
};

struct EngineClassWriterLogicTrigger {
  EngineClassWriterTrigger trigger;
  uint32_t version = 3;
  uint32_t op = 0;
  uint16_t scriptOnTrue = 0xFFFF;
  uint16_t scriptOnFalse = 0xFFFF;
  uint32_t flags = 1;
  std::vector<std::pair<uint32_t, uint32_t>> inputs;  // id, state
  int64_t countOverride = -1;
};

struct EngineClassWriterSplitterOutput {
  uint16_t script = 0xFFFF;
  uint16_t flags = 1;
  uint32_t weight = 0;
  float pending = 0.0f;  // written when the delays are counted locally
};

struct EngineClassWriterSplitterBlock {
  EngineClassWriterTrigger trigger;
  uint32_t version = 7;
  uint32_t flags = 0;
  std::vector<EngineClassWriterSplitterOutput> outputs;
  float minDelay = 0.0f, maxDelay = 0.0f;  // version 3 and above
  uint32_t nextOutput = 0;                 // version 4 and above
  int64_t countOverride = -1;
};

struct EngineClassWriterTimelineKey {
  uint32_t id = 0;
  float time = 0.0f;
  uint16_t script = 0xFFFF;
  uint16_t flags = 1;
};

struct EngineClassWriterTimelineTrigger {
  uint32_t version = 1001;  // 1000 and above: before the trigger block
  EngineClassWriterTrigger trigger;
  float currentTime = 0.0f;
  std::vector<EngineClassWriterTimelineKey> keys;
  uint32_t flags = 0;  // version 1 and above
  int64_t countOverride = -1;
};

struct EngineClassWriterClockTrigger {
  EngineClassWriterPolled polled;
  uint32_t version = 2;
  uint32_t flags = 0;
  uint8_t chimeEnabled = 0;
  float chimeInterval = 0.0f;
  uint32_t alarm[3] = {0, 0, 0};
  uint32_t hourHand = 999, minuteHand = 999;  // versions 1 and 2
  uint16_t scripts[6] = {0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF};
};

// A volume block of one axis-aligned box (Aabb order: min x, max x, min y,
// max y, min z, max z).
std::vector<uint8_t> EngineClassWriter_BoxVolume(const float box[6]);
std::vector<uint8_t> EngineClassWriter_VolumeTrigger(const EngineClassWriterVolumeTrigger& v);
// The state payload of message 153 of a volume trigger.
std::vector<uint8_t> EngineClassWriter_VolumeTriggerState(const std::vector<std::pair<uint16_t, uint16_t>>& links,
                                                          uint32_t flags, uint32_t referenceGuid, float delay,
                                                          const std::vector<uint8_t>& volume);
std::vector<uint8_t> EngineClassWriter_CountedTrigger(const EngineClassWriterCountedTrigger& c);
std::vector<uint8_t> EngineClassWriter_LogicTrigger(const EngineClassWriterLogicTrigger& l);
std::vector<uint8_t> EngineClassWriter_SplitterBlock(const EngineClassWriterSplitterBlock& s);
std::vector<uint8_t> EngineClassWriter_TimelineTrigger(const EngineClassWriterTimelineTrigger& t);
std::vector<uint8_t> EngineClassWriter_ClockTrigger(const EngineClassWriterClockTrigger& c);
// Seeds of the state payload fuzz target: u16 class id, then a payload.
std::vector<std::vector<uint8_t>> EngineClassWriter_StateFuzzSeeds();

// ---- spawners and GS2 places: spawn point (90), spawn controller (89), GS2
// node (80), GS2 attractor (82), GS2 spline (81), lift spline (64). A count
// override writes that count over the real one (hostile input).
struct EngineClassWriterSpawnEntry {
  uint32_t version = 1;  // 0: no flags word
  uint32_t propertyKey = 0, blueprintKey = 0;
  float weight = 1.0f;
  uint32_t entryFlags = 0;
};

struct EngineClassWriterSpawnPoint {
  uint32_t version = 4;
  EngineClassWriterOrientedNode oriented;
  uint32_t spFlags = 0x10;
  int32_t maxToSpawn = -1, maxInPlay = -1;
  float interval = 1.0f, sinceLastSpawn = 0.0f;
  std::vector<EngineClassWriterSpawnEntry> entries;  // versions 0 and 1: pairs, weights later
  uint32_t gs2Node = 999;
  int32_t totalSpawned = 0;
  std::vector<uint32_t> inPlay;
  uint32_t pickerType = 0;
  int64_t entryCountOverride = -1;
};

struct EngineClassWriterSpawnPointRecord {
  uint32_t guid = 999;
  float weight = 1.0f, currentWeight = 0.0f;
};

struct EngineClassWriterSpawnController {
  uint32_t version = 6;
  EngineClassWriterNode node;
  int32_t maxInPlay = 3, maxToSpawn = 6, batchSize = 1;
  float minDelay = 1.0f, maxDelay = 1.0f;
  std::vector<EngineClassWriterSpawnEntry> entries;  // versions 0 to 2: triples
  uint32_t entryPickerType = 0;
  std::vector<EngineClassWriterSpawnPointRecord> points;
  uint32_t pointPickerType = 0;
  float maxDistance = 100.0f, minDistance = 1.0f;
  uint32_t scFlags = 0;
  float cooldown = 0.0f;
  std::vector<uint32_t> inPlay;
  int32_t totalSpawned = 0, totalRemoved = 0;
  int64_t entryCountOverride = -1, pointCountOverride = -1;
};

struct EngineClassWriterGS2Node {
  uint32_t version = 10;
  EngineClassWriterOrientedNode oriented;
  uint32_t gs2Flags = 1;  // bit 13: `tree` is written in place of the tree id
  std::vector<uint32_t> attached;
  uint32_t oldBlueprintEntry = 0;  // versions 7 and 8
  std::vector<uint8_t> tree;       // a definition record (version 7: a nested tree frame)
  uint32_t treeId = 0;
  std::vector<float> weights;      // one per link of the node block
  uint16_t scriptIndex = 0xFFFF;
  uint32_t extra = 0;
  int64_t attachedCountOverride = -1;
};

struct EngineClassWriterGS2Attractor {
  uint32_t version = 5;
  EngineClassWriterGS2Node node;
  float radius = 0.0f;
  uint32_t sortMode = 0, filterMode = 0, targetGuid = 999, keyA = 0, keyB = 0, currentTarget = 999;
  uint8_t hasRouteTree = 0;
  std::vector<uint8_t> routeTree;
  uint32_t routeTreeId = 0;
};

struct EngineClassWriterGS2Spline {
  uint32_t version = 5;
  EngineClassWriterSpline spline;
  uint32_t timingFlags = 0x20;  // bit 9: `tree` in place of the tree id
  std::vector<float> timing = std::vector<float>(32, 1.75f);  // the sampled curve
  float scale = 0.0f, duration = 0.0f;
  std::vector<uint32_t> attached;
  std::vector<uint8_t> tree;
  uint32_t treeId = 0;
};

struct EngineClassWriterLiftSpline {
  uint32_t version = 2;
  EngineClassWriterSpline spline;
  uint32_t timingFlags = 0;
  std::vector<float> timing = std::vector<float>(16, 1.75f);
  float scale = 0.0f, duration = 0.0f;  // duration: versions 1 and 2
  uint32_t pairs = 0;                   // version 0: dropped pairs of words
};

void EngineClassWriter_SpawnEntry(std::vector<uint8_t>& out, const EngineClassWriterSpawnEntry& e);
// A curve as Curve_Load reads it: 10003, 1, the sample count and samples.
void EngineClassWriter_CurveTable(std::vector<uint8_t>& out, const std::vector<float>& samples);
std::vector<uint8_t> EngineClassWriter_SpawnPoint(const EngineClassWriterSpawnPoint& p);
std::vector<uint8_t> EngineClassWriter_SpawnController(const EngineClassWriterSpawnController& c);
std::vector<uint8_t> EngineClassWriter_GS2Node(const EngineClassWriterGS2Node& n);
std::vector<uint8_t> EngineClassWriter_GS2Attractor(const EngineClassWriterGS2Attractor& a);
std::vector<uint8_t> EngineClassWriter_GS2Spline(const EngineClassWriterGS2Spline& s);
std::vector<uint8_t> EngineClassWriter_LiftSpline(const EngineClassWriterLiftSpline& s);
// {class id, body} seeds of these classes.
std::vector<std::pair<uint16_t, std::vector<uint8_t>>> EngineClassWriter_SpawnerSeeds();
// Seeds of the class message fuzz target: u16 class id, u16 type pick (0
// 121, 1 135, 2 136, 3 102), the payload.
std::vector<std::vector<uint8_t>> EngineClassWriter_MessageFuzzSeeds();

// ---- the console variable entity (74): its body, the creation payload of
// its message 153 and message 88.
struct EngineClassWriterConsoleVar {
  uint32_t version = 1;
  EntityBaseWriterBlock base;
  int32_t type = 0;
  const char* name = nullptr;     // null: n = 0
  int64_t lengthOverride = -1;    // a stored length other than the name's (hostile input)
  uint32_t sourceGuid = 999, flags = 0;  // version 1 and above
};
std::vector<uint8_t> EngineClassWriter_ConsoleVar(const EngineClassWriterConsoleVar& c);
std::vector<uint8_t> EngineClassWriter_ConsoleVarCreation(int32_t type, uint32_t flags, const char* name);
std::vector<uint8_t> EngineClassWriter_ConsoleVarChange(uint8_t op, float value);
// ---- the graph owners: the flow-graph block (6) {version, trigger block,
// u8 has-graph, the graph record, from version 1 the inputs {id, u8 value,
// the null name}} and the dialogue graph (93) {trigger block, version, the
// graph record when the version is 0}.
struct EngineClassWriterFlowGraphInput {
  uint32_t id = 0;
  bool value = false;
};
struct EngineClassWriterFlowGraph {
  uint32_t version = 1;
  EngineClassWriterTrigger trigger;
  std::vector<uint8_t> graph;  // a LogicGraphWriter_Record; empty: has-graph 0
  std::vector<EngineClassWriterFlowGraphInput> inputs;
  int64_t inputCountOverride = -1;  // a stored count other than the list's (hostile input)
};
std::vector<uint8_t> EngineClassWriter_FlowGraphBlock(const EngineClassWriterFlowGraph& f);
std::vector<uint8_t> EngineClassWriter_DialogueGraph(const EngineClassWriterTrigger& trigger, uint32_t version,
                                                     const std::vector<uint8_t>& graph);

// ---- the animation preview object (15): the base block, the slot-0 model
// (below version 3), the placement, the animations as hashes (version 1) or
// a name block (version 2 and later), the model array (version 3).
struct EngineClassWriterAnimPreview {
  uint32_t version = 3;
  EntityBaseWriterBlock base;
  uint32_t modelHash = 0;                // below version 3
  std::vector<uint32_t> modelHashes;     // version 3
  float position[3] = {0, 0, 0};
  float rotation[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  std::vector<uint32_t> animHashes;      // version 1
  std::vector<const char*> animNames;    // version 2 and later
  uint32_t nameBlockVersion = 1;
  int64_t nameCountOverride = -1;        // a stored count other than the list's (hostile input)
};
std::vector<uint8_t> EngineClassWriter_AnimPreview(const EngineClassWriterAnimPreview& p);
// {class id, body} seeds of the development classes.
std::vector<std::pair<uint16_t, std::vector<uint8_t>>> EngineClassWriter_DevClassSeeds();

// ---- the camera volume base (51): the trigger block, then a volume and a
// priority (version 1), or the legacy box list (version 0).
struct EngineClassWriterLegacyBox {
  float box[6] = {-1, 1, -1, 1, -1, 1};  // min x, max x, min y, max y, min z, max z
  float rotation[4] = {0, 0, 0, 1};
};
struct EngineClassWriterCameraVolume {
  uint32_t version = 1;
  EngineClassWriterTrigger trigger;
  std::vector<uint8_t> volume;  // version 1 (EngineClassWriter_BoxVolume)
  int32_t priority = 50;
  uint32_t listVersion = 2;  // version 0
  std::vector<EngineClassWriterLegacyBox> boxes;
  int64_t countOverride = -1;
};
std::vector<uint8_t> EngineClassWriter_CameraVolume(const EngineClassWriterCameraVolume& c);

// ---- the attached damage volume base (32): the trigger block, then its
// own version and fields, then a volume (versions 1, 2) or legacy boxes
// (version 0, counted by the legacy word).
struct EngineClassWriterMultiDamageVolume {
  EngineClassWriterTrigger trigger;
  uint32_t version = 2;
  uint32_t subclassFlags = 0, flags = 0;
  uint32_t subclassWord = 0;
  uint32_t followGuid = 999;                   // version 2
  float lastPosition[3] = {0, 0, 0};           // version 2
  float lastRotation[4] = {0, 0, 0, 1};        // version 2
  std::vector<uint8_t> volume;                 // versions 1, 2
  std::vector<EngineClassWriterLegacyBox> boxes;  // version 0
  int64_t countOverride = -1;
};
std::vector<uint8_t> EngineClassWriter_MultiDamageVolume(const EngineClassWriterMultiDamageVolume& d);
