// The anchor point, the game's guard zone and cover point: their areas and
// users, their records from the writers (every version, cut and hostile),
// round trips and the properties they change.
#include <cmath>

#include "entity/volumes/volume.h"
#include "foundation/streams/variant.h"
#include "game/entities/ai_markup/anchor_point.h"
#include "game/entities/ai_markup/cover_point_node.h"
#include "game/entities/ai_markup/guard_zone_entity.h"
#include "game/entities/game_entities_service.h"
#include "network/base/net_game.h"
#include "game/entities/tests/squad_markup_test_support.h"
#include "tools/squad_writer.h"

namespace {

// The tests write records with the squad writer, load them into anchors, guard zones and cover
// points, and check the fields, the bytes saved again and what the entities service answers for a
// guid. Anchor() supplies the base record that a test alters in one place, so a difference in the
// result can be put down to that change.
class AnchorMarkupTest : public SquadMarkupTest {
 protected:
  // The values differ from a new anchor's (position 0, no users, radius 10, exposed 1), so a field
  // that was not read shows up as its default.
  static SquadWriterAnchor Anchor() {
    SquadWriterAnchor a;
    a.node.position[0] = 10.0f;
    a.users = {501, 502};
    a.mode = 3;
    a.radius = 4.0f;
    a.exposedFlag = 0;
    return a;
  }
};

TEST_F(AnchorMarkupTest, TheSphereIsStrictAndTheVolumeReplacesIt) {
  AnchorPoint* a = Keep(new AnchorPoint(4100));
  struct Row {
    Vec3 p;
    bool inside;
  } rows[] = {{{0, 0, 0}, true}, {{9.99f, 0, 0}, true}, {{10, 0, 0}, false}, {{0, -10, 0}, false}, {{6, 8, 0}, false}};
  // A new anchor stands at the origin with radius 10. The point (6, 8, 0) has squared distance 36
  // + 64 = 100, exactly the radius squared, and so counts as outside.
  for (const Row& r : rows) EXPECT_EQ(AnchorPoint_ContainsPoint(a, r.p), r.inside) << r.p.x << " " << r.p.y;

  SquadWriterAnchor w = Anchor();
  w.useVolume = 1;
  VolumeShapeRecord box;
  // The box spans x 20 to 22, well away from the node at x = 10. The point (10, 0, 0) is the
  // centre of the node's sphere and would be inside if the sphere still counted.
  box.fields = {20, 22, -1, 1, -1, 1};
  w.volume.shapes.push_back(box);
  AnchorPoint* v = Loaded(new AnchorPoint(4101), SquadWriter_Anchor(w));
  EXPECT_TRUE(AnchorPoint_ContainsPoint(v, Vec3{21, 0, 0}));
  EXPECT_FALSE(AnchorPoint_ContainsPoint(v, Vec3{10, 0, 0})) << "the node's sphere no longer counts";

  GameEntitiesService service;
  bool inside = true;
  // The return value tells whether the anchor exists, and the last argument whether the point is
  // inside. It starts as true, so the false below must have been written by the call.
  EXPECT_TRUE(service.Anchor_Contains(4100, Vec3{20, 0, 0}, &inside));
  EXPECT_FALSE(inside);
  EXPECT_FALSE(service.Anchor_Contains(4999, Vec3{0, 0, 0}, &inside)) << "no such anchor";
  // The AI's anchor rule holds only while the anchor runs.
  EXPECT_TRUE(service.Anchor_IsActive(4100));
  EntityCore_SetActive(a, false);
  EXPECT_FALSE(service.Anchor_IsActive(4100));
  // An unknown anchor gives the same answer as an inactive one.
  EXPECT_FALSE(service.Anchor_IsActive(4999));
}

TEST_F(AnchorMarkupTest, UsersAreKeptOnceAndOnlyThoseStillOnItLoseIt) {
  AnchorPoint* a = Keep(new AnchorPoint(4110));
  Character* stays = MakeCharacter(510);
  Character* moved = MakeCharacter(511);
  // The list holds guids, so 512 is accepted although no character has it; the second 510 is
  // dropped.
  for (uint32_t g : {510u, 511u, 510u, 512u}) AnchorPoint_AddUser(a, g);
  EXPECT_EQ(a->userCount, 3u);
  AnchorPoint_RemoveUser(a, 599);
  EXPECT_EQ(a->userCount, 3u);

  a->OnActivated();
  EXPECT_EQ(stays->anchorId, 4110u);
  EXPECT_EQ(moved->anchorId, 4110u);
  moved->anchorId = 4200;
  // Deactivation resets a character's anchor to 999 only where it still names this anchor.
  a->OnDeactivated();
  EXPECT_EQ(stays->anchorId, 999u);
  EXPECT_EQ(moved->anchorId, 4200u) << "a user moved to another anchor keeps it";
  EXPECT_EQ(a->userCount, 3u) << "the missing character 512 stays listed";

  // 511 sits in the middle of 510, 511, 512, so its removal must join the neighbours and leave
  // head and tail as they were.
  AnchorPoint_RemoveUser(a, 511);
  ASSERT_EQ(a->userCount, 2u);
  EXPECT_EQ(*a->usersHead->guid, 510u);
  EXPECT_EQ(*a->usersTail->guid, 512u);
  VariantPtr v{nullptr};
  ASSERT_TRUE(a->GetProperty(kAnchorPointPropExposed, &v, nullptr));
  EXPECT_EQ(Variant_Cast<VariantBool>(v.value)->payload, 1);
  VariantPtr_Release(&v);
}

TEST_F(AnchorMarkupTest, AnchorRecordsByVersionRoundTripAndRefuseHostileCounts) {
  const std::vector<uint8_t> body = SquadWriter_Anchor(Anchor());
  uint32_t read = 0;
  AnchorPoint* a = Loaded(new AnchorPoint(4120), body, &read);
  EXPECT_EQ(read, body.size());
  EXPECT_EQ(a->position[0], 10.0f);
  EXPECT_EQ(a->userCount, 2u);
  EXPECT_EQ(a->mode, 3);
  EXPECT_EQ(a->radius, 4.0f);
  EXPECT_EQ(a->exposedFlag, 0);
  EXPECT_EQ(Saved(a), body) << "save writes what load read";

  // Version 99 stops after the 4-byte version word. Version 101 still takes the node block but
  // nothing behind it, so users and radius keep their defaults.
  SquadWriterAnchor old = Anchor();
  old.version = 99;
  AnchorPoint* o = Loaded(new AnchorPoint(4121), SquadWriter_Anchor(old), &read);
  EXPECT_EQ(read, 4u);
  EXPECT_EQ(o->position[0], 0.0f);
  SquadWriterAnchor later = Anchor();
  later.version = 101;
  AnchorPoint* l = Loaded(new AnchorPoint(4122), SquadWriter_Anchor(later));
  EXPECT_EQ(l->position[0], 10.0f) << "the node block is read";
  EXPECT_EQ(l->userCount, 0u);
  EXPECT_EQ(l->radius, 10.0f);

  // The record really lists two users. With 4-byte guids, 0x40000000 of them make 2^32 bytes,
  // which wraps to 0 in 32 bits, so a size check must not rely on that product. A count of 3 fits
  // in the record and takes the word after the users as a third one.
  for (int64_t count : {int64_t(0x80000000u), int64_t(0x40000000), int64_t(3)}) {
    SquadWriterAnchor h = Anchor();
    h.userCountOverride = count;
    AnchorPoint* x = Loaded(new AnchorPoint(4123 + uint32_t(count & 7)), SquadWriter_Anchor(h));
    // A count that fits misreads what follows; one that cannot is refused.
    if (count != 3) {
      EXPECT_EQ(x->radius, 10.0f) << count;
    }
    EXPECT_LE(x->userCount, 3u) << count;
  }
  // Tries each shorter length from 0 up to one byte less than the record; none may yield more
  // users than were written.
  for (size_t cut = 0; cut < body.size(); ++cut) {
    AnchorPoint* x = Loaded(new AnchorPoint(4130), std::vector<uint8_t>(body.begin(), body.begin() + cut));
    EXPECT_LE(x->userCount, 2u) << cut;
    // The anchor leaves the fixture's list before it is deleted, or the fixture would free it
    // again. Deleting it here also frees guid 4130 for the next pass.
    made_.pop_back();
    delete x;
  }
}

TEST_F(AnchorMarkupTest, AnchorMessagesComeOnlyFromTheHost) {
  AnchorPoint* a = Keep(new AnchorPoint(4140));
  // The host is player 3 and the message comes from player 7.
  NetGame_Get()->hostPlayerId = 3;
  a->HandleMessage(Msg(4, 4140, nullptr, 0, 7));
  EXPECT_EQ(a->ownState, 1) << "a deactivation from a client is dropped";
}

TEST_F(AnchorMarkupTest, GuardZoneReadsAnyLeadingWordAndWritesItsOwn) {
  for (uint32_t version : {0u, 7u, 1000u, 0xFFFFFFFFu}) {
    SquadWriterGuardZone w;
    w.version = version;
    w.zone.zoneNodes = {61, 62};
    w.zone.radius = 8.0f;
    w.extraValue = 0xABCD;
    const std::vector<uint8_t> body = SquadWriter_GuardZone(w);
    uint32_t read = 0;
    // The low four bits of the version keep the guids apart: 0, 7, 1000 and 0xFFFFFFFF give 4200,
    // 4207, 4208 and 4215.
    CorvaneGuardZone* z = Loaded(new CorvaneGuardZone(4200 + (version & 15)), body, &read);
    EXPECT_EQ(read, body.size()) << version;
    EXPECT_EQ(z->zoneNodeCount, 2) << version;
    EXPECT_EQ(z->radius, 8.0f);
    EXPECT_EQ(z->extraValue, 0xABCDu);
    // Whatever leading word was read, the save writes 1000, so the expected record is made with
    // that.
    w.version = 1000;
    EXPECT_EQ(Saved(z), SquadWriter_GuardZone(w));
  }
  // This zone lives on the stack and so must not be handed to Keep, which would delete it.
  // Construction alone enters it in the registry.
  CorvaneGuardZone fresh(4230);
  EXPECT_EQ(fresh.radius, 5.0f);
  EXPECT_EQ(fresh.extraValue, 0u);
  EXPECT_TRUE(EntitySet_FindMember(CorvaneGuardZoneRegistry(), 4230, true));
}

TEST_F(AnchorMarkupTest, CoverPointTurnsItsOrientationHalfAboutYAndClearsItsReservedBit) {
  EngineClassWriterCoverpoint w;
  w.oriented.node.flags = 0x2003;  // reserved
  w.coverFlags |= kCoverFlagLow;
  w.oriented.orientation = 0x12345678u;
  const std::vector<uint8_t> body = SquadWriter_Coverpoint(w, 77);
  uint32_t read = 0;
  CorvaneCoverpointNode* c = Loaded(new CorvaneCoverpointNode(4300), body, &read);
  EXPECT_EQ(read, body.size());
  EXPECT_EQ(c->flags & kNodeFlagOccupied, 0u);
  // Sizes are compared instead of bytes because the load cleared a flag that the written record
  // still carries.
  EXPECT_EQ(SquadWriter_Coverpoint(w, 0).size(), Saved(c).size());
  EXPECT_EQ(Saved(c)[0], 0);

  const Quat q = OrientedNode_Quat(c);
  // The product works out as (z, -w, -x, y). Two passes show that reading the property leaves the
  // stored orientation alone: if the first read had turned it, the second would answer -q.
  for (int pass = 0; pass < 2; ++pass) {
    VariantPtr v{nullptr};
    ASSERT_TRUE(c->GetProperty(kOrientedNodePropQuat, &v, nullptr));
    const VariantVec4 r = Variant_Cast<VariantVec4Value>(v.value)->payload;
    // q * (0, -1, 0, ~0): turned 180 degrees about y.
    EXPECT_NEAR(r.x, q.z, 1e-6f) << pass;
    EXPECT_NEAR(r.y, -q.w, 1e-6f);
    EXPECT_NEAR(r.z, -q.x, 1e-6f);
    EXPECT_NEAR(r.w, q.y, 1e-6f);
    VariantPtr_Release(&v);
  }
  // The variant starts as false and the record has the low flag set, so the 1 read below can only
  // come from the property.
  VariantPtr b{nullptr};
  VariantPtr_SetBool(&b, false);
  const Variant* held = b.value;
  ASSERT_TRUE(c->GetProperty(kCoverpointPropLowCover, &b, nullptr));
  EXPECT_EQ(b.value, held) << "the bool is overwritten in place";
  EXPECT_EQ(Variant_Cast<VariantBool>(b.value)->payload, 1);
  VariantPtr_Release(&b);

  for (uint32_t cls : {53u, 54u, 56u, 32773u}) EXPECT_TRUE(c->IsA(cls)) << cls;
  EXPECT_FALSE(c->IsA(57));
  EXPECT_EQ(CoverpointNode_FindById(4300), c);
}

TEST_F(AnchorMarkupTest, TheServiceAnswersACoverPointsStandingPositionsAndRanges) {
  EngineClassWriterCoverpoint w;
  w.oriented.node.position[0] = 5.0f;
  w.coverFlags |= kCoverFlagGrids | kCoverFlagLow;
  w.grid.assign(w.rows * w.cols, 0.0f);
  // With the node at x = 5, the offsets 1 and -1 put the two positions at 6 and 4. Each side's
  // grid holds a single value, 30 or 7, so a range tells which side was asked, whichever cell is
  // picked.
  w.sides.resize(2);
  w.sides[0].offset[0] = 1.0f;
  w.sides[0].grid.assign(w.sides[0].rows * w.sides[0].cols, 30.0f);
  w.sides[1].offset[0] = -1.0f;
  w.sides[1].euler[1] = 0.5f;
  w.sides[1].grid.assign(w.sides[1].rows * w.sides[1].cols, 7.0f);
  Loaded(new CorvaneCoverpointNode(4310), SquadWriter_Coverpoint(w));
  GameEntitiesService service;
  CoverpointView view;
  ASSERT_TRUE(service.Coverpoint_Find(4310, &view));
  EXPECT_EQ(Coverpoint_PositionCount(view), 2u);
  EXPECT_EQ(view.flags & 9u, 9u);
  EXPECT_EQ(view.points[0].x, 6.0f) << "the side in the world";
  EXPECT_EQ(view.points[1].x, 4.0f);
  EXPECT_NEAR(view.angles[1].y, 0.5f, 1e-5f) << "identity orientation: the side's own angles";
  EXPECT_EQ(service.Coverpoint_RangeTowards(4310, 0, Vec3{0, 0, 1}), 30u);
  // Side 1 is turned 0.5 about y, so this direction points straight ahead of it.
  EXPECT_EQ(service.Coverpoint_RangeTowards(4310, 1, Vec3{std::sin(0.5f), 0, std::cos(0.5f)}), 7u);
  EXPECT_EQ(service.Coverpoint_RangeTowards(4310, 2, Vec3{0, 0, 1}), 0u) << "no third side";
  EXPECT_FALSE(service.Coverpoint_Find(4399, &view));
}

TEST_F(AnchorMarkupTest, TheClassTableMakesTheThreeClasses) {
  for (uint32_t cls : {32782u, 32772u, 32773u}) {
    const EntityClassEntry* row = EntityRegistry_FindEntity(cls);
    ASSERT_NE(row, nullptr) << cls;
    // The low four bits of the class ids give the guids 4414, 4404 and 4405.
    Entity* e = Keep(row->create(4400 + (cls & 15)));
    EXPECT_TRUE(e->IsA(cls)) << row->name;
  }
}

}  // namespace
