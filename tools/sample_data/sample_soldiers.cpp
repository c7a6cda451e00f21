#include "tools/sample_data/sample_soldiers.h"

#include <string>

#include "foundation/text/name_hash.h"
#include "tools/ai_markup_writer.h"
#include "tools/chunk_builder.h"
#include "tools/table_chunk_writer.h"

namespace {
constexpr uint32_t kSettingsClass = 3112;
constexpr uint32_t kAISettingsKey = 0xF576FB10u;  // the actor's AI settings blueprint
constexpr uint32_t kTreeKey = 0x08B9412Eu;        // the brain's default tree
constexpr uint32_t kCurrentTargetKey = 0xAD3C592Bu;  // the brain's current target (an entity reference)
constexpr uint32_t kPositionKey = 0x02A6AF24u;       // an entity's position
// The cover the soldiers take when they see a threat: the corner of the
// yard's waypoint square furthest from them, reached over three waypoints
// (the fourth's link to it is gated), from which the yard in front of them
// stays in view.
constexpr float kCover[3] = {8.0f, 0.0f, 0.0f};
const char* const kStates[4] = {"Passive", "Suspicious", "Alert", "Aggressive"};

struct BlockValue {
  const char* key;
  float value;
};

BlueprintWriterProperty Block(const std::string& name, std::initializer_list<BlockValue> values) {
  BlueprintWriterProperty p;
  p.key = p.set.key = NameHash_Compute(name.c_str());
  p.set.name = name;
  for (const BlockValue& v : values)
    p.set.entries.push_back(AttribWriterEntry::Make(NameHash_Compute(v.key), AttribWriterValue::Float(v.value)));
  return p;
}
}  // namespace

void SampleSoldiers_AddSenses(BlueprintWriterProperty& soldier) {
  for (const char* state : kStates) {
    for (const char* sense : {"Vision", "Hearing", "Touch"}) {
      const std::string key = std::string("AI.") + sense + "." + state;
      const std::string block = std::string("SampleSoldier") + sense + state;
      soldier.set.entries.push_back(
          AttribWriterEntry::Make(NameHash_Compute(key.c_str()), AttribWriterValue::Hash(NameHash_Compute(block.c_str()))));
    }
  }
  soldier.set.entries.push_back(
      AttribWriterEntry::Make(kAISettingsKey, AttribWriterValue::Hash(NameHash_Compute("SampleSoldierAI"))));
  soldier.set.entries.push_back(AttribWriterEntry::Make(kTreeKey, AttribWriterValue::Hash(NameHash_Compute("Soldier BT"))));
}

BlueprintWriterBlueprint SampleSoldiers_Settings() {
  BlueprintWriterBlueprint b;
  b.key = kSettingsClass;
  b.name = "ai";
  for (uint32_t s = 0; s < 4; ++s) {
    const std::string state = kStates[s];
    // Unaware soldiers see ahead over 40 m; alerted ones further and wider,
    // and notice sooner.
    const float range = s == 0 ? 40.0f : 60.0f;
    const float angle = s == 0 ? 120.0f : 160.0f;
    b.properties.push_back(Block("SampleSoldierVision" + state,
                                 {{"Cone.00.Range", range},
                                  {"Cone.00.Angle.Horizontal", angle},
                                  {"Cone.00.Angle.Vertical.Up", 40.0f},
                                  {"Cone.00.Angle.Vertical.Down", 40.0f},
                                  {"Cone.00.Range.Score", 4.0f},
                                  {"Cone.00.Range.Score.Minimum", 2.0f},
                                  {"CanSee.Threshold", 1.0f},
                                  {"CanSee.Timer", s == 0 ? 3.0f : 1.5f},
                                  {"Score.Standing", 1.0f},
                                  {"Score.Crouched", 0.6f},
                                  {"Score.Prone", 0.3f},
                                  {"Score.Cover", 0.2f},
                                  {"Score.Movement", 0.5f},
                                  {"Age.Maximum", 20.0f}}));
    b.properties.push_back(Block("SampleSoldierHearing" + state,
                                 {{"Range.Footstep", 10.0f},
                                  {"Range.GunFire", 80.0f},
                                  {"Range.Ricochet", 30.0f},
                                  {"Range.Ricochet.Sniper", 30.0f},
                                  {"Range.Explosion", 100.0f},
                                  {"Age.Maximum", 20.0f}}));
    b.properties.push_back(Block("SampleSoldierTouch" + state, {{"Age.Maximum", 10.0f}}));
  }
  BlueprintWriterProperty& ai = b.properties.emplace_back();
  ai.key = ai.set.key = NameHash_Compute("SampleSoldierAI");
  ai.set.name = "SampleSoldierAI";
  return b;
}

namespace {
// The brain's keys the tree reads and writes through its owner.
constexpr uint32_t kAlertKey = 0x2423AA43u;       // the alert state (written: the brain's SetAlertState)
constexpr uint32_t kAlertEnum = 0xD36B84F3u;
constexpr uint32_t kTargetSenseKey = 0x1E4CF8D8u;  // the current record's sense (0 sight, 1 hearing, 2 touch)
constexpr uint32_t kTargetSenseEnum = 0x3A133CB4u;
constexpr uint32_t kSightKindKey = 0x99ADE261u;    // a sighted record's kind (3: a body)
constexpr uint32_t kSightKindEnum = 0xB2256636u;
constexpr uint32_t kKnownPosKey = 0x4E9D5816u;     // where the current record was last perceived
// A soldier engages what he perceived within this time; past it he goes to
// look where it was.
constexpr float kEngageWindow = 8.0f;
// Within this of the cover a soldier has reached it (beside a squad mate
// who got there first).
constexpr float kCoverReach = 1.5f;

// The owner (his Character) followed through its brain's keys.
BTParamSpec Owner(std::vector<uint32_t> path) {
  BTParamSpec p = BTTreeWriter_EntityParam(999, 32769);
  p.kind = 2;
  p.links.assign(path.size(), 0);
  p.path = std::move(path);
  return p;
}

BTParamSpec Enum(int32_t value, uint32_t tag) { return BTParamSpec{7, 3, 17, {uint32_t(value), tag}, {}, {}}; }

// Writes the soldier's alert state (0 to 3) through his brain.
BTNodeSpec SetAlert(uint32_t id, int32_t state) {
  ChunkBuilder fields;
  BTTreeWriter_Param(fields, Owner({kAlertKey}));
  BTTreeWriter_Param(fields, Enum(state, kAlertEnum));
  return BTTreeWriter_LeafNode(110, id, fields.Take());
}

// Shoot at the brain's current target; reload when the clip runs dry.
BTNodeSpec Shoot(uint32_t id) {
  ChunkBuilder fields;
  BTTreeWriter_Param(fields, Owner({kCurrentTargetKey}));
  fields.U8(0).U8(1).U8(0);
  return BTTreeWriter_LeafNode(1002, id, fields.Take(), 4);
}

// Walk to a place (the move node plans the route over the waypoints) and
// stop within `within` metres of it.
BTNodeSpec MoveTo(uint32_t id, const BTParamSpec& place, float within) {
  ChunkBuilder fields;
  BTTreeWriter_Param(fields, place);
  BTTreeWriter_Param(fields, BTTreeWriter_FloatParam(0.0f));
  BTTreeWriter_Param(fields, BTTreeWriter_FloatParam(0.0f));
  BTTreeWriter_Param(fields, BTTreeWriter_FloatParam(within));
  return BTTreeWriter_LeafNode(107, id, fields.Take());
}

// Turn to face the current target (its place, through the brain's key)
// until within about 10 degrees of it.
BTNodeSpec FaceTarget(uint32_t id) {
  ChunkBuilder fields;
  BTTreeWriter_Param(fields, Owner({kCurrentTargetKey, kPositionKey}));
  fields.U32(0);
  BTTreeWriter_Param(fields, BTTreeWriter_FloatParam(10.0f));  // degrees
  fields.U8(1);
  return BTTreeWriter_LeafNode(104, id, fields.Take());
}

// Holds while the soldier perceived his current target within `window`
// seconds.
BTNodeSpec PerceivedWithin(uint32_t id, float window) {
  BTConditionSpec spec;
  spec.common.id = id;
  spec.monitor = 1;
  ChunkBuilder fields;
  BTTreeWriter_Param(fields, Owner({}));
  BTTreeWriter_Param(fields, BTTreeWriter_EntityParam(999, 32769));
  BTTreeWriter_Param(fields, BTTreeWriter_FloatParam(window));
  BTTreeWriter_Param(fields, Enum(0, 0xE30ED2C5u));
  BTNodeSpec n = BTTreeWriter_Node(4003, 4003);
  n.body = BTTreeWriter_WorldConditionBody(spec, fields.Take());
  return n;
}

// Engaging: while he holds a threat that he did not only hear, that is not
// a body and that he perceived lately, he takes the alert state 3, runs
// (the pace decorator's full speed) to the cover, turns to the target and
// shoots at it. Every guard is watched: the first that fails ends the
// branch (policy 0).
BTNodeSpec EngageBranch(uint32_t id) {
  ChunkBuilder pace;
  BTTreeWriter_Param(pace, BTTreeWriter_FloatParam(1.0f));
  return BTTreeWriter_CompositeNode(
      703, id, 0,
      {BTTreeWriter_ThreatNode(id + 1, true),
       BTTreeWriter_CompareNode(id + 2, Owner({kTargetSenseKey}), 10, Enum(1, kTargetSenseEnum), true),
       BTTreeWriter_CompareNode(id + 3, Owner({kSightKindKey}), 10, Enum(3, kSightKindEnum), true),
       PerceivedWithin(id + 4, kEngageWindow),
       BTTreeWriter_DecoratorNode(
           812, id + 5, pace.Take(),
           BTTreeWriter_CompositeNode(701, id + 6, 1,
                                      {SetAlert(id + 7, 3),
                                       MoveTo(id + 8, BTTreeWriter_PointParam(kCover[0], kCover[1], kCover[2]), kCoverReach),
                                       FaceTarget(id + 9), Shoot(id + 10)}))});
}
constexpr uint32_t kEngageNodes = 11;

// Investigating and searching: a threat only heard, or one not perceived
// for a while, sends him (alert state 2) to where it was last perceived;
// there he waits and looks until he perceives it anew or forgets it.
BTNodeSpec InvestigateBranch(uint32_t id) {
  return BTTreeWriter_CompositeNode(
      703, id, 0,
      {BTTreeWriter_ThreatNode(id + 1, true),
       BTTreeWriter_CompositeNode(701, id + 2, 1,
                                  {SetAlert(id + 3, 2), MoveTo(id + 4, Owner({kKnownPosKey}), 1.5f),
                                   BTTreeWriter_LeafNode(103, id + 5)})});
}
constexpr uint32_t kInvestigateNodes = 6;

// Calm: without a threat he stands down (alert state 0) and idles.
BTNodeSpec CalmBranch(uint32_t id) {
  return BTTreeWriter_CompositeNode(701, id, 1, {SetAlert(id + 1, 0), BTTreeWriter_LeafNode(103, id + 2)});
}
constexpr uint32_t kCalmNodes = 3;
}  // namespace

BTTreeSpec SampleSoldiers_Tree() {
  BTTreeSpec tree;
  tree.version = 3;
  tree.treeId = NameHash_Compute("Soldier BT");
  uint32_t id = 2;
  BTNodeSpec engage = EngageBranch(id);
  id += kEngageNodes;
  BTNodeSpec investigate = InvestigateBranch(id);
  id += kInvestigateNodes;
  BTNodeSpec calm = CalmBranch(id);
  id += kCalmNodes;
  tree.nodeCount = id - 1;
  tree.root = BTTreeWriter_CompositeNode(704, 1, 4, {std::move(engage), std::move(investigate), std::move(calm)});
  return tree;
}

void SampleSoldiers_TacticalNodes(ChunkBuilder& b) {
  // Four nodes on the corners of the waypoint square, each linked to its
  // two neighbours; 8200 is the soldiers' cover.
  const float corners[4][2] = {{kCover[0], kCover[2]}, {8, 8}, {0, 8}, {0, 0}};
  for (uint32_t i = 0; i < 4; ++i) {
    AIMarkupWriterTacticalNode n;
    n.node.position[0] = corners[i][0];
    n.node.position[2] = corners[i][1];
    n.links = {8200 + (i + 1) % 4, 8200 + (i + 3) % 4};
    TableChunkWriter_Entity(b, 0, 8200 + i, 32783, AIMarkupWriter_TacticalNode(n));
  }
}
