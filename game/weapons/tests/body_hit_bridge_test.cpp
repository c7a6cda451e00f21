// A body's damage message read back through the weapons: the body-hit
// record's damage record reaches the body's reaction, and its death when
// the hit took the last of its health.
#include <gtest/gtest.h>

#include <vector>

#include "game/flow/services/damage_record.h"
#include "game/entities/base/game_entity_body.h"
#include "game/flow/game_message_kinds.h"
#include "game/weapons/damage/damage_records.h"
#include "game/weapons/game_weapons.h"
#include "network/base/net_message.h"
#include "animation/services/game_weapons_hands.h"
#include "game/flow/services/game_weapons_module.h"
#include "game/flow/services/game_weapons_damage_records.h"
#include "animation/services/game_weapons_holders.h"
#include "game/characters/services/game_weapons_slots.h"
#include "game/characters/services/game_weapons_pickups.h"
#include "game/characters/services/game_weapons_item_state.h"
#include "game/characters/services/game_weapons_item_control.h"
#include "game/characters/services/game_weapons_sights.h"
#include "game/characters/services/game_weapons_item_bodies.h"
#include "game/weapons/services/game_weapons_combat.h"
#include "game/characters/services/game_weapons_projectiles.h"

namespace {

// Feeds body-hit messages straight to GameEntityBody_HandleMessage and checks what the body
// reports back. HitBody keeps its reactions in vectors, while HitMessage encodes a BodyHitRecord
// and wraps the bytes in a NetMessage, so a test fills a record, makes a body, sends the message
// and reads the vectors. One test runs the raw and packed forms through a wound, a death and a hit
// on the dead body; the other runs health sent by another machine. Both install a service that
// lives on their own stack and install null again before they return.
class HitBody : public GameEntityBody {
 public:
  using GameEntityBody::GameEntityBody;
  // Pushes to both vectors together, so lethals[i] belongs to damaged[i]. The record is copied and
  // stays readable after the message is gone.
  void OnDamaged(const DamageRecord& record, bool lethal) override {
    damaged.push_back(record);
    lethals.push_back(lethal);
  }
  void OnKilled(const DamageRecord& record) override { killed.push_back(record); }
  std::vector<DamageRecord> damaged, killed;
  std::vector<bool> lethals;
};

// message.payload points into bytes, so the message is usable while this object lives; a copy's
// payload would still point into the first object's buffer.
struct HitMessage {
  std::vector<uint8_t> bytes;
  NetMessage message{};
  // This machine's own record unless another machine is named.
  HitMessage(const BodyHitRecord& h, bool packed, uint32_t sender = kNetMachineLocal) {
    bytes.resize(kDamageBufferMax);
    // The buffer is first opened to the maximum so the encoder has room, then cut to the length it
    // returns, which becomes payloadLength.
    bytes.resize(DamageFamily_Encode(kDamageFamilyBodyHit, &h, packed, bytes.data(), uint32_t(bytes.size())));
    message.sender = sender;
    message.type = packed ? kGameMsgBodyHitPacked : kGameMsgBodyHitRaw;
    // Taken after the last resize, because a resize that reallocates would leave the pointer
    // dangling.
    message.payload = bytes.data();
    message.payloadLength = uint32_t(bytes.size());
  }
};

TEST(BodyHitBridge, TheBodyReactsToTheRecordItCarriesAndDiesOfTheLastHit) {
  GameWeaponService weapons;
  GameWeaponsHands_Install(&weapons);
  GameWeaponsModule_Install(&weapons);
  GameWeaponsDamageRecords_Install(&weapons);
  GameWeaponsHolders_Install(&weapons);
  GameWeaponsSlots_Install(&weapons);
  GameWeaponsPickups_Install(&weapons);
  GameWeaponsItemState_Install(&weapons);
  GameWeaponsItemControl_Install(&weapons);
  GameWeaponsSights_Install(&weapons);
  GameWeaponsItemBodies_Install(&weapons);
  GameWeaponsCombat_Install(&weapons);
  GameWeaponsProjectiles_Install(&weapons);
  BodyHitRecord h;
  h.hit.base.instigator = 12;
  h.hit.base.damageType = 0x77u;
  h.amount2 = 30.0f;
  h.target = 9900;
  h.partKey = 4;
  h.hitZone = 2;
  h.hitZone2 = 2;
  h.impulse = 6.0f;
  h.hit.direction[1] = 1.0f;
  h.flagA = 1;
  h.flagC = 1;
  // A new body for each form keeps the counts and indices below starting from zero.
  for (bool packed : {false, true}) {
    HitBody* body = new HitBody(2, 9900);
    body->health = 50.0f;
    HitMessage hit(h, packed);
    EXPECT_TRUE(GameEntityBody_HandleMessage(body, &hit.message));
    ASSERT_EQ(body->damaged.size(), 1u) << "packed " << packed;
    const DamageRecord& r = body->damaged[0];
    EXPECT_EQ(DamageRecord_Instigator(r), 12u);
    if (!packed) {
      EXPECT_EQ(DamageRecord_DamageType(r), 0x77u) << "packed, a type travels as its table index";
    }
    EXPECT_NEAR(DamageRecord_Amount(r), 30.0f, 0.05f);
    EXPECT_EQ(DamageRecord_Target(r), 9900u);
    EXPECT_EQ(DamageRecord_HitPart(r), 4);
    EXPECT_EQ(DamageRecord_HitZone(r), 2);
    EXPECT_NEAR(DamageRecord_Direction(r).y, 1.0f, 1e-3f);
    EXPECT_TRUE(r.bytes[0] && r.bytes[4] && !r.bytes[3]);
    EXPECT_FALSE(body->lethals[0]);
    EXPECT_TRUE(body->killed.empty());

    // The same message is sent again with the health at 0. At 50 the hit of 30 was a wound; now it
    // is the killing one.
    body->health = 0.0f;
    EXPECT_TRUE(GameEntityBody_HandleMessage(body, &hit.message));
    ASSERT_EQ(body->damaged.size(), 2u);
    EXPECT_TRUE(body->lethals[1]);
    // A lethal hit reaches both callbacks: OnDamaged with lethal set, then one entry here from
    // OnKilled.
    EXPECT_EQ(body->killed.size(), 1u);
    // Dead now: a further hit only shows its effect.
    EXPECT_TRUE(GameEntityBody_HandleMessage(body, &hit.message));
    // The third message is still reported as handled, but the count stays at 2.
    EXPECT_EQ(body->damaged.size(), 2u);
    delete body;
  }
  // A raw payload of neither record's size reaches no reaction.
  HitBody* body = new HitBody(2, 9901);
  body->health = 50.0f;
  uint8_t junk[7] = {};
  NetMessage m{};
  m.type = kGameMsgBodyHitRaw;
  m.payload = junk;
  m.payloadLength = sizeof junk;
  // The return value is left unchecked; the test is about the missing reaction.
  GameEntityBody_HandleMessage(body, &m);
  EXPECT_TRUE(body->damaged.empty());
  delete body;
  // The services were given the address of a local, so each is cleared before it goes out of
  // scope.
  GameWeaponsHands_Install(nullptr);
  GameWeaponsModule_Install(nullptr);
  GameWeaponsDamageRecords_Install(nullptr);
  GameWeaponsHolders_Install(nullptr);
  GameWeaponsSlots_Install(nullptr);
  GameWeaponsPickups_Install(nullptr);
  GameWeaponsItemState_Install(nullptr);
  GameWeaponsItemControl_Install(nullptr);
  GameWeaponsSights_Install(nullptr);
  GameWeaponsItemBodies_Install(nullptr);
  GameWeaponsCombat_Install(nullptr);
  GameWeaponsProjectiles_Install(nullptr);
}

// A copy of the body on a machine that did not decide the hit takes the
// health the record carries, unless a later state came first: a death
// decided on the host is a death there too.
TEST(BodyHitBridge, ACopyTakesTheHealthTheDecidingMachineSent) {
  GameWeaponService weapons;
  GameWeaponsDamageRecords_Install(&weapons);
  struct Row {
    float sent, before, time, healthTime;
    bool lethal;
    float after;
  };
  // A message time of 2 against a healthTime of 1 is newer, so the sent health wins; 1 against 2
  // is older, so the body keeps its 80 and lives although 0 was sent.
  const Row rows[] = {
      {0.0f, 80.0f, 2.0f, 1.0f, true, 0.0f},    // the host's kill
      {20.0f, 80.0f, 2.0f, 1.0f, false, 20.0f},  // a wound
      {0.0f, 80.0f, 1.0f, 2.0f, false, 80.0f},  // older than the body's last state
  };
  for (const Row& r : rows) {
    BodyHitRecord h;
    h.target = 9902;
    h.health = r.sent;
    // Taking 60 from 80 would leave 20 in every row; the results of 0 and 80 show that the health
    // does not come from the amount.
    h.amount2 = 60.0f;
    HitBody* body = new HitBody(2, 9902);
    body->health = r.before;
    body->healthTime = r.healthTime;
    // Sender 0 makes this another machine's message. The constructor leaves the time at zero, so
    // it is set on the next line.
    HitMessage hit(h, true, 0);
    hit.message.time = r.time;
    EXPECT_TRUE(GameEntityBody_HandleMessage(body, &hit.message));
    // The outdated row gets its reaction too; what it loses is the health and the death.
    ASSERT_EQ(body->damaged.size(), 1u) << "sent " << r.sent;
    EXPECT_EQ(body->lethals[0], r.lethal) << "sent " << r.sent << " at " << r.time;
    EXPECT_EQ(body->killed.size(), r.lethal ? 1u : 0u);
    EXPECT_FLOAT_EQ(body->health, r.after) << "sent " << r.sent << " at " << r.time;
    delete body;
  }
  GameWeaponsDamageRecords_Install(nullptr);
}

}  // namespace
