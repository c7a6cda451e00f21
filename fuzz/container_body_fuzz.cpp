// Feeds arbitrary bytes to the container entity's stored-body reader (every
// version), then saves what it read and checks that the saved body loads
// back to the same bytes.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "entity/containers/entity/container.h"
#include "foundation/streams/memory_stream.h"
#include "foundation/text/log_hook.h"

namespace {

MemReadStream* ContainerBodyFuzzSave(Container* c) {
  MemReadStream* w = MemReadStream_Create(256, true);
  if (!w) return nullptr;
  ChunkReader_EnterBody(w, 0);
  w->state = kChunkWriting;
  c->Save(w);
  return w;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 20)) return 0;
  LogHook_Install([](const char*) {});
  Container* c = static_cast<Container*>(Container_CreateDefault(5000));
  if (!c) return 0;
  MemReadStream s(data, uint32_t(size));
  ChunkReader_EnterBody(&s, uint32_t(size));
  c->Load(&s);
  MemReadStream* first = ContainerBodyFuzzSave(c);
  delete c;
  if (!first) return 0;
  Container* again = static_cast<Container*>(Container_CreateDefault(5001));
  MemReadStream in(first->data, first->position);
  ChunkReader_EnterBody(&in, first->position);
  again->Load(&in);
  MemReadStream* second = ContainerBodyFuzzSave(again);
  delete again;
  if (second && (second->position != first->position || memcmp(second->data, first->data, first->position) != 0))
    __builtin_trap();
  delete second;
  delete first;
  return 0;
}
