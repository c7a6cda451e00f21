/*
 * Checks how classes registered by the engine and by a game turn into entities and runtime objects
 * when level chunks load, and how live entities are written back as chunks. The fixture sets up
 * the registry, chunk dispatcher and delivery hooks again for each test; tests that need creators
 * or a game callback set them before EntityRegistry_RegisterEngineClasses fills the table.
 * LoadChunk wraps a flag word, GUID, class id and body in an in-memory file and feeds it to the
 * loader. The creators log what they make in file-level vectors, which the assertions read and
 * from which TearDown passes the entities on for deletion.
 */
#include <cstring>

#include "entity/core/entity_registry.h"
#include "entity/manager/entity_saved_state.h"
#include "entity/tests/entity_test_support.h"
#include "foundation/streams/memory_stream.h"
#include "resources/chunk_dispatcher.h"
#include "resources/entities/entity_chunk.h"
#include "resources/services/entity_services.h"
#include "tools/chunk_builder.h"
#include "tools/entity_base_writer.h"
#include "tools/table_chunk_writer.h"

namespace {

// Creators are plain function pointers without a context argument, so they can only report through
// file-level state. The pointers held here are owned by the test until they are moved to made_.
std::vector<RecordingEntity*> g_registryTestMade;
std::vector<EntityGuid> g_registryTestRuntimeMade;
Entity* RegistryTestCreate(EntityGuid guid) {
  auto* e = new RecordingEntity(1, guid);
  g_registryTestMade.push_back(e);
  return e;
}
Entity* RegistryTestCreateGame(EntityGuid guid) {
  auto* e = new RecordingEntity(32768, guid);
  g_registryTestMade.push_back(e);
  return e;
}
// Stands in for a runtime class's chunk creator: it logs the GUID, leaves the reader untouched and
// returns a fake address that must not be dereferenced or deleted.
RuntimeObject* RegistryTestFromChunk(EntityGuid guid, ChunkReader*) {
  g_registryTestRuntimeMade.push_back(guid);
  return reinterpret_cast<RuntimeObject*>(uintptr_t(16));  // only its being non-null counts
}

class RegistryTestHooks : public NetDeliveryHooks {
 public:
  // Records destination and subtype instead of delivering, and returns true for each message.
  bool DeliverToEntity(NetMessage* m) override {
    announced.push_back({m->destination, m->subtype});
    return true;
  }
  std::vector<std::pair<uint32_t, uint32_t>> announced;
};

class EntityRegistryTest : public EntityFrameworkTest {
 protected:
  // The base reset covers the sets, GUID table and delivery state but not the registry, dispatcher
  // or hooks, so those are put into a known state here.
  void SetUp() override {
    EntityFrameworkTest::SetUp();
    EntityRegistry_Release();
    EntityRegistry_SetCapacity(kEntityRegistryEngineCapacity);
    ChunkDispatcher_Reset();
    ASSERT_TRUE(EntityChunk_InstallHandler());
    EntityRegistry_InstallServices();
    NetDeliveryHooks_Install(&hooks);
    g_registryTestMade.clear();
    g_registryTestRuntimeMade.clear();
  }
  void TearDown() override {
    // Hand over the entities the creators made before the base TearDown runs, because that is
    // where everything in made_ is deleted.
    for (RecordingEntity* e : g_registryTestMade) made_.push_back(e);
    g_registryTestMade.clear();
    // hooks is a member of this fixture, so the installed pointer has to go before the fixture is
    // destroyed.
    NetDeliveryHooks_Install(nullptr);
    EntityServices_Install(nullptr);
    ChunkDispatcher_Reset();
    EntityRegistry_SetGameRegistration(nullptr);
    // Undoes the creators that tests set for engine classes 1 and 14; they are global and would
    // otherwise still be in force for the next test.
    EntityRegistry_SetEngineCreator(1, nullptr);
    EntityRegistry_SetEngineRuntimeCreators(14, nullptr, nullptr);
    EntityRegistry_Release();
    Resource_SetRestrictedLoad(false);
    EntityFrameworkTest::TearDown();
  }
  // Builds a complete one-chunk file, then reads the file header, tag and chunk header itself, so
  // that EntityChunk_Load starts with the stream at the body. The result is the loader's own
  // verdict. The checks inside are EXPECT, not ASSERT, because a fatal gtest assertion needs a
  // function returning void.
  bool LoadChunk(uint32_t flags, uint32_t guid, uint16_t classId, const std::vector<uint8_t>& body) {
    ChunkBuilder b;
    b.FileHeader();
    TableChunkWriter_Entity(b, flags, guid, classId, body);
    b.EndMarker();
    std::vector<uint8_t> file = b.Take();
    MemReadStream s(file.data(), uint32_t(file.size()));
    EXPECT_TRUE(ChunkReader_ReadFileHeader(&s));
    // Six 32-bit words make up the 24 header bytes requested below, and headerSize repeats that
    // figure.
    uint32_t hdr[6] = {};
    EXPECT_TRUE(ChunkReader_ReadTag(&s));
    EXPECT_TRUE(ChunkReader_ReadHeader(&s, hdr, 24));
    ChunkHeader h{};
    std::memcpy(h.words, hdr, sizeof hdr);
    h.headerSize = 24;
    return EntityChunk_Load(h, &s);
  }
  void StartGame() { ASSERT_TRUE(NetGame_Begin([](NetMessage*) { return true; })); }
  RegistryTestHooks hooks;
};

TEST_F(EntityRegistryTest, EngineAndGameClassesFillTheirSlots) {
  // The callback has not run yet at this point; registering the engine classes is what invokes it.
  // The lambda captures nothing, so it can be passed as a plain function.
  EntityRegistry_SetGameRegistration([] {
    EntityRegistry_RegisterEntity({32768, "GameClass", &RegistryTestCreateGame, nullptr});
    EntityRegistry_RegisterEntity({35, "GameLookAt", nullptr, nullptr});
  });
  EntityRegistry_RegisterEngineClasses();
  // Game ids start at 32768 and map to slots from 98 up, and the capacity becomes the new slot
  // plus 10, here 108.
  EXPECT_EQ(EntityRegistry_Capacity(), 98u + 10u);  // slot 98 raised it
  EXPECT_STREQ(EntityRegistry_EntityAt(98)->name, "GameClass");
  EXPECT_STREQ(EntityRegistry_EntityAt(97)->name, "OrvexEntityClass_ActionTrigger");
  EXPECT_STREQ(EntityRegistry_FindEntity(35)->name, "GameLookAt");  // the game's entry is kept
  EXPECT_STREQ(EntityRegistry_FindRuntime(83)->name, "OrvexEntityClass_Container");
  EXPECT_EQ(EntityRegistry_FindRuntime(83)->createOn152, nullptr);
  EXPECT_NE(EntityRegistry_FindRuntime(83)->createOn153, nullptr);
  EXPECT_EQ(EntityRegistry_FindRuntime(15)->createOn153, nullptr);
  EXPECT_EQ(EntityRegistry_FindRuntime(2), nullptr);
  // EntityAt takes a slot while FindEntity takes a class id: slot 98 holds GameClass, but only id
  // 32768 leads to it.
  EXPECT_EQ(EntityRegistry_FindEntity(98), nullptr);  // 98 names no class
  // With the game-id arithmetic 0x7FFF would give 32767 - 32768 + 98 = 97, the slot ActionTrigger
  // already occupies, so the id has to be refused.
  EXPECT_FALSE(EntityRegistry_RegisterEntity({0x7FFF, "Aliased", nullptr, nullptr}));
  // A class with a create-on-153 has a runtime class.
  RecordingEntity* lookAt = MakeEntity(35, 100);
  RecordingEntity* plain = MakeEntity(2, 101);
  EXPECT_TRUE(Entity_HasRuntimeClass(lookAt));
  EXPECT_FALSE(Entity_HasRuntimeClass(plain));
  // Clearing empties the slots but does not shrink the table.
  EntityRegistry_Clear();
  EXPECT_EQ(EntityRegistry_EntityAt(98), nullptr);
  EXPECT_EQ(EntityRegistry_Capacity(), 108u);
}

TEST_F(EntityRegistryTest, HighGameIndexRaisesTheCapacity) {
  // 32800 - 32768 + 98 = 130, and 130 + 10 gives the capacity of 140 checked next.
  EXPECT_TRUE(EntityRegistry_RegisterEntity({32800, "Far", nullptr, nullptr}));  // index 130
  EXPECT_EQ(EntityRegistry_Capacity(), 140u);
  // The first registration of an id wins: the second returns false and leaves the name as it was.
  EXPECT_FALSE(EntityRegistry_RegisterEntity({32800, "Second", nullptr, nullptr}));
  EXPECT_STREQ(EntityRegistry_FindEntity(32800)->name, "Far");
}

TEST_F(EntityRegistryTest, EntiChunksMakeEntitiesThroughTheRegistry) {
  EntityRegistry_SetEngineCreator(1, &RegistryTestCreate);
  EntityRegistry_SetEngineRuntimeCreators(14, nullptr, &RegistryTestFromChunk);
  EntityRegistry_RegisterEngineClasses();
  EntityBaseWriterBlock blk;
  blk.blueprintKey = 0x77;
  blk.ownState = 0;
  const std::vector<uint8_t> body = EntityBaseWriter_Block(blk);

  // Outside a game a chunk only raises the GUID counter.
  EXPECT_TRUE(LoadChunk(0, 12000000, 1, body));
  EXPECT_TRUE(g_registryTestMade.empty());
  StartGame();
  // An entity built with no GUID draws the next dynamic one, which shows that the chunk for
  // 12000000 moved the counter to 12000001.
  RecordingEntity* e = MakeEntity(5, kEntityGuidNone);
  EXPECT_EQ(e->guid, 12000001u);

  // The rows run in order and share state: the third relies on GUID 2000 from the first.
  // entitiesAfter is the running total, so it stays at 1 when a chunk makes nothing.
  struct Row {
    const char* label;
    uint32_t flags, guid;
    uint16_t classId;
    bool result;
    size_t entitiesAfter;
  } rows[] = {
      {"made and loaded", 0, 2000, 1, true, 1},
      {"flags 3: nothing made, accepted", 3, 2001, 1, true, 1},
      {"existing GUID not reloadable", 0, 2000, 1, false, 1},
      {"class without creator", 0, 2002, 2, false, 1},
      {"class id 98 refused", 0, 2003, 98, false, 1},
      {"class id 0x7FFF refused", 0, 2004, 0x7FFF, false, 1},
  };
  for (const Row& r : rows) {
    EXPECT_EQ(LoadChunk(r.flags, r.guid, r.classId, body), r.result) << r.label;
    EXPECT_EQ(g_registryTestMade.size(), r.entitiesAfter) << r.label;
  }
  RecordingEntity* made = g_registryTestMade[0];
  EXPECT_EQ(made->guid, 2000u);
  EXPECT_EQ(made->blueprintKey, 0x77u);
  EXPECT_EQ(made->ownState, 0);
  // Reloadable, but the chunk names another class.
  made->reloadable = true;
  // The live entity 2000 has class 1 and the chunk says class 3, so being reloadable is not
  // enough.
  EXPECT_FALSE(LoadChunk(0, 2000, 3, body));
  // A runtime class with a chunk creator gets the body too.
  EXPECT_TRUE(LoadChunk(kEntityChunkNoEntity, 2010, 14, body));
  EXPECT_EQ(g_registryTestRuntimeMade, (std::vector<EntityGuid>{2010}));
  // A refused chunk still moves the counter past its GUID.
  EXPECT_FALSE(LoadChunk(0, 13000000, 2, body));
  EXPECT_EQ(EntityGuid_NextDynamic(), 13000001u);
}

// A class whose level entity is the game-state owner's: a network client's
// load leaves it out without refusing the chunk (and still offers the body
// to the runtime class); the host and a game played alone make it.
TEST_F(EntityRegistryTest, OwnerOnlyClassesAreLeftOutOfAClientsLoad) {
  EntityRegistry_SetGameRegistration([] {
    // Registered under one id as both an entity and a runtime class, so a single chunk has two
    // halves that can be accepted or left out separately.
    EntityClassEntry owned{32768, "OwnerOnly", &RegistryTestCreateGame, nullptr};
    owned.ownerOnly = true;
    EntityRegistry_RegisterEntity(owned);
    EntityRegistry_RegisterRuntime({32768, "OwnerOnly", nullptr, nullptr, &RegistryTestFromChunk});
  });
  EntityRegistry_SetEngineCreator(1, &RegistryTestCreate);
  EntityRegistry_RegisterEngineClasses();
  const std::vector<uint8_t> body = EntityBaseWriter_Block(EntityBaseWriterBlock{});
  struct Row {
    const char* label;
    bool networked, host;
    size_t made;  // entities made from the two chunks
  } rows[] = {
      {"alone", false, true, 2},
      {"host", true, true, 2},
      {"client", true, false, 1},
  };
  // Entities from earlier rows stay alive until TearDown, so each row takes fresh GUIDs (3000,
  // 3010, 3020); a repeated GUID would be refused as an existing entity.
  uint32_t guid = 3000;
  for (const Row& r : rows) {
    NetGameSetup setup;
    setup.networked = r.networked;
    setup.host = r.host;
    ASSERT_TRUE(NetGame_BeginWith(setup, [](NetMessage*) { return true; })) << r.label;
    g_registryTestMade.clear();
    g_registryTestRuntimeMade.clear();
    EXPECT_TRUE(LoadChunk(0, guid, 32768, body)) << r.label;  // not refused
    EXPECT_TRUE(LoadChunk(0, guid + 1, 1, body)) << r.label;
    EXPECT_EQ(g_registryTestMade.size(), r.made) << r.label;
    // The client's engine-class entity is still made; the runtime part runs
    // on every machine.
    ASSERT_FALSE(g_registryTestMade.empty()) << r.label;
    // The class 1 chunk is loaded second, so its entity is last in the list whether or not the
    // owner-only one was made.
    EXPECT_EQ(g_registryTestMade.back()->guid, guid + 1) << r.label;
    EXPECT_EQ(g_registryTestRuntimeMade, (std::vector<EntityGuid>{guid})) << r.label;
    // Move the row's entities to made_ before clearing, or nothing would delete them.
    for (RecordingEntity* e : g_registryTestMade) made_.push_back(e);
    g_registryTestMade.clear();
    NetGame_End();
    guid += 10;
  }
}

TEST_F(EntityRegistryTest, LookAtTriggersAskForAnAnnounce) {
  EntityRegistry_RegisterEngineClasses();
  StartGame();
  EXPECT_TRUE(LoadChunk(kEntityChunkNoEntity, 500, 35, {}));
  EXPECT_TRUE(hooks.announced.empty());  // below 1000: nothing is posted
  EXPECT_TRUE(LoadChunk(kEntityChunkNoEntity, 5000, 35, {}));
  ASSERT_EQ(hooks.announced.size(), 1u);
  // The announcement is addressed to the chunk's GUID and carries the class id, 35, as its
  // subtype.
  EXPECT_EQ(hooks.announced[0], (std::pair<uint32_t, uint32_t>{5000, 35}));
}

TEST_F(EntityRegistryTest, RestrictedReloadTakesOnlyItsGuidRange) {
  EntityRegistry_SetEngineCreator(1, &RegistryTestCreate);
  EntityRegistry_RegisterEngineClasses();
  StartGame();
  Resource_SetRestrictedLoad(true);
  const std::vector<uint8_t> body = EntityBaseWriter_Block(EntityBaseWriterBlock{});
  // With the restriction on, GUID 960000 is inside the accepted range and 1000 is outside it; the
  // refused chunk must not create anything either.
  EXPECT_TRUE(LoadChunk(0, 960000, 1, body));
  EXPECT_FALSE(LoadChunk(0, 1000, 1, body));
  ASSERT_EQ(g_registryTestMade.size(), 1u);
  EXPECT_EQ(g_registryTestMade[0]->guid, 960000u);
}

TEST_F(EntityRegistryTest, SavedEntitiesWriteTheirChunk) {
  RecordingEntity* e = MakeEntity(1, 4242);
  e->blueprintKey = 9;
  MemReadStream* w = MemReadStream_Create(256, true);
  // The handle is the address of the Entity part, so the pointer is first converted to Entity* and
  // only then reinterpreted.
  const uint32_t written = EntityChunk_Save(reinterpret_cast<EntityHandle*>(static_cast<Entity*>(e)), w);
  EXPECT_EQ(written, 19u);  // the version-6 block without links
  ChunkBuilder b;
  EntityBaseWriterBlock blk;
  blk.blueprintKey = 9;
  TableChunkWriter_Entity(b, 0, 4242, 1, EntityBaseWriter_Block(blk));
  // The stream must match, byte for byte, what the chunk writer produces for the same GUID, class
  // and blueprint key.
  EXPECT_EQ(std::vector<uint8_t>(w->data, w->data + w->Tell()), b.Take());
  delete w;
  // An entity that declines saving yields a count of zero and leaves the stream position at 0,
  // without even an empty chunk.
  e->saved = false;
  MemReadStream* w2 = MemReadStream_Create(64, true);
  EXPECT_EQ(EntityChunk_Save(reinterpret_cast<EntityHandle*>(static_cast<Entity*>(e)), w2), 0u);
  EXPECT_EQ(w2->Tell(), 0u);
  delete w2;
}

}  // namespace

TEST_F(EntityRegistryTest, TheSavedStateWalkSavesEveryLiveSavedEntity) {
  // Three entities cover the three cases: 4242 is saved, 4243 declines saving and 4244 is pending
  // destruction. Saving 4242 alone gives the expected bytes for the whole walk.
  RecordingEntity* kept = MakeEntity(1, 4242);
  kept->blueprintKey = 9;
  MakeEntity(1, 4243)->saved = false;
  EntityCore_SetPending(MakeEntity(1, 4244), true);
  MemReadStream* all = MemReadStream_Create(512, true);
  EntitySavedState_Services()->SaveEntities(all);
  MemReadStream* one = MemReadStream_Create(256, true);
  ASSERT_GT(EntityChunk_Save(reinterpret_cast<EntityHandle*>(static_cast<Entity*>(kept)), one), 0u);
  // Only the live saved entity's chunk: neither the unsaved one nor the one
  // pending destruction.
  EXPECT_EQ(std::vector<uint8_t>(all->data, all->data + all->Tell()),
            std::vector<uint8_t>(one->data, one->data + one->Tell()));
  delete all;
  delete one;
}
