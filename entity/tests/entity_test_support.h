// Recording entity classes and a fixture that resets the entity framework's
// globals between tests.
#pragma once
#include <gtest/gtest.h>

#include <string>

#include "entity/core/entity_core.h"
#include "entity/core/entity_delivery.h"
#include "entity/core/entity_set.h"
#include "entity/core/guid_table.h"
#include "network/base/net_game.h"
#include "network/base/net_message.h"

// Records the state-change operations it receives as letters:
// E enable, D disable, A activated, X deactivated, I initial state, T transition.
class RecordingEntity : public Entity {
 public:
  RecordingEntity(uint16_t cls, EntityGuid id) : EntityCore(), Entity(cls, id) {}
  void EnableUpdates() override {
    calls += 'E';
    Entity::EnableUpdates();
  }
  void DisableUpdates() override {
    calls += 'D';
    Entity::DisableUpdates();
  }
  void OnActivated() override {
    calls += 'A';
    Entity::OnActivated();
  }
  void OnDeactivated() override {
    calls += 'X';
    Entity::OnDeactivated();
  }
  void SendInitialState(uint8_t s) override {
    calls += 'I';
    Entity::SendInitialState(s);
  }
  void NetUpdate() override { ++netUpdates; }
  bool CanReload() override { return reloadable; }
  bool IsSavedInState() override { return saved; }
  bool IsReplicated() override { return replicated; }
  bool HandleMessage(NetMessage* m) override {
    ++handled;
    if (onMessage) return onMessage(this, m);
    return Entity::HandleMessage(m);
  }
  std::string calls;
  int netUpdates = 0;
  int handled = 0;
  bool reloadable = false;
  bool saved = true;
  bool replicated = false;
  bool (*onMessage)(RecordingEntity*, NetMessage*) = nullptr;
};

class RecordingRuntime : public RuntimeObject {
 public:
  RecordingRuntime(uint16_t cls, EntityGuid id) : EntityCore(cls, id), RuntimeObject(id) {}
  bool HandleMessage(NetMessage* m) override {
    ++handled;
    lastType = m ? m->type : 0;
    if (onMessage) return onMessage(this, m);
    return RuntimeObject::HandleMessage(m);
  }
  void Start() override { ++started; }
  bool CanReload() override { return reloadable; }
  int handled = 0;
  int started = 0;
  uint32_t lastType = 0;
  bool reloadable = false;
  bool (*onMessage)(RecordingRuntime*, NetMessage*) = nullptr;
};

// Clears the global sets, the GUID table, the pending list and the delivery
// state; deletes what the test made.
class EntityFrameworkTest : public ::testing::Test {
 protected:
  void SetUp() override { ResetGlobals(); }
  void TearDown() override {
    PendingDestroy_Get()->flushing = true;
    for (EntityCore* c : made_) delete c;
    made_.clear();
    if (deleteLeftRuntimeObjects_) DeleteLeftRuntimeObjects();
    PendingDestroy_Get()->flushing = false;
    NetGame_End();
    ResetGlobals();
  }
  // The runtime objects the code under test made and nothing deleted (a
  // body made from an orphan message, as a client makes it) go as the
  // level's clear takes them, in fixtures that turn it on (the game's).
  // One at a time: an object may take others with it.
  static void DeleteLeftRuntimeObjects() {
    EntitySet* set = EntitySets_Runtime();
    for (int32_t left = EntitySet_Count(set); left > 0; --left) {
      EntityCore* first = nullptr;
      {
        EntitySetListWalk walk(set, true);
        if (void* member = walk.Next()) first = EntitySet_CoreOf(set, member);
      }
      if (!first) return;
      delete first;
    }
  }
  static void ResetGlobals() {
    EntitySet_Clear(EntitySets_All());
    EntitySet_Clear(EntitySets_Update());
    EntitySet_Clear(EntitySets_Runtime());
    EntitySet_Clear(EntitySets_RuntimeUpdate());
    EntityGuidTable_Reset();
    *PendingDestroy_Get() = PendingDestroyList{};
    Delivery_ResetLevel();
    EntityLevel_SetClearing(false);
    EntityLevel_SetRuntimeStarted(false);
    EntityGuid_SetNextDynamic(kEntityGuidFirstDynamic);
  }
  RecordingEntity* MakeEntity(uint16_t cls, EntityGuid guid) {
    auto* e = new RecordingEntity(cls, guid);
    made_.push_back(e);
    return e;
  }
  RecordingRuntime* MakeRuntime(uint16_t cls, EntityGuid guid) {
    auto* r = new RecordingRuntime(cls, guid);
    made_.push_back(r);
    return r;
  }
  void Forget(EntityCore* c) {
    for (auto it = made_.begin(); it != made_.end(); ++it)
      if (*it == c) {
        made_.erase(it);
        return;
      }
  }
  std::vector<EntityCore*> made_;
  bool deleteLeftRuntimeObjects_ = false;
};
