// Helpers of the component tree and binding tests: definitions made from
// "CONA" chunks, a container entity in the container table, a recording
// container behind the entity operations and a binding context of the
// component tree.
#pragma once
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "entity/containers/bindings/binding_context.h"
#include "entity/containers/components/container_component.h"
#include "entity/containers/components/container_operations.h"
#include "entity/containers/components/leaf_components.h"
#include "entity/containers/tests/containers_test_support.h"
#include "entity/core/entity_core.h"
#include "entity/core/entity_set.h"
#include "tools/binding_writer.h"

constexpr uint32_t kTestGuid = 7300;

class TestContainer : public Entity {
 public:
  explicit TestContainer(EntityGuid guid) : Entity(83, guid) {}
};

struct SentState {
  int32_t path;
  StateVector vector;
  bool lock;
};
struct DealtDamage {
  int32_t ref;
  float amount;
  Vec3 position;
};

// Stands in for the real container: calls are noted in the order they arrive and answered with
// fixed values. The three position calls return different vectors, so a test can tell which of
// them the code under test used.
class RecordingContainer : public ContainerOperations {
 public:
  void SendGroupState(Entity*, int32_t pathId, const StateVector& incoming, bool lockFlag) override {
    states.push_back({pathId, incoming, lockFlag});
  }
  bool DamageBlock(Entity*, ContainerDamageResult*, const ContainerHit& hit, int32_t blockRef, bool, void*, void*,
                   void*) override {
    // Damage is only noted and reported as accepted; the result argument is left as the caller had
    // it.
    damage.push_back({blockRef, hit.amount, hit.position});
    return true;
  }
  bool GetBlockPosition(Entity*, int32_t pathId, Vec3* out) override {
    // Only the path a test has put in positionedPath has a position; for others the call fails and
    // leaves *out alone.
    if (pathId != positionedPath) return false;
    *out = Vec3{1, 2, 3};
    return true;
  }
  Vec3 GetBlockWorldPosition(Entity*, int32_t) override { return Vec3{4, 5, 6}; }
  Vec3 GetPosition(Entity*) override { return Vec3{7, 8, 9}; }
  bool SetNavBlocking(Entity*, int32_t pathId, const BlockDefinition*, bool on) override {
    navCalls.push_back({pathId, on});
    return true;
  }
  void DeferBindings(uint32_t guid) override { deferred.push_back(guid); }
  ContainerComponent* ComponentRoot(Entity*) override { return componentRoot; }

  std::vector<SentState> states;
  std::vector<DealtDamage> damage;
  std::vector<std::pair<int32_t, bool>> navCalls;
  std::vector<uint32_t> deferred;
  int32_t positionedPath = -2;
  ContainerComponent* componentRoot = nullptr;  // what blocks find on the entity
};

// Chunk writers of the group form (version 4) with any bindings.
inline ChunkBuilder& GroupChunk(ChunkBuilder& b, uint32_t id, std::initializer_list<uint32_t> children,
                                const std::function<void(ChunkBuilder&)>& bindings = nullptr,
                                std::initializer_list<uint32_t> triggers = {}, uint32_t groupFlags = 0,
                                uint32_t channels = 1, std::initializer_list<ConaStateRecord> records = {}) {
  // The parts must be written in the order in which the group form is read: version and flags,
  // children, bindings, triggers, state table, then the shared base.
  ConaWriter_Begin(b, 1, kBlockType_Group).U32(4).U32(groupFlags);
  ConaWriter_Ids(b, children);
  if (bindings)
    bindings(b);
  else
    ConaWriter_NoBindings(b);
  ConaWriter_Ids(b, triggers);
  // The channel count is part of the state table, so it is written even when there are no records.
  ConaWriter_StateTable(b, channels, records);
  return ConaWriter_Base(b, id, 0).End();
}

class ComponentTreeTest : public ContainerTableTest {
 protected:
  void SetUp() override {
    ContainerTableTest::SetUp();
    ContainerComponents_InstallCreators();
    // The recorder is a member of the fixture, so TearDown uninstalls it before it is destroyed.
    ContainerOperations_Install(&ops);
    EntitySet_InsertEntity(EntitySets_Containers(), &entity);
    owner.entity = &entity;
    owner.context = BindingContext_Create(kBindingTreeComponents);
  }
  void TearDown() override {
    // The tree goes first, while the context, the entity and the operations it was attached with
    // still exist.
    ContainerComponent_Delete(root);
    ContextTable_Delete(owner.context);
    EntitySet_RemoveEntityBoth(EntitySets_Containers(), &entity);
    ContainerOperations_Install(nullptr);
    ContainerTableTest::TearDown();
  }
  void Load(const std::function<void(ChunkBuilder&)>& f) {
    ChunkBuilder b;
    f(b);
    ASSERT_TRUE(LoadConaBytes(b.Bytes()));
  }
  // Builds and attaches the tree of a root definition; fills the context.
  ContainerComponent* Build(uint32_t rootId) {
    // Meant for one call per test: root holds a single tree, and TearDown deletes only that one.
    root = BlockDefinition_CreateComponent(BlockDefinitionTable_Find(rootId), &owner, 0);
    if (!root) return nullptr;
    root->pathId = 0;
    attach.entity = &entity;
    attach.guid = kTestGuid;
    root->Attach(nullptr, &attach);
    BindingContext_SetValue(owner.context, kGroupPathKey, 0);
    // The context keeps the root as a plain number, so it does not keep the tree alive and is
    // useless once root is deleted. It is set after Attach, so attaching cannot depend on it.
    BindingContext_SetValue(owner.context, kComponentRootKey, uint64_t(uintptr_t(root)));
    BindingContext_SetValue(owner.context, kEntityGuidKey, kTestGuid);
    return root;
  }
  ComponentGroup* Group(int32_t path) { return Component_FindGroup(root, path); }

  RecordingContainer ops;
  TestContainer entity{kTestGuid};
  ComponentOwner owner;
  ComponentAttachContext attach;
  ContainerComponent* root = nullptr;
};

// Takes at most kStateChannels values. Unused channels are zeroed, so Vector({5, 6}) has count 2,
// then 5, 6 and zeros, and whole vectors can be compared.
inline StateVector Vector(std::initializer_list<uint32_t> values) {
  StateVector v;
  v.count = uint32_t(values.size());
  uint32_t i = 0;
  for (uint32_t s : values) v.values[i++] = s;
  for (; i < kStateChannels; ++i) v.values[i] = 0;
  return v;
}

// A definition of the type with its defaults, registered under the id.
template <class T = BlockDefinition>
T* RegisterDefinition(uint32_t type, uint32_t id, const std::function<void(T*)>& setUp = nullptr) {
  BlockDefinition* d = BlockDefinition_Create(type);
  if (!d) return nullptr;
  d->id = id;
  d->revision = 1;
  // Runs before the definition is registered, so the table never sees it half filled. T must be
  // the class that the type creates, because the cast is unchecked.
  if (setUp) setUp(static_cast<T*>(d));
  // If the table refuses the definition, it is still owned here and is deleted; the caller then
  // gets null.
  if (!BlockDefinitionTable_Register(d)) {
    delete d;
    return nullptr;
  }
  return static_cast<T*>(d);
}

// A writer into a growable memory stream.
struct MemoryWriter {
  MemoryWriter() : stream(MemReadStream_Create(64, true)) {
    ChunkReader_EnterBody(stream, 0);
    stream->state = kChunkWriting;
    writer.stream = stream;
  }
  ~MemoryWriter() { delete stream; }
  // Copies only what has been written so far, up to the position and not the whole buffer, so the
  // result stays valid after the writer is gone.
  std::vector<uint8_t> Bytes() const { return std::vector<uint8_t>(stream->data, stream->data + stream->position); }
  // Owned by this struct and deleted with it, so a MemoryWriter must not be copied.
  MemReadStream* stream;
  ComponentWriter writer;
};
