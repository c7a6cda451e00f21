// A fixture for the spawners: a blueprint whose property sets name a test
// class of physical object (placed where it is teleported, with a spawn
// settings record and a log of its spawn notice), a non-physical class and
// an aliased class id; every fired event key is recorded by GUID.
#pragma once
#include <iterator>
#include <vector>

#include "entity/engine_classes/nodes/spawn_controller.h"
#include "entity/engine_classes/nodes/spawn_point.h"
#include "entity/engine_classes/tests/engine_class_test_support.h"
#include "entity/objects/physical/physical_object.h"
#include "entity/objects/physical/physical_services.h"
#include "foundation/streams/attrib_set.h"
#include "foundation/streams/variant.h"
#include "foundation/text/name_hash.h"
#include "resources/blueprint.h"
#include "tools/blueprint_writer.h"
#include "tools/chunk_builder.h"
#include "tools/engine_class_writer.h"

// SetUp registers both ids with factories; a spawn reaches them through the class id attribute of
// a property set.
constexpr uint16_t kSpawnTestClass = 95;
constexpr uint16_t kSpawnTestPlainClass = 94;
constexpr uint32_t kSpawnTestBlueprint = 0xB100;
constexpr uint32_t kSpawnTestSoldier = 0x5001, kSpawnTestOther = 0x5002, kSpawnTestDerived = 0x5003,
                   kSpawnTestAliased = 0x5004, kSpawnTestPlain = 0x5005, kSpawnTestLinked = 0x5006;

class SpawnTestObject : public PhysicalObject {
 public:
  // EntityCore is a virtual base, so this most derived class constructs it, ahead of
  // PhysicalObject.
  explicit SpawnTestObject(EntityGuid id) : EntityCore(), PhysicalObject(kSpawnTestClass, id) {}
  Vec3 GetWorldPosition() override { return at; }
  Matrix3 GetOrientation() override { return rotation; }
  // Stores the placement instead of moving anything, so GetWorldPosition and GetOrientation return
  // exactly what the spawner passed in.
  void SetTransform(const Vec3& p, const Matrix3& r, bool send) override {
    at = p;
    rotation = r;
    sentTransform = send;
  }
  PhysicalSpawnSettings* SpawnSettings() override { return &settings; }
  void OnSpawnedBy(EntityGuid owner, EntityGuid point) override {
    spawnOwner = owner;
    spawnPoint = point;
  }
  Vec3 at{0, 0, 0};
  Matrix3 rotation = Matrix3_Identity();
  // Starts as true so that a false afterwards proves that SetTransform was called without
  // replication, not that it was never called.
  bool sentTransform = true;
  PhysicalSpawnSettings settings;
  EntityGuid spawnOwner = 0, spawnPoint = 0;
};

class SpawnerTest : public EngineClassTest {
 protected:
  // Static because the factory lambdas capture nothing and so cannot reach a fixture instance. It
  // outlives a test, which is why TearDown has to empty it.
  static inline std::vector<Entity*> spawned;
  // The keys watched: script i sends message 700 + i with the entity as target.
  static constexpr uint16_t kWatched[] = {3, 11, 115, 120, 121, 122, 123, 220, 221, 223, 250, 251, 252};

  void SetUp() override {
    EngineClassTest::SetUp();
    InstallScripts(700, uint32_t(std::size(kWatched)));
    ASSERT_EQ(MessageScriptTable_Get()->scriptCount, std::size(kWatched));
    // Starts from an empty registry so that the two classes below are the ones a definition can
    // name by these ids.
    EntityRegistry_Clear();
    EntityRegistry_RegisterEntity({kSpawnTestClass, "SpawnTestObject", [](EntityGuid g) -> Entity* {
                                     Entity* e = new SpawnTestObject(g);
                                     spawned.push_back(e);
                                     return e;
                                   }, nullptr});
    EntityRegistry_RegisterEntity({kSpawnTestPlainClass, "SpawnTestPlain", [](EntityGuid g) -> Entity* {
                                     Entity* e = new RecordingEntity(kSpawnTestPlainClass, g);
                                     spawned.push_back(e);
                                     return e;
                                   }, nullptr});
    Spawners_Install();
    BlueprintWriterBlueprint bp;
    bp.key = kSpawnTestBlueprint;
    // Adds a property whose key is also the key of its attribute set, holding a class id. A parent
    // of 0 means none.
    auto add = [&](uint32_t key, int32_t cls, uint32_t parent) {
      BlueprintWriterProperty& p = bp.properties.emplace_back();
      p.key = p.set.key = key;
      p.set.parentKey = parent;
      p.set.entries.push_back(AttribWriterEntry::Make(kSpawnAttrClassId, AttribWriterValue::Int(cls)));
    };
    add(kSpawnTestSoldier, kSpawnTestClass, 0);
    add(kSpawnTestOther, kSpawnTestClass, 0);
    // Has the soldier set as parent, which lets a point with a soldier entry accept a request for
    // it.
    add(kSpawnTestDerived, kSpawnTestClass, kSpawnTestSoldier);
    add(kSpawnTestAliased, 200, 0);
    add(kSpawnTestPlain, kSpawnTestPlainClass, 0);
    // What it makes fires script 8 (watched key 221) when taken.
    add(kSpawnTestLinked, kSpawnTestClass, 0);
    // The upper half of the value is the event key and the lower half the script index: 221 << 16
    // | 8. Index 8 must stay the position of 221 in kWatched, or Fired() would report another key.
    bp.properties.back().set.entries.push_back(
        AttribWriterEntry::Make(NameHash_Compute(kSpawnAttrEventLinkName), AttribWriterValue::Int(int32_t(221u << 16 | 8u))));
    ChunkBuilder file;
    file.FileHeader();
    BlueprintWriter_WriteChunk(file, 3, false, {bp});
    file.EndMarker();
    const std::vector<uint8_t> bytes = file.Take();
    // The handler has to be in place before the chunks are dispatched, as it is what turns the
    // blueprint chunk into a blueprint.
    Blueprint_InstallChunkHandler();
    // The stream reads from the local byte vector, which must stay alive until the dispatch loop
    // ends.
    MemReadStream s(bytes.data(), uint32_t(bytes.size()));
    ASSERT_TRUE(ChunkReader_ReadFileHeader(&s));
    while (Chunk_Dispatch(&s, -1)) {
    }
    // Runs after loading, when both the derived set and its parent are present and can be joined.
    Blueprint_ResolveParents(kSpawnTestBlueprint);
    ASSERT_NE(Blueprint_FindProperty(kSpawnTestBlueprint, kSpawnTestDerived), nullptr);
  }
  void TearDown() override {
    PendingDestroy_Get()->flushing = true;
    // Deletes what the factories made, including objects that were killed or are pending
    // destruction. A test must not free these itself, since they would then be deleted twice.
    for (Entity* e : spawned) delete e;
    spawned.clear();
    PendingDestroy_Get()->flushing = false;
    SpawnerService_Install(nullptr);
    EntitySet_Clear(SpawnedObjects());
    EntityRegistry_Clear();
    Blueprints_ReleaseAll();
    EngineClassTest::TearDown();
  }
  // Links every watched key of the entity to its script.
  static void Watch(Entity* e) {
    const uint32_t n = uint32_t(std::size(kWatched));
    // Replaces the links of the entity, so it is meant for a new one. Link i runs script i, which
    // sends message 700 + i, and that number leads Fired() back to the key.
    e->linkCount = int32_t(n);
    e->links = static_cast<EventLink*>(Heap_AllocArray(sizeof(EventLink), n));
    for (uint16_t i = 0; i < n; ++i) e->links[i] = EventLink{kWatched[i], i};
  }
  // The watched keys fired for a GUID since the last call for it, in order.
  std::vector<uint16_t> Fired(EntityGuid guid) {
    std::vector<uint16_t> keys;
    std::vector<ScriptTestSent> others;
    // Message 704, for example, stands for kWatched[4], key 121. What does not match is kept in
    // its order for later calls with other GUIDs. A key missing from kWatched leaves no trace
    // here, so an empty result says nothing about it.
    for (const ScriptTestSent& s : recorder.sent) {
      if (s.target == guid && s.type >= 700 && s.type < 700 + std::size(kWatched)) keys.push_back(kWatched[s.type - 700]);
      else others.push_back(s);
    }
    recorder.sent = others;
    return keys;
  }
  static SpawnEntry* Entry(uint32_t property, float weight = 1.0f) {
    auto* e = new SpawnEntry();
    e->blueprintKey = kSpawnTestBlueprint;
    e->propertyKey = property;
    e->weight = weight;
    return e;
  }
  template <class T>
  static void SetEntries(T* owner, std::vector<SpawnEntry*> list) {
    owner->entryCount = uint32_t(list.size());
    owner->entries = static_cast<SpawnEntry**>(Heap_AllocArray(sizeof(SpawnEntry*), list.size()));
    // Copies the pointers and not the entries, so a test can still change a weight through the
    // owner's list.
    for (size_t i = 0; i < list.size(); ++i) owner->entries[i] = list[i];
  }
  SpawnPoint* Point(EntityGuid guid, std::vector<uint32_t> properties = {kSpawnTestSoldier}) {
    SpawnPoint* p = New<SpawnPoint>(guid);
    Watch(p);
    std::vector<SpawnEntry*> list;
    for (uint32_t k : properties) list.push_back(Entry(k));
    SetEntries(p, list);
    return p;
  }
  // Constructs the entity directly and not through a registry factory, so it is tracked in made_
  // and stays out of the spawned list.
  template <class T>
  T* New(EntityGuid guid) {
    T* t = new T(guid);
    made_.push_back(t);
    return t;
  }
  // Message 121 with keys (0, 0: from the entries), the force byte and the
  // point GUID.
  static bool Request(Entity* to, uint32_t property = 0, uint8_t force = 0, EntityGuid point = 999,
                      uint16_t length = 18, uint8_t evenWhenInactive = 0) {
    // Bytes 0 to 15 hold the property key, the blueprint key, a zero and the point GUID; 16 is the
    // force byte and 17 lets an inactive controller serve the request. A length below 18 cuts
    // bytes off the end, and it must not exceed the 20 bytes of the buffer.
    uint8_t p[20] = {};
    const uint32_t words[4] = {property, property ? kSpawnTestBlueprint : 0, 0, point};
    std::memcpy(p, words, 16);
    p[16] = force;
    p[17] = evenWhenInactive;
    return Send(to, kSpawnerMessageSpawn, p, length);
  }
  static bool Limit(Entity* to, uint16_t type, int32_t relative, int32_t value, uint16_t length = 8) {
    // The relative switch comes first and the value second, so a length below 8 cuts into the
    // value.
    const int32_t p[2] = {relative, value};
    return Send(to, type, p, length);
  }
  // The cast is unchecked, so pass just GUIDs of SpawnTestObject instances. A null from the lookup
  // stays null.
  static SpawnTestObject* Object(EntityGuid guid) { return static_cast<SpawnTestObject*>(PhysicalObject_FindByGuid(guid)); }
};
