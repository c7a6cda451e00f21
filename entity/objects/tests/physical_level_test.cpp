// A level file of crates (class 2, and a class-7 crate with a body) loaded
// through Resource_LoadFile, saved as a checkpoint of "ENTI" chunks and
// loaded again to the same state.
#include <cstring>
#include <map>

#include "app/files.h"
#include "entity/core/entity_registry.h"
#include "entity/core/entity_set.h"
#include "entity/objects/tests/physical_test_support.h"
#include "foundation/streams/memory_stream.h"
#include "resources/chunk_dispatcher.h"
#include "resources/entities/entity_chunk.h"
#include "resources/resource_load.h"
#include "resources/services/entity_services.h"
#include "tools/chunk_builder.h"
#include "tools/physical_object_writer.h"
#include "tools/table_chunk_writer.h"
#include "tools/testsupport/test_roots.h"

namespace {
Entity* PhysLevelTestCreateCrate7(EntityGuid guid) { return new PhysicsObject(kPhysicsObjectClassId, guid); }
// Class 7 as the game registers it: its own class on the engine part.
void PhysLevelTestRegisterGame() {
  EntityRegistry_RegisterEntity({kPhysicsObjectClassId, kPhysicsObjectClassName, &PhysLevelTestCreateCrate7, nullptr});
}
}  // namespace

class PhysicalLevelTest : public PhysicalObjectsTest {
 protected:
  void SetUp() override {
    PhysicalObjectsTest::SetUp();
    ASSERT_TRUE(Files_SetWorkingFolder());
    // Start from an empty registry, so that only the classes registered below decide what the
    // level file can create.
    EntityRegistry_Release();
    EntityRegistry_SetCapacity(kEntityRegistryEngineCapacity);
    PhysicalObjects_Install();
    EntityRegistry_SetGameRegistration(&PhysLevelTestRegisterGame);
    EntityRegistry_RegisterEngineClasses();
    EntityRegistry_InstallServices();
    ChunkDispatcher_Reset();
    ASSERT_TRUE(EntityChunk_InstallHandler());
  }
  void TearDown() override {
    // Loaded objects come from the registry's creators and not from the fixture's Make helpers, so
    // they are deleted here, while the sets and services are still in place.
    DropLoaded();
    ChunkDispatcher_Reset();
    EntityServices_Install(nullptr);
    EntityRegistry_SetGameRegistration(nullptr);
    EntityRegistry_Release();
    PhysicalObjectsTest::TearDown();
  }
  // Deletes every object the loads made.
  void DropLoaded() {
    // Deleting an object takes it out of the set, so the members are collected first and the walk
    // has ended before the first delete.
    std::vector<Entity*> loaded;
    {
      EntitySetListWalk walk(EntitySets_PhysicalObjects(), false);
      while (void* m = walk.Next()) loaded.push_back(static_cast<Entity*>(m));
    }
    for (Entity* e : loaded) delete e;
  }
  // The state the test compares: the object's saved block written alone.
  std::map<EntityGuid, std::vector<uint8_t>> Snapshot() {
    // Keyed by GUID, so two snapshots compare equal even if a reload puts the objects in the set
    // in another order.
    std::map<EntityGuid, std::vector<uint8_t>> out;
    EntitySetListWalk walk(EntitySets_PhysicalObjects(), false);
    while (void* m = walk.Next()) {
      // The set holds Entity pointers as void, so the cast goes through Entity first; going
      // straight to PhysicalObject would skip any pointer adjustment between the two.
      auto* o = static_cast<PhysicalObject*>(static_cast<Entity*>(m));
      MemReadStream* s = MemReadStream_Create(256, true);
      o->Save(s);
      // Only the bytes up to the write position belong to the object; the buffer may be larger.
      out[o->guid].assign(s->data, s->data + s->Tell());
      delete s;
    }
    return out;
  }
  TestRoots roots;
};

TEST_F(PhysicalLevelTest, CratesLoadSaveAsACheckpointAndReload) {
  ChunkBuilder b;
  b.FileHeader();
  for (uint32_t i = 0; i < 3; ++i) {
    PhysicalObjectWriterBlock crate;
    // The crates differ in health, model and link, so a mix-up between them shows: crate 3002 has
    // health 12 and model 0x102.
    crate.health = 10.0f + float(i);
    crate.maxHealth = 20.0f;
    crate.models = {0x100u + i, 0, 0};
    crate.localFlags = kPhysLocalDamageable;
    crate.netFlags = 0x21;
    crate.links = {{uint16_t(i), 0}};
    crate.namedLinks = {{0xC0DE, 1}};
    crate.entity.links = {{65, 0}};
    // Must be taken before the entity is written: the size so far is where its chunk starts, and
    // the body follows 24 bytes later.
    crate.streamOffset = b.Size() + 24;  // where the body starts in the file
    TableChunkWriter_Entity(b, 0, 3000 + i, kPhysicalObjectClassId, PhysicalObjectWriter_Block(crate));
  }
  PhysicalObjectWriterBlock heavy;
  heavy.position[0] = 4.0f;
  heavy.position[1] = -1.0f;
  heavy.streamOffset = b.Size() + 24;
  std::vector<uint8_t> body = PhysicalObjectWriter_Block(heavy);
  PhysicsObjectWriterBlock own;
  own.friction = 0.75f;
  const std::vector<uint8_t> ownBytes = PhysicsObjectWriter_Block(own);
  // A class 7 body is the physical object's block followed directly by its own block, so the order
  // of the two matters.
  body.insert(body.end(), ownBytes.begin(), ownBytes.end());
  TableChunkWriter_Entity(b, 0, 3010, kPhysicsObjectClassId, body);
  b.EndMarker();
  const std::vector<uint8_t> level = b.Take();
  ASSERT_TRUE(roots.WriteGameFile("Levels/Crates.pc", level.data(), level.size()));
  // The file was written with a forward slash and is loaded with a backslash; both must reach the
  // same file.
  ASSERT_TRUE(Resource_LoadFile("Levels\\Crates.pc"));

  for (uint32_t i = 0; i < 3; ++i) {
    PhysicalObject* crate = PhysicalObject_FindByGuid(3000 + i);
    ASSERT_NE(crate, nullptr) << i;
    EXPECT_EQ(crate->health, 10.0f + float(i));
    EXPECT_EQ(crate->models[0], 0x100u + i);
    EXPECT_EQ(crate->blockedLinkCount, 1u);
    EXPECT_EQ(crate->namedLinkCount, 1);
    EXPECT_EQ(crate->linkCount, 1);
  }
  PhysicalObject* heavyCrate = PhysicalObject_FindByGuid(3010);
  ASSERT_NE(heavyCrate, nullptr);
  ASSERT_NE(heavyCrate->handle, nullptr);
  EXPECT_NEAR(heavyCrate->GetWorldPosition().x, 4.0f, 1e-5f);
  // Class 7 objects are also found through a registry of their own, and it must give the same
  // object as the GUID lookup.
  EXPECT_EQ(PhysicsObjectRegistry_Find(3010), heavyCrate);

  // Play changes the state; the checkpoint keeps it.
  PhysicalObject* first = PhysicalObject_FindByGuid(3000);
  // Crate 3000 was loaded with health 10 and is damageable, so it is left with 6.
  PhysicalObject_ApplyDamage(first, 4.0f);
  first->texAnimSpeed = 40;
  // Taken after the changes and before saving; this is what the reload has to reproduce byte for
  // byte. Three crates and the heavy one make 4.
  const std::map<EntityGuid, std::vector<uint8_t>> before = Snapshot();
  ASSERT_EQ(before.size(), 4u);

  MemReadStream* checkpoint = MemReadStream_Create(1024, true);
  const char header[9] = "Orvex   ";
  // The header is eight characters, padded with spaces; the ninth array element is the string's
  // terminator and is not written.
  for (int i = 0; i < 8; ++i) ChunkWriter_WriteU8(checkpoint, uint8_t(header[i]));
  {
    EntitySetListWalk walk(EntitySets_PhysicalObjects(), true);
    while (void* m = walk.Next()) EXPECT_GT(EntityChunk_Save(reinterpret_cast<EntityHandle*>(m), checkpoint), 0u);
  }
  ChunkWriter_WriteEndMarker(checkpoint);
  ASSERT_TRUE(roots.WriteGameFile("Saves/Checkpoint.pc", checkpoint->data, checkpoint->Tell()));
  delete checkpoint;

  // The old objects must go first, or the lookups below could find them instead of reloaded ones.
  DropLoaded();
  EXPECT_EQ(PhysicalObject_FindByGuid(3000), nullptr);
  ASSERT_TRUE(Resource_LoadFile("Saves\\Checkpoint.pc"));
  EXPECT_EQ(Snapshot(), before);
  // The level file says 10, so 6 can only have come from the checkpoint.
  EXPECT_EQ(PhysicalObject_FindByGuid(3000)->health, 6.0f);
  EXPECT_NEAR(PhysicalObject_FindByGuid(3010)->GetWorldPosition().y, -1.0f, 1e-5f);
}
