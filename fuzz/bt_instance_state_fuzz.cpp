// Feeds arbitrary bytes to a behaviour-tree instance's state reader (with a
// plain node class and the engine's classes registered), then saves, updates and ticks what it kept.
// Input: a state record.
#include <cstddef>
#include <cstdint>
#include <new>

#include "ai/behaviour/ai_behaviour.h"
#include "ai/behaviour/core/bt_instance.h"
#include "ai/behaviour/core/bt_node.h"
#include "ai/behaviour/core/bt_owner.h"
#include "foundation/streams/memory_stream.h"
#include "tools/bt_tree_writer.h"

namespace {
BTNode* FuzzConstruct(void* memory, BTInstance* instance, uint32_t type) {
  return new (memory) BTBoundNode(instance, type);
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 20)) return 0;
  static bool registered = [] {
    BTNodeFactory_Register(kBTTreeWriterPlainType, sizeof(BTBoundNode), &FuzzConstruct);
    BTNodeFactory_Register(6, sizeof(BTBoundNode), &FuzzConstruct);
    // The engine's node classes, so their saved states are read.
    AIBehaviour_RegisterClasses();
    BTInstance_RegisterNodeSizes();
    return true;
  }();
  (void)registered;
  BTOwner owner;
  BTInstance instance(&owner);
  MemReadStream s(data, uint32_t(size));
  ChunkReader_EnterBody(&s, uint32_t(size));
  instance.Load(&s);
  MemReadStream* out = MemReadStream_Create(4096, true);
  instance.Save(out);
  delete out;
  instance.flags |= kBTInstanceEnabled;
  instance.flags &= ~kBTInstancePaused;
  instance.PostLoad();
  instance.Update(0.1f);
  instance.Tick(0.1f);
  instance.EndFrame();
  return 0;
}
