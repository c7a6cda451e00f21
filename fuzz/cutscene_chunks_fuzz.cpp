// Feeds arbitrary chunk files to the five cutscene handlers (through the
// dispatcher), then plays every cutscene that was kept: start, a few steps,
// a seek back, a skip, and evaluates its tracks, before releasing them all.
// Input: a chunk file.
#include <cstddef>
#include <cstdint>

#include "foundation/streams/memory_stream.h"
#include "game/cameras/cutscene/cutscene_actor.h"
#include "game/cameras/cutscene/cutscene_loader.h"
#include "game/cameras/cutscene/cutscene_player.h"
#include "game/cameras/cutscene/transform_track.h"
#include "resources/chunk_dispatcher.h"

namespace {
bool NoFile(const char*) { return false; }
bool NoEntity(uint32_t, bool) { return false; }

void Play(CutscenePlayer* p, void*) {
  CutscenePlayer_Start(p, false);
  for (int i = 0; i < 4; ++i) CutscenePlayer_Update(p, 0.4f);
  CutscenePlayer_Seek(p, 0.1f);
  volatile float sink = 0.0f;
  for (uint32_t i = 0; i < p->actorCount; ++i) {
    CutsceneActor* a = p->actors[i];
    if (!a) continue;
    a->LoadResources();
    for (uint32_t t = 0; t < a->trackCount; ++t) {
      const CutsceneTransformTrack* tr = a->tracks[t];
      if (!tr) continue;
      for (float time = -1.0f; time < 8.0f; time += 0.7f) {
        Vec3 pos;
        Matrix3 m;
        CutsceneTransformTrack_GetPosition(tr, time, &pos, t + 1 < a->trackCount ? a->tracks[t + 1] : nullptr);
        CutsceneTransformTrack_GetRotation(tr, time, &m, nullptr);
        sink = sink + pos.x + m.m[0][0] + CutsceneTransformTrack_GetSpeed(tr, time);
      }
    }
  }
  CutscenePlayer_Skip(p);
  CutscenePlayer_Stop(p);
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 20)) return 0;
  CutsceneLoader_Install();
  CutsceneActor_SetResourceLoader(&NoFile);
  CutsceneActor_SetEntityHider(&NoEntity);
  MemReadStream s(data, uint32_t(size));
  if (ChunkReader_ReadFileHeader(&s))
    while (Chunk_Dispatch(&s, -1)) {
    }
  CutsceneRegistry_ForEach(&Play, nullptr);
  CutsceneRegistry_Clear();
  return 0;
}
