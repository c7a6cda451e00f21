// Capture and replay: the messages a host-side Character sends (its state
// 153 and its records 152) are captured as they leave it and replayed, as
// from the host, into a machine that holds no body for it yet; the body
// they make there holds the Character's state.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "foundation/math/matrix3.h"
#include "foundation/time/clock.h"
#include "game/characters/actor/actor_queries.h"
#include "game/characters/character/character_net.h"
#include "game/characters/tests/characters_test_support.h"
#include "network/base/net_game.h"
#include "network/base/net_message.h"

namespace {

// What leaves the host: each routed message kept whole, none delivered.
struct ReplayCapture : NetDeliveryHooks {
  struct Sent {
    uint16_t type, subtype;
    uint32_t destination, target;
    std::vector<uint8_t> payload;
  };
  bool Keep(NetMessage* m) {
    const uint8_t* p = static_cast<const uint8_t*>(m->payload);
    sent.push_back(Sent{m->type, m->subtype, m->destination, m->target, std::vector<uint8_t>(p, p + m->payloadLength)});
    return true;
  }
  bool SendMessage(NetMessage* m) override { return Keep(m); }
  bool DeliverToDestination(NetMessage* m) override { return Keep(m); }
  std::vector<Sent> sent;
};

class CharacterReplayTest : public CharactersTest {
 protected:
  // Routes a captured message as the host's (machine 1) on a client.
  void Replay(const ReplayCapture::Sent& s) {
    NetMessage* m = NetMessage_Alloc(s.type, uint32_t(s.payload.size()), s.subtype, s.payload.data());
    ASSERT_NE(m, nullptr);
    m->destination = s.destination;
    m->target = s.target;
    m->sender = 1;
    NetMessage_Route(m, true, true);
  }
  void BecomeClient() {
    NetGame* game = NetGame_Get();
    game->networked = true;
    game->host = false;
    game->hostPlayerId = 1;
    game->localPlayerId = 4;
  }
  void TearDown() override {
    NetGame* game = NetGame_Get();
    game->networked = false;
    game->host = true;
    game->hostPlayerId = game->localPlayerId = 0;
    Time_SetFixedStep(0.0f);
    CharactersTest::TearDown();
  }
};

TEST_F(CharacterReplayTest, HostMessagesReplayedOnAClientMakeTheBodyWithTheCharactersState) {
  // The host's soldier: placed and turned, wounded, crouching, dressed.
  Character* c = MakeCharacter(5600);
  const Vec3 position{3.0f, -1.0f, 7.5f};
  Matrix3 turned;
  Quat_ToMatrix3(Quat{0.0f, 0.38268343f, 0.0f, 0.92387953f}, &turned);  // 45 degrees about y
  c->SetWorldPosition(position);
  c->SetOrientation(turned);
  c->health = 60.0f;
  c->facing = Vec3{0.6f, 0.0f, 0.8f};
  c->aimOffset = Vec3{0.0f, 0.6f, -0.8f};
  c->postureType = 0;
  c->seatFlags = 0x0012u;
  for (uint32_t i = 0; i < 7; ++i) c->appearanceKeys[i] = 0x2000u + i;

  Time_Init();
  ASSERT_TRUE(Time_SetFixedStep(0.1f));
  ReplayCapture capture;
  NetDeliveryHooks_Install(&capture);
  GameEntity_SendState(c, kEntityGuidNone, true);  // 153: the copy is made from it
  Character_SendCreate(c);                          // 152: the creation record
  // Later the soldier goes prone a step away: a second record.
  const Vec3 moved{4.0f, -1.0f, 8.0f};
  c->SetWorldPosition(moved);
  c->postureType = 1;
  Character_SendCreate(c);
  Delivery_InstallRouteHooks();
  ASSERT_EQ(capture.sent.size(), 3u);
  EXPECT_EQ(capture.sent[0].type, 153);
  EXPECT_EQ(capture.sent[1].type, 152);
  EXPECT_EQ(capture.sent[1].payload.size(), kCharacterCreateRecordBytes);
  ASSERT_EQ(ActorRegistry_Find(5600), nullptr) << "nothing was delivered on the host";

  BecomeClient();
  Replay(capture.sent[0]);
  Actor* a = ActorRegistry_Find(5600);
  ASSERT_NE(a, nullptr) << "the state message makes the body";
  EXPECT_TRUE(Actor_IsAIBody(a));
  EXPECT_EQ(a->stance, 0u);
  EXPECT_EQ(a->appearanceKeys[1], 0x2001u);
  EXPECT_EQ(a->appearanceKeys[3], 0x2003u);
  EXPECT_EQ(a->rankKey, 0x2005u);
  EXPECT_EQ(a->elementsKey, 0x2006u);
  EXPECT_EQ(a->spawnFlags & 0x1FFFu, 0x0012u);

  // The records arrive a frame apart.
  Replay(capture.sent[1]);
  Time_EndFrame();
  Replay(capture.sent[2]);
  Time_EndFrame();
  EXPECT_EQ(a->GetHealth(), 60.0f) << "the record's health, not a field at another offset";
  EXPECT_EQ(a->stance, 1u) << "the later record's posture";
  const Vec3 at = a->GetPosition();
  EXPECT_NEAR(at.x, moved.x, 1e-3f);
  EXPECT_NEAR(at.y, moved.y, 1e-3f);
  EXPECT_NEAR(at.z, moved.z, 1e-3f);
  const Vec3 forward = Matrix3_Column(a->GetOrientation(), 2);
  EXPECT_NEAR(forward.x, 0.70710678f, 1e-3f);
  EXPECT_NEAR(forward.z, 0.70710678f, 1e-3f);
  EXPECT_NEAR(a->aimPoint.y, 0.6f, 1e-2f);
  EXPECT_NEAR(a->aimPoint.z, -0.8f, 1e-2f) << "z rebuilt with its sign";
}

}  // namespace
