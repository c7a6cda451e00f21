// The sample level's vehicles in play (see sample_vehicles_play.h).
#include "tools/sample_data/sample_vehicles_play.h"

#include <cmath>
#include <cstring>
#include <utility>

#include "foundation/math/quat.h"
#include "foundation/text/name_hash.h"
#include "tools/ai_brain_writer.h"
#include "tools/blueprint_writer.h"
#include "tools/character_writer.h"
#include "tools/chunk_builder.h"
#include "tools/engine_class_writer.h"
#include "tools/game_trigger_writer.h"
#include "tools/message_script_writer.h"
#include "tools/model_chunk_writer.h"
#include "tools/table_chunk_writer.h"
#include "tools/wheeled_vehicle_writer.h"

namespace {

// The box-shape attributes: min and max per axis.
constexpr uint32_t kBoxMinX = 0x47E96FB3u, kBoxMaxX = 0x47E96EC5u, kBoxMinY = 0x47E9E412u, kBoxMaxY = 0x47E9E324u,
                   kBoxMinZ = 0x47EA5871u, kBoxMaxZ = 0x47EA5783u;

struct VehicleBox {
  const char* vehicle;
  float halfWidth, height, halfLength;
};
// y grows downwards: each box stands on the floor (y 0) and rises to -height.
constexpr VehicleBox kBoxes[] = {
    {"car", 1.0f, 1.5f, 2.0f},
    {"truck", 1.2f, 2.5f, 3.0f},
    {"armoured car", 1.2f, 2.0f, 2.5f},
    {"tank", 1.5f, 2.0f, 3.0f},
};

}  // namespace

uint32_t SampleVehiclesPlay_BoxKey(const char* vehicle) {
  char name[64] = "sample box ";
  std::strncat(name, vehicle, sizeof name - std::strlen(name) - 1);
  return NameHash_Compute(name);
}

void SampleVehiclesPlay_BoxShapes(BlueprintWriterBlueprint& boxes) {
  for (const VehicleBox& v : kBoxes) {
    BlueprintWriterProperty& p = boxes.properties.emplace_back();
    p.key = p.set.key = SampleVehiclesPlay_BoxKey(v.vehicle);
    auto f = [&](uint32_t key, float value) { p.set.entries.push_back(AttribWriterEntry::Make(key, AttribWriterValue::Float(value))); };
    f(kBoxMinX, -v.halfWidth);
    f(kBoxMaxX, v.halfWidth);
    f(kBoxMinY, -v.height);
    f(kBoxMaxY, 0.0f);
    f(kBoxMinZ, -v.halfLength);
    f(kBoxMaxZ, v.halfLength);
  }
  // The turret's gun (the turret class's own box): ahead of the point its
  // user stands on, waist high.
  BlueprintWriterProperty& p = boxes.properties.emplace_back();
  p.key = p.set.key = 0xCC9870F0u;
  for (const auto& [key, value] : {std::pair{kBoxMinX, -0.4f}, std::pair{kBoxMaxX, 0.4f}, std::pair{kBoxMinY, -1.3f},
                                   std::pair{kBoxMaxY, 0.0f}, std::pair{kBoxMinZ, 0.6f}, std::pair{kBoxMaxZ, 1.6f}})
    p.set.entries.push_back(AttribWriterEntry::Make(key, AttribWriterValue::Float(value)));
}

const char* SampleVehiclesPlay_TurretClip() { return "sample turret use"; }

void SampleVehiclesPlay_TurretMoves(AttribWriterSet& table) {
  constexpr uint32_t kMountKey = 0x892B4CE9u, kDismountKey = 0x9E22DD7Bu;
  for (uint32_t key : {kMountKey, kDismountKey})
    table.entries.push_back(AttribWriterEntry::Make(key, AttribWriterValue::Hash(NameHash_Compute(SampleVehiclesPlay_TurretClip()))));
}

namespace {
constexpr uint32_t kPadLookRight = 0x5A4D0101u, kPadLookUp = 0x5A4D0102u, kPadFire = 0x5A4D0103u;
}  // namespace

void SampleVehiclesPlay_TurretBindings(AttribWriterSet& map) {
  for (const auto& [action, key] : {std::pair{"look_rl_turret", kPadLookRight}, std::pair{"look_ud_turret", kPadLookUp},
                                    std::pair{"fire", kPadFire}})
    map.entries.push_back(AttribWriterEntry::Make(NameHash_Compute(action), AttribWriterValue::Hash(key)));
}

// The right stick's axes (mapping type 4: controls 23/22 right/left, 20/21
// up/down) and the right trigger (mapping type 1, control 14).
void SampleVehiclesPlay_TurretMappings(BlueprintWriterBlueprint& mappings) {
  struct Axis {
    uint32_t key;
    int32_t positive, negative;
  };
  for (const Axis& a : {Axis{kPadLookRight, 23, 22}, Axis{kPadLookUp, 20, 21}}) {
    BlueprintWriterProperty& p = mappings.properties.emplace_back();
    p.key = p.set.key = a.key;
    p.set.entries.push_back(AttribWriterEntry::Make(NameHash_Compute("mappingtype"), AttribWriterValue::Int(4)));
    p.set.entries.push_back(AttribWriterEntry::Make(0xBA0BCAF9u, AttribWriterValue::Int(a.positive)));
    p.set.entries.push_back(AttribWriterEntry::Make(0xD3255F3Du, AttribWriterValue::Int(a.negative)));
  }
  BlueprintWriterProperty& p = mappings.properties.emplace_back();
  p.key = p.set.key = kPadFire;
  p.set.entries.push_back(AttribWriterEntry::Make(NameHash_Compute("mappingtype"), AttribWriterValue::Int(1)));
  p.set.entries.push_back(AttribWriterEntry::Make(0x00AFED57u, AttribWriterValue::Int(14)));
}

// The sample container group of two bodies.
uint32_t SampleVehiclesPlay_WreckDefinition() { return 7000; }

std::vector<uint8_t> SampleVehiclesPlay_BrainBlock(uint32_t startNode) {
  ChunkBuilder b;
  AIVehicleBrainStreamSpec spec;
  spec.base.pendingWalkerNode = startNode;
  AIBrainWriter_VehicleStream(b, spec);
  return b.Take();
}

void SampleVehiclesPlay(ChunkBuilder& b, bool riders, SampleCharacterMaker character) {
  // A parked car 6 m to the player's left, its length along z, so that the
  // player walking left meets its side; its driver sits in it.
  WheeledVehicleWriterBlock car;
  car.entity.physical.entity.blueprintKey = 0x350046D6u;
  car.entity.physical.entity.blueprintEntry = NameHash_Compute("car");
  car.entity.physical.position[0] = -6.0f;
  car.entity.physical.health = car.entity.physical.maxHealth = 1000.0f;
  if (riders) car.occupants = {8401};
  TableChunkWriter_Entity(b, 0, 8400, 32797, WheeledVehicleWriter_PassengerCar(car));
  character(b, 8401, riders ? -6.0f : -8.0f, 0.0f);
}

// ---- the cars' drivers getting out (the checkpoint's script releases
// their seats).
namespace {
constexpr uint32_t kSeatDismountMove = 0x782E5388u;
}  // namespace

const char* SampleVehiclesPlay_DismountClip() { return "sample car dismount"; }
const char* SampleVehiclesPlay_RifleHoldClip() { return "sample rifle hold"; }

void SampleVehiclesPlay_SeatDismount(AttribWriterSet& seat) {
  seat.entries.push_back(
      AttribWriterEntry::Make(kSeatDismountMove, AttribWriterValue::Hash(NameHash_Compute(SampleVehiclesPlay_DismountClip()))));
}

// The turret's entry of its own blueprint class: the rifle as its gun (its
// rounds unlimited once the turret sets it up) and arcs of 90 degrees, so
// that the gun turns 45 degrees each way, right and left, up and down.
void SampleVehiclesPlay_TurretBlueprint(ChunkBuilder& b) {
  constexpr uint32_t kTurretClass = 0xCC9870F0u, kTurretEntry = 0x4BA8FDD0u, kGun = 0xD0CDC21Cu,
                     kYawArc = 0x6AAD2D56u, kPitchArc = 0xB52EAD28u;
  BlueprintWriterBlueprint turrets;
  turrets.key = kTurretClass;
  BlueprintWriterProperty& p = turrets.properties.emplace_back();
  p.key = p.set.key = kTurretEntry;
  p.set.entries.push_back(AttribWriterEntry::Make(kGun, AttribWriterValue::Hash(NameHash_Compute("kar98"))));
  p.set.entries.push_back(AttribWriterEntry::Make(kYawArc, AttribWriterValue::Float(120.0f)));
  p.set.entries.push_back(AttribWriterEntry::Make(kPitchArc, AttribWriterValue::Float(90.0f)));
  BlueprintWriter_WriteChunk(b, 3, false, {turrets});
}

void SampleVehiclesPlay_TurretRecord(GameEntityWriterBlock& turret) {
  // A gun anyone may man: its shots count as the turret's, so a neutral
  // one hits either side.
  turret.faction = NameHash_Compute("Neutral");
  turret.physical.entity.blueprintKey = 0xCC9870F0u;
  turret.physical.entity.blueprintEntry = 0x4BA8FDD0u;
}

// ---- the truck's road: GS2 nodes 7610, 7612, 7614 and 7616 joined by the
// splines 7611, 7613 and 7615, from where the truck stands (8 0 20) up the
// yard's right side, round a bend to the left and across its far end; the
// last node has no spline out, so the truck stops there.
namespace {
constexpr uint32_t kRoadStart = 7610;
constexpr float kTruckMaxSpeed = 4.0f;
}  // namespace

void SampleVehiclesPlay_Road(ChunkBuilder& b) {
  struct Stretch {
    uint32_t from, spline, to;
    std::vector<float> points;
  };
  const Stretch road[] = {
      {7610, 7611, 7612, {8, 0, 20, 8, 0, 38}},
      {7612, 7613, 7614, {8, 0, 38, 7, 0, 43, 4, 0, 45.5f, -2, 0, 46}},
      {7614, 7615, 7616, {-2, 0, 46, -12, 0, 46}},
  };
  auto node = [&](uint32_t guid, const float* at, std::vector<uint32_t> links) {
    EngineClassWriterGS2Node n;
    n.oriented.node.position[0] = at[0];
    n.oriented.node.position[2] = at[2];
    n.weights.assign(links.size(), 1.0f);
    n.oriented.node.links = std::move(links);
    TableChunkWriter_Entity(b, 0, guid, 80, EngineClassWriter_GS2Node(n));
  };
  for (const Stretch& s : road) {
    node(s.from, s.points.data(), {s.spline});
    EngineClassWriterGS2Spline spline;
    spline.spline.startNode = s.from;
    spline.spline.endNode = s.to;
    spline.spline.points = s.points;
    TableChunkWriter_Entity(b, 0, s.spline, 81, EngineClassWriter_GS2Spline(spline));
  }
  node(road[2].to, road[2].points.data() + road[2].points.size() - 3, {});
}

// ---- the armed vehicles' patrols: a loop of GS2 nodes and splines each,
// from where the vehicle stands south, then east and back round to its
// start (the tank on the yard's east side, the armoured car on its west).
// The splines are off until the patrol trigger's script turns them on, so
// that both stand where they were placed until then (a move task without a
// way on parks).
namespace {
struct Patrol {
  const char* vehicle;
  uint32_t firstNode;
  // The loop's corners, from the vehicle's place round and back to it.
  float corners[4][2];
  // The vehicle's facing where it stands (the first node's), which its
  // drive puts it in when it starts there.
  Quat facing;
};
constexpr Patrol kPatrols[] = {
    {"tank", 7620, {{16, 30}, {16, 26}, {22, 26}, {22, 30}}, {0.0f, -0.9239f, 0.0f, 0.3827f}},
    {"armoured car", 7630, {{-16, 30}, {-16, 26}, {-10, 26}, {-10, 30}}, {0.0f, 0.0f, 0.0f, 1.0f}},
};
constexpr uint32_t kPatrolTrigger = 7640;
constexpr uint32_t kPlayerCharacter = 6002;
}  // namespace

uint32_t SampleVehiclesPlay_PatrolStart(const char* vehicle) {
  for (const Patrol& p : kPatrols)
    if (std::strcmp(p.vehicle, vehicle) == 0) return p.firstNode;
  return 999;
}

void SampleVehiclesPlay_Patrols(ChunkBuilder& b, uint16_t script) {
  for (const Patrol& p : kPatrols) {
    for (uint32_t i = 0; i < 4; ++i) {
      const uint32_t node = p.firstNode + 2 * i, spline = node + 1, next = p.firstNode + 2 * ((i + 1) % 4);
      const float* from = p.corners[i];
      const float* to = p.corners[(i + 1) % 4];
      EngineClassWriterGS2Node n;
      n.oriented.node.position[0] = from[0];
      n.oriented.node.position[2] = from[1];
      n.weights = {1.0f};
      n.oriented.node.links = {spline};
      if (i == 0) n.oriented.orientation = Quat_Compress32(p.facing);
      TableChunkWriter_Entity(b, 0, node, 80, EngineClassWriter_GS2Node(n));
      EngineClassWriterGS2Spline way;
      way.spline.node.base.ownState = 0;
      way.spline.startNode = node;
      way.spline.endNode = next;
      way.spline.points = {from[0], 0, from[1], to[0], 0, to[1]};
      TableChunkWriter_Entity(b, 0, spline, 81, EngineClassWriter_GS2Spline(way));
    }
  }
  // The trigger: a box in the yard's east corner, beyond the tank's loop,
  // that the player sets off once.
  GameTriggerWriterVolumeTrigger trigger;
  const float box[6] = {24.0f, 28.0f, -2.0f, 2.0f, 24.0f, 28.0f};
  trigger.engine.volume = EngineClassWriter_BoxVolume(box);
  trigger.engine.referenceGuid = kPlayerCharacter;
  trigger.engine.polled.trigger.base.links = {{2, script}};
  trigger.triggerMask = 0x1u;
  TableChunkWriter_Entity(b, 0, kPatrolTrigger, 78, GameTriggerWriter_VolumeTrigger(trigger));
}

std::vector<uint8_t> SampleVehiclesPlay_PatrolScript() {
  MessageScriptWriterScript on;
  for (const Patrol& p : kPatrols)
    for (uint32_t i = 0; i < 4; ++i) {
      MessageScriptWriterEntry activate;
      activate.type = 3;  // "Activate"
      activate.destination = p.firstNode + 2 * i + 1;
      on.entries.push_back(activate);
    }
  return MessageScriptWriter_Script(on);
}

// The drive tree: the vehicle brain's move task (node type 5) alone.
BTTreeSpec SampleVehiclesPlay_DriveTree() {
  BTTreeSpec tree;
  tree.version = 3;
  tree.treeId = NameHash_Compute(SampleVehiclesPlay_DriveTreeName());
  tree.nodeCount = 1;
  tree.root = BTTreeWriter_Node(1, 5);
  tree.root.common.id = 1;
  return tree;
}

const char* SampleVehiclesPlay_DriveTreeName() { return "Vehicle Drive BT"; }

void SampleVehiclesPlay_TruckEntry(AttribWriterSet& entry) {
  constexpr uint32_t kDefaultTree = 0x08B9412Eu, kMaxSpeed = 0xF47E3E41u;
  entry.entries.push_back(
      AttribWriterEntry::Make(kDefaultTree, AttribWriterValue::Hash(NameHash_Compute(SampleVehiclesPlay_DriveTreeName()))));
  entry.entries.push_back(AttribWriterEntry::Make(kMaxSpeed, AttribWriterValue::Float(kTruckMaxSpeed)));
}

// The German side's faction (the tank's and the soldiers'), so that the
// armed vehicles take neither the wheeled ones nor each other for targets.
void SampleVehiclesPlay_German(AttribWriterSet& entry) {
  constexpr uint32_t kFactionKey = 0x843F8D15u, kGerman = 0xB587E586u;
  for (const AttribWriterEntry& e : entry.entries)
    if (e.key == kFactionKey) return;
  entry.entries.push_back(AttribWriterEntry::Make(kFactionKey, AttribWriterValue::Hash(kGerman)));
}

void SampleVehiclesPlay_Truck(WheeledVehicleWriterBlock& truck) {
  truck.entity.physical.localFlags |= 0x8u;
  ChunkBuilder brain;
  AIVehicleBrainStreamSpec spec;
  spec.base.pendingWalkerNode = kRoadStart;
  AIBrainWriter_VehicleStream(brain, spec);
  truck.entity.physical.behaviourBlock = brain.Take();
}

// ---- what the armed vehicles see: a knowledge entry (of class 3112, beside
// the soldiers' senses) whose
// cupola cone, at a point of the hull 1.5 m up, looks all round (89 degrees each side of
// the point's axis, forwards and backwards) out to 45 m, 30 degrees up and
// down, and confirms a sighting after a second; the armoured car gets a
// hull model of its own (no drawn mesh: it carries the point and its box).
namespace {
constexpr uint32_t kModelKey = 0x0035E57Du;
constexpr uint32_t kBodyBoneKey = 0x49877048u, kCupolaBoneKey = 0xCBC68DCCu;
const char* const kKnowledge = "sample vehicle sight";
// The tank's crew sees as far as 20 m: its turret turns all round, and
// beyond that it would join every fight in the yard's west side (22 m off).
const char* const kTankKnowledge = "sample tank sight";
constexpr float kSightRange = 45.0f, kTankSightRange = 20.0f;
const char* const kArmouredCarModel = "sample armoured car";
const char* const kHullPoint = "sample hull";
}  // namespace

uint32_t SampleVehiclesPlay_HullBone() { return NameHash_Compute(kHullPoint); }

LocatorDesc SampleVehiclesPlay_HullPoint() {
  LocatorDesc hull;
  hull.name = kHullPoint;
  hull.bone = 0;
  hull.position[1] = -1.5f;
  return hull;
}

void SampleVehiclesPlay_ArmedEntry(AttribWriterSet& entry, bool armouredCar) {
  entry.entries.push_back(AttribWriterEntry::Make(NameHash_Compute("KnowledgeBlueprint"),
                                                  AttribWriterValue::Hash(NameHash_Compute(armouredCar ? kKnowledge : kTankKnowledge))));
  if (!armouredCar) return;
  SampleVehiclesPlay_German(entry);
  entry.entries.push_back(AttribWriterEntry::Make(kModelKey, AttribWriterValue::Hash(NameHash_Compute(kArmouredCarModel))));
}

BlueprintWriterBlueprint SampleVehiclesPlay_WithVehicleSight(BlueprintWriterBlueprint knowledge) {
  for (const char* name : {kKnowledge, kTankKnowledge}) {
    BlueprintWriterProperty& p = knowledge.properties.emplace_back();
    p.key = p.set.key = NameHash_Compute(name);
    p.set.name = name;
    auto f = [&](const char* key, float value) {
      p.set.entries.push_back(AttribWriterEntry::Make(NameHash_Compute(key), AttribWriterValue::Float(value)));
    };
    for (uint32_t key : {kBodyBoneKey, kCupolaBoneKey})
      p.set.entries.push_back(AttribWriterEntry::Make(key, AttribWriterValue::Hash(SampleVehiclesPlay_HullBone())));
    f("Cupola.Cone.Range", name == kKnowledge ? kSightRange : kTankSightRange);
    f("Cupola.Cone.Angle.Vertical.Down", 30.0f);
    f("Cupola.Cone.Angle.Vertical.Up", 30.0f);
    f("CanSee.Timer", 1.0f);
  }
  return knowledge;
}

void SampleVehiclesPlay_ArmedSight(ChunkBuilder& b) {
  SkinnedModelDesc hull;
  hull.name = kArmouredCarModel;
  SampleVehiclesPlay_TurretSkeleton(hull, 2.0f);
  ModelWriter_Hskn(b, hull);
  ModelWriter_Hsbb(b, kArmouredCarModel,
                   {BoneBoxDesc{{-1.2f, 1.2f, -2.0f, 0.0f, -2.5f, 2.5f}, 1u}, BoneBoxDesc{{0, 0, 0, 0, 0, 0}, 0u},
                    BoneBoxDesc{{0, 0, 0, 0, 0, 0}, 0u}});
  std::vector<LocatorDesc> points = SampleVehiclesPlay_GunPoints(2.0f, 2.5f);
  points.insert(points.begin(), SampleVehiclesPlay_HullPoint());
  ModelWriter_Hmpt(b, kArmouredCarModel, points);
}

// ---- the armed vehicles' turrets: a second bone (the turret) on the hull,
// turned by a clip through half a turn; the points the gun tasks and the
// firearms look up: the turret's pivot on the hull (the angle to a target
// is measured from the hull's forward there), the barrel and its muzzle,
// and the machine gun and its pivot, all on the turret bone.
namespace {
const char* const kTurretTurnClip = "sample vehicle turret";
const char* const kTankTurretTurnClip = "sample tank turret";
constexpr uint32_t kTurretTurnKeys = 4;
// How far the armoured car's turret turns each way from the hull's
// forward, in degrees: a narrow field of fire along the way it faces. The
// tank's turns all round (half a turn each way).
constexpr float kTurretArc = 8.0f;
constexpr float kTankTurretArc = 180.0f;
// The gun's trunnion on the turret, above its ring: the guns sit on the
// turret's top, above a standing man's head, and elevate to reach him.
constexpr float kGunRaise = 0.4f;
// The gun's elevation each way from level, in degrees, and the clip that
// pitches it (additive: it moves the gun alone).
constexpr float kGunHalfRange = 30.0f;
constexpr uint32_t kGunElevationKeys = 4;
const char* const kGunElevationClip = "sample vehicle gun elevation";
constexpr uint32_t kGunAnimKey = 0x994D0EFEu, kGunHalfRangeKey = 0xC6554E3Eu;
constexpr float kTurretPi = 3.14159265f;
constexpr float kTurretSpeed = 4.0f;  // the rig's tenths of a half turn a second
constexpr float kPatrolSpeed = 3.0f;
constexpr uint32_t kTurretAnimKey = 0xAD563CFEu, kTurretSpeedKey = 0xFE6FE2FAu;

LocatorDesc Point(const char* name, int32_t bone, float x, float y, float z) {
  LocatorDesc l;
  l.name = name;
  l.bone = bone;
  l.position[0] = x;
  l.position[1] = y;
  l.position[2] = z;
  return l;
}
}  // namespace

const char* SampleVehiclesPlay_TurretTurnClip() { return kTurretTurnClip; }

void SampleVehiclesPlay_TurretSkeleton(SkinnedModelDesc& model, float ringHeight) {
  model.parents = {-1, 0, 1};
  model.locals.resize(3);
  model.locals[1].position[1] = -ringHeight;
  model.locals[2].position[1] = -kGunRaise;
}

std::vector<LocatorDesc> SampleVehiclesPlay_GunPoints(float ringHeight, float barrelLength) {
  // The gun and its muzzle ride on the gun bone, which elevates; the pivot
  // the gun tasks aim from stands on the hull under the trunnion, so that
  // the elevation they ask for is the gun's own. The machine gun stays low
  // on the turret's front.
  return {Point("turretpivot", 0, 0.0f, -(ringHeight + kGunRaise), 0.0f), Point("barrel", 2, 0.0f, 0.0f, 1.0f),
          Point("muzzle", 2, 0.0f, 0.0f, barrelLength), Point("mg_pivot", 1, 0.5f, 0.5f, 0.5f),
          Point("mg_barrel", 1, 0.5f, 0.5f, 1.0f)};
}

// The clip of the two-bone skeleton: the hull still, the turret from
// straight ahead (time 0) by its left (-x), the clip's time being the
// fraction of a half turn, up to the arc's edge, where it stops; played
// mirrored it turns by the right. A target beyond the arc is never lined
// up, so the guns do not fire at it.
namespace {
void TurretTurnClip(ChunkBuilder& b, const char* name, float arc, float ringHeight) {
  AnimationDesc d;
  d.name = name;
  d.timeValue = 1.0f;
  d.tracks.resize(3);
  std::vector<AnimKeyDesc> hull(2), turret(kTurretTurnKeys + 2), gun(2);
  hull[1].time = gun[1].time = 1.0f;
  // The gun rides on the turret at its trunnion, level (its elevation clip
  // adds the pitch).
  gun[0].position[1] = gun[1].position[1] = -kGunRaise;
  const float edge = arc / 180.0f;
  for (uint32_t k = 0; k <= kTurretTurnKeys + 1; ++k) {
    const float t = k <= kTurretTurnKeys ? edge * float(k) / float(kTurretTurnKeys) : 1.0f;
    const float half = -0.5f * kTurretPi * (t < edge ? t : edge);
    turret[k].time = t;
    turret[k].rotation[1] = std::sin(half);
    turret[k].rotation[3] = std::cos(half);
    turret[k].position[1] = -ringHeight;
  }
  // A full half turn ends at the clip's end: no key after it.
  if (edge >= 1.0f) turret.pop_back();
  d.trackKeys = {hull, turret, gun};
  ModelWriter_Hanm(b, d);
}

// The gun's pitch over the clip: time 0 is the full depression (the
// barrel down towards +y), 0.5 level, 1 the full elevation; the rigs ask
// for 0.5 - angle / (2 x half range), the angle counted downwards.
void GunElevationClip(ChunkBuilder& b) {
  AnimationDesc d;
  d.name = kGunElevationClip;
  d.flags = 2;  // additive
  d.timeValue = 1.0f;
  d.tracks.resize(3);
  std::vector<AnimKeyDesc> still(2), gun(kGunElevationKeys + 1);
  still[1].time = 1.0f;
  for (uint32_t k = 0; k <= kGunElevationKeys; ++k) {
    const float t = float(k) / float(kGunElevationKeys);
    const float down = (0.5f - t) * 2.0f * kGunHalfRange * kTurretPi / 180.0f;
    gun[k].time = t;
    gun[k].rotation[0] = std::sin(-0.5f * down);
    gun[k].rotation[3] = std::cos(-0.5f * down);
  }
  d.trackKeys = {still, still, gun};
  ModelWriter_Hanm(b, d);
}
}  // namespace

void SampleVehiclesPlay_TurretTurn(ChunkBuilder& b, float ringHeight) {
  TurretTurnClip(b, kTurretTurnClip, kTurretArc, ringHeight);
  TurretTurnClip(b, kTankTurretTurnClip, kTankTurretArc, ringHeight);
  GunElevationClip(b);
}

namespace {
const char* const kTrackPart = "sample track";
constexpr uint32_t kTrackKeys[2] = {0x4639548Fu, 0x81479E94u};
}  // namespace

void SampleVehiclesPlay_TrackParts(ChunkBuilder& b, BlueprintWriterBlueprint& definitions) {
  SkinnedModelDesc track;
  track.name = kTrackPart;
  track.parents = {-1};
  track.locals.resize(1);
  ModelWriter_Hskn(b, track);
  BlueprintWriterProperty& part = definitions.properties.emplace_back();
  part.key = part.set.key = NameHash_Compute(kTrackPart);
  part.set.entries.push_back(AttribWriterEntry::Make(kModelKey, AttribWriterValue::Hash(NameHash_Compute(kTrackPart))));
}

namespace {
// The rig's other anims (the base and engine anims, the steering, the gun
// elevations and the tank's second mount): a clip that adds nothing, so
// that none of them holds the turret at its rest.
const char* const kStillClip = "sample vehicle still";
constexpr uint32_t kStillAnimKeys[] = {0x0352F7E5u, 0x3CF47A0Eu, 0xB32BEC69u,
                                       0x0E33AE84u, 0xB2C8CA51u, 0x4F07FEA5u};
}  // namespace

void SampleVehiclesPlay_StillClip(ChunkBuilder& b) {
  AnimationDesc d;
  d.name = kStillClip;
  d.flags = 2;  // additive
  d.timeValue = 1.0f;
  d.tracks.resize(3);
  std::vector<AnimKeyDesc> still(2);
  still[1].time = 1.0f;
  d.trackKeys = {still, still, still};
  ModelWriter_Hanm(b, d);
}

void SampleVehiclesPlay_TurretEntry(AttribWriterSet& entry, bool tracks) {
  for (uint32_t key : kStillAnimKeys)
    entry.entries.push_back(AttribWriterEntry::Make(key, AttribWriterValue::Hash(NameHash_Compute(kStillClip))));
  for (uint32_t key : kTrackKeys)
    if (tracks) entry.entries.push_back(AttribWriterEntry::Make(key, AttribWriterValue::Hash(NameHash_Compute(kTrackPart))));
  const char* turn = tracks ? kTankTurretTurnClip : kTurretTurnClip;
  entry.entries.push_back(AttribWriterEntry::Make(kTurretAnimKey, AttribWriterValue::Hash(NameHash_Compute(turn))));
  entry.entries.push_back(AttribWriterEntry::Make(kGunAnimKey, AttribWriterValue::Hash(NameHash_Compute(kGunElevationClip))));
  entry.entries.push_back(AttribWriterEntry::Make(kGunHalfRangeKey, AttribWriterValue::Float(kGunHalfRange)));
  entry.entries.push_back(AttribWriterEntry::Make(kTurretSpeedKey, AttribWriterValue::Float(kTurretSpeed)));
  constexpr uint32_t kDefaultTree = 0x08B9412Eu, kMaxSpeed = 0xF47E3E41u;
  entry.entries.push_back(
      AttribWriterEntry::Make(kDefaultTree, AttribWriterValue::Hash(NameHash_Compute(SampleVehiclesPlay_GunTreeName()))));
  // A patrol's walking pace.
  entry.entries.push_back(AttribWriterEntry::Make(kMaxSpeed, AttribWriterValue::Float(kPatrolSpeed)));
}

const char* SampleVehiclesPlay_GunTreeName() { return "Vehicle Guns BT"; }

// The armed vehicles' tree: the main gun (1033), the machine gun (1024) and
// the move task (its patrol) side by side under a parallel node.
BTTreeSpec SampleVehiclesPlay_GunTree() {
  BTTreeSpec tree;
  tree.version = 3;
  tree.treeId = NameHash_Compute(SampleVehiclesPlay_GunTreeName());
  tree.nodeCount = 4;
  const std::vector<uint8_t> flags = {0, 0};  // neither aim-only nor the second flag
  BTNodeSpec drive = BTTreeWriter_Node(1, 5);
  drive.common.id = 4;
  tree.root = BTTreeWriter_CompositeNode(
      703, 1, 0, {BTTreeWriter_LeafNode(1033, 2, flags, 1), BTTreeWriter_LeafNode(1024, 3, {}, 0), drive});
  return tree;
}

namespace {
const char* const kWeakSpotPart = "sample armoured car weak spot";
constexpr uint32_t kPartBoneKey = 0x0E875596u, kPartHitKey = 0x72348879u;
constexpr uint32_t kCarSwitchA = 0x5FCC1211u, kCarWeakPoint0 = 0xA5C3A7C1u, kCarWeakSpot0 = 0xA6B7D574u;
}  // namespace

void SampleVehiclesPlay_WeakSpotPart(ChunkBuilder& b, BlueprintWriterBlueprint& definitions) {
  SkinnedModelDesc band;
  band.name = kWeakSpotPart;
  band.parents = {-1};
  band.locals.resize(1);
  ModelWriter_Hskn(b, band);
  // A plate on the hull's rear (2.5 m behind the hull point, 1.5 m up),
  // 0.3 m proud of it and 0.8 m high about the point.
  ModelWriter_Hsbb(b, kWeakSpotPart, {BoneBoxDesc{{-0.8f, 0.8f, -0.4f, 0.4f, -2.8f, -2.5f}, 1u}});
  BlueprintWriterProperty& part = definitions.properties.emplace_back();
  part.key = part.set.key = NameHash_Compute(kWeakSpotPart);
  part.set.name = kWeakSpotPart;
  part.set.entries.push_back(AttribWriterEntry::Make(kModelKey, AttribWriterValue::Hash(NameHash_Compute(kWeakSpotPart))));
  part.set.entries.push_back(AttribWriterEntry::Make(kPartBoneKey, AttribWriterValue::Hash(SampleVehiclesPlay_HullBone())));
  part.set.entries.push_back(AttribWriterEntry::Make(kPartHitKey, AttribWriterValue::Bool(true)));
}

void SampleVehiclesPlay_WeakSpotEntry(AttribWriterSet& entry) {
  const uint32_t part = NameHash_Compute(kWeakSpotPart);
  entry.entries.push_back(AttribWriterEntry::Make(kCarSwitchA, AttribWriterValue::Bool(true)));
  entry.entries.push_back(AttribWriterEntry::Make(kCarWeakPoint0, AttribWriterValue::Hash(part)));
  entry.entries.push_back(AttribWriterEntry::Make(kCarWeakSpot0, AttribWriterValue::Hash(part)));
}
