// The fixture the AI markup tests share: the game entities' fixture with a
// markup object loaded from a written record and its saved bytes.
#pragma once
#include <vector>

#include "game/entities/base/tests/game_entity_test_support.h"

class AIMarkupTest : public GameEntitiesTest {
 protected:
  // A new T of that GUID (freed after the test) loaded from the record.
  template <class T>
  T* Loaded(const std::vector<uint8_t>& body, EntityGuid guid) {
    T* n = Keep(new T(guid));
    RecordStream s(body);
    n->Load(&s);
    return n;
  }
  static std::vector<uint8_t> Saved(Entity* e) {
    MemReadStream* w = MemReadStream_Create(256, true);
    e->Save(w);
    std::vector<uint8_t> out(w->data, w->data + w->position);
    delete w;
    return out;
  }
};
