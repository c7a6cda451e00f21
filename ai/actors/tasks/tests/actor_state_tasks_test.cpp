// The weapon and state tasks: reload, the brain's property, the Character's
// mark, the sniper point, the behaviour tag and the named move's stop.
#include "ai/actors/tasks/actor_state_tasks.h"
#include "ai/actors/tasks/tests/ai_actor_fixture.h"
#include "animation/services/game_entities_plane_probes.h"
#include "foundation/ids/entity_ids.h"
#include "game/cameras/services/game_entities_x_ray.h"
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
#include "game/cameras/services/game_entities_viewpoints.h"
#include "game/characters/services/game_entities_squads.h"
#include "ai/actors/tasks/services/game_entities_ai_markup.h"
#include "ai/actors/tasks/services/game_entities_sniper_points.h"
#include "animation/services/vehicle_service.h"
#include "ai/actors/system/ai_system.h"
#include "entity/objects/game_object.h"
#include "foundation/text/name_hash.h"
#include <cstring>
#include "game/characters/character/character_posture.h"
#include "game/flow/services/ai_service.h"
#include "game/flow/services/mp_service.h"
#include "game/flow/services/game_multiplayer_answers.h"
#include "resources/blueprint.h"
#include "resources/tests/model_test_support.h"
#include "tools/blueprint_writer.h"
#include "tools/chunk_builder.h"
#include "game/characters/services/game_weapons_slots.h"
#include "game/characters/services/game_weapons_item_state.h"
#include "game/characters/services/game_weapons_item_control.h"
#include "game/weapons/services/game_weapons_combat.h"
#include "tools/testsupport/game_entity_seams.h"

namespace {

// Drives single behaviour nodes by hand: a test sets the state of the doubles, calls Start, Update
// or Stop, and reads what the node left in the brain, the Character or the doubles' records. Waits
// are stepped through the seconds passed to Update. The item tests lay a thrown item and a squad
// over the plain weapon double, and the command tests bring their own brain and command type.
// Doubles on a test's stack are uninstalled, or the nodes using them destroyed, before that test
// returns.
class ActorStateTasksTest : public AIActorTasksTest {
 protected:
  void SetUp() override {
    AIActorTasksTest::SetUp();
    character->weaponHolder = reinterpret_cast<WeaponHolder*>(&weapons);  // never read: the service answers
    character->health = 100.0f;
  }
  // The holder is a borrowed address of the weapon double, so it is taken back before the base
  // teardown destroys the nodes and the Character.
  void TearDown() override {
    character->weaponHolder = nullptr;
    AIActorTasksTest::TearDown();
  }
};

// The slot double records a request as item * 100 + action and leaves the state word alone, so the
// test plays the weapon's part by changing stateWord between updates.
TEST_F(ActorStateTasksTest, ReloadWaitsForAnIdleWeaponAndSaysItsLineEachUpdate) {
  weapons.full = true;
  BTNode* full = Task(1003);
  EXPECT_TRUE(full->Start());
  EXPECT_TRUE(Done(full) && !Failed(full));
  // A weapon that needs no reload finishes the task inside Start, with no request made and nothing
  // left to protect from an interrupt.
  EXPECT_TRUE(full->CanInterrupt());

  weapons.full = false;
  weapons.stateWord = 0x60050;  // busy
  BTNode* n = Task(1003);
  EXPECT_TRUE(n->Start());
  EXPECT_FALSE(n->CanInterrupt());
  // While the reload is under way the grenade reaction is what opens the task to interruption;
  // clearing it again keeps the later CanInterrupt checks about the weapon alone.
  brain.reactingToGrenade = 1;
  EXPECT_TRUE(n->CanInterrupt());
  brain.reactingToGrenade = 0;
  for (int i = 0; i < 2; ++i) {
    // The line is put back to 48 before each update, so finding 36 shows that this very update
    // said it, not an earlier one.
    character->lastDialogueLine = 48;
    n->Update(0.1f);
    EXPECT_EQ(character->lastDialogueLine, 36u) << i;
  }
  // Two updates on a busy weapon asked for nothing: the request waits until the word reads idle.
  EXPECT_TRUE(weapons.actions.empty());
  weapons.stateWord = 0x60030;
  n->Update(0.1f);
  ASSERT_EQ(weapons.actions.size(), 1u);
  EXPECT_EQ(weapons.actions[0], 501u);  // item 5, action 1
  n->Update(0.1f);  // idle again: done on the next update
  // Finishing takes two idle updates after the request: the first makes the task interruptible,
  // the second sets the done flag.
  EXPECT_TRUE(n->CanInterrupt());
  EXPECT_FALSE(Done(n));
  n->Update(0.1f);
  EXPECT_TRUE(Done(n) && !Failed(n));

  // The weapon gone mid-reload fails it.
  BTNode* lost = Task(1003);
  EXPECT_TRUE(lost->Start());
  weapons.currentItem = 0;
  lost->Update(0.1f);
  EXPECT_TRUE(Failed(lost));
  // No weapon at start: refused, left to the parent.
  BTNode* none = Task(1003);
  EXPECT_FALSE(none->Start());
  EXPECT_FALSE(Done(none));
}

// A turret whose own weapon is item 77 of its holder.
class GunTurrets : public VehicleService {
 public:
  // Id 80 alone is a turret; another id finds none. The address of marker serves as both turret
  // and holder, which is enough because the tests compare it and do not read through it.
  TurretBody* TurretBodyRegistry_Find(uint32_t id) override {
    return id == 80 ? reinterpret_cast<TurretBody*>(&marker) : nullptr;
  }
  uint32_t Turret_WeaponItem(TurretBody*, WeaponHolder** holder) override {
    *holder = reinterpret_cast<WeaponHolder*>(&marker);
    return 77;
  }
  int marker = 0;
};

// A character on a turret takes its weapon from the vehicle service instead of its own slots, and
// the reload task follows the same lookup.
TEST_F(ActorStateTasksTest, OnATurretTheTasksUseTheTurretsWeapon) {
  GunTurrets turrets;
  VehicleService_Install(&turrets);
  character->turretId = 80;
  WeaponHolder* holder = nullptr;
  EXPECT_EQ(AIActorTasks_CurrentWeapon(&brain, &holder), 77u);
  EXPECT_EQ(holder, reinterpret_cast<WeaponHolder*>(&turrets.marker));
  BTNode* n = Task(1003);
  ASSERT_TRUE(n->Start());
  // The slot double answers the same idle word for any item, so the first update already sends the
  // request for item 77.
  n->Update(0.1f);
  ASSERT_EQ(weapons.actions.size(), 1u);
  EXPECT_EQ(weapons.actions[0], 7701u);  // the turret's item, action 1
  // A turret that is gone leaves no weapon.
  character->turretId = 81;
  // There is no falling back to the soldier's own weapon while turretId is set: an unknown turret
  // gives item 0 and clears the holder that the earlier call had filled in.
  EXPECT_EQ(AIActorTasks_CurrentWeapon(&brain, &holder), 0u);
  EXPECT_EQ(holder, nullptr);
  character->turretId = kEntityGuidNone;
  EXPECT_EQ(AIActorTasks_CurrentWeapon(&brain, &holder), weapons.currentItem);
  // The service double is a local of this test, so it has to be uninstalled before it goes out of
  // scope.
  VehicleService_Install(nullptr);
}

TEST_F(ActorStateTasksTest, StateWordsAndTheMarkReachBrainAndCharacter) {
  BTNode* mark = Task(1023);
  EXPECT_TRUE(mark->Start());
  mark->Update(0.1f);
  // The mark task starts well but stays running after an update, unlike the tag and sniper point
  // tasks, whose effect is there as soon as Start returns.
  EXPECT_FALSE(Done(mark));
  EXPECT_NE(character->stateFlags & 0x400u, 0u);

  auto* tagDef = static_cast<BTSetBehaviourTagDef*>(BTDefNode_Create(1032, 1032));
  tagDef->word = 7;
  BTNode* tag = Task(1032, tagDef);
  EXPECT_TRUE(tag->Start());
  EXPECT_EQ(brain.behaviourTag, 7);

  // Builds a sniper point task whose parameter is a constant, holding 88 either as an unsigned id
  // or as a float, so that the two tasks differ in the value's type alone.
  auto sniper = [&](bool asId) {
    auto* d = static_cast<BTSetSniperPointDef*>(BTDefNode_Create(1025, 1025));
    // The definition comes with a parameter already set up, so it is destructed and initialised
    // afresh before a constant is put in.
    BTParam_Destruct(&d->param);
    BTParam_Init(&d->param);
    d->param.kind = kBTParamConstant;
    if (asId) VariantPtr_SetUInt32(&d->param.value, 88);
    else VariantPtr_SetFloat(&d->param.value, 88.0f);
    return Task(1025, d);
  };
  BTNode* point = sniper(true);
  EXPECT_TRUE(point->Start());
  EXPECT_EQ(brain.sniperPointId, 88u);
  // The id from the first task is wiped, so that the check after the refused one shows that
  // nothing was written.
  brain.sniperPointId = kEntityGuidNone;
  BTNode* wrong = sniper(false);
  EXPECT_FALSE(wrong->Start());
  EXPECT_TRUE(Failed(wrong));
  EXPECT_EQ(brain.sniperPointId, kEntityGuidNone);

  BTNode* property = Task(1011);  // its default binding gives no value
  EXPECT_FALSE(property->Start());
  EXPECT_TRUE(Failed(property));
}

TEST_F(ActorStateTasksTest, StopMovePostsTheStopOnlyForTheRunningMove) {
  auto* d = static_cast<BTStopMoveDef*>(BTDefNode_Create(1035, 1035));
  d->word = 0xABCD;
  BTNode* other = Task(1035, d);
  brain.currentMove = 0x1234;
  // Another move running is no failure: the task starts successfully and simply posts nothing.
  EXPECT_TRUE(other->Start());
  EXPECT_TRUE(brain.sent.empty());
  // Task saves the definition it is given and then deletes it, so the first one cannot be used
  // again.
  auto* d2 = static_cast<BTStopMoveDef*>(BTDefNode_Create(1035, 1035));
  d2->word = 0xABCD;
  BTNode* running = Task(1035, d2);
  brain.currentMove = 0xABCD;
  EXPECT_TRUE(running->Start());
  EXPECT_TRUE(Done(running) && !Failed(running));
  ASSERT_EQ(brain.sent.size(), 1u);
  EXPECT_EQ(brain.sent[0].type, 187);
  // The payload is eight bytes: the move's word with its low byte first, 0xABCD as CD AB 00 00,
  // then four zero bytes.
  EXPECT_EQ(brain.sent[0].payload, (std::vector<uint8_t>{0xCD, 0xAB, 0, 0, 0, 0, 0, 0}));
}

TEST(WeaponItemInUse, StrictAndLooseFormsOfTheStateWord) {
  // Packs a state word from its fields: the state from bit 4, the use code from bit 13 and the
  // action code from bit 17. State 6 with action 6 gives 0x60 | 0xC0000 = 0xC0060, and the idle
  // word 3, 0, 3 gives 0x60030.
  auto word = [](uint32_t state, uint32_t use, uint32_t action) { return state << 4 | use << 13 | action << 17; };
  struct Case {
    uint32_t word;
    // Strict accepts the drawn-back pair alone, state 6 together with action 6. Loose also takes
    // either half by itself, states 5 and 7, and use code 6 when the state is neither 0 nor 3.
    bool strict, loose;
  };
  const Case cases[] = {
      {word(3, 0, 3), false, false},  // idle
      {word(6, 0, 6), true, true},    // drawn back
      {word(6, 0, 3), false, true},   // state 6 alone
      {word(5, 0, 3), false, true}, {word(7, 0, 3), false, true}, {word(8, 0, 3), false, false},
      {word(3, 0, 6), false, true},   // action code 6
      {word(2, 6, 3), false, true},   // use code 6 outside states 0 and 3
      {word(3, 6, 3), false, false}, {word(0, 6, 3), false, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(WeaponItem_IsInUse(c.word, true), c.strict) << std::hex << c.word;
    EXPECT_EQ(WeaponItem_IsInUse(c.word, false), c.loose) << std::hex << c.word;
  }
}

// The weapon and thrown item of one holder: the "Weapon" group's item 5 and
// the "Item" group's item 9, each with its state word; the release and the
// squad's pause recorded.
class ItemWeapons : public AIActorSlotWeapons {
 public:
  // The two groups answer with different items, so a task that asked for the wrong group would
  // show up in the recorded numbers as 5xx instead of 9xx. Other groups are empty.
  uint32_t WeaponSlot_CurrentItem(WeaponHolder*, uint32_t slot) override {
    return slot == kWeaponGroupHash ? currentItem : slot == kWeaponGroupItem ? thrownItem : 0;
  }
  // The thrown item has its own word, which lets a test keep the weapon idle while the item is
  // being used, or the other way round.
  uint32_t WeaponItem_StateWord(WeaponHolder*, uint32_t id) override { return id == thrownItem ? itemWord : stateWord; }
  bool WeaponItem_CanUse(WeaponHolder*, uint32_t) override { return ready; }
  void WeaponItem_Change(WeaponHolder*, uint32_t id, int32_t mode, int32_t b) override {
    // Packs the item, the mode and the last argument into one number: item 9 with mode 0 and 1 is
    // recorded as 901.
    changes.push_back(id * 100 + uint32_t(mode) * 10 + uint32_t(b));
  }
  bool WeaponItem_RequestAction(WeaponHolder* h, uint32_t id, uint32_t action, uint32_t arg) override {
    // The base records the request before the answer is given, so a refused request still counts
    // in actions.
    AIActorSlotWeapons::WeaponItem_RequestAction(h, id, action, arg);
    return acceptAction;
  }
  // The throw's aim: a reach, a blast and a landing (the target itself,
  // else `landing`); each aim (or its release, a null target) recorded.
  bool WeaponItem_AimThrow(WeaponHolder*, uint32_t, const Vec3* target, Vec3* out, float* blast) override {
    *blast = 6.0f;
    // A null target is the release of an aim and is stored as (-1, -1, -1), so that aims counts
    // both the aim and its release.
    aims.push_back(target ? *target : Vec3{-1, -1, -1});
    // A release returns before the landing is written, so the caller's out keeps its value.
    if (!target) return true;
    *out = landsShort ? landing : *target;
    return inReach;
  }
  bool inReach = true, landsShort = false;
  Vec3 landing{0, 0, 0};
  std::vector<Vec3> aims;
  uint32_t thrownItem = 9;
  uint32_t itemWord = 0x60030;
  bool ready = true;
  bool acceptAction = true;
  std::vector<uint32_t> changes;
};
struct FakeSquad {};
class PauseEntities : public GameEntitiesSquads {
 public:
  void Squad_SetItemUsePause(SquadRecord* squad, float seconds) override { pauses.push_back({squad, seconds}); }
  std::vector<std::pair<SquadRecord*, float>> pauses;
};
class SquadAi : public AiService {
 public:
  SquadRecord* SquadRegistry_Find(uint32_t id) override { return id == 66 ? squad : nullptr; }
  // FakeSquad has no members, so the pointer is nothing but an identity: a test can compare which
  // squad was paused, not read anything from it.
  SquadRecord* squad = reinterpret_cast<SquadRecord*>(&fake);
  FakeSquad fake;
};

class ActorItemTasksTest : public ActorStateTasksTest {
 protected:
  // The base setup installs the plain weapon double first; installing items afterwards replaces it
  // in the four weapon services. The holder still points at the plain double, which does no harm
  // as items ignores the holder it is passed.
  void SetUp() override {
    ActorStateTasksTest::SetUp();
    GameWeaponsSlots_Install(&items);
    GameWeaponsItemState_Install(&items);
    GameWeaponsItemControl_Install(&items);
    GameWeaponsCombat_Install(&items);
    GameEntitiesSquads_Install(&entities);
    AiService_Install(&ai);
    character->squadId = 66;
  }
  // The service doubles are members of the fixture, so the seams are reset here while they still
  // exist, and before the base teardown.
  void TearDown() override {
    AiService_Install(nullptr);
    GameEntitySeams_Reset();
    ActorStateTasksTest::TearDown();
  }
  ItemWeapons items;
  PauseEntities entities;
  SquadAi ai;
};

// Follows one use from request to finish: the pause of the squad is set at Start, the release
// comes when the item is drawn back, and the end comes 2.5 s after the item is idle again.
TEST_F(ActorItemTasksTest, ItemUseReleasesTheDrawnItemAndWaitsAfterIt) {
  BTNode* n = Task(1012);
  ASSERT_TRUE(n->Start());
  ASSERT_EQ(items.actions.size(), 1u);
  EXPECT_EQ(items.actions[0], 901u);  // item 9, action 1
  ASSERT_EQ(entities.pauses.size(), 1u);
  EXPECT_EQ(entities.pauses[0].first, ai.squad);
  EXPECT_FLOAT_EQ(entities.pauses[0].second, kItemUsePause);
  EXPECT_FALSE(n->CanInterrupt());
  brain.reactingToGrenade = 1;
  EXPECT_TRUE(n->CanInterrupt());
  brain.reactingToGrenade = 0;

  items.itemWord = 0xC0060;  // item state 6, action code 6: drawn back
  n->Update(0.1f);
  // A second update with the same drawn-back word must not release again, which is why the list
  // below holds a single entry.
  n->Update(0.1f);
  EXPECT_EQ(items.changes, (std::vector<uint32_t>{901u}));  // the release (0, 1) once
  items.itemWord = 0x60030;  // idle again: 2.5 s more
  n->Update(0.1f);
  // These 24 steps add 2.4 s to the update that saw the item idle, still short of 2.5 s; the 0.2 s
  // step after them brings it to 2.6 s.
  for (int i = 0; i < 24; ++i) n->Update(0.1f);
  EXPECT_FALSE(Done(n));
  n->Update(0.2f);
  EXPECT_TRUE(Done(n) && !Failed(n));
  EXPECT_TRUE(n->CanInterrupt());

  // An item whose throw runs through without holding drawn back (in use,
  // then at rest again) needs no release: the wait after it starts.
  items.changes.clear();
  items.itemWord = 0x60030;
  BTNode* quick = Task(1012);
  ASSERT_TRUE(quick->Start());
  // The item's word is idle right after the request too, so the task has to see it in use before
  // idle can mean that the throw is over.
  quick->Update(0.1f);  // at rest before the use: nothing yet
  items.itemWord = 0x60050;  // item state 5: in use
  quick->Update(0.1f);
  items.itemWord = 0x60030;
  // The 26 updates span 2.6 s, past the 2.5 s wait.
  for (int i = 0; i < 26; ++i) quick->Update(0.1f);
  EXPECT_TRUE(Done(quick) && !Failed(quick));
  EXPECT_TRUE(items.changes.empty());

  // The item gone while it is used fails the task.
  BTNode* lost = Task(1012);
  ASSERT_TRUE(lost->Start());
  items.thrownItem = 0;
  lost->Update(0.1f);
  EXPECT_TRUE(Failed(lost));
}

// The AI-difficulty blueprint of the item-use pause.
class PauseDifficulty : public GameMultiplayerAnswers {
 public:
  const AttribSet* Difficulty_GetAIBlueprint() override { return set; }
  const AttribSet* set = nullptr;
};

// Writes a blueprint with one property holding the pause, loads it through the chunk handler and
// serves it as the difficulty's set, so 8.5 s replaces the default of kItemUsePause.
TEST_F(ActorItemTasksTest, TheDifficultyBlueprintSetsTheItemUsePause) {
  BlueprintWriterBlueprint bp;
  bp.key = 0x7A11u;
  BlueprintWriterProperty& p = bp.properties.emplace_back();
  p.key = p.set.key = 0x7A12u;
  p.set.entries.push_back(AttribWriterEntry::Make(kItemUsePauseKey, AttribWriterValue::Float(8.5f)));
  ChunkBuilder chunk;
  BlueprintWriter_WriteChunk(chunk, 3, false, {bp});
  ASSERT_TRUE(LoadBuilt(chunk, [](const ChunkHeader& h, ChunkReader* r) { return Blueprint_HandleChunk(h, r); }));
  PauseDifficulty difficulty;
  difficulty.set = Blueprint_FindProperty(0x7A11u, 0x7A12u);
  ASSERT_NE(difficulty.set, nullptr);
  GameMultiplayerAnswers_Install(&difficulty);
  ASSERT_TRUE(Task(1012)->Start());
  ASSERT_EQ(entities.pauses.size(), 1u);
  EXPECT_FLOAT_EQ(entities.pauses[0].second, 8.5f);
  // The answers go first and the blueprints after them, because difficulty.set points into the
  // loaded blueprint data.
  GameMultiplayerAnswers_Install(nullptr);
  Blueprints_ReleaseAll();
}

TEST_F(ActorItemTasksTest, ItemUseRefusesABusyWeaponAnUnreadyItemOrARefusal) {
  struct Case {
    uint32_t weaponWord;
    bool ready, accepts;
  };
  // One condition is broken at a time: a weapon in state 5, an item that is not ready, and a
  // request that is turned down. In each case Start fails the node and leaves the squad without a
  // pause.
  for (const Case& c : {Case{0x60050, true, true}, Case{0x60030, false, true}, Case{0x60030, true, false}}) {
    items.stateWord = c.weaponWord;
    items.ready = c.ready;
    items.acceptAction = c.accepts;
    entities.pauses.clear();
    BTNode* n = Task(1012);
    EXPECT_FALSE(n->Start());
    EXPECT_TRUE(Done(n) && Failed(n));
    EXPECT_TRUE(entities.pauses.empty());
  }
  EXPECT_EQ(items.actions.size(), 1u);  // only the refused request was asked
}

// A throw goes at where the target was last seen, unless it is out of
// reach or its blast would reach the thrower or a living soldier of his
// side, of his squad or another; a foe or a dead mate there does not hold
// it back.
TEST_F(ActorItemTasksTest, AThrowSparesTheThrowerAndHisSide) {
  character->position = Vec3{0, 0, 0};
  character->faction = 0xB587E586u;
  // With a source id set, the task aims at the position remembered in the brain's target, which is
  // why the recorded aims begin at z = 10.
  brain.target.sourceId = 700;
  brain.target.position = Vec3{0, 0, 10};
  Character* mate = MakeCharacter(601);
  mate->health = 100.0f;
  const uint32_t ours = character->faction, theirs = 0x5CB7CF93u;
  struct Case {
    const char* what;
    bool inReach, landsShort;
    // The blast is 6 m. From (3, 0, 7.4) to the landing at (0, 0, 10) is the root of 9 + 6.76,
    // about 3.97 m, so a mate there is hit; from (0, 0, -5) it is 15 m and he is clear.
    Vec3 mateAt;
    uint32_t mateSquad, mateSide;
    float mateHealth;
    bool throws;
  } cases[] = {
      {"clear", true, false, {0, 0, -5}, 66, ours, 100.0f, true},
      {"out of reach", false, false, {0, 0, -5}, 66, ours, 100.0f, false},
      {"a mate 4 m from the landing", true, false, {3, 0, 7.4f}, 66, ours, 100.0f, false},
      {"a dead mate there", true, false, {3, 0, 7.4f}, 66, ours, 0.0f, true},
      {"one of another squad of his side there", true, false, {3, 0, 7.4f}, 67, ours, 100.0f, false},
      {"a foe of another squad there", true, false, {3, 0, 7.4f}, 67, theirs, 100.0f, true},
      {"it comes down 2 m before him", true, true, {0, 0, -5}, 66, ours, 100.0f, false},
  };
  for (const Case& c : cases) {
    items.inReach = c.inReach;
    items.landsShort = c.landsShort;
    // Used when landsShort is set: 2 m from the thrower at the origin, but 7 m from the mate at z
    // = -5, so the thrower himself is the sole reason for that refusal.
    items.landing = Vec3{0, 0, 2};
    mate->position = c.mateAt;
    mate->squadId = c.mateSquad;
    mate->faction = c.mateSide;
    mate->health = c.mateHealth;
    items.actions.clear();
    items.aims.clear();
    BTNode* n = Task(1012);
    EXPECT_EQ(n->Start(), c.throws) << c.what;
    EXPECT_EQ(items.actions.size(), c.throws ? 1u : 0u) << c.what;
    ASSERT_FALSE(items.aims.empty()) << c.what;
    EXPECT_FLOAT_EQ(items.aims[0].z, 10.0f) << c.what;
    // A refused throw lets go of its aim.
    EXPECT_EQ(items.aims.size(), c.throws ? 1u : 2u) << c.what;
  }
  // Without a target the throw follows the look, unaimed.
  brain.target.sourceId = kEntityGuidNone;
  items.aims.clear();
  // The last case's short landing is still set, yet the throw is made, since without a target no
  // aim is asked for.
  EXPECT_TRUE(Task(1012)->Start());
  EXPECT_TRUE(items.aims.empty());
}

TEST_F(ActorItemTasksTest, AttendingABodyRevivesItAndFailsWhenItDies) {
  Character* body = MakeCharacter(600);
  body->health = 40.0f;
  body->resuscitationTime = 3.0f;
  brain.bodyId = 600;
  // Not downed: refused.
  BTNode* standing = Task(1021);
  EXPECT_FALSE(standing->Start());
  EXPECT_TRUE(Failed(standing));

  body->postureType = kCharPostureIncapacitated;
  BTNode* n = Task(1021);
  ASSERT_TRUE(n->Start());
  EXPECT_EQ(body->reviverId, character->guid);
  // The timer is taken from the body's own resuscitationTime, and the link is set on the reviver,
  // so both Characters change at Start.
  EXPECT_FLOAT_EQ(body->reviveTimer, 3.0f);
  EXPECT_EQ(character->linkedCharacterId, 600u);
  // Five seconds is more than the 3 s revive time, yet the task goes on: it waits for the link to
  // be cleared, which the test does by hand below.
  n->Update(5.0f);
  EXPECT_FALSE(Done(n));  // linked: waits
  character->linkedCharacterId = kEntityGuidNone;  // the revive ended the link
  n->Update(1.0f);
  EXPECT_FALSE(Done(n));
  // The task lingers after the link has ended: 1.0 s of updates is not enough, 1.6 s is.
  n->Update(0.6f);
  EXPECT_TRUE(Done(n) && !Failed(n));

  // The body dying while linked.
  BTNode* dying = Task(1021);
  ASSERT_TRUE(dying->Start());
  body->health = 0.0f;
  dying->Update(0.1f);
  EXPECT_TRUE(Done(dying) && Failed(dying));
  // Failing also clears the link, so the soldier is not left tied to a dead body.
  EXPECT_EQ(character->linkedCharacterId, kEntityGuidNone);
  // A carrying soldier does not attend.
  body->health = 40.0f;
  brain.actor->carrying = 1;
  BTNode* busy = Task(1021);
  EXPECT_FALSE(busy->Start());
  brain.actor->carrying = 0;
}

// A command type that answers its completion from a flag.
class FlagCommand : public BTCommandType {
 public:
  void* Create() override { return new uint8_t[8](); }
  // Create hands out a byte array as void*, so it must be cast back before delete[] can free it.
  void Destroy(void* r) override { delete[] static_cast<uint8_t*>(r); }
  uint32_t PayloadSize(const void*) override { return 8; }
  void Write(const void*, ChunkWriter* w) override { ChunkWriter_WriteU32(w, 0); ChunkWriter_WriteU32(w, 0); }
  bool Read(void*, ChunkReader*) override { return true; }
  uint32_t StreamSize(const void*) override { return 8; }
  // Keeps the game data it was asked with, so a test can tell that the definition's own pointer
  // was passed on.
  bool IsComplete(BTNode*, void*, void* gameData) override {
    seen = gameData;
    return complete;
  }
  bool complete = false;
  void* seen = nullptr;
};

class CommandBrain : public AIActorTestBrain {
 public:
  uint32_t RunningCommandType() override { return running; }
  // Fills out in either case; the return value alone says whether the memory names a target.
  bool CurrentTargetMemory(AIPerceptionMemory* out) override {
    *out = memory;
    return memory.sourceId != kEntityGuidNone;
  }
  uint32_t running = 0;
  AIPerceptionMemory memory;
};

TEST_F(ActorStateTasksTest, TheActorSendCommandStopsItsCommandAndKeepsItsInterruptRules) {
  CommandBrain b;
  b.character = character;
  b.actor = brain.actor;
  // The nodes run on the local brain: they go before it does.
  struct Nodes {
    // Declared after the brain and so destroyed before it, which also holds when an ASSERT leaves
    // the test early.
    ~Nodes() {
      for (BTNode* n : all) BTNode_Destroy(n);
    }
    std::vector<BTNode*> all;
  } nodes;
  const uint32_t pointForward = NameHash_Compute("Corvane_Move_PointForward");
  // Makes a send-command task on the local brain. Tree ids count up from 400, apart from the 300s
  // that Task uses, and the nodes go into this test's own list instead of made_.
  auto make = [&](uint32_t command, uint8_t interruptible) {
    auto* d = static_cast<BTGameSendCommandDef*>(BTDefNode_Create(111, 111));
    d->commandType = command;
    d->interruptible = interruptible;
    BTNode* n = TaskOn(&b, 400 + uint32_t(nodes.all.size()), 111, d);
    if (n) nodes.all.push_back(n);
    return static_cast<BTActorSendCommandNode*>(n);
  };
  BTActorSendCommandNode* n = make(pointForward, 0);
  ASSERT_NE(n, nullptr);
  // The node is not started here, so the command that Stop compares and Save writes is filled in
  // by hand.
  n->commandType = pointForward;
  // Point forward: a current target nearer than 20 m that the brain accepts.
  b.targetValid = true;
  b.memory.sourceId = 70;
  b.memory.position = Vec3{0, 0, 19.9f};
  EXPECT_TRUE(n->CanInterrupt());
  // The limit is exclusive: 19.9 m allows the interrupt and exactly 20 m does not.
  b.memory.position = Vec3{0, 0, 20.0f};
  EXPECT_FALSE(n->CanInterrupt());
  b.memory.position = Vec3{0, 0, 1.0f};
  // At 1 m the distance is no obstacle, so the refusal comes from the memory's kind; kind 0 is
  // then restored to leave targetValid as the sole cause of the next one.
  b.memory.kind = 3;
  EXPECT_FALSE(n->CanInterrupt());
  b.memory.kind = 0;
  b.targetValid = false;
  EXPECT_FALSE(n->CanInterrupt());
  // Return to passive: once the brain is alerted; an interruptible
  // definition always.
  BTActorSendCommandNode* passive = make(NameHash_Compute("Corvane_Move_ReturnToPassive"), 0);
  EXPECT_FALSE(passive->CanInterrupt());
  b.alertLevel = 1;
  EXPECT_TRUE(passive->CanInterrupt());
  EXPECT_TRUE(make(0x1234, 1)->CanInterrupt());
  // The brain is still alerted here, which does not help: the alert rule belongs to the passive
  // command, not to 0x1234.
  EXPECT_FALSE(make(0x1234, 0)->CanInterrupt());

  // Stopping posts 187 only while the owner runs the node's command.
  n->flags |= kBTNodeActive;
  b.running = 0x999;
  // The owner runs another command, so nothing is posted, but the node still drops its active
  // flag.
  n->Stop();
  EXPECT_TRUE(b.sent.empty());
  EXPECT_EQ(n->flags & kBTNodeActive, 0u);
  b.running = pointForward;
  // The flag was cleared by the first Stop, so this shows that the post depends on the matching
  // command and not on the node being active.
  n->Stop();
  ASSERT_EQ(b.sent.size(), 1u);
  EXPECT_EQ(b.sent[0].type, 187);
  ASSERT_EQ(b.sent[0].payload.size(), 8u);
  uint32_t word = 0;
  std::memcpy(&word, b.sent[0].payload.data(), 4);
  EXPECT_EQ(word, pointForward);

  // The saved state: a version word before the engine's.
  MemReadStream* w = MemReadStream_Create(256, true);
  n->Save(w);
  // Starts at 1 so that reading 0 proves the version word was written.
  uint32_t first = 1;
  std::memcpy(&first, w->data, 4);
  EXPECT_EQ(first, 0u);
  MemReadStream* r = MemReadStream_Create(w->position, false);
  std::memcpy(r->data, w->data, w->position);
  // Wiped so that the value checked after Load can come from the stream alone.
  n->commandType = 0;
  EXPECT_TRUE(n->Load(r));
  EXPECT_EQ(n->commandType, pointForward);
  delete r;
  delete w;
}

TEST_F(ActorStateTasksTest, TheCommandCompletionAsksItsTypeWithTheGameData) {
  FlagCommand kind;
  AISystem_InitStep();
  ASSERT_NE(AISystem_Get(), nullptr);
  // The type is entered under 0x5150 in the world's objects, the same number the definition
  // carries as its command type.
  AvlMap_Insert(&AISystem_Get()->world->objects, 0x5150, static_cast<BTCommandType*>(&kind));
  auto* d = static_cast<BTGameSendCommandDef*>(BTDefNode_Create(111, 111));
  d->commandType = 0x5150;
  d->command = kind.Create();
  d->commandOwner = &kind;
  BTActorSendCommandNode* n = static_cast<BTActorSendCommandNode*>(Task(111, d));
  ASSERT_NE(n, nullptr);
  // Without game data the command counts as worked off.
  EXPECT_TRUE(n->IsCommandComplete());
  // The node is bound to the definition read back from the registry's tree; d was deleted once
  // saved, so the game data must be set on this one.
  auto* live = static_cast<BTGameSendCommandDef*>(n->GetDefinition());
  uint8_t data = 0;
  live->gameData = &data;
  EXPECT_FALSE(n->IsCommandComplete());
  EXPECT_EQ(kind.seen, &data);
  kind.complete = true;
  EXPECT_TRUE(n->IsCommandComplete());
  live->gameData = nullptr;
  // The nodes are destroyed here, before the definitions, the system and the local command type
  // they depend on. Emptying made_ keeps TearDown from destroying them a second time.
  for (BTNode* made : made_) BTNode_Destroy(made);
  made_.clear();
  BTDefinitionRegistry_Clear();
  AISystem_ShutdownStep();
}

}  // namespace
