// The level logic classes' fixture: entities made without event links, so
// the scripts the recording router shows are the ones the class ran itself.
#pragma once
#include "entity/engine_classes/tests/engine_class_test_support.h"

class LogicClassTest : public EngineClassTest {
 protected:
  template <class T>
  T* Bare(EntityGuid guid) {
    T* t = new T(guid);
    made_.push_back(t);
    t->InitialiseState();
    return t;
  }
  // Loads a written body into an entity, expecting it to be read whole, and
  // announces its state as the level's start does.
  static void LoadWhole(Entity* e, const std::vector<uint8_t>& body) {
    MemReadStream s(body.data(), uint32_t(body.size()));
    ChunkReader_EnterBody(&s, uint32_t(body.size()));
    e->Load(&s);
    EXPECT_EQ(s.position, body.size()) << "class " << e->classId;
    e->InitialiseState();
  }
  // The script indices run for a GUID since the last call for it, in order.
  std::vector<int> Scripts(EntityGuid guid) {
    std::vector<int> ran;
    std::vector<ScriptTestSent> others;
    for (const ScriptTestSent& s : recorder.sent) {
      if (s.target == guid && s.type >= 600 && s.type < 605) ran.push_back(s.type - 600);
      else others.push_back(s);
    }
    recorder.sent = others;
    return ran;
  }
  static bool SendWords(Entity* e, uint16_t type, std::vector<uint8_t> bytes) {
    return Send(e, type, bytes.data(), uint16_t(bytes.size()));
  }
  static std::vector<uint8_t> Word(uint32_t v) { return {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)}; }
  static std::vector<uint8_t> Words(uint32_t a, uint32_t b) {
    std::vector<uint8_t> out = Word(a);
    const std::vector<uint8_t> second = Word(b);
    out.insert(out.end(), second.begin(), second.end());
    return out;
  }
};
