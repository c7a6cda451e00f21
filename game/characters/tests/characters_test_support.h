// The fixture of the characters' tests: the game entities' fixture with the
// characters' rows in the class table and their registries emptied.
#pragma once
#include "game/characters/actor/actor.h"
#include "game/characters/character/character.h"
#include "game/characters/game_characters.h"
#include "game/entities/base/tests/game_entity_test_support.h"

class CharactersTest : public GameEntitiesTest {
 protected:
  void SetUp() override {
    GameEntitiesTest::SetUp();
    ClearSets();
    CorvaneEntityClasses_AddRows(&GameCharacters_RegisterClasses);
    StartGame();
  }
  void TearDown() override {
    GameEntitiesTest::TearDown();
    ClearSets();
  }
  static void ClearSets() {
    EntitySet_Clear(CharacterRegistry());
    EntitySet_Clear(ActorRegistry());
    EntitySet_Clear(CorpseSet());
  }
  Character* MakeCharacter(EntityGuid guid) { return Keep(new Character(guid)); }
};
