// The projectile's body: the create record from the host, the attachment
// messages, the registry the camera searches and the class row.
#include <gtest/gtest.h>

#include <cstring>

#include "game/entities/base/tests/game_entity_test_support.h"
#include "game/weapons/projectiles/projectile_body.h"
#include "game/weapons/projectiles/projectile_def.h"
#include "game/weapons/projectiles/projectile_messages.h"
#include "network/base/net_game.h"
#include "resources/blueprint.h"

namespace {

class ProjectileBodyTest : public GameEntitiesTest {
 protected:
  void SetUp() override {
    GameEntitiesTest::SetUp();
    CorvaneEntityClasses_AddRows(&Projectiles_RegisterClasses);
    StartGame();
    NetGame* game = NetGame_Get();
    game->networked = true;
    game->host = false;
    game->hostPlayerId = 1;
    game->localPlayerId = 4;
  }
  void TearDown() override {
    GameEntitiesTest::TearDown();
    ProjectileDefCache_Clear();
  }
  std::vector<uint8_t> Record(EntityGuid owner, uint32_t defId, EntityGuid attach, float x) {
    ProjectileCreateFields f;
    std::memset(f.transform, 0, 80);
    const float head[7] = {0, 0, 0, 1, x, 2, 3};
    std::memcpy(f.transform, head, sizeof(head));
    std::memcpy(f.transform + 72, &defId, 4);
    f.ownerId = owner;
    f.launched = 1;
    f.blueprintKey = kProjectileBlueprintKey;
    f.defId = defId;
    f.attachId = attach;
    std::vector<uint8_t> bytes(kProjectileCreateBytes);
    ProjectileCreateRecord_Fill(bytes.data(), f);
    return bytes;
  }
};

TEST_F(ProjectileBodyTest, TheClassRowMakesBodiesThatTheRegistryFindsById) {
  const RuntimeClassEntry* row = EntityRegistry_FindRuntime(kProjectileClassId);
  ASSERT_NE(row, nullptr);
  EXPECT_EQ(row->createOn152, &GenericProjectileBody_Create);
  const EntityClassEntry* entity = EntityRegistry_FindEntity(kProjectileClassId);
  ASSERT_NE(entity, nullptr);
  EXPECT_EQ(entity->buildNetDescriptor, &ProjectileNetDesc_Create);

  auto* b = Keep(new GenericProjectileBody(10000050));
  EXPECT_EQ(GenericProjectile_FindById(10000050), b);
  EXPECT_EQ(GenericProjectile_FindById(10000051), nullptr);
  made_.pop_back();
  delete b;
  EXPECT_EQ(GenericProjectile_FindById(10000050), nullptr);
}

TEST_F(ProjectileBodyTest, TheCreateRecordIsTakenFromTheHostOnly) {
  auto* b = Keep(new GenericProjectileBody(10000060));
  std::vector<uint8_t> bytes = Record(5000, 0x4242u, 77, 1.0f);
  b->HandleMessage(Msg(152, 10000060, bytes.data(), uint32_t(bytes.size()), 3, kProjectileClassId));
  EXPECT_EQ(b->ownerId, kEntityGuidNone);  // a stranger's record changes nothing
  EXPECT_EQ(b->def, nullptr);
  b->HandleMessage(Msg(152, 10000060, bytes.data(), uint32_t(bytes.size()), 1, kProjectileClassId));
  EXPECT_EQ(b->ownerId, 5000u);
  EXPECT_EQ(b->attachId, 77u);
  EXPECT_EQ(b->launched, 1);
  ASSERT_NE(b->def, nullptr);
  EXPECT_EQ(b->def->defId, 0x4242u);
  EXPECT_EQ(b->def->shapeKind, 4);  // no blueprint in this test
  // A short record is dropped whole.
  std::vector<uint8_t> fresh = Record(6000, 0x4242u, 78, 1.0f);
  b->HandleMessage(Msg(152, 10000060, fresh.data(), 100, 1, kProjectileClassId));
  EXPECT_EQ(b->ownerId, 5000u);
}

TEST_F(ProjectileBodyTest, AttachToNoParentClearsTheKeyAndDetachOfAFreeBodyIsHandled) {
  auto* b = Keep(new GenericProjectileBody(10000070));
  const uint32_t none[2] = {kEntityGuidNone, 9};
  EXPECT_TRUE(b->HandleMessage(Msg(179, 10000070, none, 8)));
  EXPECT_EQ(b->attachKey, 0u);
  b->attachKey = 5;
  EXPECT_TRUE(b->HandleMessage(Msg(183, 10000070, nullptr, 0)));
  EXPECT_EQ(b->attachKey, 0u);
  EXPECT_FALSE(b->IsAttached());
  // Body hits are the entity's concern: the body takes and ignores them.
  const uint8_t hit[120] = {};
  EXPECT_TRUE(b->HandleMessage(Msg(32857, 10000070, hit, sizeof(hit), 1)));
}

}  // namespace
