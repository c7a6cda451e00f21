// Projectile definitions, the projectile's records on the wire and the
// entity's fuse, contact and spin decisions.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "foundation/streams/attrib_set.h"
#include "foundation/text/name_hash.h"
#include "game/weapons/projectiles/projectile_def.h"
#include "game/weapons/projectiles/projectile_logic.h"
#include "game/weapons/projectiles/projectile_messages.h"
#include "network/base/net_game.h"
#include "network/base/net_message.h"
#include "game/weapons/tests/projectile_test_support.h"
#include "resources/blueprint.h"
#include "resources/tests/model_test_support.h"
#include "tools/blueprint_writer.h"
#include "tools/chunk_builder.h"

namespace {

// Exercises projectile code at three levels: definitions read from a blueprint into a cache,
// records written to bytes and accepted back, and the logic state that is stepped by hand and
// answers with an action. The fixture loads three definitions before each test and drops the cache
// and blueprints after it, as both are shared between tests. A fourth id is never loaded, so it
// stands for a definition without a blueprint. The wire tests add a network game with fixed
// players on top, so that acceptance can depend on who sent a message.
constexpr uint32_t kDefGrenade = 0x4242u, kSticky = 0x4343u, kPlainProjectile = 0x4444u, kMissing = 0x4545u;

AttribWriterEntry DefFloat(uint32_t key, float v) { return AttribWriterEntry::Make(key, AttribWriterValue::Float(v)); }

void LoadProjectiles() {
  // Several grenade values lie outside their range, so the clamping test has something to clamp:
  // 1.5 must come out as 1 and -2 as 0. The plain projectile has an entry with no values, which is
  // a different case from having no entry at all.
  ProjectileTest_LoadDefinitions(
      {{kDefGrenade,
        {DefFloat(0xF84C91C1u, -90.0f), DefFloat(0xEB32B7D3u, 90.0f), DefFloat(0xD97F79B9u, 1.5f),
         DefFloat(0xAB1486FAu, -2.0f), DefFloat(NameHash_Compute("Timer"), 3.0f), DefFloat(0x35E1B465u, 0.5f),
         AttribWriterEntry::Make(0x181F8800u, AttribWriterValue::Bool(true))}},
       {kSticky,
        {AttribWriterEntry::Make(NameHash_Compute("ImpactType"), AttribWriterValue::Int(1)),
         DefFloat(0xFA448933u, 2.0f), DefFloat(0x0ACE07EDu, 30.0f)}},
       {kPlainProjectile, {}}});
}

class ProjectileTest : public ::testing::Test {
 protected:
  // A failed load is a fatal failure inside a helper, which returns from that helper only; gtest
  // then skips the test body but still runs TearDown.
  void SetUp() override { LoadProjectiles(); }
  void TearDown() override {
    // Definitions go before the blueprints because their getters read blueprint data. Leaving
    // either behind would let one test's values show up in the next.
    ProjectileDefCache_Clear();
    Blueprints_ReleaseAll();
  }
  // The same number serves as cache id and as property key in the blueprint. A miss creates the
  // definition, so calling this can change the cache count.
  ProjectileDef* Def(uint32_t id) { return ProjectileDefCache_Get(id, kProjectileBlueprintKey, id); }
};

// ---- definitions -------------------------------------------------------------------

TEST_F(ProjectileTest, TheCacheKeepsOneDefinitionPerIdAndRefusesCreationWhileWalked) {
  ProjectileDef* a = Def(kDefGrenade);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(Def(kDefGrenade), a);
  // Still one, since the second request returned the first pointer instead of adding an entry.
  EXPECT_EQ(ProjectileDefCache_Count(), 1u);
  ProjectileDefCache_BeginWalk();
  EXPECT_EQ(Def(kPlainProjectile), nullptr);  // refused while walked
  EXPECT_EQ(Def(kDefGrenade), a);     // found ones are still found
  ProjectileDefCache_EndWalk();
  // The refusal during the walk is not remembered: the same id can be created as soon as the walk
  // ends.
  EXPECT_NE(Def(kPlainProjectile), nullptr);
  EXPECT_EQ(ProjectileDefCache_Count(), 2u);
  ProjectileDefCache_Clear();
  EXPECT_EQ(ProjectileDefCache_Count(), 0u);
  // Asks with Find, which does not create; Get would simply build the definition again and hide
  // whether Clear worked.
  EXPECT_EQ(ProjectileDefCache_Find(kDefGrenade), nullptr);
}

TEST_F(ProjectileTest, BlueprintValuesAreConvertedAndClamped) {
  const ProjectileDef* d = Def(kDefGrenade);
  ASSERT_NE(d, nullptr);
  // Angles are written in degrees and kept in radians: 90 * pi / 180 = 1.5707964.
  EXPECT_FLOAT_EQ(d->maxPitch, 1.5707964f);
  EXPECT_FLOAT_EQ(d->minPitch, -1.5707964f);
  EXPECT_FLOAT_EQ(d->bounce, 1.0f);
  EXPECT_FLOAT_EQ(d->friction, 0.0f);
  EXPECT_FLOAT_EQ(d->timer, 3.0f);
  EXPECT_TRUE(ProjectileDef_GetFlag3(d));
  ASSERT_TRUE(d->hasBox);
  // One half extent of 0.5 gives a box from -0.5 to 0.5 around the origin.
  EXPECT_FLOAT_EQ(d->box.box.minX, -0.5f);
  EXPECT_FLOAT_EQ(d->box.box.maxZ, 0.5f);
}

TEST_F(ProjectileTest, DefaultsApplyForAbsentPropertiesAndAMissingBlueprintGivesShapeKind4) {
  const ProjectileDef* bare = Def(kPlainProjectile);
  const ProjectileDef* missing = Def(kMissing);
  ASSERT_NE(bare, nullptr);
  // An id without a blueprint still yields a usable definition, so a non-null result does not
  // prove that the blueprint exists. The shape kind is what tells the two apart here: 0 for an
  // empty entry, 4 for none.
  ASSERT_NE(missing, nullptr);
  EXPECT_EQ(bare->shapeKind, 0);
  EXPECT_EQ(missing->shapeKind, 4);
  for (const ProjectileDef* d : {bare, missing}) {
    EXPECT_FLOAT_EQ(d->outerRadius, 10.0f);
    EXPECT_FLOAT_EQ(d->extraValue2, 1000.0f);
    EXPECT_FLOAT_EQ(d->bounce, 0.2f);
    EXPECT_FLOAT_EQ(d->maxSpeedAfterContact, 5.0f);
    EXPECT_FLOAT_EQ(d->throwSpeed, 20.0f);
    EXPECT_FLOAT_EQ(d->launchPitchOffset, 0.2498f);
    EXPECT_FLOAT_EQ(d->animPitchLimit[2], 3.1415927f);
    EXPECT_FLOAT_EQ(ProjectileDef_GetTimer(d), 5.0f);
    EXPECT_FALSE(d->hasBox);
    EXPECT_FALSE(ProjectileDef_GetFlag3(d));
  }
  EXPECT_EQ(ProjectileDef_GetShapeKind(missing), 4);
}

TEST_F(ProjectileTest, GettersSeeABlueprintEditTheCachedFieldDoesNot) {
  ProjectileDef* d = Def(kDefGrenade);
  ASSERT_NE(d, nullptr);
  const AttribSet* s = Blueprint_FindProperty(kProjectileBlueprintKey, kDefGrenade);
  ASSERT_NE(s, nullptr);
  const AttribEntry* timer = AttribSet_FindEntry(s, NameHash_Compute("Timer"), false);
  const AttribEntry* half = AttribSet_FindEntry(s, 0x35E1B465u, false);
  ASSERT_NE(timer, nullptr);
  ASSERT_NE(half, nullptr);
  // Writes through const into the loaded blueprint itself. The change lasts until TearDown
  // releases the blueprints, and SetUp loads fresh ones for the next test.
  AttribValue_SetFloat(&const_cast<AttribEntry*>(timer)->value, 7.0f);
  AttribValue_SetFloat(&const_cast<AttribEntry*>(half)->value, 2.0f);
  // The getter looks the value up again and sees 7, while the field keeps the 3 copied at
  // creation. Code that must follow edits has to use the getter.
  EXPECT_FLOAT_EQ(ProjectileDef_GetTimer(d), 7.0f);
  EXPECT_FLOAT_EQ(d->timer, 3.0f);
  const BoxVolume* box = ProjectileDef_GetBox(d);
  ASSERT_NE(box, nullptr);
  EXPECT_FLOAT_EQ(box->box.maxY, 2.0f);
}

// ---- records on the wire ----------------------------------------------------------

class ProjectileWireTest : public ProjectileTest {
 protected:
  void SetUp() override {
    ProjectileTest::SetUp();
    ASSERT_TRUE(NetGame_Begin([](NetMessage*) { return true; }));
    NetGame_Get()->networked = true;
    NetGame_Get()->hostPlayerId = 1;
    NetGame_Get()->localPlayerId = 1;
    // Player 7 owns entity 5000 and player 1, the host, owns everything else. The sender numbers
    // in the tests below rely on this split.
    NetGame_Get()->ownerOf = [](uint32_t guid) { return guid == 5000 ? 7u : 1u; };
    NetGame_Get()->machineOf = [](uint32_t player) { return int32_t(player); };  // owner N plays on machine N
  }
  void TearDown() override {
    // Undone in the reverse order of SetUp, so the network game ends while the definitions still
    // exist.
    NetGame_End();
    ProjectileTest::TearDown();
  }
  // The message points into the caller's vector and copies its length now. The vector must outlive
  // the message, and after a resize a new message has to be made.
  NetMessage Msg(uint16_t type, std::vector<uint8_t>& bytes, uint32_t sender) {
    NetMessage m{};
    m.type = type;
    m.payload = bytes.data();
    m.payloadLength = uint16_t(bytes.size());
    m.sender = sender;
    return m;
  }
};

TEST_F(ProjectileWireTest, TheCreateRecordRoundTripsAndComesOnlyFromTheHostWithFiniteValues) {
  ProjectileCreateFields f;
  std::memset(f.transform, 0, 80);
  const float rotation[4] = {0, 0, 0, 1};
  // An identity rotation fills the first 16 bytes; the other 64 bytes of the transform stay zero,
  // which counts as finite.
  std::memcpy(f.transform, rotation, 16);
  f.ownerId = 5000;
  f.damageScale = 0.5f;
  f.launched = 1;
  f.blueprintKey = kProjectileBlueprintKey;
  f.defId = kDefGrenade;
  f.attachId = 77;
  std::vector<uint8_t> bytes(kProjectileCreateBytes);
  ProjectileCreateRecord_Fill(bytes.data(), f);
  uint32_t word;
  // Reads the raw bytes, because a round trip alone would not notice if writer and reader moved
  // the field together.
  std::memcpy(&word, bytes.data() + 96, 4);
  EXPECT_EQ(word, kDefGrenade);
  ProjectileCreateFields out;
  NetMessage host = Msg(152, bytes, 1);
  ASSERT_TRUE(ProjectileCreateRecord_Accept(&host, &out));
  EXPECT_EQ(out.ownerId, 5000u);
  EXPECT_FLOAT_EQ(out.damageScale, 0.5f);
  EXPECT_EQ(out.launched, 1);
  EXPECT_EQ(out.blueprintKey, kProjectileBlueprintKey);
  EXPECT_EQ(out.defId, kDefGrenade);
  EXPECT_EQ(out.attachId, 77u);

  // The bytes are the ones just accepted; only the sender differs, and 7 is not the host.
  NetMessage stranger = Msg(152, bytes, 7);
  EXPECT_FALSE(ProjectileCreateRecord_Accept(&stranger, &out));
  // Cut at 100, directly after the definition id in bytes 96 to 99, so the rest of the record is
  // gone.
  std::vector<uint8_t> shortBytes(bytes.begin(), bytes.begin() + 100);
  NetMessage shortMsg = Msg(152, shortBytes, 1);
  EXPECT_FALSE(ProjectileCreateRecord_Accept(&shortMsg, &out));
  for (uint32_t offset : {0u, 16u, 28u, 84u}) {
    // Each round starts from the valid bytes, so exactly one float is bad and a failure points at
    // its offset.
    std::vector<uint8_t> bad = bytes;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    std::memcpy(bad.data() + offset, &nan, 4);
    NetMessage m = Msg(152, bad, 1);
    EXPECT_FALSE(ProjectileCreateRecord_Accept(&m, &out)) << offset;
  }
}

TEST_F(ProjectileWireTest, ThrowRequestsAndLaunchesAreCheckedBeforeUse) {
  // Damage scale and rotation keep their defaults, so the first accept also requires those
  // defaults to be valid.
  ThrowRequest r;
  r.position = {1, 2, 3};
  r.defId = kDefGrenade;
  r.launched = 1;
  r.fuseZero = 1;
  std::vector<uint8_t> bytes(kThrowRequestBytes);
  ThrowRequest_Write(bytes.data(), r);
  ThrowRequest out;
  // Sender 7 is accepted because ownerOf(5000) gives 7; sender 9 below presents the same bytes and
  // is refused.
  NetMessage owner = Msg(kMsgThrowRequest, bytes, 7);
  ASSERT_TRUE(ThrowRequest_Accept(&owner, 5000, &out));
  EXPECT_EQ(out.defId, kDefGrenade);
  EXPECT_EQ(out.launched, 1);
  EXPECT_EQ(out.fuseZero, 1);
  EXPECT_FLOAT_EQ(out.position.z, 3.0f);
  NetMessage other = Msg(kMsgThrowRequest, bytes, 9);
  EXPECT_FALSE(ThrowRequest_Accept(&other, 5000, &out));

  struct Case {
    const char* what;
    float scale;
    uint32_t defId;
    Quat rotation;
  } cases[] = {{"scale above 1", 1.5f, kDefGrenade, Quat{0, 0, 0, 1}},
               {"nan scale", std::numeric_limits<float>::quiet_NaN(), kDefGrenade, Quat{0, 0, 0, 1}},
               {"no such definition", 1.0f, kMissing, Quat{0, 0, 0, 1}},
               {"no orientation", 1.0f, kDefGrenade, Quat{0, 0, 0, 0}}};
  // Each case spoils one value of the good request. NaN needs its own case because every ordered
  // comparison with it is false, so a check such as "scale > 1" would let it through.
  for (const Case& c : cases) {
    ThrowRequest bad = r;
    bad.damageScale = c.scale;
    bad.defId = c.defId;
    bad.rotation = c.rotation;
    ThrowRequest_Write(bytes.data(), bad);
    NetMessage m = Msg(kMsgThrowRequest, bytes, 7);
    EXPECT_FALSE(ThrowRequest_Accept(&m, 5000, &out)) << c.what;
  }

  ProjectileLaunch l;
  l.projectileId = 10000001;
  l.velocity = {0, -3, 20};
  l.fuse = 2.5f;
  std::vector<uint8_t> lb(kProjectileLaunchBytes);
  ProjectileLaunch_Write(lb.data(), l);
  ProjectileLaunch lo;
  // A launch, like a throw request, is accepted here from the owner of entity 5000, not from the
  // host.
  NetMessage launch = Msg(kMsgProjectileLaunch, lb, 7);
  ASSERT_TRUE(ProjectileLaunch_Accept(&launch, 5000, &lo));
  EXPECT_EQ(lo.projectileId, 10000001u);
  EXPECT_FLOAT_EQ(lo.velocity.z, 20.0f);
  EXPECT_FLOAT_EQ(lo.fuse, 2.5f);
  lb[0] = 1;  // not the projectile class
  NetMessage wrongClass = Msg(kMsgProjectileLaunch, lb, 7);
  EXPECT_FALSE(ProjectileLaunch_Accept(&wrongClass, 5000, &lo));
  lb.resize(52);
  NetMessage shortLaunch = Msg(kMsgProjectileLaunch, lb, 7);
  EXPECT_FALSE(ProjectileLaunch_Accept(&shortLaunch, 5000, &lo));
}

// ---- the entity's decisions -------------------------------------------------------

TEST_F(ProjectileTest, AFuseOfZeroExplodesAtTheFirstUpdateAndOnlyOnceLaunched) {
  const ProjectileDef* d = Def(kDefGrenade);
  // Never launched, so no update may return an explosion however long it is held.
  ProjectileLogic held;
  for (int i = 0; i < 30; ++i) EXPECT_EQ(ProjectileLogic_Update(&held, d, 0.1f, 100.0f, false), kProjectileNothing);
  EXPECT_FLOAT_EQ(held.fuse, 0.0f);  // the fuse ran out while held: nothing
  ProjectileLogic thrown;
  ProjectileLogic_Launch(&thrown, 0.0f);
  EXPECT_EQ(ProjectileLogic_Update(&thrown, d, 0.01f, 100.0f, false), kProjectileExplode);
  ProjectileLogic timed;
  ProjectileLogic_Launch(&timed, ProjectileDef_GetTimer(d));
  // Counts only the frames that return nothing: 3 / 0.25 = 12 steps, of which the twelfth
  // explodes, leaving 11. A quarter is exact in binary, so no rounding shifts the result, and the
  // limit of 100 ends the loop if the fuse never fires.
  int frames = 0;
  while (ProjectileLogic_Update(&timed, d, 0.25f, 100.0f, false) == kProjectileNothing && frames < 100) ++frames;
  EXPECT_EQ(frames, 11);  // the 3 s fuse is spent by the twelfth quarter-second frame
}

TEST_F(ProjectileTest, HealthZeroExplodesAHeldProjectile) {
  ProjectileLogic held;
  EXPECT_EQ(ProjectileLogic_Update(&held, Def(kDefGrenade), 0.01f, 0.0f, false), kProjectileExplode);
  // Without a definition even zero health leads to nothing.
  ProjectileLogic noDef;
  EXPECT_EQ(ProjectileLogic_Update(&noDef, nullptr, 0.01f, 0.0f, false), kProjectileNothing);
}

TEST_F(ProjectileTest, ImpactTypeOneSticksWhileArmingAndExplodesOnceArmed) {
  const ProjectileDef* sticky = Def(kSticky);
  ProjectileLogic a;
  ProjectileLogic_Launch(&a, 5.0f);
  // Ten steps of 0.1 s stay below the sticky's arming time of 2 s.
  for (int i = 0; i < 10; ++i) ProjectileLogic_Update(&a, sticky, 0.1f, 100.0f, false);  // 1 s
  EXPECT_EQ(ProjectileLogic_ContactDamage(&a, sticky, 1.0f), 0.0f);  // no damage while arming
  EXPECT_EQ(ProjectileLogic_OnContactPoint(&a, sticky, Vec3{0, -1, 0}), kProjectileStick);
  EXPECT_FALSE(ProjectileLogic_TakesContacts(&a));
  // Ten seconds pass, twice the 5 s fuse, without an explosion: once stuck, the projectile no
  // longer runs its fuse.
  for (int i = 0; i < 100; ++i) EXPECT_EQ(ProjectileLogic_Update(&a, sticky, 0.1f, 100.0f, false), kProjectileNothing);
  EXPECT_EQ(ProjectileLogic_Update(&a, sticky, 0.1f, 0.0f, true), kProjectileBecomePickup);

  ProjectileLogic late;
  ProjectileLogic_Launch(&late, 5.0f);
  // 2.5 s is past the 2 s arming time but within the 5 s fuse, so the projectile is armed and has
  // not exploded yet.
  for (int i = 0; i < 25; ++i) ProjectileLogic_Update(&late, sticky, 0.1f, 100.0f, false);
  // The definition's 30 times the scale of 0.5 gives 15.
  EXPECT_FLOAT_EQ(ProjectileLogic_ContactDamage(&late, sticky, 0.5f), 15.0f);
  EXPECT_EQ(ProjectileLogic_OnContactPoint(&late, sticky, Vec3{0, -1, 0}), kProjectileExplode);

  // Arming 0 (the plain grenade has impact type 0: a contact does nothing).
  ProjectileLogic plain;
  ProjectileLogic_Update(&plain, Def(kDefGrenade), 0.1f, 100.0f, false);
  EXPECT_EQ(ProjectileLogic_OnContactPoint(&plain, Def(kDefGrenade), Vec3{1, 0, 0}), kProjectileNothing);
  // The contact is recorded even when the answer is to do nothing.
  EXPECT_FLOAT_EQ(plain.lastContact.x, 1.0f);
}

TEST_F(ProjectileTest, ContactsCapTheSpeedAndTheSpinNeedsAFiniteMass) {
  const Vec3 after = ProjectileLogic_CapSpeed(Def(kPlainProjectile), Vec3{0, 0, 20});
  EXPECT_FLOAT_EQ(after.z, 5.0f);
  // A speed of 3 is under the default limit of 5 and stays as it is; the limit never speeds a
  // projectile up.
  const Vec3 slow = ProjectileLogic_CapSpeed(Def(kPlainProjectile), Vec3{3, 0, 0});
  EXPECT_FLOAT_EQ(slow.x, 3.0f);
  const Matrix3 m = Matrix3_Identity();
  const Vec3 spin = ProjectileLogic_InitialSpin(m, Vec3{0, 0, 20}, 0.5f);
  EXPECT_FLOAT_EQ(spin.x, -0.4f);  // (0,-0.01,0) x (0,0,20) = (-0.2,0,0), / 0.5
  // The spin is divided by the mass, so zero would give infinity and a negative mass would flip
  // the direction. Such masses must give an exact zero vector.
  for (float w : {0.0f, -1.0f, std::numeric_limits<float>::infinity()}) {
    const Vec3 none = ProjectileLogic_InitialSpin(m, Vec3{0, 0, 20}, w);
    EXPECT_EQ(Vec3_LengthSq(none), 0.0f) << w;
  }
  // The launch direction is the third number of each inner triple, here (1, 0, 0), times 20.
  // Reading the matrix transposed would give -20 on x.
  Matrix3 turned{{{0, 0, 1}, {0, 1, 0}, {-1, 0, 0}}};
  const Vec3 v = ProjectileLogic_LaunchVelocity(turned, 20.0f);
  EXPECT_FLOAT_EQ(v.x, 20.0f);
  EXPECT_FLOAT_EQ(v.z, 0.0f);
}

}  // namespace
