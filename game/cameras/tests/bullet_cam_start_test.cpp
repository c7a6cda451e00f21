// The start of a bullet-camera sequence: the weighted choice of phases over
// writer-made "BulletCam" and `BulletCamPhase` blueprints, the retries of a
// build the shots refuse, the holds and the victim message.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>
#include <utility>

#include "animation/services/game_characters_gestures.h"
#include "animation/services/game_player_local.h"
#include "animation/services/game_player_manager.h"
#include "foundation/text/name_hash.h"
#include "foundation/time/random.h"
#include "game/cameras/bulletcam/bullet_cam_director.h"
#include "game/cameras/bulletcam/bullet_cam_record.h"
#include "game/cameras/bulletcam/bullet_cam_shot.h"
#include "game/cameras/bulletcam/bullet_cam_start.h"
#include "game/cameras/tests/bullet_cam_test_support.h"
#include "game/characters/actor/actor.h"
#include "game/characters/actor/actor_bullet_cam.h"
#include "game/characters/actor/actor_messages.h"
#include "game/characters/actor/actor_queries.h"
#include "entity/core/entity_set.h"
#include "entity/objects/services/object_services.h"
#include "game/characters/services/game_player_body_control.h"
#include "game/characters/services/game_player_heart_rate.h"
#include "game/characters/services/game_player_room_tests.h"
#include "game/entities/base/entity_registries.h"
#include "game/entities/base/game_entity_body.h"
#include "game/flow/services/game_player_context_move.h"
#include "game/flow/services/game_player_controllers.h"
#include "game/flow/services/game_player_input_state.h"
#include "game/flow/services/game_player_records.h"
#include "game/weapons/damage/bullet_hit_detail.h"
#include "game/weapons/firing/weapon_fx.h"
#include "game/weapons/game_weapon_hosts.h"
#include "game/weapons/items/weapon_actor_ops.h"
#include "game/weapons/items/weapon_base.h"
#include "game/weapons/items/weapon_holder.h"
#include "resources/services/render_service.h"
#include "resources/services/render_effects_answers.h"
#include "game/flow/levels/delayed_messages.h"
#include "game/flow/levels/game_type.h"
#include "game/flow/player_queries.h"
#include "entity/objects/services/object_model.h"
#include "animation/character/char_anim_ctrl.h"
#include "animation/model/model_instance.h"
#include "game/flow/services/mp_service.h"
#include "game/flow/services/game_multiplayer_answers.h"
#include "network/base/net_game.h"
#include "network/base/net_message.h"
#include "resources/blueprint.h"
#include "resources/tests/model_test_support.h"
#include "tools/blueprint_writer.h"
#include "tools/chunk_builder.h"
#include "tools/testsupport/player_seams.h"

namespace bullet_cam_start_test {

// ---- test kinds, one per phase: each loads its own phase and answers
// Prepare by "Test.Accept" (0 always, 1 never, 2 only mirrored).
std::vector<std::string> g_prepared;

// Kind is the hash the factory is registered under and the one a phase's "Type" entry names. Phase
// picks which of the three attribute sets handed to Init belongs to this shot: 0 startup, 1
// travel, 2 hit. One template therefore serves three separate registrations.
template <uint32_t Kind, int Phase>
class PhaseShot : public BulletCamShot {
 public:
  uint32_t TypeHash() const override { return Kind; }
  void Init(const AttribSet* startup, const AttribSet* travel, const AttribSet* hit) override {
    const AttribSet* own = Phase == 0 ? startup : Phase == 1 ? travel : hit;
    Load(own);
    // A missing set leaves accept at 0, the same as a phase that agrees to play. A refusal
    // therefore has to be written into the blueprint as "Test.Accept" 1 or 2.
    accept = own ? AttribSet_GetFloat(own, NameHash_Compute("Test.Accept"), 0.0f) : 0.0f;
  }
  void ComputeCamera(Vec3* bp, Vec3* bd, Vec3* cp, Matrix3* basis) override {
    *bp = *cp = Vec3{0, 0, 0};
    *bd = Vec3{0, 0, 1};
    *basis = Matrix3_Identity();
  }
  bool Prepare(const BulletPathEvent*, uint32_t, uint32_t, bool) override {
    const bool mirrored = director && director->mirrored;
    // Logged before the answer is worked out, so refused builds show up as well. The tests read
    // the list as the exact order of build attempts, for example "travel" followed by "travel
    // mirrored".
    g_prepared.push_back(std::string(Phase == 0 ? "startup" : Phase == 1 ? "travel" : "hit") +
                         (mirrored ? " mirrored" : ""));
    // With accept 2 the straight build returns false and the mirrored one true, which forces a
    // start through its mirrored retry. With accept 1 both return false.
    return accept == 0.0f || (accept == 2.0f && mirrored);
  }
  float accept = 0.0f;
};
constexpr uint32_t kStartupKind = 0x5eed0201u, kTravelKind = 0x5eed0202u, kHitKind = 0x5eed0203u;
// Objects in one source file are constructed in the order they are written, so each factory stands
// above the registration that takes its address.
BulletCamShotFactory<PhaseShot<kStartupKind, 0>> g_startupFactory;
BulletCamShotRegistration g_startupRegistration(kStartupKind, &g_startupFactory);
BulletCamShotFactory<PhaseShot<kTravelKind, 1>> g_travelFactory;
BulletCamShotRegistration g_travelRegistration(kTravelKind, &g_travelFactory);
BulletCamShotFactory<PhaseShot<kHitKind, 2>> g_hitFactory;
BulletCamShotRegistration g_hitRegistration(kHitKind, &g_hitFactory);

// ---- writer-made rules
struct Rules {
  BlueprintWriterBlueprint cam, phases;
  Rules() {
    cam.key = BulletCam_RulesBlueprint();
    cam.name = "BulletCam";
    phases.key = kBulletCamPhaseBlueprint;
    phases.name = "BulletCamPhase";
  }
  // The reference points into the blueprint's own property list. Finish filling one set before
  // adding another to the same blueprint, as Sequence does with "Rules" before "Seq", because
  // growing the list may move its elements. Sets of the other blueprint are not affected.
  AttribWriterSet& Set(BlueprintWriterBlueprint& bp, const char* name) {
    BlueprintWriterProperty& p = bp.properties.emplace_back();
    // The property and its set carry the same name hash. A sequence or phase is referred to by
    // that hash, so "travel.01" holding the hash of "T" leads to the set made with the name "T".
    p.key = p.set.key = NameHash_Compute(name);
    return p.set;
  }
  static void Float(AttribWriterSet& s, const std::string& key, float v) {
    s.entries.push_back(AttribWriterEntry::Make(NameHash_Compute(key.c_str()), AttribWriterValue::Float(v)));
  }
  static void Hash(AttribWriterSet& s, const std::string& key, uint32_t v) {
    s.entries.push_back(AttribWriterEntry::Make(NameHash_Compute(key.c_str()), AttribWriterValue::Hash(v)));
  }
  static void Bool(AttribWriterSet& s, const std::string& key, uint32_t hash, bool v) {
    // A nonzero hash wins over the text key. That lets a caller write an attribute it knows just
    // by its constant, as Phase does for kPhaseXRay with an empty key.
    s.entries.push_back(AttribWriterEntry::Make(hash ? hash : NameHash_Compute(key.c_str()), AttribWriterValue::Bool(v)));
  }
  // A phase of a kind with its Prepare answer.
  void Phase(const char* name, uint32_t kind, float accept = 0.0f, bool xray = false) {
    AttribWriterSet& s = Set(phases, name);
    Hash(s, "Type", kind);
    // The network test reads this length back: one travel phase of 1.0 gives a remaining time of
    // 1.0 in the message to the shooter.
    Float(s, "Duration", 1.0f);
    Float(s, "Test.Accept", accept);
    if (xray) Bool(s, "", kPhaseXRay, true);
  }
  // Writes both blueprints into one chunk and passes it through the ordinary chunk handler, so the
  // tests use loaded data and not the writer's structures. Call it after the last Set or Phase:
  // entries added later do not reach what was loaded. A failed ASSERT leaves this helper but not
  // the test that called it.
  void Load() {
    ChunkBuilder b;
    BlueprintWriter_WriteChunk(b, 3, false, {cam, phases});
    ASSERT_TRUE(LoadBuilt(b, [](const ChunkHeader& h, ChunkReader* r) { return Blueprint_HandleChunk(h, r); }));
  }
};

// ---- doubles
class StartRules : public GameMultiplayerAnswers {
 public:
  // Keeps the score the sequence really started with, which can be lower than the one passed in
  // once a retry has halved it.
  void PlayerManager_OnBulletCamStart(uint32_t, float score) override { started.push_back(score); }
  std::vector<float> started;
};

class StartPlayer : public GamePlayerManager {
 public:
  bool LocalPlayerManagerExists() override { return true; }
};

// Stands in for delivery to entities. It copies what it is given, so a test can look at type,
// addresses and payload after the message itself is gone.
class RecordingHooks : public NetDeliveryHooks {
 public:
  bool DeliverToEntity(NetMessage* m) override {
    Sent s{m->type, m->destination, m->target, m->payloadLength, {}};
    // The copy stops at the 32 bytes of the eight floats, while length keeps the full size. The
    // braces above zero the rest, so a short payload leaves zeros behind it.
    std::memcpy(s.payload, m->payload, m->payloadLength < sizeof s.payload ? m->payloadLength : sizeof s.payload);
    sent.push_back(s);
    return true;
  }
  struct Sent {
    uint32_t type, destination, target, length;
    float payload[8];
  };
  std::vector<Sent> sent;
};

bool StartRoute(NetMessage*) { return true; }

class BulletCamStartTest : public ::testing::Test {
 protected:
  // The network game is begun before the delivery hooks go in, and the director is created last,
  // once the services it may ask are installed. The fixed seed makes the weighted choices repeat
  // from run to run.
  void SetUp() override {
    ActorSets_Init();
    ASSERT_TRUE(NetGame_Begin(&StartRoute));
    NetDeliveryHooks_Install(&hooks);
    GameMultiplayerAnswers_Install(&rules);
    GamePlayerManager_Install(&player);
    GameType_Reset();
    DelayedMessages_Reset();
    g_prepared.clear();
    Random_Seed(12345u, 67890u);
    BulletCamDirector_CreateLocal();
    director = BulletCamDirector_Local();
  }
  void TearDown() override {
    // The director goes before the bodies, since a test may finish with a shot still running that
    // holds them. The hooks and rules are members of the fixture, so their installed pointers are
    // taken out here, before the fixture is destroyed.
    BulletCamDirector_DestroyLocal();
    for (Actor* a : bodies) delete a;
    Blueprints_ReleaseAll();
    DelayedMessages_Clear();
    NetDeliveryHooks_Install(nullptr);
    NetGame_End();
    GameMultiplayerAnswers_Install(nullptr);
    PlayerSeams_Reset();
    GameType_Reset();
  }
  // The fixture owns the actor and deletes it in TearDown. Constructing it is enough for
  // ActorRegistry_Find to return it by guid.
  Actor* Body(uint32_t guid) {
    Actor* a = new Actor(guid);
    a->health = 100.0f;
    bodies.push_back(a);
    return a;
  }
  static BulletPathEvent Point(uint32_t kind, Vec3 at, uint32_t guid = 0, uint32_t extra = 0) {
    return BulletCamTest_Point(kind, at, guid, extra);
  }
  // Muzzle at the origin, the target 40 units on.
  void Start(float score, const BulletCamShotRecord* record = nullptr, bool withTarget = true) {
    std::vector<BulletPathEvent> path = {
        Point(kBulletPathMuzzle, Vec3{0, 0, 0}),
        Point(kBulletPathEntityEntry, Vec3{0, 0, 40}, 7200, withTarget ? kBulletPathTargetBit | kBulletPathKillBit : 0)};
    BulletCamDirector_StartShot(director, path.data(), uint32_t(path.size()), 7100, 0, RuleSet(), score, true,
                                record);
    // The caller keeps ownership of its events. The tests read director->path after this vector is
    // gone, so the director has to work from its own copy.
    for (BulletPathEvent& e : path) BulletPathEvent_Destroy(&e);
  }
  // Resolved on each call, so it has to follow Rules::Load. The set lists the sequences by number,
  // and the sequence set in turn lists the phases.
  static const AttribSet* RuleSet() {
    return Blueprint_FindProperty(BulletCam_RulesBlueprint(), NameHash_Compute("Rules"));
  }
  // A rule set with one sequence "Seq" (filled by the test).
  AttribWriterSet& Sequence() {
    AttribWriterSet& rules = r.Set(r.cam, "Rules");
    // "Rules" is complete before the next Set on the same blueprint is made, so the reference is
    // not used after the property list has grown.
    Rules::Hash(rules, "Sequence.01", NameHash_Compute("Seq"));
    return r.Set(r.cam, "Seq");
  }
  // A sequence of one travel phase that plays any path.
  void OneTravelPhase() {
    AttribWriterSet& seq = Sequence();
    Rules::Hash(seq, "travel.01", NameHash_Compute("T"));
    r.Phase("T", kTravelKind);
    r.Load();
  }
  // Runs the weighted choice alone, with no director and no path. It returns the value of the
  // winning entry and, if asked, its number. Number 0 means that nothing was chosen, which a
  // returned key of 0 cannot tell by itself, because an entry may hold the value 0.
  uint32_t Choose(const char* list, float score, bool xray = false, uint32_t* number = nullptr) {
    BulletCamVisitor v;
    v.sequenceKey = NameHash_Compute("Seq");
    v.score = score;
    // Added to the score bounds that are above zero, so a MinScore of 50 opens at 150. The retry
    // test meets the same offset inside a full start, where a MaxScore of 60 ends at 160.
    v.windowOffset = 100.0f;
    v.xrayAvailable = xray ? 1 : 0;
    uint32_t n = 0;
    const uint32_t key = BulletCamVisitor_Choose(&v, list, &n);
    if (number) *number = n;
    return key;
  }
  Rules r;
  RecordingHooks hooks;
  StartRules rules;
  StartPlayer player;
  std::vector<Actor*> bodies;
  BulletCamDirector* director = nullptr;
};

// ---- the weighted choice

TEST_F(BulletCamStartTest, ScoreWindowsAreOffsetOnlyAboveZero) {
  AttribWriterSet& seq = Sequence();
  // startup.01 needs 50 + 100; startup.02 has MaxScore 0 (not offset);
  // travel.01 is open.
  Rules::Hash(seq, "startup.01", NameHash_Compute("A"));
  Rules::Float(seq, "startup.01.MinScore", 50.0f);
  Rules::Hash(seq, "startup.02", NameHash_Compute("B"));
  // A bound of 0 is written but gets no offset. The entry therefore closes just above score 0 and
  // not at 100, which the row with score 10 shows.
  Rules::Float(seq, "startup.02.MaxScore", 0.0f);
  r.Phase("A", kStartupKind);
  r.Phase("B", kStartupKind);
  r.Load();
  struct Row {
    float score;
    uint32_t number;
  } rows[] = {{149.0f, 0}, {150.0f, 1}, {0.0f, 2}, {10.0f, 0}};
  // 149 lies below 150 and above 0, so no entry fits and the number is 0. 150 meets the lower
  // bound exactly and gives entry 1. 0 fits entry 2, and 10 falls between the two windows.
  for (const Row& row : rows) {
    uint32_t number = 99;
    Choose("startup.", row.score, false, &number);
    EXPECT_EQ(number, row.number) << "score " << row.score;
  }
}

TEST_F(BulletCamStartTest, AZeroValueCanWinAndTheDrawIsTheGenerators) {
  AttribWriterSet& seq = Sequence();
  Rules::Hash(seq, "travel.01", 0);
  Rules::Float(seq, "travel.01.Weight", 1.0f);
  Rules::Hash(seq, "travel.02", NameHash_Compute("A"));
  Rules::Float(seq, "travel.02.Weight", 3.0f);
  r.Phase("A", kTravelKind);
  r.Load();
  int zeros = 0, twos = 0;
  Random_Seed(12345u, 67890u);
  for (uint32_t draw = 1; draw <= 40; ++draw) {
    const Random before = *Random_Global();
    // The prediction steps a copy, so the global generator is still untouched when Choose takes
    // its own draw from it.
    Random copy = before;
    // The same arithmetic as the choice: the top 31 bits scaled to the range 0 to 1, times the
    // total weight 1 + 3 = 4. A step result of 0x40000000 becomes 0.25 and then 1.0, exactly the
    // weight of the first entry.
    const float drawn = float(Random_Step(&copy) >> 1) * (1.0f / 2147483648.0f) * 4.0f;
    uint32_t number = 0;
    const uint32_t key = Choose("travel.", 0.0f, false, &number);
    // The edge belongs to the first entry, so a draw of exactly 1.0 gives number 1. That makes
    // about one draw in four a zero, some ten of the forty.
    EXPECT_EQ(number, drawn <= 1.0f ? 1u : 2u) << draw;
    EXPECT_EQ(key, number == 1 ? 0u : NameHash_Compute("A"));
    (number == 1 ? zeros : twos)++;
    // The state after the first choice is kept, the generator is wound back for the second choice,
    // and then this state is put back. Without the last step every round would repeat the same
    // draw.
    const Random after = *Random_Global();
    *Random_Global() = before;
    uint32_t again = 0;
    Choose("travel.", 0.0f, false, &again);
    EXPECT_EQ(again, number) << "same generator state, same choice";
    *Random_Global() = after;
  }
  EXPECT_GT(zeros, 0) << "value 0 wins sometimes and plays nothing";
  EXPECT_GT(twos, zeros);
}

TEST_F(BulletCamStartTest, TheThirtyFirstCandidateAndXRayPhasesWithoutOrgansAreNeverChosen) {
  AttribWriterSet& seq = Sequence();
  for (int i = 1; i <= 31; ++i) {
    char key[32];
    std::snprintf(key, sizeof key, "hit.%02d", i);
    Rules::Hash(seq, key, NameHash_Compute(i == 31 ? "Last" : "Early"));
    // The first thirty weights add up to 0.03 against 1000000 for the last. If entry 31 took part
    // it would win practically every draw, so twenty seeds without it show that it is not counted.
    Rules::Float(seq, std::string(key) + ".Weight", i == 31 ? 1e6f : 1e-3f);
  }
  Rules::Hash(seq, "startup.01", NameHash_Compute("X"));
  r.Phase("Early", kHitKind);
  r.Phase("Last", kHitKind);
  r.Phase("X", kStartupKind, 0.0f, true);
  r.Load();
  for (uint32_t seed = 1; seed <= 20; ++seed) {
    Random_Seed(seed, 3u);
    uint32_t number = 0;
    EXPECT_EQ(Choose("hit.", 0.0f, false, &number), NameHash_Compute("Early"));
    EXPECT_LE(number, 30u);
  }
  // The single startup entry is an X-ray phase, so leaving it out leaves no candidate, and the key
  // is 0. The second call differs just in the availability flag.
  EXPECT_EQ(Choose("startup.", 0.0f, false), 0u) << "an X-ray phase needs organs";
  EXPECT_EQ(Choose("startup.", 0.0f, true), NameHash_Compute("X"));
}

// ---- the start and its retries

TEST_F(BulletCamStartTest, ARefusedBuildIsRetriedMirroredThenWithHalfTheScore) {
  AttribWriterSet& seq = Sequence();
  // Over 160 only the refusing travel.01 (weight 0: no choice at all); at
  // 150 travel.02 plays.
  Rules::Hash(seq, "travel.01", NameHash_Compute("Refuses"));
  Rules::Float(seq, "travel.01.Weight", 0.0f);
  Rules::Hash(seq, "travel.02", NameHash_Compute("Plays"));
  // The window closes at 60 + 100 = 160. A score of 300 is outside it and the halved 150 is
  // inside. travel.01 is open at both scores, but its weight of 0 cannot win.
  Rules::Float(seq, "travel.02.MaxScore", 60.0f);
  r.Phase("Refuses", kTravelKind, 1.0f);
  r.Phase("Plays", kTravelKind, 2.0f);
  r.Load();
  Body(7100);
  Body(7200);
  Start(300.0f);
  ASSERT_TRUE(BulletCamDirector_Busy(director));
  EXPECT_EQ(director->travelPhaseKey, NameHash_Compute("Plays"));
  EXPECT_TRUE(director->mirrored) << "the straight build refused, the mirrored one played";
  // The selection at 300 finds no travel phase, so no shot is asked and it leaves no entry. Both
  // entries come from the selection at 150: "Plays" refuses straight and accepts mirrored.
  EXPECT_EQ(g_prepared, (std::vector<std::string>{"travel", "travel mirrored"}));
  ASSERT_EQ(rules.started.size(), 1u);
  EXPECT_EQ(rules.started[0], 150.0f) << "halved after the failed mirrored build";
  EXPECT_TRUE(Actor_IsBulletCamHeld(ActorRegistry_Find(7100)));
  EXPECT_TRUE(Actor_IsBulletCamHeld(ActorRegistry_Find(7200)));
  // The victim's placement goes out: position and a unit quaternion.
  ASSERT_EQ(hooks.sent.size(), 1u);
  EXPECT_EQ(hooks.sent[0].type, kMsgBulletCamVictimPlace);
  EXPECT_EQ(hooks.sent[0].destination, 7200u);
  EXPECT_EQ(hooks.sent[0].target, 7100u);
  EXPECT_EQ(hooks.sent[0].length, kBulletCamVictimPlaceBytes);
  // The payload is three floats of position and then four of the quaternion, so index 6 is its w.
  // It is 1 because the victim was not turned.
  EXPECT_EQ(hooks.sent[0].payload[6], 1.0f);
}

// The shooter is held where his model stands: a mirrored retry mirrors the
// view through his model's vertical plane, not his body's.
TEST_F(BulletCamStartTest, TheRetriesMirrorThroughTheShootersModelFrame) {
  AttribWriterSet& seq = Sequence();
  Rules::Hash(seq, "travel.01", NameHash_Compute("Mirrored"));
  r.Phase("Mirrored", kTravelKind, 2.0f);
  r.Load();
  Actor* shooter = Body(7100);
  Body(7200);
  // The pass without a model has to come first: once set, the model stays on the shooter for the
  // rest of the test.
  for (bool withModel : {false, true}) {
    if (withModel) {
      ObjectModel* model = new ObjectModel(0);  // the body's from here on
      // Facing +x turns the model's vertical plane to z = 0, while the body, left unturned, keeps
      // x = 0. The two frames then give opposite signs for a view along z, so the check can tell
      // which one was used.
      Matrix3_FromDirection(&model->rotation, Vec3{1, 0, 0});
      shooter->renderModel.modelInstance = model;
    }
    Start(10.0f);
    ASSERT_TRUE(BulletCamDirector_Busy(director));
    EXPECT_TRUE(director->mirrored);
    EXPECT_TRUE(Actor_IsBulletCamHeld(shooter));
    EXPECT_TRUE(Game_IsControllerResetEnabled()) << "the teleport reset is back after the hold";
    // The view back toward the shooter, (0, 0, -1), mirrored: through the
    // body's plane x = 0 it stays, through the model's (turned a quarter)
    // it turns round.
    EXPECT_NEAR(director->targetViewDirection.z, withModel ? 1.0f : -1.0f, 1e-5f);
    // Ends the shot so that the next pass starts from an idle director, and so that the release of
    // the shooter can be checked in both passes.
    BulletCam_EndShot(director, false);
    EXPECT_FALSE(Actor_IsBulletCamHeld(shooter));
  }
}

TEST_F(BulletCamStartTest, ThreeSelectionsEachStraightAndMirroredOneForAReplay) {
  AttribWriterSet& seq = Sequence();
  Rules::Hash(seq, "travel.01", NameHash_Compute("Refuses"));
  r.Phase("Refuses", kTravelKind, 1.0f);
  r.Load();
  Body(7100);
  Body(7200);
  Start(10.0f);
  EXPECT_FALSE(BulletCamDirector_Busy(director));
  // Three selections with two builds each give six. The phase has no score window, so halving the
  // score changes nothing and the same phase is refused each time.
  EXPECT_EQ(g_prepared.size(), 6u);
  EXPECT_FALSE(Actor_IsBulletCamHeld(ActorRegistry_Find(7200))) << "a declined start lets go";
  g_prepared.clear();
  // Emptied so that the check at the end sees what the replay sends and nothing from the declined
  // start before it.
  hooks.sent.clear();
  BulletCamShotRecord record;
  // The numbers name entries of the loaded rules: "Sequence.01" and then "travel.01". The choice
  // is fixed by them, so there is nothing to draw again and one straight and one mirrored build
  // are all that is tried.
  record.sequenceNumber = 1;
  record.travelNumber = 1;
  Start(10.0f, &record);
  EXPECT_EQ(g_prepared.size(), 2u);
  EXPECT_TRUE(hooks.sent.empty()) << "a replay sends no placement";
}

TEST_F(BulletCamStartTest, AStartupShotThatCannotPlayIsDroppedWhenTheTravelShotPlays) {
  AttribWriterSet& seq = Sequence();
  Rules::Hash(seq, "startup.01", NameHash_Compute("S"));
  Rules::Hash(seq, "travel.01", NameHash_Compute("T"));
  r.Phase("S", kStartupKind, 1.0f);
  r.Phase("T", kTravelKind);
  r.Load();
  // No bodies are made here. The start goes ahead although neither guid belongs to an actor.
  Start(10.0f);
  ASSERT_TRUE(BulletCamDirector_Busy(director));
  ASSERT_EQ(director->shotCount, 1u);
  EXPECT_EQ(director->shots[0]->TypeHash(), kTravelKind);
  EXPECT_EQ(director->path[0].position.z, 0.0f);
  // The refused startup shot does not count as a failed build. Had it done so, the start would
  // have gone on to the mirrored retry.
  EXPECT_FALSE(director->mirrored);
}

TEST_F(BulletCamStartTest, NoTargetOrNoSequenceDeclines) {
  OneTravelPhase();
  Start(10.0f, nullptr, false);
  EXPECT_FALSE(BulletCamDirector_Busy(director));
  // The start is declined before any shot is built, so no Prepare was logged.
  EXPECT_TRUE(g_prepared.empty());
  std::vector<BulletPathEvent> path = {Point(kBulletPathMuzzle, Vec3{0, 0, 0}),
                                       Point(kBulletPathEntityEntry, Vec3{0, 0, 40}, 7200, kBulletPathTargetBit)};
  // The path has a valid target this time, so the missing rule set is the one thing left that can
  // decline the start.
  BulletCamDirector_StartShot(director, path.data(), 2, 7100, 0, nullptr, 10.0f, true, nullptr);
  EXPECT_FALSE(BulletCamDirector_Busy(director)) << "no rule set: no sequence";
  for (BulletPathEvent& e : path) BulletPathEvent_Destroy(&e);
}

TEST_F(BulletCamStartTest, AnUnsharedNetworkShotReleasesItsMessagesAndOffTheHostSendsItsTime) {
  OneTravelPhase();
  Body(7100);
  Body(7200);
  GameType_SetSinglePlayer(false);
  NetGame_Get()->host = false;
  NetGame_Get()->networked = true;
  const uint32_t tag = DelayedMessages_NextTag();
  uint32_t value = 1;
  NetMessage* held = NetMessage_Alloc(40000, 4, 0, &value);
  held->destination = 7200;
  // Posted with a delay under the tag that the start is given below. Nothing in the test moves
  // time forward, so the message can reach the hooks just by being released.
  DelayedMessages_Post(held, 10.0f, tag);
  std::vector<BulletPathEvent> path = {Point(kBulletPathMuzzle, Vec3{0, 0, 0}),
                                       Point(kBulletPathEntityEntry, Vec3{0, 0, 40}, 7200, kBulletPathTargetBit)};
  // The false argument makes this the unshared case. The tag connects the shot with the message
  // held above, which is let go at once and does not wait for the shot to end.
  BulletCamDirector_StartShot(director, path.data(), 2, 7100, tag, RuleSet(), 10.0f, false, nullptr);
  for (BulletPathEvent& e : path) BulletPathEvent_Destroy(&e);
  ASSERT_TRUE(BulletCamDirector_Busy(director));
  EXPECT_EQ(DelayedMessages_Count(), 0u) << "released at once";
  ASSERT_EQ(hooks.sent.size(), 3u);  // the placement, the held message, the time
  EXPECT_EQ(hooks.sent[2].type, kMsgBulletCamRemaining);
  EXPECT_EQ(hooks.sent[2].destination, 7100u);
  EXPECT_EQ(hooks.sent[2].target, 7100u);
  // The sequence is a single travel phase with a Duration of 1.0, and the time is sent as the shot
  // starts, so the whole length is still left.
  EXPECT_EQ(hooks.sent[2].payload[0], 1.0f);
}

// Message 184 places a victim only from the machine of the shooter it
// names, whole and finite.
TEST_F(BulletCamStartTest, AVictimIsPlacedOnlyByTheShootersMachine) {
  NetGame_Get()->localPlayerId = 1;
  // The shooter 7100 belongs to player 3 and other guids to the local player 1. With the line
  // below, machine 3 is the remote one that may speak for the shooter.
  NetGame_Get()->ownerOf = [](uint32_t guid) { return guid == 7100 ? 3u : 1u; };
  NetGame_Get()->machineOf = [](uint32_t player) { return int32_t(player); };  // owner N plays on machine N
  struct Row {
    uint32_t sender;
    uint16_t length;
    float x;
    bool placed;
  } rows[] = {{3, 28, 5.0f, true},   {kNetMachineLocal, 28, 6.0f, true}, {2, 28, 7.0f, false},
              {3, 32, 8.0f, false},  {3, 28, NAN, false}};
  for (const Row& row : rows) {
    // A new victim for each row, numbered 7200, 7201 and so on. It starts at the origin, so an x
    // of 0 afterwards means that the message was refused and not that an earlier placement
    // remained.
    Actor* victim = Body(7200 + uint32_t(bodies.size()));
    // Eight floats are 32 bytes, enough to back the row that claims the longer length.
    float payload[8] = {row.x, 0, 0, 0, 0, 0, 1, 0};
    NetMessage m{};
    m.type = kMsgBulletCamVictimPlace;
    m.destination = victim->guid;
    m.target = 7100;
    m.payload = payload;
    m.payloadLength = row.length;
    m.sender = row.sender;
    Actor_HandleMessage(victim, &m);
    EXPECT_EQ(victim->GetPosition().x, row.placed ? row.x : 0.0f) << row.sender << " " << row.length;
  }
  NetGame_Get()->ownerOf = nullptr;
  NetGame_Get()->machineOf = nullptr;
}

// ---- the shared shot

// The other machines' side of the network: what goes to them.
class RecordingTransport : public NetRouteHooks {
 public:
  bool HasOtherMachines() override { return true; }
  bool Send(const NetMessage* m) override {
    // Other messages are accepted but not kept, so the counter and the stored payload speak for
    // shot records alone.
    if (m->type != kMsgBulletCamShotRecord) return true;
    destination = m->destination;
    target = m->target;
    const uint8_t* p = static_cast<const uint8_t*>(m->payload);
    // The bytes are copied because the test decodes them after the sending call has returned and
    // the shot has ended.
    payload.assign(p, p + m->payloadLength);
    ++records;
    return true;
  }
  uint32_t destination = 0, target = 0;
  std::vector<uint8_t> payload;
  int records = 0;
};

// The shooter's machine sends its choice to the other machines; a peer
// decoding it plays the sender's startup shot whatever its own weighted
// choice would be, with the sender's path and score.
TEST_F(BulletCamStartTest, AReplayedSharedShotPlaysTheSendersChoices) {
  AttribWriterSet& seq = Sequence();
  Rules::Hash(seq, "startup.01", NameHash_Compute("Short"));
  Rules::Hash(seq, "startup.02", NameHash_Compute("Long"));
  Rules::Hash(seq, "travel.01", NameHash_Compute("T"));
  // The two startup phases differ in length alone, so the duration of the first shot, 1.0 or 2.5,
  // tells which one was chosen.
  for (auto [name, duration] : {std::pair{"Short", 1.0f}, {"Long", 2.5f}}) {
    AttribWriterSet& s = r.Set(r.phases, name);
    Rules::Hash(s, "Type", kStartupKind);
    Rules::Float(s, "Duration", duration);
  }
  r.Phase("T", kTravelKind);
  r.Load();
  Body(7100);
  Body(7200);
  RecordingTransport transport;
  NetMessage_SetRouteHooks(&transport);
  GameType_SetSinglePlayer(false);
  NetGame_Get()->networked = true;
  NetGame_Get()->localPlayerId = 1;
  NetGame_Get()->ownerOf = [](uint32_t guid) { return guid == 7100 ? 3u : 1u; };
  NetGame_Get()->machineOf = [](uint32_t player) { return int32_t(player); };  // owner N plays on machine N
  // The peer's own choice under one seed.
  Random_Seed(777u, 1u);
  // Sets the reference: what this seed chooses with no record to follow. The rules have no score
  // windows, so the different scores used below would not change that choice.
  Start(10.0f);
  ASSERT_TRUE(BulletCamDirector_Busy(director));
  const float ownChoice = director->shots[0]->duration;
  BulletCam_EndShot(director, true);
  std::vector<float> senders;
  for (uint32_t seed = 1; seed <= 12; ++seed) {
    // The shooter's machine.
    Random_Seed(seed * 2654435761u, seed * 40503u + 12345u);
    transport.records = 0;
    std::vector<BulletPathEvent> path = {
        Point(kBulletPathMuzzle, Vec3{0, 0, 0}),
        Point(kBulletPathEntityEntry, Vec3{0, 0, 40}, 7200, kBulletPathTargetBit | kBulletPathKillBit)};
    // The score differs with the seed, 13 for seed 3, so the check on the replay cannot be met by
    // a score left from an earlier round.
    BulletCamDirector_StartShot(director, path.data(), 2, 7100, 0, RuleSet(), 10.0f + float(seed), true, nullptr);
    for (BulletPathEvent& e : path) BulletPathEvent_Destroy(&e);
    ASSERT_TRUE(BulletCamDirector_Busy(director)) << seed;
    ASSERT_EQ(transport.records, 1) << "sent to the other machines";
    EXPECT_EQ(transport.destination, uint32_t(kNetDestEveryone));
    EXPECT_EQ(transport.target, 7100u);
    const float sent = director->shots[0]->duration;
    senders.push_back(sent);
    BulletCam_EndShot(director, true);
    // The peer, with its own seed.
    Random_Seed(777u, 1u);
    // One director plays both parts, so the sender's shot is ended first. The 3 names the sending
    // machine, the one that the lambdas above give to the shooter 7100.
    ASSERT_TRUE(BulletCamDirector_StartFromMessage(director, nullptr, transport.payload.data(),
                                                   uint32_t(transport.payload.size()), 3));
    ASSERT_TRUE(BulletCamDirector_Busy(director)) << seed;
    EXPECT_EQ(director->shots[0]->duration, sent) << seed;
    EXPECT_EQ(director->shooterId, 7100u);
    ASSERT_EQ(director->pointCount, 2u);
    // Compared with a tolerance because the position has been through the encoded record. The
    // score below is expected back unchanged.
    EXPECT_NEAR(director->path[1].position.z, 40.0f, 0.05f);
    EXPECT_FLOAT_EQ(rules.started.back(), 10.0f + float(seed));
    EXPECT_EQ(transport.records, 1) << "a replay sends nothing on";
    BulletCam_EndShot(director, true);
  }
  // Guards against an empty proof: if all twelve senders had picked the peer's own choice, the
  // loop would pass even if the record were ignored.
  EXPECT_TRUE(std::any_of(senders.begin(), senders.end(), [&](float v) { return v != ownChoice; }))
      << "some shooter chose what the peer itself would not";
  // The transport lives on this test's stack, so its pointer is taken out before the function
  // returns.
  NetMessage_SetRouteHooks(nullptr);
  NetGame_Get()->ownerOf = nullptr;
  NetGame_Get()->machineOf = nullptr;
}

}  // namespace bullet_cam_start_test

// ---- vehicles hit by the shot

namespace bullet_cam_start_test {

// A vehicle body's counted hold: placed at the first (or a forced) one.
class HoldingVehicle : public GameEntityBody {
 public:
  HoldingVehicle(uint32_t guid) : GameEntityBody(0x7101, guid) {}
  // Holds are counted. A second one without force raises the count to 2 and leaves the body where
  // it is, while a forced one moves it again.
  void AcquireHold(const Vec3& position, const Matrix3& orientation, bool force) override {
    held = 1;
    if (++holds == 1 || force) SetTransform(position, orientation);
  }
  void ReleaseHold() override {
    // The body is let go when the last hold is released. A release with no hold open does nothing,
    // so the count does not fall below zero.
    if (holds && --holds == 0) held = 0;
  }
  int holds = 0;
};

TEST_F(BulletCamStartTest, AVehicleTargetIsPlacedAtItsHitAndAnotherVehicleStays) {
  OneTravelPhase();
  Body(7100);
  HoldingVehicle* passed = new HoldingVehicle(9301);
  HoldingVehicle* target = new HoldingVehicle(9302);
  passed->SetTransform(Vec3{0, 0, 20}, Matrix3_Identity());
  target->SetTransform(Vec3{0, 0, 41}, Matrix3_Identity());
  // The bodies are put into the vehicle registry by hand so that the start can find them by guid.
  // They are taken out again before they are deleted, or the registry would be left with dead
  // pointers.
  ASSERT_TRUE(EntitySet_InsertRuntimeUnique(VehicleBodyRegistry(), passed));
  ASSERT_TRUE(EntitySet_InsertRuntimeUnique(VehicleBodyRegistry(), target));
  std::vector<BulletPathEvent> path = {Point(kBulletPathMuzzle, Vec3{0, 0, 0}),
                                       Point(kBulletPathEntityEntry, Vec3{0, 0, 20}, 9301),
                                       Point(kBulletPathEntityEntry, Vec3{0, 0, 40}, 9302, kBulletPathTargetBit)};
  for (BulletPathEvent* e : {&path[1], &path[2]}) {
    e->detail = new BulletHitDetail;
    // For the target this gives x 1.5 and z 40 + 1 = 41. The passed vehicle gets a point as well,
    // at z 21, so its staying at 20 shows that the start ignored the point and not that it lacked
    // one.
    e->detail->point[0] = 1.5f;  // where the body stood as the bullet met it
    e->detail->point[2] = e->position.z + 1.0f;
    BulletHitEntry entry;  // the wound, up on the body
    // The wound lies at height -1.7 while the body's own point keeps height 0. Placing by the
    // wound would show in the y that is checked below.
    entry.position[1] = -1.7f;
    entry.position[2] = e->position.z;
    BulletHitDetail_Append(e->detail, entry);
  }
  BulletCamDirector_StartShot(director, path.data(), uint32_t(path.size()), 7100, 0, RuleSet(), 10.0f, true,
                              nullptr);
  EXPECT_TRUE(BulletCamDirector_Busy(director));
  EXPECT_EQ(director->targetId, 9302u);
  const Vec3 t = target->GetPosition(), p = passed->GetPosition();
  EXPECT_FLOAT_EQ(t.x, 1.5f) << "the target stands where the bullet met it";
  EXPECT_FLOAT_EQ(t.y, 0.0f) << "not lifted to the wound";
  EXPECT_FLOAT_EQ(t.z, 41.0f);
  EXPECT_FLOAT_EQ(p.x, 0.0f) << "a vehicle passed on the way stays";
  EXPECT_FLOAT_EQ(p.z, 20.0f);
  EXPECT_EQ(passed->holds, 1) << "both are held while the shot shows them";
  EXPECT_EQ(target->holds, 1);
  BulletCam_EndShot(director, false);
  EXPECT_EQ(passed->holds, 0) << "the end lets both go";
  EXPECT_EQ(target->holds, 0);
  EXPECT_FALSE(target->held);
  for (BulletPathEvent& e : path) BulletPathEvent_Destroy(&e);
  EntitySet_RemoveRuntime(VehicleBodyRegistry(), passed);
  EntitySet_RemoveRuntime(VehicleBodyRegistry(), target);
  delete passed;
  delete target;
}

// A peer's record poses the victims hit at points with both the target and
// the kill bit from its snapshots, in order; other victims keep their pose.
TEST_F(BulletCamStartTest, ARecordPosesTheTargetAndKillVictimsFromItsSnapshots) {
  OneTravelPhase();
  Body(7100);
  Actor* posed = Body(7200);
  Actor* passed = Body(7300);
  for (Actor* a : {posed, passed}) {
    a->animController = new CharAnimCtrl(a);        // the body's
    a->animController->model = new ModelInstance;   // the controller's
  }
  BulletCamShotRecord record;
  record.sequenceNumber = 1;
  record.travelNumber = 1;
  // One snapshot for two victims. The first one passed, 7300, has neither bit and uses none up, so
  // snapshot 0 goes to 7200 although that is the second victim on the path.
  record.snapshotCount = 1;
  record.snapshots[0].posture = 3;
  record.snapshots[0].cellBlend = 0.25f;
  std::vector<BulletPathEvent> path = {
      Point(kBulletPathMuzzle, Vec3{0, 0, 0}), Point(kBulletPathEntityEntry, Vec3{0, 0, 20}, 7300),
      Point(kBulletPathEntityEntry, Vec3{0, 0, 40}, 7200, kBulletPathTargetBit | kBulletPathKillBit)};
  BulletCamDirector_StartShot(director, path.data(), uint32_t(path.size()), 7100, 0, RuleSet(), 10.0f, true,
                              &record);
  ASSERT_TRUE(BulletCamDirector_Busy(director));
  EXPECT_EQ(posed->animController->posture, 3);
  EXPECT_EQ(posed->animController->cellBlend, 0.25f);
  EXPECT_TRUE(posed->animController->frozen) << "the sender's pose holds";
  // An actor without the bits keeps its running animation, and its posture stays at the initial 0.
  EXPECT_FALSE(passed->animController->frozen);
  EXPECT_EQ(passed->animController->posture, 0);
  EXPECT_TRUE(hooks.sent.empty()) << "a replay places nobody on other machines";
  BulletCam_EndShot(director, false);
  for (BulletPathEvent& e : path) BulletPathEvent_Destroy(&e);
}

class WakingContainers : public ContainerService {
 public:
  RuntimeObject* Find(EntityGuid guid, bool liveOnly) override {
    // Answers for one guid, and just when live objects are asked for. The pointer says "found" and
    // nothing more: it is not a RuntimeObject and must not be read as one.
    return guid == 9501 && liveOnly ? reinterpret_cast<RuntimeObject*>(this) : nullptr;
  }
  void WakeBodies(EntityGuid guid) override { woken.push_back(guid); }
  void SetBulletCamFlag(EntityGuid guid, bool on) override { flags.push_back({guid, on}); }
  std::vector<uint32_t> woken;
  std::vector<std::pair<uint32_t, bool>> flags;
};

TEST_F(BulletCamStartTest, AContainerTheBulletMetIsWokenAndFlaggedForTheShot) {
  OneTravelPhase();
  Body(7100);
  Body(7200);
  WakingContainers containers;
  ContainerService_Install(&containers);
  std::vector<BulletPathEvent> path = {Point(kBulletPathMuzzle, Vec3{0, 0, 0}),
                                       Point(kBulletPathEntityEntry, Vec3{0, 0, 20}, 9501),
                                       Point(kBulletPathEntityEntry, Vec3{0, 0, 40}, 7200, kBulletPathTargetBit)};
  BulletCamDirector_StartShot(director, path.data(), uint32_t(path.size()), 7100, 0, RuleSet(), 10.0f, true,
                              nullptr);
  EXPECT_TRUE(BulletCamDirector_Busy(director));
  // One wake for the container, and none for 7200, which is an actor on the same path.
  EXPECT_EQ(containers.woken, std::vector<uint32_t>{9501});
  using Flag = std::pair<uint32_t, bool>;
  EXPECT_EQ(containers.flags, (std::vector<Flag>{{9501, true}}));
  BulletCam_EndShot(director, false);
  EXPECT_EQ(containers.flags, (std::vector<Flag>{{9501, true}, {9501, false}})) << "cleared by the end";
  ContainerService_Install(nullptr);
  for (BulletPathEvent& e : path) BulletPathEvent_Destroy(&e);
}

// A target body that records what the start tells it.
class OrientedBody : public GameEntityBody {
 public:
  using GameEntityBody::GameEntityBody;
  bool OrientToHit(const Vec3& view, const Vec3& hit) override {
    views.push_back(view);
    hits.push_back(hit);
    return true;
  }
  // Both lists grow in the same call, so entries with the same index belong to one call.
  std::vector<Vec3> views, hits;
};

TEST_F(BulletCamStartTest, TheTargetsBodyIsToldTheViewDirectionAndTheHitPoint) {
  OneTravelPhase();
  Body(7100);
  // Made directly and not through Body, so the fixture does not own it. The test deletes it
  // itself, after the end of the shot has let go of it.
  OrientedBody* target = new OrientedBody(2, 7210);
  target->health = 100.0f;
  std::vector<BulletPathEvent> path = {Point(kBulletPathMuzzle, Vec3{0, 0, 0}),
                                       Point(kBulletPathEntityEntry, Vec3{0, 0, 40}, 7210, kBulletPathTargetBit)};
  BulletCamDirector_StartShot(director, path.data(), uint32_t(path.size()), 7100, 0, RuleSet(), 10.0f, true,
                              nullptr);
  ASSERT_EQ(target->views.size(), 1u) << "once, at the start";
  // The bullet flies from z 0 to z 40, which is +z, and the view direction is its reverse. The hit
  // is the position of the target's path point.
  EXPECT_FLOAT_EQ(target->views[0].z, -1.0f) << "seen against the bullet's travel";
  EXPECT_FLOAT_EQ(target->hits[0].z, 40.0f);
  BulletCam_EndShot(director, false);
  for (BulletPathEvent& e : path) BulletPathEvent_Destroy(&e);
  delete target;
}

}  // namespace bullet_cam_start_test

// ---- the muzzle effect

namespace bullet_cam_start_test {

// The shooter's bones: each at its own place, facing +x.
class BonedShooter : public WeaponActorOps {
 public:
  bool BoneTransform(Actor*, uint32_t bone, Vec3* position, Matrix3* rotation) override {
    // Other bones are refused, so an effect that asks for a wrong bone gets no place. The two
    // known ones differ in all three coordinates, and the position alone tells which was used.
    if (bone != kWeaponFxMuzzleBoneDefault && bone != kOwnBone) return false;
    *position = bone == kOwnBone ? Vec3{1, 2, 3} : Vec3{-4, 5, 6};
    Matrix3_FromDirection(rotation, Vec3{1, 0, 0});
    return true;
  }
  static constexpr uint32_t kOwnBone = 0xb0e5u;
};

class MuzzleEffects : public RenderEffectsAnswers {
 public:
  uint32_t Spawn(const Vec3& position, const Matrix3& orientation, uint32_t templateId, uint32_t kind,
                 uint32_t owner) override {
    // Column 2 is the forward axis, the one that Matrix3_FromDirection sets, so a bone facing +x
    // is recorded as (1, 0, 0).
    spawns.push_back({position, Matrix3_Column(orientation, 2), templateId, kind, owner});
    return 31;
  }
  struct Made {
    Vec3 position, forward;
    uint32_t templateId, kind, owner;
  };
  std::vector<Made> spawns;
};

// The startup phase's muzzle effect starts at the muzzle bone of the
// firearm in the shooter's "Weapon" slot: the presentation's own bone, else
// the default one; an empty slot gets none.
TEST_F(BulletCamStartTest, TheStartSpawnsTheMuzzleEffectAtTheShootersWeaponBone) {
  constexpr uint32_t kMuzzleFlash = 0x3e11u, kGun = 0x2001u;
  AttribWriterSet& seq = Sequence();
  Rules::Hash(seq, "startup.01", NameHash_Compute("S"));
  AttribWriterSet& phase = r.Set(r.phases, "S");
  Rules::Hash(phase, "Type", kStartupKind);
  Rules::Float(phase, "Duration", 1.0f);
  // Written through the entry list directly, because the Hash helper takes a text key and this
  // attribute is known by its constant.
  phase.entries.push_back(AttribWriterEntry::Make(kPhaseMuzzleEffect, AttribWriterValue::Hash(kMuzzleFlash)));
  r.Load();
  Actor* shooter = Body(7100);
  Body(7200);
  BonedShooter bones;
  MuzzleEffects effects;
  WeaponActorOps_Install(&bones);
  WeaponFxHost_Install(Weapons_FxHost());
  RenderEffectsAnswers_Install(&effects);
  WeaponHolder* holder = WeaponHolder_Create();
  holder->ownerId = shooter->guid;
  holder->actor = shooter;
  // The holder points to the shooter and the shooter to the holder. The start comes from the
  // actor's side, so without this link it would find no weapon slot.
  shooter->weaponHolder = holder;
  WeaponSlot* slot = WeaponSlot_Create(holder, kWeaponGroupWeapon, 0, true);
  Firearm* gun = new Firearm(slot, kGun);  // the slot's
  struct Row {
    bool presentation;
    uint32_t defBone;
    Vec3 at;
  } rows[] = {{false, 0, {}}, {true, 0, {-4, 5, 6}}, {true, BonedShooter::kOwnBone, {1, 2, 3}}};
  for (const Row& row : rows) {
    effects.spawns.clear();
    slot->currentItem = row.presentation ? kGun : 0;
    if (row.presentation) {
      gun->CreateFx();
      // The word is written after CreateFx, which makes the presentation it belongs to, and before
      // Start, which reads it. A 0 means that the presentation has no bone of its own.
      static_cast<WeaponFx*>(gun->GetFx())->def->words[kFxWordMuzzleBone] = row.defBone;
    }
    Start(10.0f);
    ASSERT_TRUE(BulletCamDirector_Busy(director));
    // The director takes the effect from the phase in every row, even where the slot is empty and
    // nothing is spawned.
    EXPECT_EQ(director->muzzleEffect, kMuzzleFlash);
    if (!row.presentation) {
      EXPECT_TRUE(effects.spawns.empty()) << "no weapon in the slot, no muzzle effect";
    } else {
      ASSERT_EQ(effects.spawns.size(), 1u) << row.defBone;
      const MuzzleEffects::Made& m = effects.spawns[0];
      EXPECT_EQ(m.templateId, kMuzzleFlash);
      EXPECT_FLOAT_EQ(m.position.x, row.at.x) << row.defBone;
      EXPECT_FLOAT_EQ(m.position.y, row.at.y);
      EXPECT_FLOAT_EQ(m.position.z, row.at.z);
      EXPECT_NEAR(m.forward.x, 1.0f, 1e-6f) << "turned as the bone is";
      EXPECT_EQ(m.kind, 15u) << "the owner's body is not local";
      EXPECT_EQ(m.owner, shooter->guid);
    }
    BulletCam_EndShot(director, false);
  }
  // The shooter is deleted later, in TearDown, so it has to lose its pointer before the holder is
  // freed here.
  shooter->weaponHolder = nullptr;
  WeaponHolder_Free(holder);
  WeaponFxDefCache_Clear();
  // The effects, like the bones, are locals of this test, so the installed pointers are cleared
  // before they go out of scope.
  RenderEffectsAnswers_Install(nullptr);
  WeaponFxHost_Install(nullptr);
  WeaponActorOps_Install(nullptr);
}

}  // namespace bullet_cam_start_test
