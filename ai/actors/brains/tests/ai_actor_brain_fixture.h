// The fixture of the actor brain's tests: the game's AI module on a
// fixed-step clock, real Characters with their agents, recording squads and
// difficulty, and trees written by the tree writer.
#pragma once
#include <gtest/gtest.h>

#include <vector>

#include "ai/actors/brains/ai_actor_brain.h"
#include "ai/actors/brains/ai_actors.h"
#include "ai/actors/brains/ai_module.h"
#include "ai/actors/system/ai_tuning.h"
#include "ai/behaviour/ai_behaviour.h"
#include "ai/behaviour/core/bt_registry.h"
#include "ai/behaviour/core/tests/bt_insert_tree.h"
#include "ai/behaviour/game/bt_game_defs.h"
#include "animation/services/game_entities_plane_probes.h"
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
#include "foundation/math/matrix3.h"
#include "foundation/time/clock.h"
#include "game/characters/actor/actor.h"
#include "game/characters/character/character.h"
#include "game/characters/character/character_agent.h"
#include "game/characters/tests/characters_test_support.h"
#include "game/flow/services/mp_service.h"
#include "game/flow/services/game_multiplayer_answers.h"
#include "resources/blueprint.h"
#include "tools/testsupport/game_entity_seams.h"

// The game task that sets the Character's flag 0x400 and stays active.
constexpr uint32_t kBrainTestMarkTask = 1023;

// Squads by id: squad 1 is every faction's default; membership recorded.
class BrainTestSquads : public GameEntitiesPlayerInfo,
                        public GameEntitiesPlayerTeams,
                        public GameEntitiesAreas,
                        public GameEntitiesSquads,
                        public GameEntitiesAiMarkup {
 public:
  // Only id 70 resolves, and to a different squad from the faction default, so a test can tell
  // which lookup was used. Any other id gives null.
  SquadRecord* Squad_FindById(uint32_t id) override { return id == 70 ? Squad(2) : nullptr; }
  SquadRecord* Squad_DefaultForFaction(uint32_t) override { return Squad(1); }
  bool Squad_Accepts(SquadRecord*, uint32_t) override { return accepts; }
  // Both the squad and the id must match, so a member of squad 1 is not reported as a member of
  // squad 2.
  bool Squad_HasMember(SquadRecord* s, uint32_t id) override {
    for (const Join& j : joins)
      if (j.squad == s && j.member == id) return true;
    return false;
  }
  // Nothing is filtered out: adding the same member twice leaves two entries, and the vector shows
  // the number and order of the calls.
  void Squad_AddMember(SquadRecord* s, uint32_t id) override { joins.push_back({s, id}); }
  bool Squad_HoldsKnowledge(SquadRecord*) override { return holds; }
  // The knowledge pointer is dropped. Only the squad and the id passed with it are kept, in the
  // Join's member field.
  void Squad_ShareKnowledge(SquadRecord* s, const void*, uint32_t id) override { shares.push_back({s, id}); }
  // The result is a made-up address used purely as an identity: 1 gives 0x10 and 2 gives 0x20. It
  // may be compared but never dereferenced, as no SquadRecord lives there.
  static SquadRecord* Squad(uintptr_t n) { return reinterpret_cast<SquadRecord*>(n * 16); }
  struct Join {
    SquadRecord* squad;
    uint32_t member;
  };
  std::vector<Join> joins;
  std::vector<Join> shares;
  // By default squads take everyone and hold no knowledge; a test flips these to reach the other
  // branches.
  bool accepts = true;
  bool holds = false;
};

class BrainTestDifficulty : public GameMultiplayerAnswers {
 public:
  const AttribSet* Difficulty_GetAIBlueprint() override { return set; }
  // The set is borrowed, not owned, and the answer stays null until a test points it at one.
  const AttribSet* set = nullptr;
};

// Holds the module set-up shared by the brain tests and owns the brains and agents that BrainOf
// makes, which tests must not delete themselves.
class AIActorBrainFixture : public CharactersTest {
 protected:
  void SetUp() override {
    CharactersTest::SetUp();
    // A failed assertion here leaves SetUp early. GoogleTest then skips the test body but still
    // runs TearDown.
    ASSERT_TRUE(Time_SetFixedStep(0.1f));
    Time_Init();
    // Tuning is restored here and again in TearDown, so values changed by one test do not carry
    // over to the next.
    AITuning_Restore();
    AIBehaviour_RegisterClasses();
    BTGameDefs_Install();
    AIActorsBase_InstallServices();
    AIActors_Install();
    AISystem_InitStep();
    ASSERT_NE(AIModule_Get(), nullptr);
    // One object answers all five interfaces. A test that swaps in its own version has to install
    // it for each of the five, and put this one back before its own goes out of scope.
    GameEntitiesPlayerInfo_Install(&squads);
    GameEntitiesPlayerTeams_Install(&squads);
    GameEntitiesAreas_Install(&squads);
    GameEntitiesSquads_Install(&squads);
    GameEntitiesAiMarkup_Install(&squads);
    GameMultiplayerAnswers_Install(&difficulty);
  }
  void TearDown() override {
    // Brains go before agents because each brain was constructed with a pointer to its agent.
    for (AIActorBrain* b : brains_) delete b;
    for (CharacterAgent* a : agents_) delete a;
    GameEntitySeams_Reset();
    // The installed object is a member of this fixture, so the global pointer must be cleared
    // before the fixture is destroyed.
    GameMultiplayerAnswers_Install(nullptr);
    AISystem_ShutdownStep();
    AISystem_SetFactory(nullptr);
    BTDefFactory_SetGame(nullptr);
    Blueprints_ReleaseAll();
    AITuning_Restore();
    Time_SetFixedStep(0.0f);
    CharactersTest::TearDown();
  }
  // A living soldier: its Character and its body.
  Character* Soldier(EntityGuid guid) {
    Character* c = MakeCharacter(guid);
    c->health = 100.0f;
    // The body gets the same guid as its character. Positive health above makes the soldier count
    // as living; tests set it to 0 for a dead one.
    Keep(new Actor(guid));
    return c;
  }
  // Puts a soldier and its body at a point, upright (the AI's aim points
  // are the body's).
  void Place(Character* c, const Vec3& p) {
    c->SetWorldPosition(p);
    c->SetTransform(p, Matrix3_Identity(), false);
    // A character without a body is accepted, and then only the character moves.
    if (Actor* body = Character_FindBody(c)) body->SetTransform(p, Matrix3_Identity());
  }
  // The same agent fills both constructor arguments. The brain's character, targeting and actor
  // are left for the test to set up.
  AIActorBrain* BrainOf(Character* c) {
    CharacterAgent* agent = new CharacterAgent(c);
    agents_.push_back(agent);
    AIActorBrain* b = new AIActorBrain(agent, agent);
    brains_.push_back(b);
    return b;
  }
  // A one-node tree of the game task type under the id.
  void Tree(uint32_t treeId, uint32_t code) {
    BTDefNode* d = BTDefNode_Create(code, code);
    MemReadStream* w = MemReadStream_Create(256, true);
    d->Save(w);
    BTNodeSpec spec = BTTreeWriter_Node(code, code);
    // Only the bytes written so far are copied: with position at 40, the body gets 40 bytes
    // whatever the stream's capacity. The copy must come before the stream is deleted.
    spec.body.assign(w->data, w->data + w->position);
    delete w;
    delete d;
    // A failure returns from this helper only, so the calling test carries on.
    ASSERT_NE(BTTest_InsertTree(treeId, spec), nullptr);
  }
  static void Enable(AIActorBrain* b) {
    // The braces zero every field that is not set below.
    NetMessage m{};
    m.type = 3;
    m.sender = kNetMachineLocal;
    BTInstance_PostEvent(b, &m);
  }
  static void Frame() {
    // The clock moves on first, so the update runs on the new frame's time.
    Time_EndFrame();
    AISystem_Get()->Update();
  }

  BrainTestSquads squads;
  BrainTestDifficulty difficulty;
  // BrainOf adds one entry to each of these two vectors per call, and TearDown deletes them all.
  std::vector<AIActorBrain*> brains_;
  std::vector<CharacterAgent*> agents_;
};
