// Shared by the move and animation-component tests: a game object that owns
// a move manager and offers its messages to it first, a recorder of routed
// messages, and a fixture with a network game and a fixed-step clock.
#pragma once
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "animation/moves/engine_move.h"
#include "animation/moves/move_manager.h"
#include "animation/moves/move_request.h"
#include "entity/objects/game_object.h"
#include "foundation/time/clock.h"
#include "network/base/net_game.h"
#include "network/base/net_message.h"

constexpr uint16_t kMoveTestClass = 3601;

struct MoveTestSent {
  uint16_t type;
  uint32_t destination, target, flags;
  uint32_t words[2];
  uint32_t length;
  bool sharedPayload;
};

// Records every message delivered to an entity; optionally hands it on to
// the object it is addressed to.
class MoveTestDelivery : public NetDeliveryHooks {
 public:
  bool DeliverToEntity(NetMessage* m) override {
    MoveTestSent s{m->type, m->destination, m->target, m->flags, {0, 0}, m->payloadLength,
                   !(m->flags & kNetMessageOwnsPayload)};
    if (m->payload) std::memcpy(s.words, m->payload, m->payloadLength < 8 ? m->payloadLength : 8);
    sent.push_back(s);
    if (forward)
      if (GameObject* o = GameObject_FindByGuid(m->destination)) return o->HandleMessage(m);
    return true;
  }
  std::string Types() const {
    std::string t;
    for (const MoveTestSent& s : sent) t += (t.empty() ? "" : " ") + std::to_string(s.type);
    return t;
  }
  std::vector<MoveTestSent> sent;
  bool forward = false;
};

class MoveTestObject : public GameObject {
 public:
  explicit MoveTestObject(EntityGuid id) : EntityCore(kMoveTestClass, id), GameObject(id) {}
  bool HandleMessage(NetMessage* m) override {
    if (moveManager && moveManager->HandleMessage(m)) return true;
    received.push_back(m->type);
    return GameObject::HandleMessage(m);
  }
  std::vector<uint16_t> received;
};

class MoveTestManager : public MoveManager {
 public:
  explicit MoveTestManager(GameObject* o) : MoveManager(o) {}
  bool IsLocallyControlled(uint32_t) override { return local; }
  bool local = true;
};

// A move whose answers and parts the test sets, counting its calls.
class MoveTestMove : public EngineMove {
 public:
  MoveTestMove(MoveManager* m, uint32_t id) { EngineMove_Construct(this, m, id); }
  bool CanStart(const MoveRequest*) override { return canStart; }
  bool CanBeInterruptedBy(const MoveRequest*) override { return interruptible; }
  bool Enter(const MoveRequest* r) override {
    ++enters;
    if (!enterOk) return false;
    return EngineMove_Enter(this, r);
  }
  EngineMove* Update() override {
    ++updates;
    if (onUpdate) onUpdate(this);
    if (handOver) return handOver;
    return EngineMove_Update(this);
  }
  bool GetRootVelocity(float, Vec3* out) override {
    *out = push;
    return true;
  }
  void Stop() override {
    ++stops;
    EngineMove_Stop(this);
  }
  void End() override {
    ++ends;
    EngineMove_End(this);
  }
  bool canStart = true, interruptible = true, enterOk = true;
  EngineMove* handOver = nullptr;  // returned from Update without the base
  void (*onUpdate)(MoveTestMove*) = nullptr;
  Vec3 push{0, 0, 0};
  int enters = 0, updates = 0, stops = 0, ends = 0;
};

// A part that runs until told to finish.
class MoveTestPart : public MovePart {};

class MoveTestBase : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(NetGame_Begin(nullptr));
    NetDeliveryHooks_Install(&delivery);
    Time_SetFixedStep(0.1f);
    Time_Init();
    Time_EndFrame();
    MoveManager_SetBatchMode(false);
  }
  void TearDown() override {
    for (GameObject* o : objects_) {
      delete o->moveManager;
      o->moveManager = nullptr;
      delete o;
    }
    objects_.clear();
    MoveManager_SetBatchMode(false);
    MoveManager_ClearDeferred();
    NetDeliveryHooks_Install(nullptr);
    NetGame_End();
    Time_SetFixedStep(0.0f);
  }
  MoveTestObject* MakeObject(EntityGuid guid) {
    auto* o = new MoveTestObject(guid);
    o->moveManager = new MoveTestManager(o);
    objects_.push_back(o);
    return o;
  }
  static MoveTestManager* Mgr(GameObject* o) { return static_cast<MoveTestManager*>(o->moveManager); }
  static void NextFrame() { Time_EndFrame(); }
  // A received message of `type` with `length` payload bytes from `sender`.
  NetMessage* Received(uint16_t type, uint32_t guid, const void* payload, uint32_t length,
                       uint32_t sender = kNetMachineLocal) {
    bytes_.assign(length, 0);
    if (payload) std::memcpy(bytes_.data(), payload, length < 8 ? length : 8);
    message_ = NetMessage{};
    message_.type = type;
    message_.destination = message_.target = guid;
    message_.payload = length ? bytes_.data() : nullptr;
    message_.payloadLength = uint16_t(length);
    message_.sender = sender;
    return &message_;
  }

  MoveTestDelivery delivery;
  std::vector<GameObject*> objects_;
  std::vector<uint8_t> bytes_;
  NetMessage message_{};
};
