// Damage records applied: the armour scale of a damage type (inherited
// through the type's parents, the nearest armour entry winning) and the
// hand-over that needs a message pool and a target.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "game/flow/services/damage_record.h"
#include "animation/services/net_service.h"
#include "game/flow/game_message_kinds.h"
#include "game/flow/levels/game_type.h"
#include "game/weapons/damage/damage_apply.h"
#include "game/weapons/damage/damage_records.h"
#include "game/weapons/game_weapons.h"
#include "network/base/net_game.h"
#include "network/base/net_message.h"
#include "resources/blueprint.h"
#include "resources/tests/model_test_support.h"
#include "tools/blueprint_writer.h"
#include "tools/chunk_builder.h"

namespace {

constexpr uint32_t kBullet = 0x1001u;          // base type
constexpr uint32_t kArmourPiercing = 0x1002u;  // derives from kBullet
constexpr uint32_t kHollowPoint = 0x1003u;     // derives from kBullet
constexpr uint32_t kFire = 0x1004u;            // no parent
constexpr uint32_t kPlate = 0x2001u;           // armour: bullet 0.5, armour piercing 0.9
constexpr uint32_t kBare = 0x2002u;            // armour naming nothing of these

BlueprintWriterProperty Set(uint32_t key, uint32_t parent, std::vector<AttribWriterEntry> entries) {
  BlueprintWriterProperty p;
  p.key = p.set.key = key;
  p.set.parentKey = parent;
  p.set.entries = std::move(entries);
  return p;
}

class DamageScaleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    BlueprintWriterBlueprint types;
    types.key = kDamageTypeBlueprint;
    types.properties = {Set(kBullet, 0, {}), Set(kArmourPiercing, kBullet, {}), Set(kHollowPoint, kBullet, {}),
                        Set(kFire, 0, {})};
    BlueprintWriterBlueprint armour;
    armour.key = kArmourClassBlueprint;
    armour.properties = {Set(kPlate, 0,
                             {AttribWriterEntry::Make(kBullet, AttribWriterValue::Float(0.5f)),
                              AttribWriterEntry::Make(kArmourPiercing, AttribWriterValue::Float(0.9f))}),
                         Set(kBare, 0, {AttribWriterEntry::Make(0x7777u, AttribWriterValue::Float(3.0f))})};
    ChunkBuilder b;
    BlueprintWriter_WriteChunk(b, 3, false, {types, armour});
    ASSERT_TRUE(LoadBuilt(b, [](const ChunkHeader& h, ChunkReader* r) { return Blueprint_HandleChunk(h, r); }));
  }
  void TearDown() override {
    NetGame_End();
    Blueprints_ReleaseAll();
  }
};

TEST_F(DamageScaleTest, ArmourScalesATypeByTheNearestEntryOfItsChain) {
  struct Case {
    uint32_t armour, type;
    float scale;
  } cases[] = {
      {kPlate, kBullet, 0.5f},          // armour naming the base type
      {kPlate, kHollowPoint, 0.5f},     // a derived type inherits the base entry
      {kPlate, kArmourPiercing, 0.9f},  // a derived override wins
      {kPlate, kFire, 1.0f},            // armour without an entry for the type
      {kBare, kBullet, 1.0f},
      {0, kBullet, 1.0f},               // no armour
      {0x5555u, kBullet, 1.0f},         // an armour class that does not exist
      {kPlate, 0x9999u, 0.0f},          // an unknown damage type deals nothing
      {kPlate, 0, 0.0f},
      {0, 0, 0.0f},
  };
  for (const Case& c : cases)
    EXPECT_FLOAT_EQ(DamageScale_Get(c.armour, c.type), c.scale) << std::hex << c.armour << " " << c.type;
  // A target that is neither an entity body nor a container has no armour.
  EXPECT_FLOAT_EQ(DamageScale_GetForTarget(4242, kBullet), 1.0f);
  EXPECT_FLOAT_EQ(DamageScale_GetForTarget(4242, 0x9999u), 0.0f);
}

TEST_F(DamageScaleTest, ApplyScalesFirstAndFailsWithoutAPoolOrATarget) {
  DamageRecord r;
  DamageRecord_Clear(&r);
  DamageRecord_SetTarget(&r, 4242);
  DamageRecord_SetDamageType(&r, 0);
  DamageRecord_SetAmount(&r, 40.0f);
  EXPECT_FALSE(DamageRecord_Apply(&r));  // no message pool
  EXPECT_FLOAT_EQ(DamageRecord_Amount(r), 0.0f);  // damage type 0 arrives with amount 0

  ASSERT_TRUE(NetGame_Begin([](NetMessage*) { return true; }));
  DamageRecord_SetDamageType(&r, kBullet);
  DamageRecord_SetAmount(&r, 40.0f);
  EXPECT_FALSE(DamageRecord_Apply(&r));  // no such target, after scaling
  EXPECT_FLOAT_EQ(DamageRecord_Amount(r), 40.0f);
}

TEST_F(DamageScaleTest, ARawDamageMessageIsTakenOnlyFromThisMachine) {
  GameType_SetSinglePlayer(true);
  DamageRecord r;
  DamageRecord_Clear(&r);
  DamageRecord_SetTarget(&r, 4242);
  std::vector<uint8_t> bytes(kDamageBufferMax);
  bytes.resize(DamageFamily_Encode(kDamageFamilyDamage, &r, false, bytes.data(), uint32_t(bytes.size())));
  NetMessage m{};
  m.type = kGameMsgDamageRaw;
  m.payload = bytes.data();
  m.payloadLength = uint16_t(bytes.size());
  GameWeaponService weapons;
  m.sender = 4;
  EXPECT_FALSE(weapons.DamageMessage_Receive(&m));
  m.sender = kNetMachineLocal;
  EXPECT_TRUE(weapons.DamageMessage_Receive(&m));
  m.payloadLength = uint16_t(bytes.size() - 1);  // a raw payload of another size
  EXPECT_FALSE(weapons.DamageMessage_Receive(&m));
  GameType_Reset();
}

}  // namespace

namespace {

struct OwnerDouble : public NetService {
  uint32_t OwnerMachineOf(uint32_t entityId) override { return entityId == 12 ? 4u : 7u; }
};

TEST(AreaDamageRequestReceive, OnlyTheHostRunsSoundRequestsFromTheInstigatorsMachine) {
  ASSERT_TRUE(NetGame_Begin([](NetMessage*) { return true; }));
  OwnerDouble owners;
  NetService_Install(&owners);
  NetGame* game = NetGame_Get();
  game->networked = true;
  game->host = true;
  game->localPlayerId = 1;
  const float inf = INFINITY, nan = NAN;
  struct Case {
    bool host;
    uint16_t type;
    uint32_t sender;
    float inner, outer, amount;
    bool accepted;
  } cases[] = {
      {true, kGameMsgAreaDamagePacked, 4, 1.0f, 5.0f, 50.0f, true},                  // the instigator's machine
      {true, kGameMsgAreaDamagePacked, kNetMachineLocal, 1.0f, 5.0f, 50.0f, true},   // made here
      {true, kGameMsgAreaDamagePacked, 7, 1.0f, 5.0f, 50.0f, false},                 // another member
      {false, kGameMsgAreaDamagePacked, 4, 1.0f, 5.0f, 50.0f, false},                // not the host
      {true, kGameMsgAreaDamageRaw, 4, 1.0f, 5.0f, 50.0f, false},                 // raw form from elsewhere
      {true, kGameMsgAreaDamagePacked, 4, 5.0f, 1.0f, 50.0f, false},                 // inner above outer
      // Values the packed floats cannot carry, in this machine's raw form.
      {true, kGameMsgAreaDamageRaw, kNetMachineLocal, 1.0f, inf, 50.0f, false},
      {true, kGameMsgAreaDamageRaw, kNetMachineLocal, nan, 5.0f, 50.0f, false},
      {true, kGameMsgAreaDamageRaw, kNetMachineLocal, 1.0f, 5.0f, nan, false},
      {true, kGameMsgAreaDamageRaw, kNetMachineLocal, 1.0f, 5.0f, 50.0f, true},
      {true, kGameMsgAreaDamagePacked, 4, 0.0f, 0.0f, 50.0f, true},                  // a point explosion
  };
  for (const Case& c : cases) {
    game->host = c.host;
    AreaDamageRequest a;
    a.base.instigator = 12;
    a.base.amount = c.amount;
    a.innerRadius = c.inner;
    a.outerRadius = c.outer;
    const bool packed = c.type == kGameMsgAreaDamagePacked;
    std::vector<uint8_t> bytes(kDamageBufferMax);
    bytes.resize(DamageFamily_Encode(kDamageFamilyArea, &a, packed, bytes.data(), uint32_t(bytes.size())));
    NetMessage m{};
    m.type = c.type;
    m.sender = c.sender;
    m.payload = bytes.data();
    m.payloadLength = uint16_t(bytes.size());
    AreaDamageRequest back;
    EXPECT_EQ(AreaDamageRequest_Receive(&m, &back), c.accepted)
        << c.host << " " << c.type << " " << c.sender << " " << c.inner << " " << c.outer << " " << c.amount;
  }
  NetService_Install(nullptr);
  NetGame_End();
}

}  // namespace
