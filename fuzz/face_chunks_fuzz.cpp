// Feeds arbitrary chunk files to the "FACE" and "FAAN" handlers (through the
// dispatcher), walks what was kept and releases it by context.
// Input: a chunk file.
#include <cstddef>
#include <cstdint>

#include "animation/face/face_data.h"
#include "foundation/containers/resource_registry.h"
#include "foundation/streams/memory_stream.h"
#include "resources/chunk_dispatcher.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 24)) return 0;
  FaceChunks_Install();
  // The number set here must match the one released at the end, so that what this input registered
  // does not carry over into the next run.
  ResourceRegistry_SetCurrentContext(1);
  MemReadStream s(data, uint32_t(size));
  if (ChunkReader_ReadFileHeader(&s))
    while (Chunk_Dispatch(&s, -1)) {
    }
  // Writes to a volatile cannot be optimized away, so the reads that feed it really happen and a
  // bad count or pointer can show up.
  volatile float sink = 0.0f;
  for (uint32_t id = 0; id < 2048; ++id) {
    if (const FaceRig* r = FaceRig_Find(id)) {
      // Reads the last id the count claims: animCount 3 reads animIds[2], while 0 falls back to
      // animIds[0].
      for (uint32_t i = 0; i < r->channelCount; ++i) sink = sink + float(r->channels[i].animIds[r->channels[i].animCount ? r->channels[i].animCount - 1 : 0]);
      for (uint32_t i = 0; i < r->lookRowCount; ++i) sink = sink + r->lookRows[i].maxPitch;
    }
    if (const FaceClip* c = FaceClip_Find(id)) {
      for (uint32_t i = 0; i < c->trackCount; ++i)
        for (uint32_t k = 0; k < c->tracks[i].keyCount; ++k) sink = sink + c->tracks[i].keys[k].weight;
      // A clip may have no look tracks, hence the null test in the loop condition.
      for (uint32_t i = 0; c->lookTracks && i < kFaceLookTrackCount; ++i)
        for (uint32_t k = 0; k < c->lookTracks[i].keyCount; ++k) sink = sink + c->lookTracks[i].keys[k].value;
    }
  }
  ResourceRegistries_ReleaseContext(1);
  ResourceRegistry_Clear(FaceRigTable_Get());
  ResourceRegistry_Clear(FaceClipTable_Get());
  return 0;
}
