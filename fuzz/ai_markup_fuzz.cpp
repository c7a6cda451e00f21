// Feeds "ENTI" bodies to the game's AI markup classes: a u16 class id (the
// sniper point for ids without a class here), then the body. Each is
// created, loaded, saved and loaded again from what it saved, which must
// read back whole; viewpoint bodies also go through the level-chunk handler.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "foundation/streams/memory_stream.h"
#include "game/entities/ai_markup/markup_volume.h"
#include "game/entities/ai_markup/shoot_at_node.h"
#include "game/entities/ai_markup/sniper_point.h"
#include "game/entities/ai_markup/sound_masker.h"
#include "game/entities/ai_markup/tactical_node.h"
#include "game/entities/ai_markup/viewpoint.h"

namespace {
Entity* Make(uint16_t cls, EntityGuid guid) {
  switch (cls) {
    case kTacticalNodeClassId: return new TacticalNode(guid);
    case kShootAtClassId: return new ShootAtNode(guid);
    case kSoundMaskerClassId: return new SoundMasker(guid);
    case kViewPointClassId: return new ViewPoint(guid);
    case kCorvaneOrientedNodeClassId: return new CorvaneOrientedNode(guid);
    case kMarkupVolumeClassId: return new MarkupVolume(guid);
    default: return new SniperPoint(guid);
  }
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2 || size > (1u << 16)) return 0;
  const uint16_t cls = uint16_t(data[0] | (data[1] << 8));
  const uint8_t* body = data + 2;
  const uint32_t n = uint32_t(size - 2);
  Entity* first = Make(cls, 5000);
  Entity* second = Make(cls, 5001);
  {
    MemReadStream s(body, n);
    ChunkReader_EnterBody(&s, n);
    first->Load(&s);
  }
  MemReadStream* w = MemReadStream_Create(256, true);
  first->Save(w);
  const uint32_t saved = w->position;
  {
    MemReadStream s(w->data, saved);
    ChunkReader_EnterBody(&s, saved);
    second->Load(&s);
    if (s.position != saved) std::abort();  // a saved body reads back whole
  }
  delete w;
  delete first;
  delete second;
  if (cls == kViewPointClassId) {
    MemReadStream s(body, n);
    ChunkReader_EnterBody(&s, n);
    delete ViewPointRuntime_CreateFromChunk(5002, &s);
  }
  return 0;
}
