/*
 * Tests the binary block a physical object is saved to and loaded from. Blocks come from two
 * sources, the object's own Save and the independent PhysicalObjectWriter, so reader and writer
 * cannot agree on a shared mistake unnoticed. One test compares both outputs byte by byte, others
 * feed the loader older layouts, an all-zero rotation, and damaged or shortened blocks. The
 * fixture's fake behaviour tree supplies four known bytes inside the block.
 */
#include <cmath>
#include <cstring>

#include "entity/objects/tests/physical_test_support.h"
#include "foundation/memory/heap.h"
#include "foundation/streams/memory_stream.h"
#include "physics/bodies/physics_body.h"
#include "physics/bodies/physics_handle.h"
#include "physics/world/physics_world.h"
#include "tools/physical_object_writer.h"

// Save and Load trade in plain byte vectors, so a test can compare, patch or cut a block before
// loading it.
class PhysicalSavedBlockTest : public PhysicalObjectsTest {
 protected:
  // Loads the bytes as a body of their own size.
  bool Load(PhysicalObject* o, const std::vector<uint8_t>& bytes) {
    MemReadStream s(bytes.data(), uint32_t(bytes.size()));
    // The body length is the vector's own size, so a shortened vector becomes a shortened body;
    // the truncation cases depend on this.
    ChunkReader_EnterBody(&s, uint32_t(bytes.size()));
    return PhysicalObject_Load(o, &s);
  }
  std::vector<uint8_t> Save(PhysicalObject* o) {
    MemReadStream* s = MemReadStream_Create(256, true);
    PhysicalObject_Save(o, s);
    // Tell() is the number of bytes written, which may be less than the 256 asked for at creation.
    // The bytes are copied before the stream is deleted.
    std::vector<uint8_t> out(s->data, s->data + s->Tell());
    delete s;
    return out;
  }
};

TEST_F(PhysicalSavedBlockTest, VersionThirtyRoundTripIsByteExact) {
  PhysicalObject* o = MakePhysical(800, true, Vec3{1, -2, 3});
  o->health = 7.0f;
  o->maxHealth = 9.0f;
  o->models[0] = 0x11;
  o->models[1] = 0x22;
  o->models[2] = 0x33;
  o->animId = 0xA1;
  o->animFlags = 0x20009;
  o->shapeKey = 4;
  o->localFlags = kPhysLocalDamageable;
  o->netFlags = 0x421;
  o->animElapsed = 0.5f;
  o->texAnimSpeed = 150;
  o->texAnimIndex = 3;
  o->blockedLinkCount = 2;
  o->blockedLinks = static_cast<WaypointLinkRef*>(Heap_AllocArray(sizeof(WaypointLinkRef), 2));
  o->blockedLinks[0] = WaypointLinkRef{4, 1};
  o->blockedLinks[1] = WaypointLinkRef{9, 0};
  o->namedLinkCount = 1;
  o->namedLinks = static_cast<NamedLink*>(Heap_AllocArray(sizeof(NamedLink), 1));
  o->namedLinks[0] = NamedLink{0xCAFE, 2};
  // Starting the behaviour creates the fake tree and sets kPhysLocalHasBehaviour, which is why the
  // expected flags hold one bit more than was assigned above.
  o->StartBehaviour();
  const std::vector<uint8_t> first = Save(o);

  PhysicalObjectWriterBlock expected;
  expected.entity.links = {};
  expected.position[0] = 1;
  expected.position[1] = -2;
  expected.position[2] = 3;
  expected.asleep = 1;  // a new body sleeps until something wakes it
  expected.health = 7.0f;
  expected.maxHealth = 9.0f;
  expected.models = {0x11, 0x22, 0x33};
  expected.animId = 0xA1;
  expected.animFlags = 0x20009;
  expected.shapeKey = 4;
  expected.localFlags = kPhysLocalDamageable | kPhysLocalHasBehaviour;
  expected.netFlags = 0x421;
  expected.animElapsed = 0.5f;
  expected.texAnimSpeed = 150;
  expected.texAnimIndex = 3;
  expected.links = {{4, 1}, {9, 0}};
  // PhysTestTree::Save writes the word 0xB7B7B7B7, which gives these four bytes in either byte
  // order.
  expected.behaviourBlock = {0xB7, 0xB7, 0xB7, 0xB7};
  expected.namedLinks = {{0xCAFE, 2}};
  const std::vector<uint8_t> written = PhysicalObjectWriter_Block(expected);
  // Sizes must match first, or the loop below would index past the end of the shorter vector.
  ASSERT_EQ(first.size(), written.size());
  for (size_t i = 0; i < first.size(); ++i) EXPECT_EQ(first[i], written[i]) << "byte " << i;

  PhysicalObject* copy = MakePhysical(801, true);
  ASSERT_TRUE(Load(copy, first));
  // "SL" also fixes the order: the new tree is initialised before it reads its data, and PostLoad,
  // which would add an R, has not run.
  EXPECT_EQ(trees.last->log, "SL");  // the copy's own tree read its block
  EXPECT_EQ(trees.last->loadedWord, 0xB7B7B7B7u);
  std::vector<uint8_t> second = Save(copy);
  EXPECT_EQ(second, first);
  EXPECT_EQ(copy->blockedLinkCount, 2u);
  // Loading the two links does not mark them as blocked; the list and the flag are separate state.
  EXPECT_EQ(copy->localFlags & kPhysLocalLinksBlocked, 0u);
  EXPECT_NEAR(copy->GetWorldPosition().y, -2.0f, 1e-5f);
}

TEST_F(PhysicalSavedBlockTest, OlderVersionsConvert) {
  // Each row gives the flags stored and the flags after conversion. Version 26 turns 0x401 into
  // 0x21: bit 0x400 goes and 0x20 is added. Version 28 turns 0x421 into 0x400, losing 0x20 and
  // 0x1, while version 29 loses only 0x1. Version 30 is taken unchanged.
  struct Row {
    uint32_t version;
    uint32_t netFlags;
    uint32_t expectFlags;
  } rows[] = {{26, 0x401, 0x21}, {28, 0x421, 0x400}, {30, 0x421, 0x421}, {29, 0x421, 0x420}, {20, 0x1, 0x21}};
  EntityGuid guid = 810;
  for (const Row& row : rows) {
    // A fresh object and GUID per row keep flags from one version out of the next check.
    PhysicalObject* o = MakePhysical(guid++);
    PhysicalObjectWriterBlock b;
    b.version = row.version;
    b.netFlags = row.netFlags;
    ASSERT_TRUE(Load(o, PhysicalObjectWriter_Block(b))) << row.version;
    EXPECT_EQ(o->netFlags, row.expectFlags) << row.version;
  }

  // Version 16: maxHealth = health, old animation flags, a u8 link count,
  // velocities untouched, position and rotation applied.
  PhysicalObject* o = MakePhysical(guid++, true);
  // Set before loading, so the check at the end can tell an untouched velocity from one the load
  // overwrote.
  PhysicsHandle_SetLinearVelocity(o->handle, Vec3{0, 0, 2});
  PhysicalObjectWriterBlock b;
  b.version = 16;
  b.health = 40.0f;
  b.maxHealth = 99.0f;  // not stored in 16
  b.models = {0x77};
  b.animFlags = 0x1 | 0x4;
  b.position[0] = 5;
  // The quaternion is stored x, y, z, w. This one is a quarter turn about y, which takes the x
  // axis to (0, 0, -1), hence the -1 expected in column 0.
  b.rotation[0] = 0;
  b.rotation[1] = 0.70710678f;
  b.rotation[2] = 0;
  b.rotation[3] = 0.70710678f;
  b.links = {{1, 2}};
  // The block claims its links are blocked, yet the flag must be clear after loading.
  b.localFlags = kPhysLocalLinksBlocked;
  ASSERT_TRUE(Load(o, PhysicalObjectWriter_Block(b)));
  EXPECT_EQ(o->health, 40.0f);
  EXPECT_EQ(o->maxHealth, 40.0f);
  // The old bits 0x1 and 0x4, together 0x5, convert to 0x30009.
  EXPECT_EQ(o->animFlags, 0x30009u);
  EXPECT_EQ(o->models[0], 0x77u);
  EXPECT_EQ(o->blockedLinkCount, 1u);
  EXPECT_EQ(o->localFlags & kPhysLocalLinksBlocked, 0u);
  EXPECT_NEAR(o->GetWorldPosition().x, 5.0f, 1e-5f);
  EXPECT_NEAR(Matrix3_Column(o->GetOrientation(), 0).z, -1.0f, 1e-4f);
  // The body keeps its velocity per step, so it is divided by the step length to get back the 2
  // units per second set above.
  EXPECT_NEAR(o->handle->body->linearVelocity.z / Physics_World()->stepLength, 2.0f, 1e-4f);

  // Version 21: the skipped words and a model count above 3.
  PhysicalObject* v21 = MakePhysical(guid++);
  PhysicalObjectWriterBlock c;
  c.version = 21;
  // Only three of the five models are kept, but the other two must still be consumed; otherwise
  // animId, which comes later, would be read from the wrong place.
  c.models = {1, 2, 3, 4, 5};
  c.animId = 0x99;
  ASSERT_TRUE(Load(v21, PhysicalObjectWriter_Block(c)));
  EXPECT_EQ(v21->models[2], 3u);
  EXPECT_EQ(v21->animId, 0x99u);

  // Version 23: named links without their script index.
  PhysicalObject* v23 = MakePhysical(guid++);
  PhysicalObjectWriterBlock d;
  d.version = 23;
  d.namedLinks = {{0xAB, 5}};
  d.legacyRecords = {"legacy name"};
  ASSERT_TRUE(Load(v23, PhysicalObjectWriter_Block(d)));
  ASSERT_EQ(v23->namedLinkCount, 1);
  EXPECT_EQ(v23->namedLinks[0].key, 0xABu);
  // The 5 given to the writer is not in a version 23 block, so the loader fills in 0xFFFF.
  EXPECT_EQ(v23->namedLinks[0].script, 0xFFFF);

  // Version 28: the random animation time lies in [0, 10).
  PhysicalObject* v28 = MakePhysical(guid++);
  PhysicalObjectWriterBlock e;
  e.version = 28;
  e.randomiseAnim = 1;
  // 50 lies outside the random range, so a loader that kept the stored time would fail the upper
  // bound.
  e.animElapsed = 50.0f;
  ASSERT_TRUE(Load(v28, PhysicalObjectWriter_Block(e)));
  EXPECT_GE(v28->animElapsed, 0.0f);
  EXPECT_LT(v28->animElapsed, 10.0f);

  // Below 16 only the Entity block is read.
  PhysicalObject* old = MakePhysical(guid++);
  PhysicalObjectWriterBlock f;
  f.version = 12;
  f.health = 3.0f;
  ASSERT_TRUE(Load(old, PhysicalObjectWriter_Block(f)));
  // The 3 given to the writer must not arrive; health keeps the 1 it had before the load.
  EXPECT_EQ(old->health, 1.0f);
}

TEST_F(PhysicalSavedBlockTest, ZeroQuaternionIsWrittenUnnormalised) {
  PhysicalObject* o = MakePhysical(830);  // no body: the identity
  std::vector<uint8_t> bytes = Save(o);
  float q[4];
  // Offset of the rotation: 4 leading bytes, the Entity block, then 12 bytes for the three
  // position floats. It is used for both saves below.
  const uint32_t at = 4 + uint32_t(EntityBaseWriter_Block(EntityBaseWriterBlock{}).size()) + 12;
  std::memcpy(q, bytes.data() + at, 16);
  EXPECT_EQ(q[3], 1.0f);
  // The writer's zero quaternion loads and saves without a division.
  PhysicalObjectWriterBlock b;
  // With w cleared all four components are zero. Dividing by that zero length would give NaN,
  // which the last loop looks for.
  b.rotation[3] = 0.0f;
  PhysicalObject* z = MakePhysical(831);
  ASSERT_TRUE(Load(z, PhysicalObjectWriter_Block(b)));
  bytes = Save(z);
  std::memcpy(q, bytes.data() + at, 16);
  for (float f : q) EXPECT_FALSE(std::isnan(f));
}

TEST_F(PhysicalSavedBlockTest, RefusedBlocksChangeNothing) {
  PhysicalObjectWriterBlock good;
  good.health = 33.0f;
  good.links = {{1, 1}, {2, 2}};
  good.namedLinks = {{5, 1}};
  const std::vector<uint8_t> full = PhysicalObjectWriter_Block(good);

  std::vector<std::vector<uint8_t>> bad;
  PhysicalObjectWriterBlock v31 = good;
  v31.version = 31;
  bad.push_back(PhysicalObjectWriter_Block(v31));
  PhysicalObjectWriterBlock hugeLinks = good;
  // The count claims far more links than the block has bytes for.
  hugeLinks.linkCountOverride = 0x40000000;
  bad.push_back(PhysicalObjectWriter_Block(hugeLinks));
  PhysicalObjectWriterBlock hugeNamed = good;
  hugeNamed.namedCountOverride = 0x7FFFFFFF;
  bad.push_back(PhysicalObjectWriter_Block(hugeNamed));
  PhysicalObjectWriterBlock hugeModels = good;
  hugeModels.models.assign(3, 0);
  std::vector<uint8_t> models = PhysicalObjectWriter_Block(hugeModels);
  const uint32_t modelCountAt = 4 + uint32_t(EntityBaseWriter_Block(good.entity).size()) + 12 + 16 + 24 + 1 + 8;
  // Sets the top byte of the little-endian model count, so 3 becomes 0x7F000003.
  models[modelCountAt + 3] = 0x7F;
  bad.push_back(models);
  // Cut at every field after the Entity block.
  const uint32_t base = 4 + uint32_t(EntityBaseWriter_Block(good.entity).size());
  // The step is one byte, so cuts also fall inside fields. The full length is left out because
  // that block has to load.
  for (uint32_t cut = base; cut < full.size(); ++cut) bad.emplace_back(full.begin(), full.begin() + cut);

  PhysicalObject* o = MakePhysical(840);
  // 0.75 differs from both the initial 1 and the 33 in the blocks, so a partly applied load shows
  // up.
  o->health = 0.75f;
  for (const std::vector<uint8_t>& bytes : bad) {
    EXPECT_FALSE(Load(o, bytes)) << bytes.size();
    EXPECT_EQ(o->health, 0.75f);
    EXPECT_EQ(o->blockedLinkCount, 0u);
    EXPECT_EQ(o->namedLinkCount, 0);
  }
  // The same object accepts the intact block after all the refusals, so they left nothing behind
  // that hinders a later load.
  ASSERT_TRUE(Load(o, full));
  EXPECT_EQ(o->health, 33.0f);
}
