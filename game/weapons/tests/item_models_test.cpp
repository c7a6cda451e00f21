// The items' models on written skeletons: the plain item's own model and its
// wait for the weapon, the grenade hung from a marker point the body's model
// has, the trip mine's second part put on the body and moved, and the wire
// preview (the mine, the stretched wire, the end, the tint and the debris).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "animation/model/model_instance.h"
#include "animation/playback/anim_set.h"
#include "animation/services/game_characters_gestures.h"
#include "animation/services/game_entities_plane_probes.h"
#include "game/flow/services/game_entities_ghosts.h"
#include "game/flow/services/game_entities_player_info.h"
#include "game/characters/services/game_entities_player_teams.h"
#include "game/flow/services/game_entities_net_players.h"
#include "animation/services/game_entities_contacts.h"
#include "game/entities/base/services/game_entities_damage.h"
#include "animation/services/game_entities_phys_objects.h"
#include "game/characters/services/game_entities_pickups.h"
#include "game/characters/services/game_entities_traps.h"
#include "game/characters/services/game_entities_areas.h"
#include "game/player/services/game_entities_airlocks.h"
#include "game/player/services/game_entities_triggers.h"
#include "game/characters/services/game_entities_squads.h"
#include "animation/services/game_player_local.h"
#include "animation/services/game_player_manager.h"
#include "entity/objects/child_object_table.h"
#include "game/characters/actor/actor.h"
#include "game/characters/services/game_player_body_control.h"
#include "game/characters/services/game_player_heart_rate.h"
#include "game/characters/services/game_player_room_tests.h"
#include "game/flow/services/game_player_context_move.h"
#include "game/flow/services/game_player_controllers.h"
#include "game/flow/services/game_player_input_state.h"
#include "game/flow/services/game_player_records.h"
#include "game/weapons/game_weapons.h"
#include "game/weapons/items/thrown_item.h"
#include "game/weapons/items/trap_item.h"
#include "animation/services/camera_service.h"
#include "game/weapons/items/trap_item_classes.h"
#include "game/weapons/items/trip_mine_preview.h"
#include "game/weapons/tests/items_test_support.h"
#include "physics/geometry/ray_query.h"
#include "physics/queries/ray_cast.h"
#include "resources/models/model_chunks.h"
#include "tools/context_collision_writer.h"
#include "tools/model_chunk_writer.h"
#include "foundation/streams/chunk_stream.h"
#include "foundation/streams/memory_stream.h"
#include "physics/world/world_collision.h"
#include "resources/chunk_dispatcher.h"
#include "tools/testsupport/player_seams.h"

namespace {

constexpr uint32_t kWireBone = 0x0037B085u;  // "wire"
constexpr uint32_t kHandClass = 0x843A3731u;
constexpr uint32_t kMarkerClass = 0x7A110001u, kGrenadeAttach = 0x7A110002u;
constexpr uint32_t kMarkerCount = 0x26D1F023u;
constexpr uint32_t kRepointHash = 0x835F87DAu;

// Lets the tests write bone, point and model names as text and compare them with the hashes the
// items hold.
uint32_t H(const char* name) { return NameHash_Compute(name); }

// A chain of bones, each one unit along z from its parent, with named points
// on bones.
void WriteModel(const char* name, uint32_t bones, std::vector<LocatorDesc> points = {}) {
  SkinnedModelDesc m;
  m.name = name;
  // Bone 0 gets parent -1 and is the root; each later bone hangs from the one before. Positions
  // are relative to the parent, so three bones lie at z 0, 1 and 2 and the chain is two units
  // long.
  for (uint32_t i = 0; i < bones; ++i) {
    m.parents.push_back(int32_t(i) - 1);
    BoneDesc b;
    b.position[2] = i == 0 ? 0.0f : 1.0f;
    m.locals.push_back(b);
  }
  ChunkBuilder b;
  ModelWriter_Hskn(b, m);
  // The model goes through the chunk loader, so the items find it by its name like a loaded one. A
  // failed ASSERT leaves this function but not the test that called it.
  ASSERT_TRUE(LoadBuilt(b, [](const ChunkHeader& h, ChunkReader* r) { return SkinnedModelChunk_Load(h, r) != nullptr; }));
  if (points.empty()) return;
  // The points are a second chunk that refers to the model by name, loaded once the skeleton is
  // there.
  ChunkBuilder p;
  ModelWriter_Hmpt(p, name, points);
  ASSERT_TRUE(LoadBuilt(p, &LocatorChunk_Load));
}

LocatorDesc Point(const char* name, int32_t bone) {
  LocatorDesc l;
  l.name = name;
  l.bone = bone;
  return l;
}

// The body's attachment table: each child keeps its bone and logs what it
// is told.
class RecordingChild : public ChildObject {
 public:
  RecordingChild(ChildObjectTable* t, const AttribSet* s, uint32_t key, std::vector<std::string>* log)
      : ChildObject(kChildObjectBase, t, s, key), log_(log) {}
  // Attaching and detaching always succeed and are not logged, so the log holds value and move
  // entries alone.
  bool Attach(uint32_t) override { return true; }
  bool Detach() override { return true; }
  void SetValue(uint32_t value, uint32_t) override { log_->push_back("value:" + std::to_string(value)); }
  // Replaces the base version without calling it, so the bone has to be stored here or it would
  // keep its old value.
  bool MoveToBone(uint32_t bone) override {
    boneHash = bone;
    log_->push_back("move:" + std::to_string(bone));
    return true;
  }
  std::vector<std::string>* log_;
};

class RecordingTable : public ChildObjectTable {
 public:
  explicit RecordingTable(GameObject* o) : ChildObjectTable(o) {}
  // The children hold a pointer to log. Clearing them in the destructor's body removes them while
  // log still exists, since members are destroyed after the body has run.
  ~RecordingTable() override { ChildObjectTable_ClearAll(this); }
  ChildObject* CreateChild(const AttribSet* s, uint32_t key) override {
    return new RecordingChild(this, s, key, &log);
  }
  std::vector<std::string> log;
};

// The game's answers the items ask for: the body's model, the local player,
// the materials' contact effects and the debris spawned.
class ModelWorld : public GameEntitiesContacts,
                   public GameEntitiesPhysObjects,
                   public GamePlayerManager,
                   public GamePlayerLocal,
                   public InstancedSceneryRays {
 public:
  // Answers for one body. Until a test sets the guid and the model, the items find no body model.
  ModelInstance* ObjectTable_FindModelById(uint32_t guid) override { return guid == bodyGuid ? bodyModel : nullptr; }
  bool LocalPlayerManagerExists() override { return true; }
  bool IsLocalPlayerEntity(uint32_t id) override { return id == localId; }
  // One material has contact effects, 0x4D41; any other gives 0, which the debris test uses for
  // its unmatched rows.
  uint32_t Material_PhysObjectValue(uint32_t material) override { return material == 0x4D41u ? 0x7AB1u : 0u; }
  void TimedPhysObject_SpawnAt(const Vec3& at, const Vec3&, const Vec3&, uint32_t effectKey, uint32_t tableKey,
                               uint32_t, uint32_t source, uint32_t, uint32_t kind, int32_t, bool) override {
    spawned.push_back({at, effectKey, tableKey, source, kind});
  }
  // The scenery under the anchor: a surface `floor` below the ray's start
  // along its direction, of the material given.
  bool RayCast(const RayQuery& q, RayHit* hit) override {
    // A negative distance means there is no surface. Otherwise the surface counts when it lies
    // nearer than the distance already in the hit, which is strict: a floor exactly at that
    // distance is missed.
    if (floorDistance < 0.0f || floorDistance >= hit->distance) return false;
    hit->distance = floorDistance;
    hit->materialId = floorMaterial;
    hit->normal = Vec3{0, -1, 0};
    // Rays are kept on a hit alone, so an empty list does not mean that nothing was cast.
    rays.push_back(q);
    return true;
  }
  struct Spawned {
    Vec3 at;
    uint32_t effect, table, source, kind;
  };
  uint32_t bodyGuid = 0;
  ModelInstance* bodyModel = nullptr;
  uint32_t localId = 0;
  float floorDistance = -1.0f;
  uint32_t floorMaterial = 0;
  std::vector<Spawned> spawned;
  std::vector<RayQuery> rays;
};

class ItemModelsTest : public ItemsTest {
 protected:
  void SetUp() override {
    ItemsTest::SetUp();
    // Models stay registered by name from one test to the next, so the tables are emptied here and
    // once more in TearDown.
    ModelTables_ClearAll();
    GameEntitiesContacts_Install(&world);
    GameEntitiesPhysObjects_Install(&world);
    GamePlayerManager_Install(&world);
    GamePlayerLocal_Install(&world);
    Instances_SetRayService(&world);
    slot = WeaponSlot_Create(holder, kWeaponGroupItem, 1, false);
    WeaponHolder_SetAuthority(holder, true);
    actor = new Actor(6400);
    // The actor comes with a table of its own; it is deleted because the pointer is overwritten
    // just below.
    delete actor->childTable;
    table = new RecordingTable(actor);
    actor->childTable = table;
    holder->actor = actor;
    holder->ownerBody = actor;
  }
  void TearDown() override {
    // The holder's two pointers to the actor are cleared before the actor is deleted, so the item
    // removal and the base tear-down do not find them.
    holder->actor = nullptr;
    holder->ownerBody = nullptr;
    // The items go while the world services are still installed and the model tables still filled,
    // since an item may hold models. A trap item is not in this list, so a test that makes one
    // removes it itself.
    WeaponSlot_RemoveItem(slot, kMineId);
    WeaponSlot_RemoveItem(slot, kPlainId);
    WeaponSlot_RemoveItem(slot, kGrenadeId);
    delete actor;
    // Deleting null is allowed, so tests without a body model need nothing special. A test that
    // replaces the model has to delete the earlier one.
    delete world.bodyModel;
    Instances_SetRayService(nullptr);
    PlayerSeams_Reset();
    GameEntitiesPlaneProbes_Install(nullptr);
    GameEntitiesGhosts_Install(nullptr);
    GameEntitiesPlayerInfo_Install(nullptr);
    GameEntitiesPlayerTeams_Install(nullptr);
    GameEntitiesNetPlayers_Install(nullptr);
    GameEntitiesContacts_Install(nullptr);
    GameEntitiesDamage_Install(nullptr);
    GameEntitiesPhysObjects_Install(nullptr);
    GameEntitiesPickups_Install(nullptr);
    GameEntitiesTraps_Install(nullptr);
    GameEntitiesAreas_Install(nullptr);
    GameEntitiesAirlocks_Install(nullptr);
    GameEntitiesTriggers_Install(nullptr);
    GameEntitiesSquads_Install(nullptr);
    ModelTables_ClearAll();
    ItemsTest::TearDown();
  }
  static void LoadBlueprints(std::vector<BlueprintWriterBlueprint> more) {
    // Replaces the loaded definitions instead of adding to them.
    Blueprints_ReleaseAll();
    ItemsTest_LoadDefinitions(std::move(more));
  }
  static BlueprintWriterBlueprint Class(uint32_t key, std::vector<std::pair<uint32_t, std::vector<AttribWriterEntry>>> p) {
    BlueprintWriterBlueprint bp;
    bp.key = key;
    bp.name = "Class" + std::to_string(key);
    for (auto& [k, entries] : p) {
      BlueprintWriterProperty& prop = bp.properties.emplace_back();
      prop.key = prop.set.key = k;
      prop.set.entries = std::move(entries);
    }
    return bp;
  }
  static void Enter(WeaponItem* i, uint32_t code) {
    i->state = 3u << 4;
    ASSERT_TRUE(WeaponItem_SetCode(i, code));
    i->Step();
  }
  ModelWorld world;
  WeaponSlot* slot = nullptr;
  Actor* actor = nullptr;
  RecordingTable* table = nullptr;
};

// Compares squares, which spares the root: with the default tolerance two points match when they
// are less than 0.0001 apart.
bool Near(const Vec3& a, const Vec3& b, float eps = 1e-4f) { return Vec3_DistanceSq(a, b) < eps * eps; }

TEST_F(ItemModelsTest, APlainItemBuildsItsModelOnlyWhenAskedAndOnlyOnce) {
  PlainItem* p = PlainItem_Cast(WeaponItem_Create(kPlainId, slot));
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->modelHash, H("pill_box"));
  p->CreateModel();
  // A failed build leaves the item without a model and is not remembered: once the skeleton
  // exists, the next request succeeds.
  EXPECT_EQ(p->GetModel(), nullptr) << "no skeleton of that name";
  WriteModel("pill_box", 2);
  // With false the call just looks; although the skeleton is there by now, nothing is built.
  EXPECT_EQ(p->GetOrCreateModel(false), nullptr);
  ModelInstance* m = p->GetOrCreateModel(true);
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->skeletons[0], Skeleton_FindByHash(H("pill_box")));
  EXPECT_EQ(m->ownerGuid, 5000u);
  p->CreateModel();
  EXPECT_EQ(p->GetModel(), m) << "a built model is kept";
  p->DeleteModel();
  EXPECT_EQ(p->GetModel(), nullptr);
  // The skeleton is still loaded, so the zero name alone makes the request fail.
  p->modelHash = 0;
  EXPECT_EQ(p->GetOrCreateModel(true), nullptr) << "no model name";
}

TEST_F(ItemModelsTest, ItemsOfTheItemSlotWaitWhileTheWeaponIsOnItsWay) {
  WeaponSlot* weapons = WeaponSlot_Create(holder, kWeaponGroupWeapon, 0, true);
  MovingItem* rifle = new MovingItem(weapons, 0x5555u, 0x1FFu);
  PlainItem* p = PlainItem_Cast(WeaponItem_Create(kPlainId, slot));
  TrapItem* t = TrapItem_Cast(WeaponItem_Create(kTrapId, slot));
  ASSERT_NE(p, nullptr);
  ASSERT_NE(t, nullptr);
  // The tests write the state word directly: the state starts at bit 4 and the phase at bit 17.
  // State 3 with phase 3, as given to the trap next, is 0x30 + 0x60000 = 0x60030.
  p->state = 3u << 4;
  t->state = (3u << 4) | (3u << 17);  // idle, its request answered
  t->SetCount(1);
  EXPECT_TRUE(p->CanAct(0, 0)) << "no current weapon";
  EXPECT_TRUE(t->CanAct(0, 0));
  weapons->currentItem = rifle->id;
  struct Case {
    uint32_t state, phase;
    // Both items may act in one of these cases, when the weapon is in state 3 and phase 3. State 3
    // with phase 0 or 6 still makes them wait, so looking at the state alone would not be enough.
    bool acts;
  } cases[] = {{3, 3, true}, {3, 0, false}, {1, 3, false}, {2, 3, false}, {3, 6, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "weapon in " << c.state << " phase " << c.phase);
    rifle->state = (c.state << 4) | (c.phase << 17);
    EXPECT_EQ(p->CanAct(0, 0), c.acts);
    EXPECT_EQ(t->CanAct(0, 0), c.acts);
  }
  // Puts the weapon back where it lets items act, so each refusal below comes from the item
  // itself.
  rifle->state = (3u << 4) | (3u << 17);
  p->SetCount(0);
  EXPECT_FALSE(p->CanAct(0, 0)) << "an empty plain item still refuses";
  // The trap's own use test answers first: no unit left, or not idle.
  t->SetCount(0);
  EXPECT_FALSE(t->CanAct(0, 0));
  t->SetCount(1);
  // The unit is back and the state is still 3; phase 6 in place of 3 is enough to refuse.
  t->state = (3u << 4) | (6u << 17);
  EXPECT_FALSE(t->CanAct(0, 0));
  WeaponSlot_RemoveItem(slot, kTrapId);
}

TEST_F(ItemModelsTest, AGrenadeHangsFromTheFirstMarkerPointTheBodysModelHas) {
  // Three marker points; the body's model has only the last two.
  LoadBlueprints({Class(kMarkerClass, {{kGrenadeAttach,
                                        {AttribWriterEntry::Make(kMarkerCount, AttribWriterValue::Int(3)),
                                         AttribWriterEntry::Make(H("MarkerPoint"), AttribWriterValue::Hash(H("belt_a"))),
                                         AttribWriterEntry::Make(H("MarkerPoint1"), AttribWriterValue::Hash(H("belt_b"))),
                                         AttribWriterEntry::Make(H("MarkerPoint2"), AttribWriterValue::Hash(H("belt_c")))}}})});
  // The points sit on the second and third bone. The first name of the list, belt_a, is left out,
  // so a search that always began at the front would try a missing point first.
  WriteModel("belt_body", 3, {Point("belt_b", 1), Point("belt_c", 2)});
  world.bodyGuid = actor->guid;
  world.bodyModel = ModelInstance_Construct(H("belt_body"));
  ThrownItem* g = ThrownItem_Cast(WeaponItem_Create(kGrenadeId, slot));
  ASSERT_NE(g, nullptr);
  g->attachment = kGrenadeAttach;
  // GUID 6400 mod 3 = 1: "MarkerPoint1" first, and the model has it.
  g->AttachModel(kMarkerClass);
  ASSERT_NE(ChildObjectTable_Find(table, kGrenadeAttach), nullptr);
  EXPECT_EQ(ChildObjectTable_GetBone(table, kGrenadeAttach), H("belt_b"));
  EXPECT_EQ(g->attachmentState, H("belt_b"));
  EXPECT_EQ(table->log, (std::vector<std::string>{"move:" + std::to_string(H("belt_b")), "value:3551"}))
      << "put at its bone, then told it is loaded";

  // A body whose first choice is missing moves on cyclically.
  ChildObjectTable_Delete(table, kGrenadeAttach);
  // The fixture deletes the last model alone, so the one being replaced is deleted here.
  delete world.bodyModel;
  WriteModel("belt_body2", 3, {Point("belt_a", 1)});
  world.bodyModel = ModelInstance_Construct(H("belt_body2"));
  g->AttachModel(kMarkerClass);
  // The search starts at index 1 again: belt_b and belt_c are missing, then it wraps round to
  // index 0 and finds belt_a.
  EXPECT_EQ(ChildObjectTable_GetBone(table, kGrenadeAttach), H("belt_a"));

  // None of the points: nothing is attached.
  ChildObjectTable_Delete(table, kGrenadeAttach);
  // With no points on the model the search has to end after its three tries and not go round
  // again.
  WriteModel("bare_body", 2);
  delete world.bodyModel;
  world.bodyModel = ModelInstance_Construct(H("bare_body"));
  g->AttachModel(kMarkerClass);
  EXPECT_EQ(ChildObjectTable_Find(table, kGrenadeAttach), nullptr);
}

TEST_F(ItemModelsTest, TheSecondPartGoesOnTheBodyAndMovesToTheBlueprintsPoint) {
  // Each class holds the same property with different contents: the first names the bone the part
  // starts on, the second the point it moves to, and the third nothing, for the case where the
  // part stays.
  LoadBlueprints({Class(kHandClass, {{H("mine_hook"), {AttribWriterEntry::Make(kChildAttrBone, AttribWriterValue::Hash(H("hand")))}}}),
                  Class(kMineId, {{H("mine_hook"), {AttribWriterEntry::Make(kRepointHash, AttribWriterValue::Hash(H("belt")))}}}),
                  Class(0x7A110003u, {{H("mine_hook"), {}}})});
  TripMineItem* m = TripMineItem_Cast(WeaponItem_Create(kMineId, slot));
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->secondPartKey, H("mine_hook"));
  TripMineItem_AttachSecondPart(m, table);
  ASSERT_NE(ChildObjectTable_Find(table, m->secondPartKey), nullptr);
  EXPECT_EQ(ChildObjectTable_GetBone(table, m->secondPartKey), H("hand"));
  // There is no move entry: the part got its bone from the class when it was made, and was then
  // just told its value.
  EXPECT_EQ(table->log, std::vector<std::string>{"value:3551"});

  TripMineItem_RepointSecondPart(m, 0x7A110003u, table);
  EXPECT_EQ(ChildObjectTable_GetBone(table, m->secondPartKey), H("hand")) << "no point named: stays";
  TripMineItem_RepointSecondPart(m, kMineId, table);
  EXPECT_EQ(ChildObjectTable_GetBone(table, m->secondPartKey), H("belt"));
  TripMineItem_RepointSecondPart(m, kMineId, table);
  // The two entries are the value from attaching and the one move to the belt; the repeated call
  // added nothing.
  EXPECT_EQ(table->log.size(), 2u) << "already there: not moved again";

  // Without the property nothing is attached.
  ChildObjectTable_Delete(table, m->secondPartKey);
  m->secondPartKey = H("no_such_part");
  TripMineItem_AttachSecondPart(m, table);
  EXPECT_EQ(ChildObjectTable_Find(table, m->secondPartKey), nullptr);
}

// The frame's scene list as the preview fills it.
class PreviewScene : public SceneService {
 public:
  // Keeps the order of the calls and never empties the list, so a test compares it after a single
  // drawing step.
  void SceneModelList_Add(ModelInstance* m, uint32_t) override { models.push_back(m); }
  std::vector<ModelInstance*> models;
};

class WirePreviewTest : public ItemModelsTest {
 protected:
  void SetUp() override {
    // The base set-up empties the model tables, so the three models have to be written after it.
    ItemModelsTest::SetUp();
    SceneService_Install(&scene);
    WriteModel("mine_body", 2, {Point("wire", 1)});  // the wire leaves one unit along z
    WriteModel("mine_wire", 3);
    WriteModel("mine_end", 1);
    mine = TripMineItem_Cast(WeaponItem_Create(kMineId, slot));
    ASSERT_NE(mine, nullptr);
    mine->SetCount(2);
    // Makes the holder's owner the local player, the one case in which the wire and its end are
    // shown.
    world.localId = holder->ownerId;
    mine->placementPoint = Vec3{2, 0, 0};
  }
  void TearDown() override {
    // The pointer is just dropped; the base tear-down removes the item from its slot.
    mine = nullptr;
    SceneService_Install(nullptr);
    ItemModelsTest::TearDown();
  }
  // The mine set down at the origin, the wire begun.
  void BeginWire() {
    // placementPoint has two uses: during BeginWire it is where the mine is set down, later it is
    // the free end of the wire. It is moved to the origin for the call and then put back.
    const Vec3 end = mine->placementPoint;
    mine->placementPoint = Vec3{0, 0, 0};
    // State 6 in phase 6, which makes the word 0x60 + 0xC0000 = 0xC0060: the mine is being placed.
    mine->state = (6u << 4) | (6u << 17);
    TripMineItem_BeginWire(mine);
    mine->placementPoint = end;
  }
  // The wire's last bone in the world after the frame's pose.
  Vec3 WireEnd() {
    Vec3 p{0, 0, 0};
    Matrix3 r;
    // The bone's place is read from the evaluated pose, so the pose is computed first. Bone 2 is
    // the last of the three in the wire model.
    AnimSet_Evaluate(&mine->wireModel->animSet, mine->wireModel, 0);
    // EXPECT is used because ASSERT returns without a value and does not compile in a function
    // that returns one.
    EXPECT_TRUE(ModelInstance_GetBoneTransformByIndex(mine->wireModel, 2, &p, &r, true));
    return p;
  }
  TripMineItem* mine = nullptr;
  PreviewScene scene;
};

TEST_F(WirePreviewTest, TheLocalPlayerSeesTheMineAndAWireStretchedToTheEnd) {
  BeginWire();
  ASSERT_EQ(TripMineItem_Preview(), mine);
  ASSERT_NE(mine->anchorModel, nullptr);
  ASSERT_NE(mine->wireModel, nullptr);
  ASSERT_NE(mine->endModel, nullptr);
  ASSERT_NE(mine->wireStretch, nullptr);
  // The body's drawing step reaches the item through the weapon service.
  slot->currentItem = kMineId;
  ASSERT_TRUE(Weapons_Service()->WeaponItem_TakesBodySteps(holder, kMineId)) << "busy laying the wire";
  Weapons_Service()->WeaponItem_BodyStep(holder, kMineId);
  // The mine stands at the origin and its wire point is on bone 1, one unit along z.
  EXPECT_TRUE(Near(mine->wireModel->position, Vec3{0, 0, 1})) << "from the mine's wire point";
  EXPECT_TRUE(Near(mine->endModel->position, Vec3{2, 0, 0}));
  // At rest the chain is 2 units long, but from (0, 0, 1) to (2, 0, 0) it is the root of 5, about
  // 2.24, so the wire must be both turned and stretched, by about 1.12.
  EXPECT_TRUE(Near(WireEnd(), Vec3{2, 0, 0})) << "the last bone reaches the end";
  // Each step hands the three models to the frame's scene.
  EXPECT_EQ(scene.models, (std::vector<ModelInstance*>{mine->anchorModel, mine->wireModel, mine->endModel}));

  // The end moves: the wire follows, whatever its length.
  mine->placementPoint = Vec3{0, 3, 7};
  mine->BodyStep();
  EXPECT_TRUE(Near(mine->endModel->position, Vec3{0, 3, 7}));
  // The distance is now the root of 9 + 36, about 6.71. The stretch must be worked out from the
  // rest length each time; multiplied onto the earlier one, it would overshoot.
  EXPECT_TRUE(Near(WireEnd(), Vec3{0, 3, 7}));

  // An end on the wire's start does not turn it.
  const Matrix3 before = mine->wireModel->rotation;
  // The end is 0.01 from the wire's start, too near to give a usable direction, so the rotation of
  // the step before has to stay.
  mine->placementPoint = Vec3{0, 0, 1.01f};
  mine->BodyStep();
  for (int c = 0; c < 3; ++c)
    EXPECT_TRUE(Near(Matrix3_Column(mine->wireModel->rotation, c), Matrix3_Column(before, c)));
}

TEST_F(WirePreviewTest, TheTintTellsWhetherTheWireMayBeLaid) {
  BeginWire();
  mine->minLength = 0.0f;
  mine->maxLength = 10.0f;
  // Red needs both a length out of bounds and a state in which the wire is not yet being fixed.
  // The last row has the same end as the two before it and stays green because of state 7.
  struct Case {
    const char* name;
    Vec3 end;
    uint32_t state;
    bool red;
  } cases[] = {
      {"placing, within reach", {3, 0, 0}, (6u << 4) | (6u << 17), false},
      {"placing, too far", {30, 0, 0}, (6u << 4) | (6u << 17), true},
      {"idle, too far", {30, 0, 0}, 3u << 4, true},
      {"fixing the wire, too far", {30, 0, 0}, 7u << 4, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    mine->placementPoint = c.end;
    // The end and the state are written straight into the item and just the tint is run, so no row
    // depends on the one before.
    mine->state = c.state;
    TripMineItem_PreviewTint(mine);
    for (ModelInstance* m : {mine->wireModel, mine->endModel}) {
      EXPECT_FLOAT_EQ(m->tint[0], c.red ? 1.0f : 0.4f);
      EXPECT_FLOAT_EQ(m->tint[1], c.red ? 0.4f : 1.0f);
      EXPECT_FLOAT_EQ(m->tint[2], 0.4f);
    }
  }
  EXPECT_FLOAT_EQ(mine->anchorModel->tint[0], 1.0f) << "the mine itself is not tinted";
  // The box starts out empty and so not valid; it can become valid only if the call added
  // something to it.
  Aabb box = Aabb_Empty();
  TripMineItem_GrowBounds(mine, &box);
  EXPECT_TRUE(Aabb_IsValid(box)) << "the box takes the mine model's bounds";
}

TEST_F(WirePreviewTest, AnotherPlayersMineShowsOnlyTheMineAndFixingTheWireRemovesItAll) {
  // No owner in this fixture has id 0, so the mine belongs to another player.
  world.localId = 0;
  BeginWire();
  EXPECT_EQ(TripMineItem_Preview(), nullptr);
  EXPECT_NE(mine->anchorModel, nullptr);
  EXPECT_EQ(mine->wireModel, nullptr);
  EXPECT_EQ(mine->endModel, nullptr);
  mine->BodyStep();  // without wire or end nothing is tinted or laid
  mine->state = 3u << 4;
  EXPECT_FALSE(mine->TakesBodySteps()) << "an idle mine takes no body steps";

  // The same mine starts over for the local player, now with the wire and the end that the first
  // start left out.
  world.localId = holder->ownerId;
  BeginWire();
  ASSERT_NE(mine->wireModel, nullptr);
  mine->secondPartAttached = true;
  mine->OnStateChange(7, 3);  // the wire is fixed
  EXPECT_EQ(mine->anchorModel, nullptr);
  EXPECT_EQ(mine->wireModel, nullptr);
  EXPECT_EQ(mine->endModel, nullptr);
  // The stretch acts on the wire model, so it has to go together with it; a pointer left behind
  // would refer to a deleted model.
  EXPECT_EQ(mine->wireStretch, nullptr);
  EXPECT_EQ(TripMineItem_Preview(), nullptr);
}

TEST_F(WirePreviewTest, DebrisFallsOnlyWhereTheSurfaceUnderTheMineHasAMaterial) {
  // Debris needs a hit and a material with contact effects. Rows two and three have the hit but
  // get 0 for their material; in the last the material would do, but the ray finds nothing.
  struct Case {
    const char* name;
    float floor;
    uint32_t material;
    bool spawned;
  } cases[] = {{"a floor with contact effects", 0.3f, 0x4D41u, true},
               {"a floor of a material without them", 0.3f, 0x4D42u, false},
               {"no material", 0.3f, 0u, false},
               {"nothing within reach", -1.0f, 0x4D41u, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The same mine is begun once per row, so the records of the row before are dropped first.
    world.spawned.clear();
    world.rays.clear();
    world.floorDistance = c.floor;
    world.floorMaterial = c.material;
    mine->placementPoint = Vec3{0, 0, 0};
    BeginWire();
    ASSERT_EQ(world.spawned.size(), c.spawned ? 1u : 0u);
    if (!c.spawned) continue;
    ASSERT_EQ(world.rays.size(), 1u);
    EXPECT_TRUE(Near(world.rays[0].origin, Vec3{0, -0.25f, 0})) << "from 0.25 before the anchor along its up axis";
    // The ray starts 0.25 above the anchor and is 0.5 long, so it also reaches 0.25 below it.
    EXPECT_FLOAT_EQ(world.rays[0].maxDistance, 0.5f);
    // The floor lies 0.3 along the ray, and y grows downward: -0.25 + 0.3 = 0.05, a little under
    // the anchor.
    EXPECT_TRUE(Near(world.spawned[0].at, Vec3{0, 0.05f, 0}));
    EXPECT_EQ(world.spawned[0].effect, H("mine_debris"));
    EXPECT_EQ(world.spawned[0].table, 0x7AB1u);
    EXPECT_EQ(world.spawned[0].source, kEntityGuidNone);
    EXPECT_EQ(world.spawned[0].kind, 4u);
  }
}

// On a machine without authority the mine is set down in front of the body
// by the placement tolerance, on the ground found around that point (y
// grows downward), turned to the ground.
TEST_F(WirePreviewTest, AnotherMachineSetsTheMineDownOnTheGroundInFrontOfTheBody) {
  WeaponHolder_SetAuthority(holder, false);
  // With no rotation the body faces along z, so half a unit in front of (1, 0, 1) is (1, 0, 1.5),
  // the point each row expects apart from its height.
  actor->SetTransform(Vec3{1, 0, 1}, Matrix3_Identity());
  mine->tolerance = 0.5f;
  ChunkDispatcher_Reset();
  ASSERT_TRUE(WorldCollision_Install());
  // Ground 0.2 above or below the body is taken over as the anchor's height. Ground 0.4 below is
  // too far, and the anchor then keeps the body's own height of 0, just as with no ground at all.
  struct Case {
    const char* name;
    bool floor;
    float floorY, anchorY;
  } cases[] = {{"ground a little lower", true, 0.2f, 0.2f},
               {"ground a little higher", true, -0.2f, -0.2f},
               {"ground out of reach", true, 0.4f, 0.0f},
               {"no ground", false, 0.0f, 0.0f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Throws away the floor of the row before; otherwise the row without ground would still find
    // one.
    WorldCollision_Free();
    ASSERT_TRUE(WorldCollision_Install());
    if (c.floor) {
      PhenWriterLevel level;
      ContextCollision_AddFloor(&level, 20.0f, c.floorY);
      const std::vector<uint8_t> file = PhenWriter_File(level);
      // The stream reads from file, which therefore has to live until the last chunk has been
      // dispatched.
      MemReadStream stream(file.data(), uint32_t(file.size()));
      ASSERT_TRUE(ChunkReader_ReadFileHeader(&stream));
      int guard = 0;
      // Reads chunk after chunk until none is left. The guard ends the loop at 100, so a
      // dispatcher that never reports the end fails to hang the test.
      while (Chunk_Dispatch(&stream, -1) && ++guard < 100) {
      }
    }
    // A point far from every expected one, so a call that leaves the anchor unset fails in each
    // row.
    mine->anchorPoint = Vec3{9, 9, 9};
    TripMineItem_BeginWire(mine);
    EXPECT_TRUE(Near(mine->anchorPoint, Vec3{1, c.anchorY, 1.5f}, 0.02f))
        << mine->anchorPoint.x << " " << mine->anchorPoint.y << " " << mine->anchorPoint.z;
    ASSERT_NE(mine->anchorModel, nullptr);
    EXPECT_TRUE(Near(mine->anchorModel->position, mine->anchorPoint));
  }
  // The collision world and the chunk handlers are global, so both are cleared for the tests that
  // follow.
  WorldCollision_Free();
  ChunkDispatcher_Reset();
}

}  // namespace
