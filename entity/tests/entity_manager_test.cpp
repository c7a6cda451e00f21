/*
 * Checks the manager passes that start, update, flush and clear a level's objects. Test objects
 * and hook doubles append short tags to one shared log; most tests run a pass and compare that
 * log, whole or filtered by its first letter. Objects made with Ent and Run belong to the manager,
 * which deletes them in a flush or a clear. A destruction request takes effect at the next such
 * pass, so the log shows notices and deletions in the order the manager chose. The last test
 * stands apart and checks constant boxes.
 */
#include <algorithm>
#include <string>
#include <vector>

#include "app/engine.h"
#include "app/game_hooks.h"
#include "entity/core/entity_registry.h"
#include "entity/entity_init.h"
#include "entity/placed/default_bounds.h"
#include "entity/manager/entity_manager.h"
#include "entity/manager/entity_manager_hooks.h"
#include "entity/tests/entity_test_support.h"
#include "foundation/streams/memory_stream.h"
#include "resources/blueprint.h"
#include "resources/chunk_dispatcher.h"
#include "resources/saves/saved_state_services.h"
#include "tools/blueprint_writer.h"
#include "tools/chunk_builder.h"

namespace {
// What happened, in order: "n<guid>" a notice, "d<guid>" a deletion, "u<guid>"
// an update, "h<point>" a manager hook, "f<guid>:<found>" a lookup made
// during a notice.
std::vector<std::string> g_managerLog;
// These pointers are there for reading `started`. The manager deletes the objects, so the list is
// cleared without deleting anything.
std::vector<RecordingRuntime*> g_managerMade;

void ManagerLog(const char* what, uint32_t value) { g_managerLog.push_back(what + std::to_string(value)); }

// Hooks are plain functions without arguments, so the number is a template argument, which gives a
// separate function for each tag.
template <int kPoint>
void ManagerHookDouble() {
  ManagerLog("h", kPoint);
}

RuntimeObject* ManagerTestOn153(NetMessage* m) {
  auto* r = new RecordingRuntime(m->subtype, kEntityGuidNone);
  g_managerMade.push_back(r);
  return r;
}
}  // namespace

// An entity that logs its notices, updates and deletion; its notice can
// destroy a partner and look GUIDs up.
class ManagerTestEntity : public Entity {
 public:
  // EntityCore is a virtual base, so the most derived class constructs it. It is left empty here
  // because Entity receives the class and GUID; the runtime class below passes them to EntityCore
  // itself.
  ManagerTestEntity(uint16_t cls, EntityGuid id) : EntityCore(), Entity(cls, id) {}
  // A derived destructor body runs before its bases are destroyed, so guid can still be read.
  ~ManagerTestEntity() override { ManagerLog("d", guid); }
  void OnDestroyNotice() override {
    ManagerLog("n", guid);
    // This request arrives in the middle of a notice, which is how a test adds to the pending list
    // while it is being flushed.
    if (partner) partner->RequestDestroy();
    // Logs the looker's GUID and the result: "f900:0" means that entity 900 found nothing.
    if (lookup != 0) ManagerLog(("f" + std::to_string(guid) + ":").c_str(), Entity_FindByGuid(lookup) ? 1 : 0);
    Entity::OnDestroyNotice();
  }
  void Update() override { ManagerLog("u", guid); }
  void ApplyBlueprint(const AttribSet*) override { ManagerLog("b", guid); }
  EntityCore* partner = nullptr;
  EntityGuid lookup = 0;
};

class ManagerTestRuntime : public RuntimeObject {
 public:
  ManagerTestRuntime(uint16_t cls, EntityGuid id) : EntityCore(cls, id), RuntimeObject(id) {}
  ~ManagerTestRuntime() override { ManagerLog("d", guid); }
  void OnDestroyNotice() override {
    ManagerLog("n", guid);
    EntityCore::OnDestroyNotice();
  }
  void Update() override { ManagerLog("u", guid); }
};

class EntityManagerTest : public EntityFrameworkTest {
 protected:
  void SetUp() override {
    EntityFrameworkTest::SetUp();
    g_managerLog.clear();
    g_managerMade.clear();
    // Tags 0 to 3 show up in the log of a level reset, 4 and 5 in that of a frame update.
    EntityManagerHook_Install(kEntityManagerHookClearBroadphase, &ManagerHookDouble<0>);
    EntityManagerHook_Install(kEntityManagerHookFreeQueryTree, &ManagerHookDouble<1>);
    EntityManagerHook_Install(kEntityManagerHookFreePickupTree, &ManagerHookDouble<2>);
    EntityManagerHook_Install(kEntityManagerHookFreeEngineClassTable, &ManagerHookDouble<3>);
    EntityManagerHook_Install(kEntityManagerHookLightPass, &ManagerHookDouble<4>);
    EntityManagerHook_Install(kEntityManagerHookEffectVolumePass, &ManagerHookDouble<5>);
  }
  void TearDown() override {
    // The hooks go first, so that the clear below does not run the doubles.
    for (uint32_t p = 0; p < kEntityManagerHookCount; ++p)
      EntityManagerHook_Install(EntityManagerHookPoint(p), nullptr);
    // Whatever a test left, made here or by the fixture, is deleted by the
    // clear.
    EntityManager_ClearLevel();
    // The clear has already deleted these objects; emptying the list keeps the base TearDown from
    // deleting them again.
    made_.clear();
    g_managerMade.clear();
    EntityFrameworkTest::TearDown();
  }
  // Objects the manager deletes: not in the fixture's list.
  static ManagerTestEntity* Ent(EntityGuid guid, uint16_t cls = 5) { return new ManagerTestEntity(cls, guid); }
  static ManagerTestRuntime* Run(EntityGuid guid, uint16_t cls = 40) { return new ManagerTestRuntime(cls, guid); }
  static std::vector<std::string> Only(char kind) {
    std::vector<std::string> out;
    for (const std::string& s : g_managerLog)
      if (s[0] == kind) out.push_back(s);
    return out;
  }
};

TEST_F(EntityManagerTest, ANoticeThatDestroysAnotherObjectDeletesBothInOneFlush) {
  ManagerTestEntity* a = Ent(100);
  ManagerTestEntity* b = Ent(101);
  Ent(102);
  a->partner = b;
  a->RequestDestroy();
  EntityManager_FlushDestroyed();
  // The notice of 100 puts 101 on the list during the flush, and 101 gets its notice in the same
  // flush. Deletions wait until the notices are done and run from the last entry back, so 101 goes
  // before 100. Entity 102 is not touched.
  EXPECT_EQ(g_managerLog, (std::vector<std::string>{"n100", "n101", "d101", "d100"}));
  EXPECT_EQ(Entity_FindByGuid(100), nullptr);
  EXPECT_NE(Entity_FindByGuid(102), nullptr);
  EXPECT_EQ(PendingDestroy_Get()->count, 0u);
  EXPECT_FALSE(PendingDestroy_Get()->flushing);
}

TEST_F(EntityManagerTest, TwentyRequestsInAFrameGoThroughTheOverflowScan) {
  std::vector<EntityCore*> doomed;
  // Fourteen entities and six runtime objects make 20 requests for 16 slots. The last four have no
  // entry and must be found by scanning the sets, where the sixteen listed ones can turn up again;
  // hence the check for one notice each.
  for (uint32_t i = 0; i < 14; ++i) doomed.push_back(Ent(200 + i));
  for (uint32_t i = 0; i < 6; ++i) doomed.push_back(Run(300 + i));
  Ent(400);
  Run(401);
  for (EntityCore* c : doomed) c->RequestDestroy();
  ASSERT_TRUE(PendingDestroy_Get()->overflow);
  EntityManager_FlushDestroyed();
  EXPECT_EQ(Only('d').size(), 20u);
  EXPECT_EQ(Only('n').size(), 20u) << "one notice each";
  // The survivors are 400 and 401, one in each set, which shows that the scan takes out just the
  // pending objects.
  EXPECT_EQ(EntitySet_Count(EntitySets_All()), 1);
  EXPECT_EQ(EntitySet_Count(EntitySets_Runtime()), 1);
  EXPECT_FALSE(PendingDestroy_Get()->overflow);
  EXPECT_EQ(PendingDestroy_Get()->count, 0u);
}

TEST_F(EntityManagerTest, UpdateRunsRunningMembersOnlyAndTheEntitySetOnlyInAGame) {
  ManagerTestEntity* on = Ent(500);
  ManagerTestEntity* frozen = Ent(501);
  ManagerTestEntity* doomed = Ent(502);
  ManagerTestEntity* suspended = Ent(503);
  ManagerTestRuntime* r = Run(504);
  // Entities join their update set when they are made; a runtime object has to ask, with the flag
  // and the call together.
  r->runtimeFlags |= kRuntimeWantsUpdates;
  r->EnableUpdates();
  // Writing the byte directly changes the state without taking the entity out of the update set,
  // so the pass itself has to skip 501 by its state.
  frozen->ownState = 3;
  Entity_SuspendUpdates(suspended, true);
  EntityManager_Update();
  EXPECT_EQ(Only('u'), std::vector<std::string>{"u504"}) << "no game object: the entity set is not walked";
  EXPECT_EQ(Only('h'), (std::vector<std::string>{"h4", "h5"})) << "the light and effect-volume passes run every frame";

  ASSERT_TRUE(NetGame_Begin([](NetMessage*) { return true; }));
  g_managerLog.clear();
  doomed->partner = nullptr;
  on->partner = nullptr;
  // A member destroyed by an earlier member's update is skipped and flushed.
  doomed->RequestDestroy();
  EntityManager_Update();
  std::vector<std::string> updates = Only('u');
  // The order within a set is not tested here, so the tags are sorted before comparing.
  std::sort(updates.begin(), updates.end());
  EXPECT_EQ(updates, (std::vector<std::string>{"u500", "u504"}));
  EXPECT_EQ(Only('d'), std::vector<std::string>{"d502"});

  g_managerLog.clear();
  Entity_SuspendUpdates(suspended, false);
  Entity_SuspendUpdates(suspended, false);  // joining twice adds it once
  EntityManager_Update();
  updates = Only('u');
  std::sort(updates.begin(), updates.end());
  // Had 503 joined twice, "u503" would appear twice in this list.
  EXPECT_EQ(updates, (std::vector<std::string>{"u500", "u503", "u504"}));
}

TEST_F(EntityManagerTest, RuntimeObjectsMadeAfterTheStartPassStartAtOnce) {
  EntityRegistry_Release();
  EntityRegistry_SetCapacity(kEntityRegistryEngineCapacity);
  EntityRegistry_SetEngineRuntimeCreators(9, &ManagerTestOn153, nullptr);
  EntityRegistry_RegisterEngineClasses();
  // No object has the GUID yet, so the message goes to the class's creator, which makes one under
  // that GUID.
  auto send153 = [](EntityGuid guid) {
    NetMessage m{};
    m.type = 153;
    m.subtype = 9;
    m.target = guid;
    m.sender = kNetMachineLocal;
    return Entity_SendMessage(&m);
  };
  ASSERT_TRUE(send153(600));
  ASSERT_EQ(g_managerMade.size(), 1u);
  EXPECT_EQ(g_managerMade[0]->started, 0);
  // The pass starts the objects that exist and sets the level flag; from then on creation does the
  // starting. Object 600 must stay at one start when 601 is made.
  RuntimeObjects_Start();
  EXPECT_EQ(g_managerMade[0]->started, 1) << "made before: started by the pass";
  EXPECT_TRUE(EntityLevel_RuntimeStarted());
  ASSERT_TRUE(send153(601));
  ASSERT_EQ(g_managerMade.size(), 2u);
  EXPECT_EQ(g_managerMade[1]->started, 1) << "made after: started at once";
  EXPECT_EQ(g_managerMade[0]->started, 1);
  // The reset deletes both runtime objects, so the pointers in g_managerMade must not be followed
  // after this.
  EntityManager_ResetLevel();
  EXPECT_FALSE(EntityLevel_RuntimeStarted());
  EXPECT_EQ(EntitySet_Count(EntitySets_Runtime()), 0);
  EntityRegistry_SetEngineRuntimeCreators(9, nullptr, nullptr);
  EntityRegistry_Release();
}

TEST_F(EntityManagerTest, LevelStartPassesReachEveryLiveEntity) {
  RecordingEntity* a = MakeEntity(5, 700);
  RecordingEntity* b = MakeEntity(5, 701);
  RecordingEntity* gone = MakeEntity(5, 702);
  // The state is written before the pass, so the first announcement of b is already the one for an
  // entity that is off.
  b->ownState = 0;
  gone->RequestDestroy();
  Entities_InitialiseState();
  EXPECT_EQ(a->calls, "IE");
  EXPECT_EQ(b->calls, "ID");
  EXPECT_EQ(gone->calls, "") << "pending destruction: skipped";
}

TEST_F(EntityManagerTest, BlueprintsApplyToLiveEntitiesWhoseReferenceResolves) {
  // Blueprints and chunk handlers are global; the test clears them before loading its own and
  // again at the end.
  Blueprints_ReleaseAll();
  ChunkDispatcher_Reset();
  ASSERT_TRUE(Blueprint_InstallChunkHandler());
  BlueprintWriterBlueprint bp;
  bp.key = 0x7001;
  BlueprintWriterProperty& p = bp.properties.emplace_back();
  // An entity refers to this property by blueprintEntry, 0x7002, and to the blueprint around it by
  // blueprintKey, 0x7001.
  p.key = p.set.key = 0x7002;
  p.set.entries = {AttribWriterEntry::Make(0x1234u, AttribWriterValue::Int(3))};
  ChunkBuilder b;
  b.FileHeader();
  BlueprintWriter_WriteChunk(b, 3, false, {bp});
  b.EndMarker();
  const std::vector<uint8_t> file = b.Take();
  MemReadStream s(file.data(), uint32_t(file.size()));
  ASSERT_TRUE(ChunkReader_ReadFileHeader(&s));
  // The condition does the work: the dispatcher is called again until it returns false, so the
  // body stays empty.
  while (Chunk_Dispatch(&s, -1)) {
  }
  ManagerTestEntity* resolves = Ent(720);
  ManagerTestEntity* missing = Ent(721);
  ManagerTestEntity* pending = Ent(722);
  for (ManagerTestEntity* e : {resolves, missing, pending}) {
    e->blueprintKey = 0x7001;
    e->blueprintEntry = 0x7002;
  }
  // Entity 721 names a loaded blueprint but an entry that it does not have, so both halves of a
  // reference must resolve. Entity 722 has a good reference and is left out because it is pending.
  missing->blueprintEntry = 0x7003;
  pending->RequestDestroy();
  Entities_ApplyBlueprints();
  EXPECT_EQ(Only('b'), std::vector<std::string>{"b720"});
  Blueprints_ReleaseAll();
  ChunkDispatcher_Reset();
}

TEST_F(EntityManagerTest, ResetStartsDynamicGuidsAgainAndCallsTheHooksInOrder) {
  ManagerTestEntity* first = Ent(kEntityGuidNone);
  EXPECT_EQ(first->guid, kEntityGuidFirstDynamic);
  Ent(kEntityGuidNone);
  Run(800);
  // This is set last, so that no object made here takes it. The reset has to drop it, or it could
  // reach an object of the next level.
  Delivery_SetPendingGuid(4242);
  EntityManager_ResetLevel();
  // Just the length of this list is compared. The two dynamic entities may come in another order,
  // so the checks below look at the fixed places: the first three and the last three.
  const std::vector<std::string> expected = {"h0", "n800", "d800", "n10000000", "n10000001", "d10000000",
                                             "d10000001", "h1", "h2", "h3"};
  // Within a set the order is the list's (class groups, newest first).
  std::vector<std::string> log = g_managerLog;
  ASSERT_EQ(log.size(), expected.size());
  EXPECT_EQ(log.front(), "h0") << "the broadphase is emptied before anything is destroyed";
  EXPECT_EQ((std::vector<std::string>(log.end() - 3, log.end())), (std::vector<std::string>{"h1", "h2", "h3"}));
  EXPECT_EQ(log[1], "n800") << "runtime objects first";
  EXPECT_EQ(log[2], "d800");
  EXPECT_EQ(Delivery_PendingGuid(), kEntityGuidNone);
  EXPECT_EQ(EntityGuidTable_Get()->nodeCount, 0u);
  // The GUID counter starts over. The reset has emptied the GUID table, so nothing still holds the
  // first number.
  EXPECT_EQ(Ent(kEntityGuidNone)->guid, kEntityGuidFirstDynamic);
}

TEST_F(EntityManagerTest, NothingIsFoundWhileTheLevelIsCleared) {
  ManagerTestEntity* a = Ent(900);
  ManagerTestEntity* b = Ent(901);
  // The two look each other up from their notices. The lookup finds 901 before the clear and
  // nothing during it, so a notice cannot reach other objects by GUID.
  a->lookup = 901;
  b->lookup = 900;
  ASSERT_NE(Entity_FindByGuid(901), nullptr);
  NetGame_Begin([](NetMessage*) { return true; });
  NetGame_Get()->currentPlayerId = 7;
  EntityManager_ClearLevel();
  std::vector<std::string> lookups = Only('f');
  std::sort(lookups.begin(), lookups.end());
  EXPECT_EQ(lookups, (std::vector<std::string>{"f900:0", "f901:0"}));
  EXPECT_FALSE(EntityLevel_IsClearing());
  EXPECT_EQ(EntitySet_Count(EntitySets_All()), 0);
  EXPECT_EQ(EntitySet_Count(EntitySets_Update()), 0);
  // The game's current player ID, 7, can be read from the level after the clear.
  EXPECT_EQ(EntityLevel_PlayerId(), 7u);
}

TEST_F(EntityManagerTest, ShutdownThroughTheShellRunsTwice) {
  Ent(950);
  Run(951);
  EntityLevel_SetRuntimeStarted(true);
  // The shutdown reaches the pass through a function installed in the shell, which is removed
  // again after the two calls.
  App_SetEntityManagerShutdown(&EntityManager_ShutdownPass);
  EntityManager_Shutdown();
  EntityManager_Shutdown();
  App_SetEntityManagerShutdown(nullptr);
  // The second shutdown finds nothing left: the two deletions are those of 950 and 951.
  EXPECT_EQ(Only('d').size(), 2u);
  EXPECT_EQ(EntitySet_Count(EntitySets_All()), 0);
  EXPECT_FALSE(EntityLevel_RuntimeStarted());
}

TEST_F(EntityManagerTest, EngineSequencesReachTheManager) {
  Engine_ClearSteps();
  Entity_Install();
  std::vector<std::string> unload;
  // The trace callback captures nothing, so it reaches the local vector through a static pointer.
  // The trace is taken off right after the unload, before the vector goes away.
  static std::vector<std::string>* s_unload = nullptr;
  s_unload = &unload;
  Engine_SetStepTrace([](EnginePhase phase, const char* name, bool filled) {
    // Unfilled steps are left out, so neighbours in the list are neighbours among the steps that
    // were filled.
    if (phase == kEnginePhaseUnloadLevel && filled) s_unload->push_back(name);
  });
  Ent(960);
  Engine_UnloadLevel();
  Engine_SetStepTrace(nullptr);
  const auto reset = std::find(unload.begin(), unload.end(), "EntityManager_ResetLevel");
  ASSERT_NE(reset, unload.end());
  // Makes sure that a step follows before the next line reads it.
  ASSERT_NE(reset + 1, unload.end());
  EXPECT_EQ(*(reset + 1), "MessageScriptTable_Free");
  EXPECT_EQ(Only('d'), std::vector<std::string>{"d960"});
  Engine_ClearSteps();
  // The hooks set here are global and would otherwise stay in place for later tests.
  App_SetEntityManagerShutdown(nullptr);
  SavedStateServices_Install(nullptr);
  EntityEventLinkHook_Install(nullptr);
}

TEST(EntityDefaultBoundsTest, TheCharacterBoxesKeepTheirInvertedHeight) {
  // Stored as the constructor received them: the character pair is reversed.
  EXPECT_FLOAT_EQ(kDefaultBoundsCharacter.minY, 0.0f);
  // With minY at 0 and maxY at -1.8 the computed height is -1.8, and a test of the form minY <= y
  // <= maxY holds for no y. Code that uses this box has to allow for that.
  EXPECT_FLOAT_EQ(kDefaultBoundsCharacter.maxY, -1.8f);
  EXPECT_GT(kDefaultBoundsCharacterBody.minY, kDefaultBoundsCharacterBody.maxY);
  EXPECT_LT(kDefaultBoundsGameObject.minY, kDefaultBoundsGameObject.maxY);
  EXPECT_LT(kDefaultBoundsVehicle.minY, kDefaultBoundsVehicle.maxY);
  EXPECT_FLOAT_EQ(kDefaultBoundsVehicle.maxX, 4.3f);
  // The reversal is in Y alone: X and Z run from low to high in the character box as well.
  for (const Aabb& b : {kDefaultBoundsGameObject, kDefaultBoundsCharacter, kDefaultBoundsVehicle}) {
    EXPECT_LT(b.minX, b.maxX);
    EXPECT_LT(b.minZ, b.maxZ);
  }
}
