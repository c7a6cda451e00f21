// A fixture for the engine classes: the entity framework reset around each
// test, a message-script table whose script i sends message 600 + i, and
// entities whose event keys 0, 1, 2, 4 and 119 run scripts 0 to 4, so the
// recording router shows which keys fired for which GUID. Frames run the
// entity manager's update with a fixed step.
#pragma once
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "entity/core/entity_registry.h"
#include "entity/engine_classes/core/trigger.h"
#include "entity/engine_classes/engine_classes.h"
#include "entity/manager/entity_manager.h"
#include "entity/tests/script_test_support.h"
#include "foundation/memory/heap.h"
#include "foundation/streams/memory_stream.h"
#include "foundation/time/clock.h"
#include "resources/chunk_dispatcher.h"
#include "tools/message_script_writer.h"

constexpr uint16_t kEngineTestKeys[] = {0, 1, 2, 4, 119};

// The level's script table: script i sends message firstType + i to the
// local object, the running entity as target.
inline void ScriptTest_InstallSendingScripts(uint16_t firstType, uint32_t count) {
  MessageScriptTable_Free();
  std::vector<MessageScriptWriterScript> scripts;
  for (uint32_t i = 0; i < count; ++i) {
    MessageScriptWriterScript s;
    MessageScriptWriterEntry e;
    e.type = uint16_t(firstType + i);
    e.destination = 2;
    s.entries.push_back(e);
    scripts.push_back(s);
  }
  const std::vector<uint8_t> file = MessageScriptWriter_File(9, scripts);
  MessageScripts_InstallChunkHandler();
  MemReadStream s(file.data(), uint32_t(file.size()));
  ChunkReader_ReadFileHeader(&s);
  while (Chunk_Dispatch(&s, -1)) {
  }
  ChunkDispatcher_Install(ChunkTag("SMSG"), nullptr);
}

class EngineClassTest : public ScriptFrameworkTest {
 protected:
  void SetUp() override {
    ScriptFrameworkTest::SetUp();
    InstallScripts(600, 5);
    ASSERT_EQ(MessageScriptTable_Get()->scriptCount, 5u);
    ASSERT_TRUE(Time_SetFixedStep(0.1f));
    Time_Init();
    Time_EndFrame();
    EntityEventLinkHook_Install(&Entity_FireEventLinks);
  }
  void TearDown() override {
    EntityEventLinkHook_Install(nullptr);
    Time_SetFixedStep(0.0f);
    EngineClasses_SetTracing(false);
    ScriptFrameworkTest::TearDown();
  }
  static void InstallScripts(uint16_t firstType, uint32_t count) { ScriptTest_InstallSendingScripts(firstType, count); }
  // Links every test key to its script.
  static void LinkKeys(Entity* e) {
    e->linkCount = 5;
    e->links = static_cast<EventLink*>(Heap_AllocArray(sizeof(EventLink), 5));
    for (uint16_t i = 0; i < 5; ++i) e->links[i] = EventLink{kEngineTestKeys[i], i};
  }
  template <class T, class... A>
  T* Make(A... args) {
    T* t = new T(args...);
    LinkKeys(t);
    made_.push_back(t);
    return t;
  }
  // The keys fired for a GUID since the last call for it, in order.
  std::vector<uint16_t> Keys(EntityGuid guid) {
    std::vector<uint16_t> keys;
    std::vector<ScriptTestSent> others;
    for (const ScriptTestSent& s : recorder.sent) {
      if (s.target == guid && s.type >= 600 && s.type < 605) keys.push_back(kEngineTestKeys[s.type - 600]);
      else others.push_back(s);
    }
    recorder.sent = others;
    return keys;
  }
  // One frame of `seconds` through the entity manager.
  static void Frame(float seconds = 0.1f) {
    Time_SetFixedStep(seconds);
    Time_EndFrame();
    EntityManager_Update();
  }
  // Delivers a local message of a type with an optional f32 payload.
  static bool Send(Entity* e, uint16_t type, const void* payload = nullptr, uint16_t size = 0) {
    NetMessage m{};
    m.type = type;
    m.payload = const_cast<void*>(payload);
    m.payloadLength = size;
    m.sender = kNetMachineLocal;
    m.target = e->guid;
    return e->HandleMessage(&m);
  }
  static bool SendF(Entity* e, uint16_t type, float v) { return Send(e, type, &v, 4); }
  // Reads a body written by the class's Save into a fresh entity's Load.
  static std::vector<uint8_t> Saved(Entity* e) {
    MemReadStream* w = MemReadStream_Create(256, true);
    e->Save(w);
    std::vector<uint8_t> out(w->data, w->data + w->position);
    delete w;
    return out;
  }
  static void LoadBody(Entity* e, const std::vector<uint8_t>& body) {
    MemReadStream s(body.data(), uint32_t(body.size()));
    ChunkReader_EnterBody(&s, uint32_t(body.size()));
    e->Load(&s);
  }
};
