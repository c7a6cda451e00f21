// The fixture of the equipment tests: item definitions in the blueprint
// table, a network game whose local deliveries are recorded, a fixed frame
// time, and items whose capabilities and moves a test chooses.
#pragma once
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <set>
#include <vector>

#include "foundation/text/name_hash.h"
#include "game/weapons/items/weapon_actor_ops.h"
#include "game/weapons/items/weapon_holder.h"
#include "network/base/net_game.h"
#include "network/base/net_message.h"
#include "resources/blueprint.h"
#include "resources/tests/model_test_support.h"
#include "tools/blueprint_writer.h"
#include "tools/chunk_builder.h"

// Definitions: a plain item (type 0, priority 1, 2 of 5), a grenade (type 5),
// a trap (8), the trip mine (9), a rifle (type 1: a firearm, no base item),
// and ammunition (100 at most; a second kind 50).
constexpr uint32_t kPlainId = 0x1001u, kGrenadeId = 0x1002u, kTrapId = 0x1003u, kMineId = 0x1004u;
constexpr uint32_t kRifleId = 0x1005u, kAmmoId = 0x1006u;
constexpr uint32_t kAmmoBId = 0x1007u;

struct SentMessage {
  uint16_t type;
  uint32_t destination, target;
  std::vector<uint8_t> payload;
  uint32_t Word(uint32_t i) const {
    uint32_t w = 0;
    if (payload.size() >= 4 * i + 4) std::memcpy(&w, payload.data() + 4 * i, 4);
    return w;
  }
};

class RecordingDelivery : public NetDeliveryHooks {
 public:
  bool SendMessage(NetMessage* m) override { return Keep(m); }
  bool DeliverToEntity(NetMessage* m) override { return Keep(m); }
  bool Keep(NetMessage* m) {
    const uint8_t* p = static_cast<const uint8_t*>(m->payload);
    sent.push_back({m->type, m->destination, m->target, std::vector<uint8_t>(p, p + m->payloadLength)});
    return true;
  }
  std::vector<SentMessage> sent;
};

// The body's animation hooks as a test drives them: every animation is
// found under its own name, its handle is its name, and the test says which
// handles play, which events each reached and which have event keys.
class AnimatedBody : public WeaponActorOps {
 public:
  uint32_t AnimLookup(Actor*, uint32_t, uint32_t, uint32_t name) override { return name; }
  uint32_t PlayItemAnim(Actor*, uint32_t anim, uint32_t delta, uint32_t flags, uint32_t sortKey, float weight,
                        float fadeIn, uint32_t* second) override {
    plays.push_back({anim, delta, flags, sortKey, weight, fadeIn});
    playing.insert(anim);
    *second = delta;
    return anim;
  }
  bool ItemAnimPlaying(Actor*, uint32_t handle) override { return playing.count(handle) != 0; }
  uint32_t ItemAnimEvents(Actor*, uint32_t handle) override {
    auto it = events.find(handle);
    return it == events.end() ? 0u : it->second;
  }
  void FadeOutItemAnim(Actor*, uint32_t handle) override { faded.push_back(handle); }
  void PutHeldWeaponAway(Actor*) override { ++putAway; }
  void TakeWeaponBack(Actor*) override { ++takenBack; }
  bool InCoverMode(Actor*) override { return cover; }
  float Lean(Actor*) override { return lean; }
  bool IsBusy(Actor*) override { return busy; }
  bool AnimHasEvent(Actor*, uint32_t anim, uint32_t) override { return keyed.count(anim) != 0; }
  struct Play {
    uint32_t anim, delta, flags, sortKey;
    float weight, fadeIn;
  };
  std::set<uint32_t> keyed;  // animations with event keys
  std::vector<Play> plays;
  std::set<uint32_t> playing;
  std::map<uint32_t, uint32_t> events;
  std::vector<uint32_t> faded;
  int putAway = 0, takenBack = 0;
  bool cover = false, busy = false;
  float lean = 0.0f;
};

// An item whose own class moves it on: out of state 1, out of 4 and 8, as
// the item classes do when their animations end.
class MovingItem : public WeaponItem {
 public:
  MovingItem(WeaponSlot* s, uint32_t id, uint32_t caps, int32_t order = 0) : WeaponItem(3, s, id) {
    capabilities = caps;
    priority = order;
  }
  void Update() override {
    const uint32_t s = WeaponItem_S(this);
    if (s == 1) WeaponItem_AdvanceFrom(this);
    else if (s == 4 || s == 8) WeaponItem_AdvanceToRest(this);
  }
  bool IsSelectable(bool) override { return selectable; }
  uint32_t AmmunitionKey() override { return ammo; }
  bool selectable = true;
  uint32_t ammo = 0;
};

// Loads the item definitions above and the "Player" blueprint's ammunition
// limit (40) into the blueprint table; more blueprints may join them.
inline void ItemsTest_LoadDefinitions(std::vector<BlueprintWriterBlueprint> more = {}) {
  BlueprintWriterBlueprint items;
  items.key = kItemDefinitionBlueprint;
  items.name = "Items";
  auto add = [&](uint32_t id, std::vector<AttribWriterEntry> entries) {
    BlueprintWriterProperty& p = items.properties.emplace_back();
    p.key = p.set.key = id;
    p.set.entries = std::move(entries);
  };
  const uint32_t type = 0x51DDE356u;
  add(kPlainId, {AttribWriterEntry::Make(type, AttribWriterValue::Int(0)),
                 AttribWriterEntry::Make(NameHash_Compute("Priority"), AttribWriterValue::Int(1)),
                 AttribWriterEntry::Make(0x28B065EFu, AttribWriterValue::Float(5.0f)),
                 AttribWriterEntry::Make(0x1A7037CFu, AttribWriterValue::Float(2.0f)),
                 AttribWriterEntry::Make(NameHash_Compute("VisibleName"), AttribWriterValue::Hash(0x7777u)),
                 AttribWriterEntry::Make(0x0035E57Du, AttribWriterValue::Hash(NameHash_Compute("pill_box")))});
  add(kGrenadeId, {AttribWriterEntry::Make(type, AttribWriterValue::Int(5)),
                   AttribWriterEntry::Make(0x28B065EFu, AttribWriterValue::Float(4.0f))});
  add(kTrapId, {AttribWriterEntry::Make(type, AttribWriterValue::Int(8))});
  // The trip mine's preview models, debris and second part; the plain
  // item's own model. Each is found only where a test writes its skeleton.
  add(kMineId, {AttribWriterEntry::Make(type, AttribWriterValue::Int(9)),
                AttribWriterEntry::Make(0x8060C0E6u, AttribWriterValue::Int(1)),  // placement type: the trip mine
                AttribWriterEntry::Make(0x0035E57Du, AttribWriterValue::Hash(NameHash_Compute("mine_body"))),
                AttribWriterEntry::Make(0xC467CB82u, AttribWriterValue::Hash(NameHash_Compute("mine_wire"))),
                AttribWriterEntry::Make(0x7C0B8283u, AttribWriterValue::Hash(NameHash_Compute("mine_end"))),
                AttribWriterEntry::Make(0x48FA4770u, AttribWriterValue::Hash(NameHash_Compute("mine_debris"))),
                AttribWriterEntry::Make(0x6ED62732u, AttribWriterValue::Hash(NameHash_Compute("mine_hook")))});
  add(kRifleId, {AttribWriterEntry::Make(type, AttribWriterValue::Int(1))});
  add(kAmmoId, {AttribWriterEntry::Make(0x28B065EFu, AttribWriterValue::Float(100.0f)),
                AttribWriterEntry::Make(NameHash_Compute("BulletGravity"), AttribWriterValue::Float(9.0f))});
  // A second ammunition (50 at most) for firearms whose keys differ.
  add(kAmmoBId, {AttribWriterEntry::Make(0x28B065EFu, AttribWriterValue::Float(50.0f))});
  BlueprintWriterBlueprint player;
  player.key = 0xC53E9AE1u;
  player.name = "Player";
  BlueprintWriterProperty& p = player.properties.emplace_back();
  p.key = p.set.key = 0x0F08F1AFu;
  p.set.entries.push_back(AttribWriterEntry::Make(0xCD8CCA03u, AttribWriterValue::Int(40)));
  more.push_back(items);
  more.push_back(player);
  ChunkBuilder b;
  BlueprintWriter_WriteChunk(b, 3, false, more);
  EXPECT_TRUE(LoadBuilt(b, [](const ChunkHeader& h, ChunkReader* r) { return Blueprint_HandleChunk(h, r); }));
}

class ItemsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(NetGame_Begin([](NetMessage*) { return true; }));
    NetDeliveryHooks_Install(&delivery);
    WeaponItems_SetFrameDelta(0.1f);
    ItemsTest_LoadDefinitions();
    holder = WeaponHolder_Create();
    holder->ownerId = 5000;
  }
  void TearDown() override {
    WeaponHolder_Free(holder);
    Blueprints_ReleaseAll();
    WeaponItems_SetFrameDelta(-1.0f);
    NetDeliveryHooks_Install(nullptr);
    NetGame_End();
  }
  // A message as another machine (or this one) sends it.
  NetMessage* Msg(uint16_t type, std::vector<uint32_t> words, uint32_t sender = kNetMachineLocal, float time = 1.0f) {
    payload_.resize(words.size() * 4);
    if (!words.empty()) std::memcpy(payload_.data(), words.data(), payload_.size());
    message_ = NetMessage{};
    message_.type = type;
    message_.payload = payload_.data();
    message_.payloadLength = uint16_t(payload_.size());
    message_.sender = sender;
    message_.time = time;
    return &message_;
  }
  // Frames of the owner: update, then the switch step.
  void Frames(int n) {
    for (int i = 0; i < n; ++i) {
      WeaponHolder_Update(holder);
      WeaponHolder_CallSlotsEvent11(holder);
    }
  }
  std::vector<uint16_t> SentTypes() const {
    std::vector<uint16_t> t;
    for (const SentMessage& m : delivery.sent) t.push_back(m.type);
    return t;
  }
  WeaponHolder* holder = nullptr;
  RecordingDelivery delivery;
  NetMessage message_{};
  std::vector<uint8_t> payload_;
};
