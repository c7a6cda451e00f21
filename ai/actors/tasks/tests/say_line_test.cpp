// Voice lines: the speaker's and the moment's rules, the line a kind picks
// from the alert level and perception, and the say-line task's outcome.
#include "ai/actors/tasks/say_line.h"
#include "ai/actors/tasks/tests/ai_actor_fixture.h"
#include "animation/services/camera_service.h"
#include "foundation/ids/entity_ids.h"
#include "foundation/text/name_hash.h"
#include "game/characters/character/character_dialogue.h"
#include "resources/blueprint.h"
#include "resources/tests/model_test_support.h"
#include "tools/blueprint_writer.h"

namespace {

// Checks which voice line a soldier says by writing a marker into his last dialogue line, asking
// for a line kind and reading back the code. SetUp loads a small dialogue blueprint through the
// normal chunk handler and installs a camera double, whose two switches imitate a cutscene and a
// bullet-camera shot. Table rows then vary the speaker, the moment, the alert level and the
// perception memories on one shared brain and character. The last test reaches the same choice
// through the task node, with its kind read from a written definition.
class Moment : public CameraService {
 public:
  bool Cutscene_Playing() override { return cutscene; }
  bool BulletCam_ShotRunning() override { return shot; }
  bool cutscene = false, shot = false;
};

class SayLineTest : public AIActorTasksTest {
 protected:
  void SetUp() override {
    AIActorTasksTest::SetUp();
    // The dialogue set "voice" has sounds for the grenade warning (26) and
    // the death line (38).
    BlueprintWriterBlueprint dialogue;
    dialogue.key = kDialogueCategory;
    dialogue.name = "dialogue";
    BlueprintWriterProperty& voice = dialogue.properties.emplace_back();
    // The property and its set carry the same hash, and the character's dialogueSetKey below uses
    // it too, which is how his lines find their sounds.
    voice.key = voice.set.key = NameHash_Compute("voice");
    voice.set.name = "voice";
    for (uint32_t line : {26u, 38u})
      voice.set.entries.push_back(AttribWriterEntry::Make(kDialogueLineKeys[line], AttribWriterValue::Hash(0x5000u + line)));
    ChunkBuilder b;
    BlueprintWriter_WriteChunk(b, 3, true, {dialogue});
    ASSERT_TRUE(LoadBuilt(b, [](const ChunkHeader& h, ChunkReader* r) { return Blueprint_HandleChunk(h, r); }));
    CameraService_Install(&moment);
    character->health = 100.0f;
    character->dialogueSetKey = NameHash_Compute("voice");
    character->SetTransform(Vec3{0, 0, 0}, Matrix3_Identity(), false);
  }
  void TearDown() override {
    // The installed double is a member of this fixture, so it is taken out before the fixture is
    // destroyed.
    CameraService_Install(nullptr);
    Blueprints_ReleaseAll();
    AIActorTasksTest::TearDown();
  }
  uint32_t Said(uint32_t kind) {
    // 48 is the marker for silence: no row expects it as a spoken line, so finding it unchanged
    // means that nothing was said.
    character->lastDialogueLine = 48;
    AIActorVoice_SayKind(&brain, kind);
    return character->lastDialogueLine;
  }
  // A Character of the id at a distance along x from the speaker.
  Character* Other(EntityGuid guid, float x, bool player) {
    Character* c = MakeCharacter(guid);
    c->SetTransform(Vec3{x, 0, 0}, Matrix3_Identity(), false);
    // Bit 0x10 makes this the player's Character; the voice rules test it on the speaker and on
    // the one he perceives.
    if (player) c->stateFlags |= 0x10u;
    return c;
  }
  Moment moment;
};

TEST_F(SayLineTest, TheSpeakerAndTheMomentDecideWhetherALineIsSaid) {
  struct Case {
    const char* what;
    bool cutscene, shot, silenced, dead, noDialogue;
    uint32_t kind, code;
    uint8_t deathSaid;
  };
  // A cutscene stops even the death line (kind 16), while a bullet-camera shot or zero health
  // stops the warning (kind 4) but lets the death line through.
  const Case cases[] = {
      {"plain", false, false, false, false, false, 4, 26, 0},
      {"no dialogue set: the code is still kept", false, false, false, false, true, 4, 26, 0},
      {"cutscene", true, false, false, false, false, 4, 48, 0},
      {"cutscene, death line", true, false, false, false, false, 16, 48, 0},
      {"bullet-camera shot", false, true, false, false, false, 4, 48, 0},
      {"bullet-camera shot, death line", false, true, false, false, false, 16, 38, 1},
      {"silenced", false, false, true, false, false, 4, 48, 0},
      {"dead", false, false, false, true, false, 4, 48, 0},
      {"dead, death line", false, false, false, true, false, 16, 38, 1},
      {"death line without a sound", false, false, false, false, true, 16, 38, 0},
      {"kind 22", false, false, false, false, false, 22, 48, 0},
  };
  for (const Case& c : cases) {
    moment.cutscene = c.cutscene;
    moment.shot = c.shot;
    character->silenced = c.silenced;
    character->health = c.dead ? 0.0f : 100.0f;
    character->dialogueSetKey = c.noDialogue ? 0 : NameHash_Compute("voice");
    // The flag stays set on the shared character after a death line, so it is cleared for each
    // row.
    character->deathAnnounced = 0;
    EXPECT_EQ(Said(c.kind), c.code) << c.what;
    EXPECT_EQ(character->deathAnnounced, c.deathSaid) << c.what;
  }
  character->stateFlags |= 0x10u;
  EXPECT_EQ(Said(4), 48u) << "the player's Character";
}

TEST_F(SayLineTest, SituationalKindsFollowAlertAndPerception) {
  // The speaker stands at the origin, so x is the distance. The ids 600 to 602 are players on and
  // just inside the range limits; 603 and 604 are others, with and without bit 0x20.
  Other(600, 10.0f, true);
  Other(601, 50.0f, true);
  Other(602, 9.99f, true);
  Character* marked = Other(603, 5.0f, false);
  marked->stateFlags |= 0x20u;
  Other(604, 5.0f, false);
  struct Case {
    uint32_t kind, alert;
    uint8_t wasAlerted;
    uint32_t target;
    uint32_t stimulusSource, stimulusKind;
    uint32_t code;
  };
  // In these rows kinds 3, 17 and 18 are decided by the target memory, kinds 0 to 2 by the
  // stimulus, and kind 10 by the alert level alone.
  const Case cases[] = {
      {10, 1, 0, kEntityGuidNone, kEntityGuidNone, 0, 46},
      {10, 2, 0, kEntityGuidNone, kEntityGuidNone, 0, 32},
      {3, 0, 0, 600, kEntityGuidNone, 0, 15},   // exactly 10 m: the middle row
      {3, 0, 0, 601, kEntityGuidNone, 0, 18},   // exactly 50 m: the far row
      {3, 1, 0, 602, kEntityGuidNone, 0, 12},   // closer than 10 m
      {3, 0, 1, 602, kEntityGuidNone, 0, 13},   // closer, alerted before
      {3, 2, 0, 600, kEntityGuidNone, 0, 48},   // alert 2 has no middle line
      {3, 0, 0, 603, kEntityGuidNone, 0, 48},   // a marked non-player
      {3, 1, 0, 604, kEntityGuidNone, 0, 25},   // an unmarked non-player
      {17, 0, 0, 600, kEntityGuidNone, 0, 39},
      {17, 0, 0, kEntityGuidNone, kEntityGuidNone, 0, 40},
      {18, 0, 0, 603, kEntityGuidNone, 0, 48},
      {0, 3, 0, kEntityGuidNone, 600, 0x10000, 2},
      {0, 0, 0, kEntityGuidNone, 604, 1, 48},   // kind 0 needs the player as source
      {1, 1, 0, kEntityGuidNone, 600, 0x10001, 4},
      {2, 0, 1, kEntityGuidNone, 600, 0x10002, 8},
      {2, 1, 0, kEntityGuidNone, 600, 3, 10},
      {2, 0, 0, kEntityGuidNone, 604, 2, 21},
      {2, 0, 0, kEntityGuidNone, 604, 7, 48},   // another stimulus kind
  };
  for (const Case& c : cases) {
    brain.alertLevel = c.alert;
    brain.wasAlerted = c.wasAlerted;
    // Both memories are rebuilt for each row, so no field of an earlier target or stimulus can
    // sway the next choice.
    brain.target = AIPerceptionMemory{};
    brain.target.sourceId = c.target;
    brain.stimulus = AIPerceptionMemory{};
    brain.stimulus.sourceId = c.stimulusSource;
    brain.stimulus.kind = c.stimulusKind;
    EXPECT_EQ(Said(c.kind), c.code) << "kind " << c.kind << " alert " << c.alert << " target " << c.target;
  }
}

TEST_F(SayLineTest, TheTaskSaysItsKindAndFailsOnAnotherValue) {
  // The definition is written to bytes and loaded back, so the parameter's type is checked by the
  // real Load and not set directly. The body vector must outlive the stream that reads from it.
  auto node = [&](BTParamSpec value) {
    BTLeafSpec spec;
    spec.version = 1;
    spec.newest = 1;
    ChunkBuilder b;
    BTTreeWriter_Param(b, value);
    spec.fields = b.Take();
    BTDefNode* d = BTDefNode_Create(1029, 1029);
    const std::vector<uint8_t> body = BTTreeWriter_LeafBody(spec);
    MemReadStream in(body.data(), uint32_t(body.size()));
    ChunkReader_EnterBody(&in, uint32_t(body.size()));
    EXPECT_TRUE(d->Load(&in));
    return Task(1029, d);
  };
  BTNode* warn = node(BTParamSpec{7, 3, 17, {4, 0}, {}, {}});
  character->lastDialogueLine = 48;
  EXPECT_TRUE(warn->Start());
  EXPECT_TRUE(Done(warn) && !Failed(warn));
  EXPECT_EQ(character->lastDialogueLine, 26u);
  BTNode* far = node(BTParamSpec{7, 3, 17, {22, 0}, {}, {}});
  EXPECT_TRUE(far->Start());
  // Kind 22 has no line, yet the task ends as a success: silence is not a failure.
  EXPECT_TRUE(Done(far) && !Failed(far));
  // A float is no line kind: the kind held (0, nothing to say) and Failed.
  BTNode* wrong = node(BTTreeWriter_FloatParam(4.0f));
  character->lastDialogueLine = 48;
  // A value of the wrong type passes Load and shows only here, where Start returns false, the node
  // ends as failed and the marker stays.
  EXPECT_FALSE(wrong->Start());
  EXPECT_TRUE(Done(wrong) && Failed(wrong));
  EXPECT_EQ(character->lastDialogueLine, 48u);
}

}  // namespace
