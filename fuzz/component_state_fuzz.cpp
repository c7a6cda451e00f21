// Feeds arbitrary bytes to the saved component-state loader over a tree of
// every component kind, saves what it took, and checks that loading that
// save into a fresh tree saves the same bytes again.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "entity/containers/components/container_component.h"
#include "entity/containers/components/leaf_components.h"
#include "entity/containers/definitions/block_definition.h"
#include "entity/containers/definitions/cona_chunk.h"
#include "entity/containers/definitions/definition_table.h"
#include "entity/containers/definitions/definition_types.h"
#include "entity/containers/factory/container_factory.h"
#include "entity/containers/state/component_state.h"
#include "foundation/containers/resource_registry.h"
#include "foundation/streams/memory_stream.h"
#include "foundation/text/log_hook.h"
#include "resources/chunk_dispatcher.h"
#include "tools/chunk_builder.h"
#include "tools/cona_writer.h"

namespace {

// Builds a group definition as a chunk in memory and reads it back through the chunk loader, so
// groups enter the table by the loading path while leaves are registered directly. A failed tag or
// header read leaves the group unregistered, with no report to the caller.
void StateFuzzGroup(uint32_t id, std::initializer_list<uint32_t> children) {
  ChunkBuilder b;
  ConaWriter_Begin(b, 1, kBlockType_Group).U32(4).U32(0);
  ConaWriter_Ids(b, children);
  ConaWriter_NoBindings(b);
  ConaWriter_Ids(b, {});
  ConaWriter_StateTable(b, 3, {});
  ConaWriter_Base(b, id, 0).End();
  MemReadStream s(b.Bytes().data(), uint32_t(b.Bytes().size()));
  ChunkHeader h{};
  // Must match the 16 bytes of header words read next; the tag is consumed separately, before
  // them.
  h.headerSize = 16;
  if (ChunkReader_ReadTag(&s) && ChunkReader_ReadHeader(&s, h.words, 16)) ConaChunk_Load(h, &s);
}

// A type with no creator is skipped silently, so the tree's group may then list an id that has no
// definition.
void StateFuzzLeaf(uint32_t type, uint32_t id) {
  BlockDefinition* d = BlockDefinition_Create(type);
  if (!d) return;
  d->id = id;
  d->revision = 1;
  if (type == kBlockType_Body) static_cast<BodyDefinition*>(d)->bodyFlags = 0x20000u;
  if (type == kBlockType_Health) {
    static_cast<HealthDefinition*>(d)->initialHealth = 100;
    static_cast<HealthDefinition*>(d)->maximumHealth = 100;
  }
  // The table keeps the definition only when registration succeeds; on refusal it still belongs to
  // this function and has to be freed here.
  if (!BlockDefinitionTable_Register(d)) delete d;
}

// Creators are installed before the first definition is made, and children are registered before
// the group that lists them: 906 before 905, and 901 to 905 before 900. The constant true result
// lets the caller run this from a static initialiser.
bool StateFuzzSetUp() {
  LogHook_Install([](const char*) {});
  ContainerFactory_InstallEngineDefinitions();
  ContainerComponents_InstallCreators();
  ResourceRegistry_SetCurrentContext(0);
  StateFuzzLeaf(kBlockType_Health, 901);
  StateFuzzLeaf(kBlockType_Body, 902);
  StateFuzzLeaf(kBlockType_Joint, 903);
  StateFuzzLeaf(kBlockType_SimpleJoint, 904);
  StateFuzzLeaf(kBlockType_Body, 906);
  StateFuzzGroup(905, {906});
  StateFuzzGroup(900, {901, 902, 903, 904, 905});
  return true;
}

// Makes a new component tree from root definition 900, or returns null if creation fails. The
// caller frees the tree with ContainerComponent_Delete and keeps the owner alive until then.
ContainerComponent* StateFuzzTree(ComponentOwner* owner) {
  ContainerComponent* root = BlockDefinition_CreateComponent(BlockDefinitionTable_Find(900), owner, 0);
  if (!root) return nullptr;
  root->pathId = 0;
  ComponentAttachContext context;
  root->Attach(nullptr, &context);
  return root;
}

// Returns the tree's state as bytes, so two trees can be compared by comparing vectors. The result
// is empty when no stream can be made.
std::vector<uint8_t> StateFuzzSave(ContainerComponent* root) {
  std::vector<uint8_t> out;
  MemReadStream* w = MemReadStream_Create(64, true);
  if (!w) return out;
  ChunkReader_EnterBody(w, 0);
  w->state = kChunkWriting;
  ComponentState_Save(w, root, 999);
  // Only the bytes up to the write position are copied, and this must happen before the stream
  // that holds them is deleted.
  out.assign(w->data, w->data + w->position);
  delete w;
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Runs once per process; later inputs build their trees from the same registered definitions.
  static const bool ready = StateFuzzSetUp();
  if (!ready || size > (1u << 20)) return 0;
  ComponentOwner owner;
  ContainerComponent* first = StateFuzzTree(&owner);
  if (!first) return 0;
  // Taken before the load as the baseline for a refused block, since the load works on this same
  // tree.
  const std::vector<uint8_t> before = StateFuzzSave(first);
  MemReadStream s(data, uint32_t(size));
  ChunkReader_EnterBody(&s, uint32_t(size));
  ComponentStateCounts counts;
  const bool loaded = ComponentState_Load(&s, first, &counts);
  // Saved whether or not the load succeeded, so the reload check below also covers the untouched
  // state after a refusal.
  const std::vector<uint8_t> saved = StateFuzzSave(first);
  // A refused block leaves the tree as it was.
  if (!loaded && saved != before) __builtin_trap();
  ComponentOwner owner2;
  ContainerComponent* second = StateFuzzTree(&owner2);
  if (second) {
    MemReadStream again(saved.data(), uint32_t(saved.size()));
    // Two failures trap here: the loader refusing bytes that the saver wrote, and a reload that
    // saves differently.
    if (!ComponentState_Load(&again, second, &counts) || StateFuzzSave(second) != saved) __builtin_trap();
    ContainerComponent_Delete(second);
  }
  ContainerComponent_Delete(first);
  return 0;
}
