// The fixture of the game entity tests (and, extended, of the characters'):
// a physics world, a network game with local delivery, the game's class
// table, empty registries; a reader over written records and local or
// remote messages.
#pragma once
#include <gtest/gtest.h>

#include <vector>

#include "entity/core/entity_registry.h"
#include "entity/objects/game_object.h"
#include "entity/tests/entity_test_support.h"
#include "foundation/streams/memory_stream.h"
#include "game/entities/base/game_entity.h"
#include "game/entities/base/game_entity_body.h"
#include "game/entities/base/game_entity_classes.h"
#include "physics/world/physics_world.h"

// A stream over bytes as the "ENTI" reader hands them to an entity.
class RecordStream : public MemReadStream {
 public:
  explicit RecordStream(const std::vector<uint8_t>& bytes) : MemReadStream(bytes.data(), uint32_t(bytes.size())) {
    ChunkReader_EnterBody(this, uint32_t(bytes.size()));
  }
  // The stream reads the bytes in place: a temporary would be gone first.
  explicit RecordStream(std::vector<uint8_t>&&) = delete;
};

class GameEntitiesTest : public EntityFrameworkTest {
 protected:
  void SetUp() override {
    EntityFrameworkTest::SetUp();
    rowSets_ = CorvaneEntityClasses_RowSetCount();
    deleteLeftRuntimeObjects_ = true;
    Physics_Init();
    Physics_Reset();
    ClearGameSets();
    EntityRegistry_Clear();
    EntityRegistry_SetGameRegistration(&CorvaneEntityClasses_Register);
  }
  // Runs the registration (the game's table first) and starts the game.
  void StartGame() {
    EntityRegistry_RegisterEngineClasses();
    ASSERT_TRUE(NetGame_Begin([](NetMessage*) { return true; }));
    Delivery_InstallRouteHooks();
  }
  void TearDown() override {
    EntityFrameworkTest::TearDown();
    NetDeliveryHooks_Install(nullptr);
    EntityRegistry_SetGameRegistration(nullptr);
    EntityRegistry_Clear();
    // The class rows a test added go with it.
    CorvaneEntityClasses_TrimRows(rowSets_);
    ClearGameSets();
    Physics_Reset();
    Physics_Shutdown();
  }
  static void ClearGameSets() {
    EntitySet_Clear(EntitySets_GameObjects());
    EntitySet_Clear(GameEntityRegistry());
    EntitySet_Clear(GameEntityBodyRegistry());
  }
  template <class T>
  T* Keep(T* object) {
    made_.push_back(object);
    return object;
  }
  // A local message, or one from another machine.
  NetMessage* Msg(uint16_t type, EntityGuid target, const void* payload, uint32_t length,
                  uint32_t sender = kNetMachineLocal, uint16_t subtype = 2) {
    payload_.assign(static_cast<const uint8_t*>(payload), static_cast<const uint8_t*>(payload) + length);
    message_ = NetMessage{};
    message_.type = type;
    message_.subtype = subtype;
    message_.target = message_.destination = target;
    message_.payload = payload_.data();
    message_.payloadLength = uint16_t(length);
    message_.sender = sender;
    message_.time = 1.0f;
    return &message_;
  }
  NetMessage message_{};
  std::vector<uint8_t> payload_;
  uint32_t rowSets_ = 0;
};
