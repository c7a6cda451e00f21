// The dialogue set chosen by entity id, and the rules of the voice lines.
#include <string>

#include "foundation/text/name_hash.h"
#include "game/characters/character/character_dialogue.h"
#include "game/characters/tests/characters_test_support.h"
#include "resources/blueprint.h"
#include "resources/tests/model_test_support.h"
#include "tools/blueprint_writer.h"
#include "tools/chunk_builder.h"

namespace {

// Loads a small blueprint chunk before the tests run. A lookup goes in three steps: the
// character's entry in "actor" names a list, the list in "dialogue" names a voice by index, and
// the voice's own set maps line keys to sounds.
class CharacterDialogueTest : public CharactersTest {
 protected:
  void SetUp() override {
    CharactersTest::SetUp();
    // "soldier" names the list "three" (3 sets), "twelve" names one of 12.
    BlueprintWriterBlueprint actor;
    actor.key = kCharacterBlueprintCategory;
    actor.name = "actor";
    for (const char* name : {"soldier", "many"}) {
      BlueprintWriterProperty& p = actor.properties.emplace_back();
      p.key = p.set.key = NameHash_Compute(name);
      p.set.name = name;
      p.set.entries.push_back(AttribWriterEntry::Make(
          kDialogueBlueprintKey, AttribWriterValue::Hash(NameHash_Compute(std::string(name) == "soldier" ? "three" : "twelve"))));
    }
    BlueprintWriterBlueprint dialogue;
    dialogue.key = kDialogueCategory;
    dialogue.name = "dialogue";
    // Entry i of a list has the key hash of "DialogueBP" plus i in decimal and holds the hash of
    // "voice" plus i, so the expected set name shows which index was picked.
    auto list = [&](const char* name, int count) {
      BlueprintWriterProperty& p = dialogue.properties.emplace_back();
      p.key = p.set.key = NameHash_Compute(name);
      p.set.name = name;
      for (int i = 0; i < count; ++i)
        p.set.entries.push_back(AttribWriterEntry::Make(NameHash_Compute(("DialogueBP" + std::to_string(i)).c_str()),
                                                        AttribWriterValue::Hash(NameHash_Compute(("voice" + std::to_string(i)).c_str()))));
    };
    list("three", 3);
    list("twelve", 12);
    BlueprintWriterProperty& voice = dialogue.properties.emplace_back();
    voice.key = voice.set.key = NameHash_Compute("voice2");
    voice.set.name = "voice2";
    // voice2 is given entries for exactly the lines whose refusal is tested with a set chosen, so
    // a refused 29 or 37 comes from the speaker's rule and not from a missing sound.
    for (uint32_t line : {29u, 37u, 38u})
      voice.set.entries.push_back(AttribWriterEntry::Make(kDialogueLineKeys[line], AttribWriterValue::Hash(0x5000u + line)));
    ChunkBuilder b;
    BlueprintWriter_WriteChunk(b, 3, true, {actor, dialogue});
    // A failed assertion here ends SetUp, and gtest then skips the test body but still runs
    // TearDown.
    ASSERT_TRUE(LoadBuilt(b, [](const ChunkHeader& h, ChunkReader* r) { return Blueprint_HandleChunk(h, r); }));
  }
  void TearDown() override {
    Blueprints_ReleaseAll();
    CharactersTest::TearDown();
  }
  // Health is set above zero because a dead speaker is refused ordinary lines; tests that need a
  // corpse lower it afterwards.
  Character* Soldier(EntityGuid guid, const char* entry) {
    Character* c = MakeCharacter(guid);
    c->blueprintKey = kCharacterBlueprintCategory;
    c->blueprintEntry = NameHash_Compute(entry);
    c->health = 100.0f;
    return c;
  }
};

TEST_F(CharacterDialogueTest, SetIsChosenByEntityIdInFull) {
  // Three sets and id 17 give 17 % 3 = 2, hence voice2; below, 22 % 12 = 10 gives voice10.
  Character* c = Soldier(17, "soldier");
  Character_SelectDialogue(c);
  EXPECT_EQ(c->dialogueSetKey, NameHash_Compute("voice2"));
  // Index 10 of 12 sets is its own key, not that of set 1.
  Character* many = Soldier(22, "many");
  Character_SelectDialogue(many);
  EXPECT_EQ(many->dialogueSetKey, NameHash_Compute("voice10"));
  Character* none = Soldier(23, "missing");
  // The 7 is a marker: an entry that is not in the blueprint must leave the earlier key untouched.
  none->dialogueSetKey = 7;
  Character_SelectDialogue(none);
  EXPECT_EQ(none->dialogueSetKey, 7u);
}

TEST_F(CharacterDialogueTest, LinesFollowTheSpeakersRules) {
  Character* sniper = Soldier(17, "soldier");
  Character_SelectDialogue(sniper);
  sniper->isSniper = 1;
  Character_PlayDialogueLine(sniper, 29);
  // 48 is what the field still holds when no line has been accepted, so it stands for a refusal
  // throughout this test.
  EXPECT_EQ(sniper->lastDialogueLine, 48u);
  Character_PlayDialogueLine(sniper, 37);
  EXPECT_EQ(sniper->lastDialogueLine, 37u);

  // 20 % 3 = 2, so this soldier also speaks with voice2, which has both 37 and 38. Death blocks
  // the first and lets the second through, which also marks the death as announced.
  Character* dead = Soldier(20, "soldier");
  Character_SelectDialogue(dead);
  dead->health = 0.0f;
  Character_PlayDialogueLine(dead, 37);
  EXPECT_EQ(dead->lastDialogueLine, 48u);
  EXPECT_EQ(dead->deathAnnounced, 0);
  Character_PlayDialogueLine(dead, 38);
  EXPECT_EQ(dead->lastDialogueLine, 38u);
  EXPECT_EQ(dead->deathAnnounced, 1);

  Character* mute = Soldier(21, "missing");
  Character_PlayDialogueLine(mute, 5);
  EXPECT_EQ(mute->lastDialogueLine, 5u);
  Character* player = Soldier(24, "soldier");
  player->stateFlags |= kCharStatePlayer;
  Character_PlayDialogueLine(player, 5);
  EXPECT_EQ(player->lastDialogueLine, 48u);
}

}  // namespace
