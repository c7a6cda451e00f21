// The weapon in hand shown, hidden and at rest; the loadout's dressing of
// the body's model; the ragdoll link and the ragdoll request of the
// animation events; the look turn after the player camera; the team of a
// Character by game kind; a stored weapon holder read by the weapons.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "animation/character/anim_set_entry.h"
#include "animation/character/char_anim_ctrl.h"
#include "animation/model/model_instance.h"
#include "animation/services/camera_service.h"
#include "animation/services/engine_entity_service.h"
#include "animation/services/game_characters_anim_sets.h"
#include "animation/services/game_characters_bodies.h"
#include "animation/services/game_characters_body_items.h"
#include "animation/services/game_characters_body_moves.h"
#include "animation/services/game_characters_body_physics.h"
#include "animation/services/game_characters_body_state.h"
#include "animation/services/game_characters_hit_reactions.h"
#include "animation/services/game_characters_look_aim.h"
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
#include "game/characters/services/game_entities_squads.h"
#include "animation/services/vehicle_service.h"
#include "animation/services/game_weapons_hands.h"
#include "game/flow/services/game_weapons_module.h"
#include "game/flow/services/game_weapons_damage_records.h"
#include "animation/services/game_weapons_holders.h"
#include "game/characters/services/game_weapons_slots.h"
#include "game/characters/services/game_weapons_pickups.h"
#include "game/characters/services/game_weapons_item_state.h"
#include "game/characters/services/game_weapons_item_control.h"
#include "game/characters/services/game_weapons_sights.h"
#include "game/characters/services/game_weapons_item_bodies.h"
#include "game/characters/services/game_weapons_projectiles.h"
#include "entity/objects/child_object_table.h"
#include "foundation/streams/attrib_set.h"
#include "foundation/streams/chunk_stream.h"
#include "foundation/time/clock.h"
#include "game/characters/actor/actor_points.h"
#include "game/characters/actor/actor_queries.h"
#include "game/characters/actor/actor_ragdoll.h"
#include "game/characters/actor/actor_weapons.h"
#include "game/characters/tests/characters_test_support.h"
#include "game/flow/levels/game_type.h"
#include "game/flow/profile/loadout.h"
#include "game/flow/services/game_characters_level_steps.h"
#include "resources/blueprint.h"
#include "resources/tests/model_test_support.h"
#include "tools/blueprint_writer.h"
#include "tools/character_writer.h"
#include "tools/chunk_builder.h"

namespace {
// The weapon in hand (item 5) with its show operation, attached mark,
// parent holder and rest values.
class RestWeapons : public GameWeaponsModule,
                    public GameWeaponsHolders,
                    public GameWeaponsSlots,
                    public GameWeaponsItemState,
                    public GameWeaponsItemControl,
                    public GameWeaponsItemBodies {
 public:
  // Only the weapon group's slot is filled. Setting `item` to 0 empties the hand.
  uint32_t WeaponSlot_CurrentItem(WeaponHolder*, uint32_t slot) override { return slot == kWeaponGroupWeapon ? item : 0; }
  // Keeps the holder and item it was asked about, which is how the turret test sees whose weapon
  // was polled. The growing count doubles as the state, so a caller's answer of 1 proves that the
  // first poll's result was handed on.
  int32_t WeaponItem_PollState(WeaponHolder* h, uint32_t id, int32_t) override {
    polledHolder = h;
    polledItem = id;
    return ++polled;
  }
  WeaponHolder* polledHolder = nullptr;
  uint32_t polledItem = 0;
  // Counted for both directions: Actor_SetWeaponItemReady comes through here whether it makes the
  // item ready or takes it back.
  void WeaponItem_GetState(WeaponHolder*, uint32_t, int32_t) override { ++readied; }
  bool WeaponHolder_HasParent(WeaponHolder*) override { return parent; }
  bool WeaponItem_IsAttached(WeaponHolder*, uint32_t) override { return attached; }
  void WeaponItem_Show(WeaponHolder*, uint32_t, bool show) override { shows.push_back(show); }
  // The reference is fixed at 9 and the reported value is the test's own, so the item is at rest
  // with `value` 9 and not with 4. On false neither output is written.
  bool WeaponItem_RestValues(WeaponHolder*, uint32_t, uint32_t* reported, uint32_t* reference) override {
    if (!hasRest) return false;
    *reported = value;
    *reference = 9;
    return true;
  }
  void WeaponDef_AttachModel(ObjectModel*, uint32_t key) override { attachedKeys.push_back(key); }
  // Gives a key and a value together, as Actor_ForwardAnimRequest takes them. The counter shows
  // whether the item was asked at all.
  uint32_t WeaponItem_AnimRequest(WeaponHolder*, uint32_t, uint32_t* value) override {
    ++animRequests;
    *value = 0x22;
    return requestKey;
  }
  int animRequests = 0;
  uint32_t requestKey = 0x11;
  // A stored holder of version 3: the version word and two words of its own.
  bool WeaponHolder_Load(WeaponHolder*, ChunkReader* r) override {
    // Exactly 12 bytes are taken, the length of the block stored by the holder test. Reading more
    // or fewer would shift the fields that follow it in the Character's record.
    uint32_t words[3] = {};
    for (uint32_t& w : words)
      if (!ChunkReader_ReadU32(r, &w)) return false;
    // Refuses any other version, and a refusal here makes the load of the record fail.
    return words[0] == 3;
  }
  // The starting state is an attached item in a holder without a parent, at rest because 9 equals
  // the reference. Each test changes one of these at a time.
  uint32_t item = 5;
  bool parent = false, attached = true, hasRest = true;
  uint32_t value = 9;
  int polled = 0, readied = 0;
  std::vector<bool> shows;
  std::vector<uint32_t> attachedKeys;
};

// The animation controller asks a body's health through the view.
class RestHealthView : public GameCharactersBodies {
 public:
  float Actor_Health(Actor* a) override { return a->health; }
};

// A body that has a model to dress. A plain Actor serves as the counterpart without one.
class ModelActor : public Actor {
 public:
  // EntityCore is a virtual base, so the most derived class must construct it; an initialiser for
  // it in Actor's own constructor is not used here.
  explicit ModelActor(uint32_t guid) : EntityCore(kActorClassId, guid), Actor(guid) {}
  ObjectModel* GetModelInstance() override { return &model; }
  ObjectModel model{0};
};

class RagdollRecords : public EngineEntityService {
 public:
  // Only id 3 has a record, which lets a test tell a link to nothing (4) from a working one.
  RagdollSpawnRecord* RagdollSpawner_Get(int32_t id) override { return id == 3 ? &record : nullptr; }
  RagdollSpawnRecord record;
};

class TurnCamera : public CameraService {
 public:
  // Both directions point along +x, a quarter turn from the +z look the test starts with. Without
  // a camera it answers false and leaves the outputs unwritten.
  bool PlayerCamera_Directions(Actor*, Vec3* current, Vec3* rest) override {
    if (!present) return false;
    *current = Vec3{1, 0, 0};
    *rest = Vec3{1, 0, 0};
    return true;
  }
  bool present = true;
};

// One turret (id 600) whose own holder carries item 8.
class OneTurret : public VehicleService {
 public:
  // The turret and its holder are plain ints lent for their addresses. That is enough as long as
  // the code under test only passes the pointers on.
  TurretBody* TurretBodyRegistry_Find(uint32_t id) override { return id == 600 ? reinterpret_cast<TurretBody*>(&turret) : nullptr; }
  uint32_t Turret_WeaponItem(TurretBody*, WeaponHolder** holder) override {
    *holder = reinterpret_cast<WeaponHolder*>(&turretHolder);
    return 8;
  }
  int turret = 0, turretHolder = 0;
};

class TeamInfo : public GameEntitiesPlayerTeams {
 public:
  // Only player info 40 is known. For another id it answers false without touching `team`, and the
  // caller has to find a team some other way.
  bool PlayerInfo_TeamIndex(uint32_t id, uint32_t* team) override {
    if (id != 40) return false;
    *team = 1;
    return true;
  }
};

// One RestWeapons object stands behind six weapon interfaces, so a change to its fields shows
// through all of them at once. The bodies made through Body belong to the fixture.
class ActorRestTest : public CharactersTest {
 protected:
  void SetUp() override {
    CharactersTest::SetUp();
    // Each interface has its own install slot, so the same object has to be installed once for
    // each.
    GameWeaponsModule_Install(&weapons);
    GameWeaponsHolders_Install(&weapons);
    GameWeaponsSlots_Install(&weapons);
    GameWeaponsItemState_Install(&weapons);
    GameWeaponsItemControl_Install(&weapons);
    GameWeaponsItemBodies_Install(&weapons);
  }
  void TearDown() override {
    // Bodies go first, while the services are still installed. Their holder pointer is cleared
    // before the delete because it points at the fixture's int, which no destructor may treat as a
    // real holder.
    for (Actor* a : actors) {
      a->weaponHolder = nullptr;
      delete a;
    }
    // Clears more slots than SetUp fills, so a test may install a further service and a failed
    // check can't leave its pointer behind for the next test.
    GameWeaponsHands_Install(nullptr);
    GameWeaponsModule_Install(nullptr);
    GameWeaponsDamageRecords_Install(nullptr);
    GameWeaponsHolders_Install(nullptr);
    GameWeaponsSlots_Install(nullptr);
    GameWeaponsPickups_Install(nullptr);
    GameWeaponsItemState_Install(nullptr);
    GameWeaponsItemControl_Install(nullptr);
    GameWeaponsSights_Install(nullptr);
    GameWeaponsItemBodies_Install(nullptr);
    GameWeaponsProjectiles_Install(nullptr);
    EngineEntityService_Install(nullptr);
    CameraService_Install(nullptr);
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
    GameEntitiesSquads_Install(nullptr);
    // The team test changes the global game kind; without this reset it would carry over into
    // later tests.
    GameType_Reset();
    CharactersTest::TearDown();
  }
  // Returns the type it was given, so a ModelActor stays one for the caller. The body is deleted
  // in TearDown, so a test must not delete it.
  template <class T>
  T* Body(T* a) {
    a->weaponHolder = reinterpret_cast<WeaponHolder*>(&holder);
    actors.push_back(a);
    return a;
  }
  RestWeapons weapons;
  // Stands in for a holder by its address only; the fake weapons never look inside.
  int holder = 0;
  std::vector<Actor*> actors;
};
}  // namespace

TEST_F(ActorRestTest, TheWeaponInHandIsShownHiddenAndAtRest) {
  Actor* a = Body(new Actor(8800));
  // Polled: an attached item shows through its own operation.
  EXPECT_EQ(Actor_PollWeaponItem(a), 1);
  // The poll leaves one call on record, with show = false.
  EXPECT_EQ(weapons.shows, std::vector<bool>{false});
  // A holder on a parent holder shows nothing.
  weapons.parent = true;
  // The item's state is still polled, so the count goes to 2; only the show is left out.
  Actor_PollWeaponItemShow(a, true);
  EXPECT_EQ(weapons.shows.size(), 1u);
  EXPECT_EQ(weapons.polled, 2);
  weapons.parent = false;
  Actor_PollWeaponItemShow(a, false);
  EXPECT_EQ(weapons.shows.size(), 1u) << "no show when asked to hide";
  // Made ready: the model is hidden.
  Actor_SetWeaponItemReady(a, true);
  // Both calls reach the item, so the count goes 1, then 2, but only making it ready adds a show
  // call.
  EXPECT_EQ(weapons.readied, 1);
  EXPECT_EQ(weapons.shows.size(), 2u);
  Actor_SetWeaponItemReady(a, false);
  EXPECT_EQ(weapons.readied, 2);
  EXPECT_EQ(weapons.shows.size(), 2u);

  EXPECT_TRUE(Actor_IsWeaponItemAtRest(a));
  // From here one condition is broken at a time: a value other than the reference, then no rest
  // values, then an empty hand. Each is restored before the next, except the hand, which the last
  // poll needs empty.
  weapons.value = 4;
  EXPECT_FALSE(Actor_IsWeaponItemAtRest(a));
  weapons.value = 9;
  weapons.hasRest = false;
  EXPECT_FALSE(Actor_IsWeaponItemAtRest(a));
  weapons.hasRest = true;
  weapons.item = 0;
  EXPECT_FALSE(Actor_IsWeaponItemAtRest(a)) << "nothing in hand";
  EXPECT_EQ(Actor_PollWeaponItem(a), 0);
}

// The weapon taken back hands the item's animation request to the
// controller: a body with a child-object table plays it as action A, which
// refuses without an animation, any other as the plain action, which takes
// none as a stop of its action.
TEST_F(ActorRestTest, TheWeaponTakenBackForwardsTheItemsAnimationRequest) {
  // Lives on this test's stack, so it has to be uninstalled before the test returns.
  RestHealthView view;
  GameCharactersBodies_Install(&view);
  Actor* a = Body(new Actor(8805));
  // The controller plays no action for a body without health, so the refusals that follow must
  // come from something else.
  a->health = 50.0f;
  EXPECT_FALSE(Actor_ForwardAnimRequest(a, 0, 0x11, 0x22)) << "no controller";
  a->animController = new CharAnimCtrl(a);
  EXPECT_FALSE(Actor_ForwardAnimRequest(a, 0, 0x11, 0x22)) << "no model";
  a->animController->model = new ModelInstance();
  // Every body makes its table at construction.
  ASSERT_NE(a->childTable, nullptr);
  // Marks an action as running. The next request returns false and still clears it, so the return
  // value alone doesn't tell whether the action was touched.
  a->animController->actionAnimA = 77;
  EXPECT_FALSE(Actor_ForwardAnimRequest(a, 0, 0, 0));
  EXPECT_EQ(a->animController->actionAnimA, 0u);
  // Kept aside to reach the plain path on the same body, where the same empty request returns true
  // because it counts as a stop.
  ChildObjectTable* table = a->childTable;
  a->childTable = nullptr;
  a->animController->actionAnimA = 77;
  EXPECT_TRUE(Actor_ForwardAnimRequest(a, 0, 0, 0));
  EXPECT_EQ(a->animController->actionAnimA, 0u);
  // Put back so that the requests below go the action A way again.
  a->childTable = table;

  // Made ready: nothing asked; taken back: asked once and forwarded.
  a->animController->actionAnimA = 77;
  // Making ready must leave the 77 alone; only the call that takes the weapon back may clear it.
  Actor_SetWeaponItemReady(a, true);
  EXPECT_EQ(weapons.animRequests, 0);
  EXPECT_EQ(a->animController->actionAnimA, 77u);
  Actor_SetWeaponItemReady(a, false);
  EXPECT_EQ(weapons.animRequests, 1);
  EXPECT_EQ(a->animController->actionAnimA, 0u);
  a->health = 0.0f;
  EXPECT_FALSE(Actor_ForwardAnimRequest(a, 0, 0x11, 0x22)) << "a dead body plays no action";
  // The pointer is cleared after the delete, since TearDown still destroys the body and must not
  // find a stale controller.
  delete a->animController;
  a->animController = nullptr;
  GameCharactersBodies_Install(nullptr);
  GameCharactersBodyState_Install(nullptr);
  GameCharactersBodyMoves_Install(nullptr);
  GameCharactersBodyItems_Install(nullptr);
  GameCharactersLookAim_Install(nullptr);
  GameCharactersAnimSets_Install(nullptr);
  GameCharactersHitReactions_Install(nullptr);
  GameCharactersBodyPhysics_Install(nullptr);
  GameCharactersLevelSteps_Install(nullptr);
}

// The current cell's clip words (the second while event bit 10 holds) and
// its speed factor; without a controller or a cell 0 and 1.0.
TEST_F(ActorRestTest, TheCellValuesOfTheCurrentAnimationSetCell) {
  // Goes through the stages in order: no controller, a controller without a cell, then a cell. The
  // first two give the same neutral answers, so callers need no check of their own.
  Actor* a = Body(new Actor(8806));
  EXPECT_EQ(Actor_QueryAnimController(a), nullptr);
  EXPECT_EQ(Actor_GetCellValue(a), 0u);
  EXPECT_EQ(Actor_GetCurrentMoveValue(a), 1.0f);
  a->animController = new CharAnimCtrl(a);
  EXPECT_EQ(Actor_GetCellValue(a), 0u) << "no cell";
  EXPECT_EQ(Actor_GetCurrentMoveValue(a), 1.0f);
  // The cell belongs to the test and the controller only points at it. The pointer is taken out
  // again before the controller is deleted.
  AnimSetCell cell;
  cell.clipWord1 = 14;
  cell.clipWord2 = 15;
  cell.speedFactor = 0.75f;
  a->animController->currentCell = &cell;
  EXPECT_EQ(Actor_QueryAnimController(a), &cell);
  EXPECT_EQ(Actor_GetCellValue(a), 14u);
  EXPECT_EQ(Actor_GetCurrentMoveValue(a), 0.75f);
  // The same cell now answers with its second word, 15 instead of 14.
  a->flags |= kActorFlagAltAnimKey;
  EXPECT_EQ(Actor_GetCellValue(a), 15u);
  a->animController->currentCell = nullptr;
  delete a->animController;
  a->animController = nullptr;
}

TEST_F(ActorRestTest, TheLoadoutDressesTheModelWithItsAttachedWeapons) {
  // Two blueprints go into one chunk: the loadout 0x55 that lists weapon keys, and the weapon
  // definitions those keys are looked up in.
  BlueprintWriterBlueprint loadouts;
  loadouts.key = kLoadoutBlueprint;
  loadouts.name = "Loadout";
  BlueprintWriterProperty& p = loadouts.properties.emplace_back();
  p.key = p.set.key = 0x55u;
  p.set.name = "dressed";
  const uint32_t attach = 0xAC1EEE45u;
  for (uint32_t i = 0; i < 3; ++i) {
    const int32_t values[3] = {0x1234, 0, 0x9999};
    // The numbered keys start at 1, hence i + 1. The three values cover a key with a definition,
    // an empty place and a key that no definition has.
    p.set.entries.push_back(AttribWriterEntry::Make(Attrib_NumberedKey(attach, i + 1), AttribWriterValue::Int(values[i])));
  }
  BlueprintWriterBlueprint defs;
  defs.key = kWeaponBlueprint;
  defs.name = "Weapons";
  BlueprintWriterProperty& d = defs.properties.emplace_back();
  // Only 0x1234 is defined, so 0x9999 from the loadout finds nothing.
  d.key = d.set.key = 0x1234u;
  d.set.name = "rifle";
  ChunkBuilder b;
  BlueprintWriter_WriteChunk(b, 3, true, {loadouts, defs});
  ASSERT_TRUE(LoadBuilt(b, [](const ChunkHeader& h, ChunkReader* r) { return Blueprint_HandleChunk(h, r); }));

  ModelActor* a = Body(new ModelActor(8810));
  a->loadoutKey = 0x55u;
  Actor_DressFromLoadout(a);
  EXPECT_EQ(weapons.attachedKeys, std::vector<uint32_t>{0x1234u}) << "0 and a key without a definition are skipped";
  // Emptied so that the final check sees only the two calls below: a body with a key but no model,
  // and one with a model but no key.
  weapons.attachedKeys.clear();
  Actor* bare = Body(new Actor(8811));
  bare->loadoutKey = 0x55u;
  Actor_DressFromLoadout(bare);
  a->loadoutKey = 0;
  Actor_DressFromLoadout(a);
  EXPECT_TRUE(weapons.attachedKeys.empty()) << "no model or no key: no dressing";
}

TEST_F(ActorRestTest, RagdollLinkAndTheRagdollRequestOfTheEvents) {
  RagdollRecords records;
  EngineEntityService_Install(&records);
  ModelActor* a = Body(new ModelActor(8820));
  EXPECT_EQ(Actor_FindRagdoll(a), nullptr) << "no controller";
  a->animController = new CharAnimCtrl(a);
  EXPECT_EQ(Actor_FindRagdoll(a), nullptr) << "key -1";
  // A link is set, but the spawner has no record under 4; that must give null, not a record of
  // another id.
  a->animController->ragdollId = 4;
  EXPECT_EQ(Actor_FindRagdoll(a), nullptr) << "no record for the key";
  a->animController->ragdollId = 3;
  EXPECT_EQ(Actor_FindRagdoll(a), &records.record);

  // Event bit 31 hands a dead body (or one that wants it) to its ragdoll
  // and spends the kept impulse; a living body keeps it.
  weapons.item = 0;
  // The effect is read from these two vectors: handing the body over zeroes them, while a refused
  // request leaves them as set.
  a->ragdollImpulse = Vec3{1, 2, 3};
  a->ragdollPoint = Vec3{4, 5, 6};
  a->health = 50.0f;
  UpdateWeaponAnimFlags(a, 0x80000000u);
  EXPECT_EQ(a->ragdollImpulse.y, 2.0f);
  // The body still has health 50, so the flag alone is enough for the hand-over.
  a->flags |= kActorFlagRagdollWanted;
  UpdateWeaponAnimFlags(a, 0x80000000u);
  EXPECT_EQ(a->ragdollImpulse.y, 0.0f);
  EXPECT_EQ(a->ragdollPoint.z, 0.0f);
  // The flag goes and the impulse is filled again, so what follows depends on the health alone.
  a->flags &= ~kActorFlagRagdollWanted;
  a->ragdollImpulse = Vec3{1, 2, 3};
  a->health = 0.0f;
  UpdateWeaponAnimFlags(a, 0x1u);
  EXPECT_EQ(a->ragdollImpulse.y, 2.0f) << "without bit 31 nothing happens";
  UpdateWeaponAnimFlags(a, 0x80000000u);
  EXPECT_EQ(a->ragdollImpulse.y, 0.0f);
  delete a->animController;
  a->animController = nullptr;
}

TEST_F(ActorRestTest, TheLookTurnsAfterThePlayerCamera) {
  TurnCamera camera;
  CameraService_Install(&camera);
  Actor* a = Body(new Actor(8830));
  Time_Init();
  // The turn is speed times frame time, so the step is fixed at 0.1. It is checked after the frame
  // ends, because the expected angle below rests on it.
  ASSERT_TRUE(Time_SetFixedStep(0.1f));
  Time_EndFrame();
  ASSERT_FLOAT_EQ(GameClock_Step(), 0.1f);
  a->facing[1].state = 2;
  // 5.0 times the 0.1 step allows 0.5 rad, well short of the quarter turn to the camera, so the
  // limit decides the result.
  a->facing[1].range = 5.0f;  // 0.5 rad this frame
  Vec3 d{0, 0, 1};
  Actor_TurnLookDirection(a, &d, Matrix3_Identity());
  // The angle from +z towards +x: 0 would mean no turn and about 1.57 a jump straight to the
  // camera's direction.
  EXPECT_NEAR(std::atan2(d.x, d.z), 0.5f, 1e-4f);
  a->externallyPlaced = 1;
  Vec3 held{0, 0, 1};
  Actor_TurnLookDirection(a, &held, Matrix3_Identity());
  EXPECT_EQ(held.x, 0.0f) << "a body placed by a script keeps its look";
  // Lifted again, so that the missing camera is the only thing left to stop the turn.
  a->externallyPlaced = 0;
  camera.present = false;
  Actor_TurnLookDirection(a, &held, Matrix3_Identity());
  EXPECT_EQ(held.x, 0.0f) << "no player camera";
  // The clock is shared by the whole program, so the 0.1 step must not stay set for later tests.
  Time_SetFixedStep(0.0f);
}

TEST_F(ActorRestTest, ACharactersTeamByGameKind) {
  TeamInfo info;
  GameEntitiesPlayerTeams_Install(&info);
  // Three cases: a soldier that is no player, a player whose info 40 is known, and a player whose
  // info 41 is not.
  Character* soldier = MakeCharacter(8840);
  soldier->faction = kFactionGerman;
  Character* player = MakeCharacter(8841);
  player->faction = kFactionAllied;
  player->stateFlags |= kCharStatePlayer;
  player->playerInfoId = 40;
  Character* stranger = MakeCharacter(8842);
  stranger->stateFlags |= kCharStatePlayer;
  stranger->faction = kFactionAllied;
  stranger->playerInfoId = 41;
  struct Row {
    bool single;
    uint32_t type;
    uint32_t soldier, player, stranger;
  };
  // The soldier has its faction in each row. In kind 4 the player gets team 1 from its info, while
  // the stranger's lookup of 41 fails and falls back to the faction. In kind 5 the info id itself
  // is the team, so even the unknown 41 counts.
  const Row rows[] = {
      {true, kGameTypeCampaign, kFactionGerman, kFactionAllied, kFactionAllied},
      {false, kGameTypeCoopCampaign, kFactionGerman, kFactionAllied, kFactionAllied},
      {false, 4, kFactionGerman, 1, kFactionAllied},  // a team game: the player-info's team
      {false, 5, kFactionGerman, 40, 41},              // free for all: a team of one's own
  };
  for (const Row& r : rows) {
    // Each row starts from a reset, so that nothing of the previous game kind can decide its
    // result.
    GameType_Reset();
    GameType_SetSinglePlayer(r.single);
    GameType_Set(r.type);
    GameType_ApplyFlags(r.type);
    EXPECT_EQ(Character_GetTeam(soldier), r.soldier) << r.type;
    EXPECT_EQ(Character_GetTeam(player), r.player) << r.type;
    EXPECT_EQ(Character_GetTeam(stranger), r.stranger) << r.type;
  }
}

// The Character hands its stored holder block to the weapons, which read
// what they wrote; the record goes on after it.
TEST_F(ActorRestTest, AStoredHolderOfAnyVersionIsTheWeaponsToRead) {
  CharacterWriterBlock w;
  w.version = 27;
  w.squadId = 501;
  // Three little-endian words, 3, 1 and 2: the version that WeaponHolder_Load accepts and the two
  // words it reads past. The length has to match what that function consumes.
  w.holderBlock = {3, 0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0};
  const std::vector<uint8_t> bytes = CharacterWriter_Block(w);
  Character* c = MakeCharacter(8850);
  RecordStream s(bytes);
  ASSERT_TRUE(Character_Load(c, &s));
  // Ending exactly at the last byte shows that the holder block took its own 12 bytes and the rest
  // of the record was read in step.
  EXPECT_EQ(s.position, bytes.size());
  EXPECT_EQ(c->squadId, 501u);
  // Without the weapons nothing can read it, and the record is refused.
  GameWeaponsHands_Install(nullptr);
  GameWeaponsModule_Install(nullptr);
  GameWeaponsDamageRecords_Install(nullptr);
  GameWeaponsHolders_Install(nullptr);
  GameWeaponsSlots_Install(nullptr);
  GameWeaponsPickups_Install(nullptr);
  GameWeaponsItemState_Install(nullptr);
  GameWeaponsItemControl_Install(nullptr);
  GameWeaponsSights_Install(nullptr);
  GameWeaponsItemBodies_Install(nullptr);
  GameWeaponsProjectiles_Install(nullptr);
  Character* other = MakeCharacter(8851);
  // A new stream over the same bytes, since the first one stands at its end.
  RecordStream again(bytes);
  EXPECT_FALSE(Character_Load(other, &again));
  // The stored 501 must not reach a Character whose record was refused.
  EXPECT_EQ(other->squadId, 999u);
  // Puts back the six services SetUp had installed, so the test ends in the state it began with.
  GameWeaponsModule_Install(&weapons);
  GameWeaponsHolders_Install(&weapons);
  GameWeaponsSlots_Install(&weapons);
  GameWeaponsItemState_Install(&weapons);
  GameWeaponsItemControl_Install(&weapons);
  GameWeaponsItemBodies_Install(&weapons);
}

// A manned turret's weapon is the turret's own, in the turret's holder.
TEST_F(ActorRestTest, AMannedTurretsWeaponIsInHand) {
  OneTurret turrets;
  VehicleService_Install(&turrets);
  Actor* a = Body(new Actor(8860));
  // The body's own holder still has item 5 in hand, so getting 8 shows that the turret comes
  // first.
  a->turretId = 600;
  EXPECT_EQ(Actor_GetWeaponItem(a), 8u);
  Actor_PollWeaponItem(a);
  // The item id alone would not do: 8 means something only in the turret's holder, so the poll has
  // to pass that holder on and not the body's.
  EXPECT_EQ(weapons.polledHolder, reinterpret_cast<WeaponHolder*>(&turrets.turretHolder));
  EXPECT_EQ(weapons.polledItem, 8u);
  // An id is set but no turret answers to it. The body then has nothing in hand; it does not fall
  // back to its own item 5.
  a->turretId = 601;
  EXPECT_EQ(Actor_GetWeaponItem(a), 0u) << "a turret that is gone";
  // Only the "none" id counts as not manning a turret and brings the body's own weapon back.
  a->turretId = kEntityGuidNone;
  EXPECT_EQ(Actor_GetWeaponItem(a), 5u);
  // The turret service is a local of this test, and TearDown does not clear this slot.
  VehicleService_Install(nullptr);
}
