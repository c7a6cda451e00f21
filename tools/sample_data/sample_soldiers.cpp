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

BTTreeSpec SampleSoldiers_Tree() {
  auto threat = [](uint32_t id) {
    BTConditionSpec spec;
    spec.common.id = id;
    BTNodeSpec n = BTTreeWriter_Node(901, 901);
    n.body = BTTreeWriter_ConditionBody(spec);
    return n;
  };
  // Shoot at the brain's current target; reload when the clip runs dry.
  auto shoot = [](uint32_t id) {
    ChunkBuilder fields;
    // The owner (a Character reference) followed through its brain's key.
    BTParamSpec target = BTTreeWriter_EntityParam(999, 32769);
    target.kind = 2;
    target.path = {kCurrentTargetKey};
    target.links = {0};
    BTTreeWriter_Param(fields, target);
    fields.U8(0).U8(1).U8(0);
    BTLeafSpec spec;
    spec.version = spec.newest = 4;
    spec.common.id = id;
    spec.fields = fields.Take();
    BTNodeSpec n = BTTreeWriter_Node(1002, 1002);
    n.body = BTTreeWriter_LeafBody(spec);
    return n;
  };
  // Walk to the cover node over the waypoints (the move node plans the
  // route) and stop within 1.5 m of it, beside a squad mate who got there
  // first.
  auto toCover = [](uint32_t id) {
    ChunkBuilder fields;
    BTTreeWriter_Param(fields, BTTreeWriter_PointParam(kCover[0], kCover[1], kCover[2]));
    BTTreeWriter_Param(fields, BTTreeWriter_FloatParam(0.0f));
    BTTreeWriter_Param(fields, BTTreeWriter_FloatParam(0.0f));
    BTTreeWriter_Param(fields, BTTreeWriter_FloatParam(1.5f));
    BTLeafSpec spec;
    spec.version = spec.newest = BTTreeWriter_LeafNewest(107);
    spec.common.id = id;
    spec.fields = fields.Take();
    BTNodeSpec n = BTTreeWriter_Node(107, 107);
    n.body = BTTreeWriter_LeafBody(spec);
    return n;
  };
  // Turn to face the current target (its place, through the brain's key)
  // until within about 10 degrees of it.
  auto faceTarget = [](uint32_t id) {
    ChunkBuilder fields;
    BTParamSpec target = BTTreeWriter_EntityParam(999, 32769);
    target.kind = 2;
    target.path = {kCurrentTargetKey, kPositionKey};
    target.links = {0, 0};
    BTTreeWriter_Param(fields, target);
    fields.U32(0);
    BTTreeWriter_Param(fields, BTTreeWriter_FloatParam(0.17f));
    fields.U8(1);
    BTLeafSpec spec;
    spec.version = spec.newest = BTTreeWriter_LeafNewest(104);
    spec.common.id = id;
    spec.fields = fields.Take();
    BTNodeSpec n = BTTreeWriter_Node(104, 104);
    n.body = BTTreeWriter_LeafBody(spec);
    return n;
  };
  auto idle = [](uint32_t id) {
    BTLeafSpec spec;
    spec.version = spec.newest = BTTreeWriter_LeafNewest(103);
    spec.common.id = id;
    BTNodeSpec n = BTTreeWriter_Node(103, 103);
    n.body = BTTreeWriter_LeafBody(spec);
    return n;
  };
  auto control = [](uint32_t code, uint32_t id, std::vector<BTNodeSpec> children) {
    BTControlSpec spec;
    spec.version = spec.newest = BTTreeWriter_ControlNewest(code);
    spec.composite = true;
    spec.policy = code == 704 ? 4 : 1;
    spec.fields = BTTreeWriter_ControlFields(code);
    spec.common.id = id;
    BTNodeSpec n = BTTreeWriter_Node(code, code);
    n.body = BTTreeWriter_ControlBody(spec);
    n.children = std::move(children);
    return n;
  };
  BTTreeSpec tree;
  tree.version = 3;
  tree.treeId = NameHash_Compute("Soldier BT");
  tree.nodeCount = 7;
  tree.root = control(704, 1, {control(701, 2, {threat(3), toCover(4), faceTarget(5), shoot(6)}), idle(7)});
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
