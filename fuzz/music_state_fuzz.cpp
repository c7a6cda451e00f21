// The music's untrusted inputs: the first byte picks the music state
// records of the music chunks (selector 0) or a saved game's music
// ("DYMG", 1), which then plays a few frames on a device that makes no
// sound.
#include <cstdint>
#include <cstdlib>

#include "audio/music/music.h"
#include "foundation/streams/memory_stream.h"
#include "foundation/text/log_hook.h"

namespace {
int32_t g_next = 0;
int32_t Open(uint32_t, float) { return g_next++ & 0xFF; }
void Stop(int32_t) {}
bool No(int32_t) { return false; }
bool Yes(int32_t) { return true; }
float Position(int32_t v) { return float(v % 13); }
void Start(int32_t) {}
void Volume(int32_t, float) {}
void Effect(int32_t, bool) {}
float Frame() { return 1.0f / 60.0f; }
const MusicDevice kSilent = {&Open, &Stop, &No, &Yes, &Position, &Start, &Volume, &Effect, &Frame};

void States(MemoryStreamReader* r, uint32_t size) {
  ChunkReader_EnterBody(r, size);
  for (int i = 0; i < 64 && MusicState_Load(r); ++i) {
  }
}

void Saved(MemoryStreamReader* r, uint32_t size) {
  MusicTrack* t = Music_CreateTrack("fuzz track");
  t->layers[0][0] = 'a';
  t->loopEnd = 8.0f;
  t->tempo = 120.0f;
  ChunkReader_EnterBody(r, size);
  if (Music_Load(r))
    for (int i = 0; i < 16; ++i) Music_Update();
}
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  LogHook_Install([](const char*) {});
  Music_SetDevice(&kSilent);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > (1u << 16)) return 0;
  MemoryStream* ms = MemoryStream_Create(uint32_t(size) + 16);
  if (!ms) return 0;
  ms->BeginWrite(false);
  if (size > 1) ms->Write(data + 1, uint32_t(size - 1));
  ms->BeginRead();
  MemoryStreamReader r(ms);
  Music_Init();
  if (data[0] % 2 == 0)
    States(&r, uint32_t(size - 1));
  else
    Saved(&r, uint32_t(size - 1));
  Music_Shutdown();
  MemoryStream_Destroy(ms);
  return 0;
}
