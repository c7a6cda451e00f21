#include "tools/sample_data/sample_soldiers.h"

#include <cmath>
#include <string>

#include "foundation/text/name_hash.h"
#include "tools/ai_markup_writer.h"
#include "tools/chunk_builder.h"
#include "tools/nav_records_writer.h"
#include "tools/table_chunk_writer.h"

namespace {
constexpr uint32_t kSettingsClass = 3112;
constexpr uint32_t kAISettingsKey = 0xF576FB10u;  // the actor's AI settings blueprint
constexpr uint32_t kTreeKey = 0x08B9412Eu;        // the brain's default tree
constexpr uint32_t kCurrentTargetKey = 0xAD3C592Bu;  // the brain's current target (an entity reference)
constexpr uint32_t kPositionKey = 0x02A6AF24u;       // an entity's position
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
constexpr uint32_t kCoverKey = 0x36A3E709u;         // the cover he takes (an entity reference)
constexpr uint32_t kCoverPreviousKey = 0x294716CAu;  // the cover he left last
constexpr uint32_t kEngagePositionKey = 0xB3FF0E9Bu;  // where he perceived the threat when he took his cover
constexpr uint32_t kSharedKey = 0x3F5C3A03u;         // alerted (shared with the squad); cleared: calmed down
constexpr uint32_t kTacticalNodeClass = 32783;
constexpr uint32_t kNodeClass = 53;  // the class of the node candidates the choices gather
constexpr uint32_t kRouteNodeKey = 0xD8E16D2Du;  // the tactical node under his route's cursor
constexpr uint32_t kCompareEqual = 7;
// Covers are sought within this of a soldier; a target perceived more than
// kFlankAngle degrees round the cover from where he was has flanked it.
constexpr float kCoverSearch = 30.0f;
constexpr float kCoverClear = 4.0f;
constexpr float kAnywhereFar = 1e6f;
constexpr float kFlankAngle = 60.0f;
// The engaging branch's variables: the target his cover's guard found.
const uint32_t kEngageScope = NameHash_Compute("SoldierEngage");
const uint32_t kCoveredTarget = NameHash_Compute("coveredTarget");
const uint32_t kHeldCover = NameHash_Compute("heldCover");  // the cover his guard found holding
// The yard's covers stand round its middle, within kYardReach of it.
constexpr float kYard[2] = {4.0f, 4.0f};
constexpr float kYardReach = 6.0f;
// A soldier engages what he perceived within this time; past it he goes to
// look where it was.
constexpr float kEngageWindow = 8.0f;
// Within this of the cover a soldier has reached it (beside a squad mate
// who got there first).
constexpr float kCoverReach = 1.5f;
// A target seen within this keeps the soldier shooting; one hidden longer
// may draw a grenade, thrown at where he was last perceived when that lies
// between kThrowNearest and kThrowFurthest of the thrower and no squad mate
// stands within kBlastClear of it (the blast radius of the sample grenade,
// which must not reach the thrower either); one throw at most every
// kThrowPause.
constexpr float kStillSeen = 1.5f;
constexpr float kShootAtPlace = 3.0f;
constexpr float kRifleSettles = 1.5f;
constexpr float kThrowNearest = 7.0f;
constexpr float kThrowFurthest = 14.0f;
constexpr float kBlastClear = 6.0f;
constexpr float kThrowPause = 10.0f;
const uint32_t kThrowCheck = NameHash_Compute("throwCheck");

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

// Turn to face a place until within about 10 degrees of it.
BTNodeSpec FacePlace(uint32_t id, const BTParamSpec& place) {
  ChunkBuilder fields;
  BTTreeWriter_Param(fields, place);
  fields.U32(0);
  BTTreeWriter_Param(fields, BTTreeWriter_FloatParam(10.0f));  // degrees
  fields.U8(1);
  return BTTreeWriter_LeafNode(104, id, fields.Take());
}

// Turn to face the current target (its place, through the brain's key).
BTNodeSpec FaceTarget(uint32_t id) { return FacePlace(id, Owner({kCurrentTargetKey, kPositionKey})); }

// Turn to face the place he last perceived his current target: a target
// out of his sight he looks for where he lost him, not where he went.
BTNodeSpec FaceKnownPlace(uint32_t id) { return FacePlace(id, Owner({kKnownPosKey})); }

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

// Holds while a choice finds a candidate; the one chosen is written to the
// engaging scope's `sink` variable.
BTNodeSpec Finds(uint32_t id, BTUtilityChoiceSpec choice, uint32_t sink) {
  BTConditionSpec spec;
  spec.typeVersion = spec.newestTypeVersion = BTTreeWriter_WorldConditionNewest(919);
  spec.common.id = id;
  spec.interval = BTTreeWriter_FloatParam(-1.0f);
  choice.output = BTParamSpec{7, 0, 13, {kEngageScope, sink}, {}, {}};
  BTNodeSpec n = BTTreeWriter_Node(919, 919);
  n.body = BTTreeWriter_WorldConditionBody(spec, BTTreeWriter_UtilityChoiceFields(choice));
  return n;
}

// Holds while the place he last perceived his target lies within a
// throw's reach of him: he himself, among the soldiers, stands between
// kThrowNearest and kThrowFurthest of it.
BTNodeSpec ThrowReaches(uint32_t id) {
  BTUtilityChoiceSpec choice;
  choice.radius = BTTreeWriter_FloatParam(1.0f);
  choice.position = Owner({kPositionKey});
  choice.source = BTTreeWriter_SourceUtility(1000);
  choice.considerations = {BTTreeWriter_IsEntityUtility(true, Owner({})),
                           BTTreeWriter_DistanceUtility(0, kThrowNearest, kThrowFurthest, Owner({kKnownPosKey}))};
  return Finds(id, choice, kThrowCheck);
}

// Holds while a squad mate stands within kBlastClear of that place (where
// the throw would land).
BTNodeSpec MateNearLanding(uint32_t id) {
  BTUtilityChoiceSpec choice;
  choice.radius = BTTreeWriter_FloatParam(kBlastClear);
  choice.position = Owner({kKnownPosKey});
  choice.source = BTTreeWriter_SourceUtility(1000);
  ChunkBuilder member;
  member.U8(1);
  choice.considerations = {BTUtilitySpec{100005, 1.0f, 0, false, member.Take()},
                           BTTreeWriter_IsEntityUtility(false, Owner({}))};
  return Finds(id, choice, kThrowCheck);
}

// Writes a brain key from a binding's value.
BTNodeSpec SetKey(uint32_t id, uint32_t key, const BTParamSpec& value) {
  ChunkBuilder fields;
  BTTreeWriter_Param(fields, Owner({key}));
  BTTreeWriter_Param(fields, value);
  return BTTreeWriter_LeafNode(110, id, fields.Take());
}

// Takes a cover: of the free tactical nodes round the yard within 30 m of
// him (a node held by a squad mate is not free) and at least kCoverClear
// from where he perceived the threat (a node the threat stands on covers
// nothing), the nearest that is not the one he was last flanked at;
// written into his cover reference.
BTNodeSpec ChooseCover(uint32_t id) {
  BTUtilityChoiceSpec choice;
  choice.radius = BTTreeWriter_FloatParam(kCoverSearch);
  choice.position = Owner({kPositionKey});
  choice.source = BTTreeWriter_SourceUtility(2);
  choice.considerations = {BTTreeWriter_IsClassUtility(kTacticalNodeClass),
                           BTTreeWriter_DistanceUtility(0, 0.0f, kYardReach, BTTreeWriter_PointParam(kYard[0], 0, kYard[1])),
                           BTTreeWriter_IsEntityUtility(false, Owner({kCoverPreviousKey})),
                           BTTreeWriter_DistanceUtility(0, kCoverClear, kAnywhereFar, Owner({kKnownPosKey})),
                           BTTreeWriter_DistanceUtility(1, 0.0f, kCoverSearch, Owner({kPositionKey}))};
  choice.output = Owner({kCoverKey});
  return BTTreeWriter_LeafNode(109, id, BTTreeWriter_UtilityChoiceFields(choice));
}

// Holds while his current target is of the candidate kind given (players
// 3, other characters 1000), wherever the target has gone; the one found
// goes to the engaging scope's variable.
constexpr float kAnywhere = 1e6f;
BTNodeSpec TargetOfKind(uint32_t id, uint32_t sourceKind) {
  BTConditionSpec spec;
  spec.typeVersion = spec.newestTypeVersion = BTTreeWriter_WorldConditionNewest(919);
  spec.common.id = id;
  spec.monitor = 1;
  spec.interval = BTTreeWriter_FloatParam(-1.0f);  // tested afresh at every look
  BTUtilityChoiceSpec choice;
  choice.radius = BTTreeWriter_FloatParam(kAnywhere);
  choice.position = Owner({kPositionKey});
  choice.source = BTTreeWriter_SourceUtility(sourceKind);
  choice.considerations = {BTTreeWriter_IsEntityUtility(true, Owner({kCurrentTargetKey}))};
  choice.output = BTParamSpec{7, 0, 13, {kEngageScope, kCoveredTarget}, {}, {}};
  BTNodeSpec n = BTTreeWriter_Node(919, 919);
  n.body = BTTreeWriter_WorldConditionBody(spec, BTTreeWriter_UtilityChoiceFields(choice));
  return n;
}

// Holds while his cover still covers him: the place he last perceived his
// target, seen from the cover, lies within kFlankAngle of where the threat
// was when he took it. A target who walked round to the cover's side has
// flanked him; one gone from his sight stays where he was last perceived,
// so the cover keeps holding against him. The candidate is the cover node
// itself, and the angle at it is read with both sides turned round: from
// the place last perceived to the cover against from the threat's first
// place to the cover.
BTNodeSpec CoverHolds(uint32_t id) {
  BTConditionSpec spec;
  spec.typeVersion = spec.newestTypeVersion = BTTreeWriter_WorldConditionNewest(919);
  spec.common.id = id;
  spec.monitor = 1;
  spec.interval = BTTreeWriter_FloatParam(-1.0f);
  BTUtilityChoiceSpec choice;
  choice.radius = BTTreeWriter_FloatParam(200.0f);
  choice.position = Owner({kPositionKey});
  choice.source = BTTreeWriter_SourceUtility(2, true);  // his own cover is held (by him)
  const BTParamSpec cover = Owner({kCoverKey, kPositionKey});
  choice.considerations = {
      BTTreeWriter_IsEntityUtility(true, Owner({kCoverKey})),
      BTTreeWriter_AngleUtility(Owner({kKnownPosKey}), Owner({kEngagePositionKey}), cover, 0.0f, kFlankAngle)};
  choice.output = BTParamSpec{7, 0, 13, {kEngageScope, kHeldCover}, {}, {}};
  BTNodeSpec n = BTTreeWriter_Node(919, 919);
  n.body = BTTreeWriter_WorldConditionBody(spec, BTTreeWriter_UtilityChoiceFields(choice));
  return n;
}

// A phase assignment that leaves his cover reference in the previous one
// when what it guards fails (he was flanked there); the other phases write
// nothing (a key no scope holds).
std::vector<uint8_t> LeaveCoverOnFailure() {
  ChunkBuilder fields;
  const BTParamSpec none{7, 0, 13, {1, 2}, {}, {}};
  fields.U32(4);
  for (uint32_t phase = 0; phase < 4; ++phase) {
    BTTreeWriter_Param(fields, phase == 3 ? Owner({kCoverPreviousKey}) : none);
    BTTreeWriter_Param(fields, phase == 3 ? Owner({kCoverKey}) : BTTreeWriter_FloatParam(0.0f));
  }
  return fields.Take();
}

// At his cover (nodes id + 12 to id + 38, and holdsId): while his target
// is of the candidate kind given (players 3, other characters 1000) and
// the cover holds against him he runs to it and fires from it.
BTNodeSpec AtCover(uint32_t id, uint32_t sourceKind, uint32_t holdsId) {
  // From his cover: a target seen lately he shoots at, and one last seen
  // where a squad mate stands. At one hidden for a while he fires for
  // kShootAtPlace at a time, as long apart; between those, when a grenade
  // may go to the place he saw it last, he turns to that place and throws.
  ChunkBuilder pause;
  pause.F32(kThrowPause).U8(1).U8(1).U8(1);
  ChunkBuilder shootFirst, shootFor;
  shootFirst.F32(kShootAtPlace).U8(1).U8(1).U8(1);
  BTTreeWriter_Param(shootFor, BTTreeWriter_FloatParam(kShootAtPlace));
  // Before the throw his rifle comes to rest (a shot's bolt worked).
  ChunkBuilder settle;
  BTTreeWriter_Param(settle, BTTreeWriter_FloatParam(kRifleSettles));
  const BTNodeSpec fire = BTTreeWriter_CompositeNode(
      704, id + 16, 4,
      {BTTreeWriter_CompositeNode(703, id + 17, 0,
                                  {PerceivedWithin(id + 18, kStillSeen),
                                   BTTreeWriter_CompositeNode(701, id + 19, 1, {FaceTarget(id + 20), Shoot(id + 21)})}),
       BTTreeWriter_CompositeNode(701, id + 22, 1, {MateNearLanding(id + 23), FaceKnownPlace(id + 24), Shoot(id + 25)}),
       BTTreeWriter_DecoratorNode(
           808, id + 26, shootFirst.Take(),
           BTTreeWriter_DecoratorNode(801, id + 27, shootFor.Take(),
                                      BTTreeWriter_CompositeNode(701, id + 28, 1, {FaceKnownPlace(id + 29), Shoot(id + 30)}))),
       BTTreeWriter_DecoratorNode(
           808, id + 31, pause.Take(),
           BTTreeWriter_CompositeNode(
               701, id + 32, 1,
               {ThrowReaches(id + 33), FacePlace(id + 34, Owner({kKnownPosKey})),
                BTTreeWriter_DecoratorNode(
                    804, id + 35, {},
                    BTTreeWriter_DecoratorNode(801, id + 36, settle.Take(), BTTreeWriter_LeafNode(103, id + 37))),
                BTTreeWriter_LeafNode(1012, id + 38, {}, 1)}))});
  return BTTreeWriter_CompositeNode(
      703, id + 12, 0,
      {TargetOfKind(id + 13, sourceKind), CoverHolds(holdsId),
       BTTreeWriter_CompositeNode(701, id + 14, 1,
                                  {MoveTo(id + 15, Owner({kCoverKey, kPositionKey}), kCoverReach), fire})});
}

// Engaging: while he holds a threat that he did not only hear, that is not
// a body and that he perceived lately, he takes the alert state 3 (which
// marks him alerted to his squad), takes a cover node of his own, notes where he
// perceived the threat, runs (the pace decorator's full speed) to the cover
// (holding it), turns to the target and shoots at it. Every guard is
// watched: the first that fails ends the branch (policy 0). Flanked at his
// cover, he leaves it for another.
BTNodeSpec EngageBranch(uint32_t id, uint32_t moreId, uint32_t holdsId) {
  ChunkBuilder pace;
  BTTreeWriter_Param(pace, BTTreeWriter_FloatParam(1.0f));
  ChunkBuilder occupy;
  BTTreeWriter_Param(occupy, Owner({kCoverKey}));
  // His cover holds against the player or against another soldier: the
  // guard gathers the target's kind. A guard of the other kind fails at once
  // and the next is tried (policy 2: the first that succeeds ends it).
  const BTNodeSpec atCover =
      BTTreeWriter_CompositeNode(701, moreId, 2, {AtCover(id, 3, holdsId), AtCover(moreId + 1 - 12, 1000, holdsId + 1)});
  // The scope of the target his cover's guard chose, of the throw's checks
  // and of the cover found holding: entity references.
  ChunkBuilder scope;
  scope.U8(1).U32(7).U32(kEngageScope).NullString().NullString().NullString().U32(3);
  for (uint32_t name : {kCoveredTarget, kThrowCheck})
    scope.U32(name).U32(1).U32(14).U32(999).U32(32769).NullString();
  scope.U32(kHeldCover).U32(1).U32(14).U32(999).U32(kNodeClass).NullString();
  const BTNodeSpec scoped = BTTreeWriter_DecoratorNode(805, id + 39, scope.Take(), atCover);
  return BTTreeWriter_CompositeNode(
      703, id, 0,
      {BTTreeWriter_ThreatNode(id + 1, true),
       BTTreeWriter_CompareNode(id + 2, Owner({kTargetSenseKey}), 10, Enum(1, kTargetSenseEnum), true),
       BTTreeWriter_CompareNode(id + 3, Owner({kSightKindKey}), 10, Enum(3, kSightKindEnum), true),
       PerceivedWithin(id + 4, kEngageWindow),
       BTTreeWriter_DecoratorNode(
           812, id + 5, pace.Take(),
           BTTreeWriter_CompositeNode(
               701, id + 6, 1,
               {SetAlert(id + 7, 3), ChooseCover(id + 8),
                SetKey(id + 9, kEngagePositionKey, Owner({kKnownPosKey})),
                BTTreeWriter_DecoratorNode(810, id + 10, LeaveCoverOnFailure(),
                                           BTTreeWriter_DecoratorNode(806, id + 11, occupy.Take(), scoped))}))});
}
constexpr uint32_t kEngageNodes = 40;
constexpr uint32_t kAtCoverNodes = 27;  // the second cover guard and its branch

// Plans his route over the tactical nodes from where he stands to the place
// his current target was last perceived: a flanking route (mode 1), which
// comes at that place from its side rather than straight on. Fails when no
// node lies on his way there (the nearest starting node is farther from
// him than the place).
BTNodeSpec PlanFlank(uint32_t id) {
  ChunkBuilder fields;
  BTTreeWriter_Param(fields, Owner({kPositionKey}));
  BTTreeWriter_Param(fields, Owner({kKnownPosKey}));
  fields.U32(1);
  return BTTreeWriter_LeafNode(1009, id, fields.Take());
}

// Walks the planned route node by node (nodes id to id + 4): to the node
// under the route's cursor, then the cursor on; stepping past the last node
// ends the walk (the repeat stops on that failure, which counts as done).
BTNodeSpec WalkRoute(uint32_t id) {
  ChunkBuilder repeat;
  repeat.I32(2).I32(0).I32(-1).F32(-1.0f);  // no limit; stops when the child fails
  return BTTreeWriter_DecoratorNode(
      804, id, {},
      BTTreeWriter_DecoratorNode(
          802, id + 1, repeat.Take(),
          BTTreeWriter_CompositeNode(701, id + 2, 1,
                                     {MoveTo(id + 3, Owner({kRouteNodeKey, kPositionKey}), kCoverReach),
                                      BTTreeWriter_LeafNode(1010, id + 4)})));
}
constexpr uint32_t kWalkRouteNodes = 5;

// Investigating and searching: a threat only heard, or one not perceived
// for a while, sends him (alert state 2) to where it was last perceived;
// there he waits and looks until he perceives it anew or forgets it. One he
// saw and lost he searches for by flanking: over the tactical nodes round
// the yard, by the route planned to that place, then to the place itself;
// with no route there (or a threat only heard) he walks straight to it.
BTNodeSpec InvestigateBranch(uint32_t id) {
  const BTNodeSpec flank = BTTreeWriter_CompositeNode(
      701, id + 5, 1,
      {BTTreeWriter_CompareNode(id + 6, Owner({kTargetSenseKey}), kCompareEqual, Enum(0, kTargetSenseEnum)),
       PlanFlank(id + 7), WalkRoute(id + 8), MoveTo(id + 8 + kWalkRouteNodes, Owner({kKnownPosKey}), 1.5f),
       BTTreeWriter_LeafNode(103, id + 9 + kWalkRouteNodes)});
  const uint32_t straight = id + 10 + kWalkRouteNodes;
  return BTTreeWriter_CompositeNode(
      703, id, 0,
      {BTTreeWriter_ThreatNode(id + 1, true),
       BTTreeWriter_CompositeNode(
           701, id + 2, 1,
           {SetAlert(id + 3, 2),
            // The first of the two ways that holds (policy 2).
            BTTreeWriter_CompositeNode(701, id + 4, 2,
                                       {flank, BTTreeWriter_CompositeNode(
                                                   701, straight, 1,
                                                   {MoveTo(straight + 1, Owner({kKnownPosKey}), 1.5f),
                                                    BTTreeWriter_LeafNode(103, straight + 2)})})})});
}
constexpr uint32_t kInvestigateNodes = 13 + kWalkRouteNodes;

// Calm: without a threat he tells his squad he calmed down (his alerted
// flag cleared), stands down (alert state 0) and idles.
BTNodeSpec CalmBranch(uint32_t id) {
  return BTTreeWriter_CompositeNode(
      701, id, 1,
      {SetKey(id + 1, kSharedKey, BTTreeWriter_BoolParam(false)), SetAlert(id + 2, 0), BTTreeWriter_LeafNode(103, id + 3)});
}
constexpr uint32_t kCalmNodes = 4;

// The turret his squad gives him (one of the squad's orders): the brain's
// keys for a turret that still stands and the place behind it he mounts
// it from.
constexpr uint32_t kTurretValidKey = 0x8A12F531u;
constexpr uint32_t kTurretMountKey = 0x96568023u;
constexpr uint32_t kCompareIsTrue = 3;
constexpr float kMountReach = 0.6f;

// Manning a turret: while his squad has given him a turret and he holds a
// threat, he is alerted, walks behind the turret, mounts it and fires its
// gun at his target.
BTNodeSpec TurretBranch(uint32_t id) {
  return BTTreeWriter_CompositeNode(
      703, id, 0,
      {BTTreeWriter_CompareNode(id + 1, Owner({kTurretValidKey}), kCompareIsTrue, BTTreeWriter_BoolParam(true), true),
       BTTreeWriter_ThreatNode(id + 2, true),
       BTTreeWriter_CompositeNode(701, id + 3, 1,
                                  {SetAlert(id + 4, 3), MoveTo(id + 5, Owner({kTurretMountKey}), kMountReach),
                                   BTTreeWriter_LeafNode(1016, id + 6), Shoot(id + 7)})});
}
constexpr uint32_t kTurretNodes = 8;

// Leaving the turret: with no threat left he gets off it (which hands it
// back to his squad).
BTNodeSpec LeaveTurretBranch(uint32_t id) {
  return BTTreeWriter_CompositeNode(
      703, id, 0,
      {BTTreeWriter_CompareNode(id + 1, Owner({kTurretValidKey}), kCompareIsTrue, BTTreeWriter_BoolParam(true), true),
       BTTreeWriter_LeafNode(1017, id + 2)});
}
constexpr uint32_t kLeaveTurretNodes = 3;
}  // namespace

BTTreeSpec SampleSoldiers_Tree() {
  BTTreeSpec tree;
  tree.version = 3;
  tree.treeId = NameHash_Compute("Soldier BT");
  uint32_t id = 2;
  // The nodes of the second cover guard come after the calm branch's.
  const uint32_t moreId = id + kEngageNodes + kInvestigateNodes + kCalmNodes;
  // The two covers' holding guards take the last two ids.
  const uint32_t holdsId = moreId + 1 + kAtCoverNodes + kTurretNodes + kLeaveTurretNodes;
  BTNodeSpec engage = EngageBranch(id, moreId, holdsId);
  id += kEngageNodes;
  BTNodeSpec investigate = InvestigateBranch(id);
  id += kInvestigateNodes;
  BTNodeSpec calm = CalmBranch(id);
  id += kCalmNodes;
  id += 1 + kAtCoverNodes;
  // The turret's branches take the ids after the others'.
  BTNodeSpec turret = TurretBranch(id);
  id += kTurretNodes;
  BTNodeSpec leaveTurret = LeaveTurretBranch(id);
  id += kLeaveTurretNodes;
  id += 2;
  tree.nodeCount = id - 1;
  tree.root = BTTreeWriter_CompositeNode(
      704, 1, 4,
      {std::move(turret), std::move(engage), std::move(investigate), std::move(leaveTurret), std::move(calm)});
  return tree;
}

namespace {
// The cover node in the yard's north-east, on a waypoint of its own inside
// the corner (8 8) that searches leave out, so that a walk reaches it.
constexpr float kNorthEastCover[2] = {6.0f, 6.0f};
}  // namespace

void SampleSoldiers_TacticalNodes(ChunkBuilder& b) {
  // Four nodes round the yard's waypoint square, each linked to its two
  // neighbours: the covers the soldiers take, one each, from which the yard
  // in front of them stays in view. Three stand on the square's corners;
  // the fourth beside the corner (8 8), on the waypoint that
  // SampleSoldiers_CoverWaypoint adds. The corner (8 0) furthest from them
  // is reached over three waypoints (the fourth's link to it is gated).
  const float corners[4][2] = {{8, 0}, {kNorthEastCover[0], kNorthEastCover[1]}, {0, 8}, {0, 0}};
  for (uint32_t i = 0; i < 4; ++i) {
    AIMarkupWriterTacticalNode n;
    n.node.position[0] = corners[i][0];
    n.node.position[2] = corners[i][1];
    n.links = {8200 + (i + 1) % 4, 8200 + (i + 3) % 4};
    TableChunkWriter_Entity(b, 0, 8200 + i, 32783, AIMarkupWriter_TacticalNode(n));
  }
}

void SampleSoldiers_CoverWaypoint(NavChunkSpec* nav) {
  // Linked both ways with the square's corners (8 0) and (0 8), waypoints
  // 1 and 3.
  if (nav->waypoints.size() < 4) return;
  const uint16_t index = uint16_t(nav->waypoints.size());
  WaypointSpec w;
  w.x = kNorthEastCover[0];
  w.z = kNorthEastCover[1];
  w.radius = 2.0f;
  w.normalIndex = 252;
  nav->waypoints.push_back(w);
  for (uint16_t corner : {uint16_t(1), uint16_t(3)}) {
    const WaypointSpec& c = nav->waypoints[corner];
    const float cost = std::sqrt((c.x - w.x) * (c.x - w.x) + (c.z - w.z) * (c.z - w.z));
    NavRecordsWriter_AddLink(nav, corner, index, cost);
    NavRecordsWriter_AddLink(nav, index, corner, cost);
  }
}
