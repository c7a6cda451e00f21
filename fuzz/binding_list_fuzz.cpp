// Feeds arbitrary bytes to the event binding list reader of group
// definitions, saves and reloads what it read, and binds every pair to both
// trees.
#include <cstddef>
#include <cstdint>

#include "entity/containers/bindings/binding_context.h"
#include "entity/containers/definitions/event_binding_list.h"
#include "foundation/logic/logic.h"
#include "foundation/streams/memory_stream.h"
#include "foundation/text/log_hook.h"

// A list that loads has to survive a round trip before anything is bound: it is saved to a second
// stream, read back and compared by pair count. Each condition and action that is present is then
// tested against a context of tree 1 and again of tree 2, and bound only where the test passes.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 20)) return 0;
  LogHook_Install([](const char*) {});
  MemReadStream s(data, uint32_t(size));
  ChunkReader_EnterBody(&s, uint32_t(size));
  EventBindingList list;
  if (!EventBindingList_Load(&list, &s)) return 0;
  MemReadStream* w = MemReadStream_Create(64, true);
  if (!w) return 0;
  ChunkReader_EnterBody(w, 0);
  w->state = kChunkWriting;
  EventBindingList_Save(&list, w);
  MemReadStream again(w->data, w->position);
  // After the save, position is the number of bytes written, so the second reader's body ends
  // exactly there.
  ChunkReader_EnterBody(&again, w->position);
  EventBindingList reread;
  if (!EventBindingList_Load(&reread, &again) || reread.count != list.count) __builtin_trap();
  delete w;
  for (uint32_t tree = 1; tree <= 2; ++tree) {
    ContextTable* context = BindingContext_Create(tree);
    for (uint32_t i = 0; i < list.count; ++i) {
      // Bind's result belongs to this loop, which deletes it while the context still exists.
      if (list.pairs[i].condition && list.pairs[i].condition->Test(context))
        delete list.pairs[i].condition->Bind(context);
      if (list.pairs[i].action && list.pairs[i].action->Test(context)) delete list.pairs[i].action->Bind(context);
    }
    ContextTable_Delete(context);
  }
  return 0;
}
