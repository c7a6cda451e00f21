// The fixture of the squad and AI markup tests: the characters' fixture
// with the game entities' class rows, the squad pools, and readers and
// savers of records.
#pragma once
#include <algorithm>
#include <vector>

#include "game/characters/tests/characters_test_support.h"
#include "game/entities/ai_markup/squad_records.h"
#include "game/entities/base/entity_registries.h"
#include "game/entities/game_entities.h"

// Gives squad tests a started game with empty character sets and fresh pools, and turns entities
// into bytes and back. Class rows are added before the game starts, and the pools are destroyed
// after the base teardown, so that squads deleted there can still return their records.
class SquadMarkupTest : public GameEntitiesTest {
 protected:
  void SetUp() override {
    GameEntitiesTest::SetUp();
    CharactersTest_ClearSets();
    CorvaneEntityClasses_AddRows(&GameCharacters_RegisterClasses);
    CorvaneEntityClasses_AddRows(&GameEntities_RegisterClasses);
    StartGame();
    SquadPools_Destroy();
    SquadPools_Create();
  }
  void TearDown() override {
    GameEntitiesTest::TearDown();
    CharactersTest_ClearSets();
    SquadPools_Destroy();
  }
  static void CharactersTest_ClearSets() {
    EntitySet_Clear(CharacterRegistry());
    EntitySet_Clear(ActorRegistry());
    EntitySet_Clear(CorpseSet());
  }
  Character* MakeCharacter(EntityGuid guid) { return Keep(new Character(guid)); }
  template <class T>
  T* Loaded(T* e, const std::vector<uint8_t>& body, uint32_t* read = nullptr) {
    // An entity made by a helper that already calls Keep must not be listed twice, or it would be
    // deleted twice. The read count lets a test check where loading stopped.
    if (std::find(made_.begin(), made_.end(), static_cast<EntityCore*>(e)) == made_.end()) Keep(e);
    RecordStream s(body);
    e->Load(&s);
    if (read) *read = s.position;
    return e;
  }
  static std::vector<uint8_t> Saved(Entity* e) {
    MemReadStream* w = MemReadStream_Create(256, true);
    e->Save(w);
    std::vector<uint8_t> out(w->data, w->data + w->position);
    delete w;
    return out;
  }
};
