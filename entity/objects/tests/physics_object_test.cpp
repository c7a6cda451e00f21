/*
 * Tests physics objects: their own saved block, their registry entry, their network announcements,
 * and the body that loading creates. LoadOwn and SaveOwn handle just the part this class adds, so
 * most cases work without the physical object block before it. The last test joins both blocks and
 * goes through the virtual Load and Save. Announcements are counted through the fixture's
 * recorder, whose list grows through a test, so those steps depend on their order.
 */
#include <cstring>

#include "entity/objects/tests/physical_test_support.h"
#include "foundation/streams/memory_stream.h"
#include "physics/bodies/physics_body.h"
#include "physics/bodies/physics_handle.h"
#include "tools/physical_object_writer.h"

class PhysicsObjectTest : public PhysicalObjectsTest {
 protected:
  // Calls PhysicsObject_Load directly instead of o->Load, which would expect the physical object
  // block first.
  bool LoadOwn(PhysicsObject* o, const std::vector<uint8_t>& bytes) {
    MemReadStream s(bytes.data(), uint32_t(bytes.size()));
    ChunkReader_EnterBody(&s, uint32_t(bytes.size()));
    return PhysicsObject_Load(o, &s);
  }
  std::vector<uint8_t> SaveOwn(PhysicsObject* o) {
    MemReadStream* s = MemReadStream_Create(64, true);
    PhysicsObject_Save(o, s);
    std::vector<uint8_t> out(s->data, s->data + s->Tell());
    delete s;
    return out;
  }
};

TEST_F(PhysicsObjectTest, ConstructionAndTheRegistry) {
  PhysicsObject* o = MakePhysics(1100);
  EXPECT_EQ(o->netFlags, kPhysNetRender2 | kPhysNetRender4);
  EXPECT_EQ(o->handle, nullptr);
  EXPECT_EQ(o->announced, 0);
  // A new object can be found through both lookups at once, without being loaded or added by hand.
  EXPECT_EQ(PhysicsObjectRegistry_Find(1100), o);
  EXPECT_EQ(PhysicalObject_FindByGuid(1100), o);
  EXPECT_TRUE(o->IsA(2));
  EXPECT_TRUE(o->IsA(7));
  EXPECT_FALSE(o->HandleMessage(Msg(27, nullptr, 0)));  // the derived class handles them
  EXPECT_EQ(PhysicsObjectRegistry_Find(999), nullptr);
}

TEST_F(PhysicsObjectTest, LoadTable) {
  // The meaning of the type word depends on the version. In version 2 a 0 gives type 2 and the 7
  // gives static type 0, while in version 5 the word is the type itself, so 3 stays 3. Only the
  // version 0 row also makes the static object block links.
  struct Row {
    uint32_t version;
    uint32_t word;
    int32_t type;
    bool blocker;
  } rows[] = {{0, 0, 0, true}, {1, 0, 0, false}, {2, 0, 2, false}, {2, 7, 0, false}, {5, 3, 3, false}};
  EntityGuid guid = 1110;
  for (const Row& row : rows) {
    PhysicsObject* o = MakePhysics(guid++);
    PhysicsObjectWriterBlock b;
    b.version = row.version;
    b.typeWord = row.word;
    ASSERT_TRUE(LoadOwn(o, PhysicsObjectWriter_Block(b))) << row.version;
    ASSERT_NE(o->handle, nullptr);
    EXPECT_EQ(o->handle->type, row.type) << row.version << " " << row.word;
    EXPECT_EQ(o->handle->body->owner, o->guid);
    // Type 0 is the static body. Both static bits follow it in every row, unlike the blocker bit,
    // which is checked on its own.
    const bool isStatic = row.type == 0;
    EXPECT_EQ((o->netFlags & kPhysNetStatic) != 0, isStatic);
    EXPECT_EQ((o->netFlags & kPhysNetStaticBody) != 0, isStatic);
    EXPECT_EQ((o->netFlags & kPhysNetBlocksLinks) != 0, row.blocker) << row.version;
  }

  // Clamps.
  PhysicsObject* o = MakePhysics(guid++);
  PhysicsObjectWriterBlock b;
  // Restitution 1.5 is cut to 1 and friction -1 is raised to 0. An inverse mass of 0 becomes 1,
  // and the gravity scale of 0.5 passes through unchanged.
  b.restitution = 1.5f;
  b.friction = -1.0f;
  b.inverseMass = 0.0f;
  b.gravityScale = 0.5f;
  ASSERT_TRUE(LoadOwn(o, PhysicsObjectWriter_Block(b)));
  EXPECT_EQ(o->handle->body->restitution, 1.0f);
  EXPECT_EQ(o->handle->body->friction, 0.0f);
  EXPECT_EQ(o->handle->body->inverseMass, 1.0f);
  EXPECT_EQ(o->handle->body->gravityScale, 0.5f);

  // Refused: a later version, a truncated block, an unknown body type.
  PhysicsObject* r = MakePhysics(guid++);
  PhysicsObjectWriterBlock later;
  later.version = 6;
  EXPECT_FALSE(LoadOwn(r, PhysicsObjectWriter_Block(later)));
  std::vector<uint8_t> cut = PhysicsObjectWriter_Block(PhysicsObjectWriterBlock{});
  // Two bytes less leaves the last field incomplete.
  cut.resize(cut.size() - 2);
  EXPECT_FALSE(LoadOwn(r, cut));
  PhysicsObjectWriterBlock odd;
  odd.typeWord = 9;
  EXPECT_FALSE(LoadOwn(r, PhysicsObjectWriter_Block(odd)));
  EXPECT_EQ(r->handle, nullptr);
}

TEST_F(PhysicsObjectTest, SavingWithoutABodyWritesTheDefaults) {
  PhysicsObject* o = MakePhysics(1130);
  EXPECT_EQ(SaveOwn(o), PhysicsObjectWriter_Block(PhysicsObjectWriterBlock{}));
  // With no body to ask, the saved type comes from this flag, and the type word becomes 0.
  o->netFlags |= kPhysNetStatic;
  PhysicsObjectWriterBlock stat;
  stat.typeWord = 0;
  EXPECT_EQ(SaveOwn(o), PhysicsObjectWriter_Block(stat));
  // With a body the saved parameters come back as written.
  PhysicsObjectWriterBlock b;
  b.typeWord = 2;
  b.restitution = 0.25f;
  b.friction = 0.5f;
  b.inverseMass = 0.5f;
  PhysicsObject* p = MakePhysics(1131);
  ASSERT_TRUE(LoadOwn(p, PhysicsObjectWriter_Block(b)));
  // The comparison is between two saves, before and after a trip through a second object, so it
  // shows that saving a loaded body is stable.
  const std::vector<uint8_t> saved = SaveOwn(p);
  PhysicsObject* q = MakePhysics(1132);
  ASSERT_TRUE(LoadOwn(q, saved));
  EXPECT_EQ(SaveOwn(q), saved);
}

TEST_F(PhysicsObjectTest, StaticObjectsAnnounceOnceInSinglePlayer) {
  PhysicsObject* o = MakePhysics(1140);
  PhysicsObject_SetBodyType(o, kPhysicsBodyStatic, true);
  EXPECT_TRUE(o->netFlags & kPhysNetBlocksLinks);
  // The first update posts the message and sets the mark; the second finds the mark and posts
  // nothing, leaving a single 152.
  o->NetUpdate();
  o->NetUpdate();
  EXPECT_EQ(recorder.Types(), (std::vector<uint16_t>{152}));
  EXPECT_EQ(recorder.posted[0].subtype, 7);
  EXPECT_EQ(recorder.posted[0].payload.size(), 80u);
  // A change of the tint bit re-announces.
  PhysicalObject_SetNetFlags(o, o->netFlags | kPhysNetTinted);
  EXPECT_EQ(recorder.posted.size(), 2u);
  // Networked: every time.
  Networked();
  o->NetUpdate();
  EXPECT_EQ(recorder.posted.size(), 3u);
  // Dynamic: every time; the blocker bit goes.
  PhysicsObject_SetBodyType(o, kPhysicsBodyDynamic, true);
  EXPECT_FALSE(o->netFlags & (kPhysNetBlocksLinks | kPhysNetStatic | kPhysNetStaticBody));
  // Without a pool nothing is posted and the mark stays clear.
  PhysicsObject* p = MakePhysics(1141);
  // Ending the game takes the message pool away. The mark must stay 0, or the object would count
  // as announced although nothing was sent.
  NetGame_End();
  p->NetUpdate();
  EXPECT_EQ(p->announced, 0);
}

TEST_F(PhysicsObjectTest, FullBlockPutsTheTransformIntoTheNewBody) {
  PhysicalObjectWriterBlock physical;
  // The position is read from the first block, before the object has a body. It has to survive
  // until the second block creates one, and x = 3 and z = -4 are then read back through that body.
  physical.position[0] = 3;
  physical.position[2] = -4;
  std::vector<uint8_t> bytes = PhysicalObjectWriter_Block(physical);
  const std::vector<uint8_t> own = PhysicsObjectWriter_Block(PhysicsObjectWriterBlock{});
  // The order matters: the physical object block comes first, then the block of this class.
  bytes.insert(bytes.end(), own.begin(), own.end());
  PhysicsObject* o = MakePhysics(1150);
  MemReadStream s(bytes.data(), uint32_t(bytes.size()));
  ChunkReader_EnterBody(&s, uint32_t(bytes.size()));
  o->Load(&s);
  ASSERT_NE(o->handle, nullptr);
  EXPECT_NEAR(o->GetWorldPosition().x, 3.0f, 1e-5f);
  EXPECT_NEAR(o->GetWorldPosition().z, -4.0f, 1e-5f);
  EXPECT_NE(o->handle->shape, nullptr);  // the shape was rebuilt on the body
  // This stream is deleted only at the end of the test, because `back` reads from its data while
  // the copy loads.
  MemReadStream* out = MemReadStream_Create(256, true);
  o->Save(out);
  PhysicsObject* copy = MakePhysics(1151);
  MemReadStream back(out->data, out->Tell());
  ChunkReader_EnterBody(&back, out->Tell());
  copy->Load(&back);
  EXPECT_NEAR(copy->GetWorldPosition().x, 3.0f, 1e-5f);
  delete out;
}
