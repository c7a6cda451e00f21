#include "audio/device/stream_voice.h"

#include <cstring>
#include <new>

#include "app/console.h"
#include "audio/data/dialogue_tables.h"
#include "audio/device/audio_device.h"
#include "audio/device/device_voice.h"
#include "audio/device/wav_reader.h"
#include "foundation/memory/heap.h"
#include "foundation/tasks/worker_queue.h"
#include "resources/file_stream.h"
#include "resources/res_file.h"

namespace {
constexpr uint16_t kTagPcm = 1, kTagAdpcm = 2, kTagXma2 = 0x166, kTagExtensible = 0xFFFE;

// The jobs reach their voice and slot through the pointers the main thread
// set before posting them: the device's voice pool and the slot table are
// the main thread's, and grow while a job runs.
struct StreamRequest {
  std::atomic<bool> busy{false};
  int32_t voice = -1;
  DeviceVoice* device = nullptr;
  StreamSlot* stream = nullptr;
  const StreamDef* def = nullptr;
  float start = 0.0f;
  bool useFilter = false;
  uint32_t effectChain = 0;
};

struct Streams {
  StreamSlot* slots[kStreamSlots] = {};
  bool used[kStreamSlots] = {};
  StreamRequest requests[kStreamRequests];
  uint32_t nextRequest = 0;
};
Streams& G() {
  static Streams s;
  return s;
}

WorkerQueue* Prep() { return WorkerQueue_Named(kWorkerQueueAudioVoicePrep); }
WorkerQueue* Refills() { return WorkerQueue_Named(kWorkerQueueAudioStream); }

uint16_t SamplesPerAdpcmBlock(const PlatWaveFormat& f) {
  uint16_t n = 0;
  if (f.extraSize >= 2) std::memcpy(&n, f.extra, 2);
  return n ? n : 1;
}
uint32_t Xma2BytesPerBlock(const PlatWaveFormat& f) {
  uint32_t n = 0;
  if (f.extraSize >= 10) std::memcpy(&n, f.extra + 6, 4);
  return n ? n : 2048;
}
uint32_t Xma2Streams(const PlatWaveFormat& f) { return f.extraSize >= 1 ? (f.extra[0] ? f.extra[0] : 1) : 1; }

// A freed slot stays marked stopped until it is taken again, so that a
// buffer end arriving late finds it stopped.
void ResetSlot(StreamSlot* s, bool stopped) {
  std::lock_guard<std::recursive_mutex> hold(s->lock);
  if (s->file != -1) ResFile_Close(s->file, nullptr);
  s->file = -1;
  s->source = nullptr;
  s->next = 0;
  s->dataStart = 0;
  s->remaining = s->total = 0;
  s->loop = false;
  s->refillPending = false;
  s->stopped = stopped;
  s->endReached = false;
  AlignedFree(s->seekTable);
  s->seekTable = nullptr;
  s->seekCount = 0;
}

int32_t AllocSlot() {
  Streams& g = G();
  for (uint32_t i = 0; i < kStreamSlots; ++i) {
    if (g.used[i]) continue;
    if (!g.slots[i]) {
      StreamSlot* s = new (std::nothrow) StreamSlot;
      if (!s) return -1;
      s->buffers[0] = new (std::nothrow) uint8_t[kStreamBufferBytes];
      s->buffers[1] = new (std::nothrow) uint8_t[kStreamBufferBytes];
      if (!s->buffers[0] || !s->buffers[1]) {
        delete[] s->buffers[0];
        delete[] s->buffers[1];
        delete s;
        return -1;
      }
      g.slots[i] = s;
    }
    ResetSlot(g.slots[i], false);
    g.used[i] = true;
    return int32_t(i);
  }
  return -1;
}

void FreeSlot(int32_t h) {
  if (h < 0 || uint32_t(h) >= kStreamSlots || !G().used[h]) return;
  std::lock_guard<std::recursive_mutex> hold(G().slots[h]->lock);
  ResetSlot(G().slots[h], true);
  G().used[h] = false;
}

void FreeRequest(StreamRequest* r) { r->busy.store(false, std::memory_order_release); }

bool StreamSlot_Open(StreamSlot* s, const char* path, uint32_t offset) {
  s->file = ResFile_Open(path, false);
  if (s->file == -1) {
    Console_PrintfNarrow("Audio: the stream file \"%s\" cannot be opened", path);
    return false;
  }
  if (offset && !ResFile_Skip(s->file, offset)) return false;
  FileStream stream(s->file);
  WavReader reader;
  reader.stream = &stream;
  reader.limit = ResFile_Size(s->file);
  reader.format = &s->format;
  reader.dataSize = &s->total;
  reader.seekTable = &s->seekTable;
  reader.seekCount = &s->seekCount;
  reader.name = path;
  if (!WavReader_Parse(&reader)) return false;
  // A cut data chunk ends on a whole frame.
  if (s->format.tag != kTagXma2 && s->format.blockAlign) s->total -= s->total % s->format.blockAlign;
  s->remaining = s->total;
  s->dataStart = ResFile_Tell(s->file);
  return s->format.blockAlign != 0 || s->format.tag == kTagXma2;
}

void OpenJob(void* data, uint32_t) {
  StreamRequest* r = static_cast<StreamRequest*>(data);
  DeviceVoice* v = r->device;
  StreamSlot* s = r->stream;
  if (v && s && StreamSlot_Open(s, r->def->path, r->def->offset)) {
    v->state.store(1, std::memory_order_release);
    return;
  }
  if (v) v->state.store(kDeviceVoiceReady, std::memory_order_release);
  FreeRequest(r);
}

void StreamSlot_Start(StreamSlot* s, PlatAudioVoice* source, float seconds) {
  std::lock_guard<std::recursive_mutex> hold(s->lock);
  s->source = source;
  if (s->format.tag != kTagXma2) {
    const uint32_t skip = StreamSlot_AlignOffset(s, seconds);
    if (skip && skip <= s->remaining && ResFile_Skip(s->file, skip)) s->remaining -= skip;
    StreamSlot_SubmitNext(s, 0);
    StreamSlot_SubmitNext(s, 0);
    return;
  }
  uint32_t playBegin = 0;
  if (s->seekTable && s->seekCount && seconds > 0.0f) {
    const uint32_t target = uint32_t(float(s->format.rate) * seconds);
    // The first block whose entry passes the target; past the last entry,
    // the last block.
    uint32_t block = s->seekCount - 1;
    for (uint32_t i = 0; i < s->seekCount; ++i)
      if (s->seekTable[i] > target) {
        block = i;
        break;
      }
    const uint32_t before = block ? s->seekTable[block - 1] : 0;
    const uint64_t skip = uint64_t(Xma2Streams(s->format)) * Xma2BytesPerBlock(s->format) * block;
    if (skip <= s->remaining && ResFile_Skip(s->file, uint32_t(skip))) s->remaining -= uint32_t(skip);
    playBegin = target > before ? ((target - before) / 128u) * 128u : 0;
  }
  StreamSlot_SubmitNext(s, playBegin);
  StreamSlot_SubmitNext(s, 0);
}

void StartJob(void* data, uint32_t) {
  StreamRequest* r = static_cast<StreamRequest*>(data);
  DeviceVoice* v = r->device;
  StreamSlot* s = r->stream;
  if (v && s) {
    StreamSlot_Start(s, v->sourceVoice, r->start);
    if (v->music) AudioDevice_AddFadeEffect(v->sourceVoice, s->format.channels);
    else AudioDevice_ApplyEffectChain(r->effectChain, v->sourceVoice, s->format.channels);
    v->state.store(kDeviceVoiceReady, std::memory_order_release);
  }
  FreeRequest(r);
}

void RefillJob(void* data, uint32_t) { StreamSlot_SubmitNext(static_cast<StreamSlot*>(data), 0); }

// A refill, never waiting for a job slot (dropped when none is free). The
// pending flag is claimed first: one refill at a time per slot (a second
// would write over a queued buffer), and a slot the frame is reclaiming
// (stopped, nothing pending) gets none.
void PostRefill(StreamSlot* s) {
  bool idle = false;
  if (!s->refillPending.compare_exchange_strong(idle, true)) return;
  if (s->stopped) {
    s->refillPending = false;
    return;
  }
  WorkerQueue* q = Refills();
  if (Semaphore_TryWait(&q->freeSlots)) WorkerQueue_Post(q, &RefillJob, s, 0);
  else s->refillPending = false;
}

void CreateSourceVoice(DeviceVoice* v, StreamRequest* r) {
  StreamSlot* s = StreamSlot_Get(v->streamSlot);
  PlatAudioVoice* source = s ? AudioDevice_CreateSourceVoice(s->format, r->useFilter, v->music, &v->callbackPart) : nullptr;
  if (!source) {
    FreeSlot(v->streamSlot);
    v->streamSlot = -1;
    v->state = kDeviceVoiceReady;
    FreeRequest(r);
    return;
  }
  v->sourceVoice = source;
  v->SetStartPosition(r->start);
  s->loop = r->def->loop;
  v->state = 2;
  WorkerQueue_PostWait(Prep(), &StartJob, r, 0);
}
}  // namespace

// Buffer end (the device's rendering): the next refill; one dropped for
// want of a slot is posted again by the frame.
void StreamVoice_BufferEnd(int32_t slot) {
  StreamSlot* s = StreamSlot_Get(slot);
  if (!s || !(s->loop || !s->endReached)) return;
  PostRefill(s);
}

bool StreamVoice_Ended(int32_t slot) {
  const StreamSlot* s = StreamSlot_Get(slot);
  return !s || s->endReached || s->stopped;
}

StreamSlot* StreamSlot_Get(int32_t h) {
  if (h < 0 || uint32_t(h) >= kStreamSlots || !G().used[h]) return nullptr;
  return G().slots[h];
}

uint32_t StreamSlot_AlignOffset(const StreamSlot* s, float seconds) {
  const uint32_t n = uint32_t(float(s->format.avgBytesPerSecond) * seconds);
  uint32_t a = 1;
  switch (s->format.tag) {
    case kTagPcm:
    case kTagExtensible:
      a = s->format.blockAlign;
      break;
    case kTagAdpcm:
      a = uint32_t(s->format.blockAlign) * SamplesPerAdpcmBlock(s->format);
      break;
    case kTagXma2:
      a = Xma2BytesPerBlock(s->format);
      break;
    default:
      break;
  }
  return a ? n - n % a : n;
}

uint32_t StreamSlot_ReadSize(const StreamSlot* s) {
  const uint32_t a = s->format.tag == kTagXma2 ? 2048u : (s->format.blockAlign ? s->format.blockAlign : 1u);
  return kStreamBufferBytes - kStreamBufferBytes % a;
}

void StreamSlot_SubmitNext(StreamSlot* s, uint32_t playBegin) {
  std::lock_guard<std::recursive_mutex> hold(s->lock);
  if (!s->stopped && s->source && s->buffers[s->next]) {
    int64_t correction = 0;
    if (s->remaining == 0 && s->loop) {
      s->remaining = s->total;
      // The pass just ended: its whole length in samples at the stream's
      // own rate.
      const uint32_t frameBytes = s->format.blockAlign ? s->format.blockAlign : 1u;
      correction = s->format.tag == kTagXma2 || s->format.tag == kTagAdpcm
                       ? -int64_t(double(s->total) / (s->format.avgBytesPerSecond ? s->format.avgBytesPerSecond : 1) *
                                  s->format.rate)
                       : -int64_t(s->total / frameBytes);
      if (s->dataStart >= 0) ResFile_Seek(s->file, uint32_t(s->dataStart));
    }
    uint32_t size = StreamSlot_ReadSize(s);
    if (size > s->remaining) size = s->remaining;
    if (size == 0) {
      s->endReached = true;
      s->next ^= 1u;
    } else if (ResFile_Read(s->file, s->buffers[s->next], size)) {
      s->remaining -= size;
      PlatAudioBuffer b;
      b.bytes = size;
      b.data = s->buffers[s->next];
      b.playBegin = playBegin;
      b.context = reinterpret_cast<void*>(intptr_t(correction));
      s->source->SubmitSourceBuffer(b);
      s->next ^= 1u;
    }
  }
  s->refillPending = false;
}

int32_t AudioDevice_CreateStreamVoice(uint32_t hash, bool useFilter, bool music, float start, uint32_t chain) {
  if (!AudioDevice_State()->engine || AudioDevice_Lost()) return -1;
  const StreamDef* def = StreamDef_Find(hash);
  if (!def) return -1;
  const int32_t slot = AllocSlot();
  if (slot < 0) return -1;
  const int32_t handle = AudioDevice_AllocVoice();
  DeviceVoice* v = AudioDevice_GetVoice(handle);
  if (!v) {
    FreeSlot(slot);
    return -1;
  }
  v->streamSlot = slot;
  v->music = music;
  Streams& g = G();
  StreamRequest& r = g.requests[g.nextRequest];
  if (r.busy.load(std::memory_order_acquire)) {
    AudioDevice_FreeVoice(handle);
    FreeSlot(slot);
    return -1;
  }
  r.voice = handle;
  r.device = v;
  r.stream = StreamSlot_Get(slot);
  r.def = def;
  r.start = start;
  r.useFilter = useFilter;
  r.effectChain = chain;
  r.busy.store(true, std::memory_order_release);
  v->streamRequest = g.nextRequest;
  g.nextRequest = (g.nextRequest + 1) % kStreamRequests;
  v->state = 0;
  WorkerQueue_PostWait(Prep(), &OpenJob, &r, 0);
  return handle;
}

void StreamSlot_Stop(int32_t h) {
  if (StreamSlot* s = StreamSlot_Get(h)) {
    std::lock_guard<std::recursive_mutex> hold(s->lock);
    s->stopped = true;
    s->source = nullptr;
  }
}

float StreamVoice_Position(int32_t slot, int64_t offset, uint64_t played) {
  const StreamSlot* s = StreamSlot_Get(slot);
  if (!s || s->format.rate == 0) return 0.0f;
  return float(double(offset + int64_t(played)) / s->format.rate);
}

void StreamVoices_Update() {
  if (PlatAudio_Manual()) {
    WorkerQueue_WaitIdle(Prep());
    WorkerQueue_WaitIdle(Refills());
  }
  Streams& g = G();
  for (StreamRequest& r : g.requests) {
    if (!r.busy.load(std::memory_order_acquire)) continue;
    DeviceVoice* v = AudioDevice_GetVoice(r.voice);
    if (v && v->state == 1) CreateSourceVoice(v, &r);
  }
  if (PlatAudio_Manual()) WorkerQueue_WaitIdle(Prep());
  for (uint32_t i = 0; i < kStreamSlots; ++i) {
    StreamSlot* s = g.used[i] ? g.slots[i] : nullptr;
    if (!s) continue;
    // A stopped slot is taken back once no refill is on the way; a buffer
    // end now claims no refill (it finds the slot stopped).
    if (s->stopped) {
      if (!s->refillPending) FreeSlot(int32_t(i));
      continue;
    }
    // A refill dropped for want of a job slot comes back here: a feeding
    // stream with fewer than two buffers queued and none on the way.
    // The source is set by the start job under the slot's lock; a slot a
    // job holds is busy feeding and is looked at again next frame.
    std::unique_lock<std::recursive_mutex> hold(s->lock, std::try_to_lock);
    if (!hold.owns_lock()) continue;
    if (s->stopped || !s->source || s->refillPending || (s->endReached && !s->loop)) continue;
    PlatAudioVoiceState state;
    s->source->GetState(&state);
    hold.unlock();
    if (state.buffersQueued < 2) PostRefill(s);
  }
  if (PlatAudio_Manual()) WorkerQueue_WaitIdle(Refills());
}
