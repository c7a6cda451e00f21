// Feeds arbitrary bytes to the game containers' readers: the first byte
// selects the stored body (loaded, saved, loaded again: the saves must
// match), the model block definition (a definition that loads saves and
// loads back to the same bytes) or the container object's body state.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "foundation/streams/memory_stream.h"
#include "foundation/text/log_hook.h"
#include "game/entities/containers/corvane_container.h"
#include "game/entities/containers/corvane_container_body.h"
#include "game/entities/containers/corvane_model_block.h"

namespace {

// Gives Save a stream to write into, or null when none could be made; the caller deletes it. The
// writing state is set after the body is entered, so it replaces whatever state that call leaves.
MemReadStream* GameContainerFuzzWriter() {
  MemReadStream* w = MemReadStream_Create(256, true);
  if (!w) return nullptr;
  ChunkReader_EnterBody(w, 0);
  w->state = kChunkWriting;
  return w;
}

// Positions are compared first, so the byte comparison never runs past what either stream has
// written.
bool GameContainerFuzzSame(const MemReadStream* a, const MemReadStream* b) {
  return a->position == b->position && memcmp(a->data, b->data, a->position) == 0;
}

// The raw input is never compared with a save, only the first save with the second. Loading may
// thus drop or correct fields of arbitrary bytes, but what it then saves must survive another load
// unchanged.
void GameContainerFuzzBody(const uint8_t* data, uint32_t size) {
  Entity* made = CorvaneContainer_Create(5000);
  CorvaneContainer* c = CorvaneContainer_Cast(made);
  if (!c) return;
  MemReadStream s(data, size);
  ChunkReader_EnterBody(&s, size);
  c->Load(&s);
  MemReadStream* first = GameContainerFuzzWriter();
  if (first) c->Save(first);
  // Deleted before the null test, so the container is freed on both paths.
  delete c;
  if (!first) return;
  CorvaneContainer* again = CorvaneContainer_Cast(CorvaneContainer_Create(5001));
  if (again) {
    MemReadStream in(first->data, first->position);
    ChunkReader_EnterBody(&in, first->position);
    again->Load(&in);
    MemReadStream* second = GameContainerFuzzWriter();
    if (second) again->Save(second);
    delete again;
    // Traps only when the second stream exists, so a failed allocation does not count as a
    // mismatch.
    if (second && !GameContainerFuzzSame(first, second)) __builtin_trap();
    delete second;
  }
  delete first;
}

void GameContainerFuzzDefinition(const uint8_t* data, uint32_t size) {
  BlockDefinition* d = CorvaneModelBlockDef_Create();
  if (!d) return;
  d->typeId = kBlockType_Body;
  MemReadStream s(data, size);
  ChunkReader_EnterBody(&s, size);
  // Arbitrary bytes may be refused here; only an accepted definition goes on to the save and
  // reload.
  if (d->Load(&s)) {
    MemReadStream* first = GameContainerFuzzWriter();
    if (first && d->Save(first)) {
      BlockDefinition* back = CorvaneModelBlockDef_Create();
      MemReadStream in(first->data, first->position);
      ChunkReader_EnterBody(&in, first->position);
      if (back && back->Load(&in)) {
        MemReadStream* second = GameContainerFuzzWriter();
        if (second && back->Save(second) && !GameContainerFuzzSame(first, second)) __builtin_trap();
        delete second;
      }
      delete back;
    }
    delete first;
  }
  delete d;
}

// Takes the raw bytes without a stream. The change handler runs whatever the read made of them, so
// it has to cope with a partly filled state.
void GameContainerFuzzState(const uint8_t* data, uint32_t size) {
  RuntimeObject* o = CorvaneContainerBody_Create();
  if (!o) return;
  auto* body = static_cast<CorvaneContainerBody*>(o);
  CorvaneContainerBody_ReadState(body, data, size);
  body->OnStateChanged();
  delete o;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > (1u << 20)) return 0;
  LogHook_Install([](const char*) {});
  const uint32_t rest = uint32_t(size - 1);
  // A selector byte of 4 gives 4 % 3 = 1, the definition. An input of one byte is valid and hands
  // the chosen reader an empty body.
  switch (data[0] % 3) {
    case 0: GameContainerFuzzBody(data + 1, rest); break;
    case 1: GameContainerFuzzDefinition(data + 1, rest); break;
    default: GameContainerFuzzState(data + 1, rest); break;
  }
  return 0;
}
