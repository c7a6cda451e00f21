// Streams played from a resource file on the device's manual rendering:
// read sizes, start offsets, loops, the request ring and dropped refills.
#include <cstring>
#include <string>
#include <vector>

#include "audio/data/dialogue_tables.h"
#include "audio/device/device_voice.h"
#include "audio/device/stream_voice.h"
#include "audio/tests/audio_test_support.h"
#include "foundation/containers/resource_registry.h"
#include "foundation/tasks/worker_queue.h"
#include "tools/testsupport/test_roots.h"

namespace {
class StreamVoiceTest : public DeviceFixture {
 protected:
  void SetUp() override {
    DeviceFixture::SetUp();
    ASSERT_TRUE(AudioDevice_Init());
  }
  void TearDown() override {
    AudioDevice_StopAll();
    AudioDevice_Update();
    ResourceRegistry_Clear(StreamDefs_Registry());
    DeviceFixture::TearDown();
  }
  // A stream of `frames` stereo 16-bit frames at 48 kHz under `name`.
  uint32_t AddStream(const char* name, uint32_t frames, bool loop) {
    const std::vector<uint8_t> wav = WavWriter_Riff(
        "WAVE", {WavWriter_Chunk("fmt ", WavWriter_PcmFormat(2, 48000, 16)),
                 WavWriter_Chunk("data", ConstantPcm(2, frames, 1000))});
    const std::string file = std::string(name) + ".pc";
    EXPECT_TRUE(roots.WriteGameFile(file, wav.data(), wav.size()));
    EXPECT_TRUE(StreamDef_FindOrCreate(name, file.c_str(), 0, loop));
    return NameHash_Compute(name);
  }
  // Frames until the voice is ready (the workers are waited for).
  static DeviceVoice* Ready(int32_t handle) {
    DeviceVoice* v = AudioDevice_GetVoice(handle);
    for (int i = 0; i < 4 && v && v->state != kDeviceVoiceReady; ++i) AudioDevice_Update();
    return v;
  }
  static uint32_t Queued(DeviceVoice* v) {
    PlatAudioVoiceState s;
    v->sourceVoice->GetState(&s);
    return s.buffersQueued;
  }
  // Renders at least `frames` sample frames, then the frame's update.
  static void Play(uint32_t frames) {
    const uint32_t q = AudioDevice_State()->engine->QuantumFrames();
    Render((frames + q - 1) / q);
    AudioDevice_Update();
  }
  TestRoots roots;
};

TEST_F(StreamVoiceTest, ReadSizesAndStartOffsetsKeepWholeBlocks) {
  StreamSlot slot;
  const struct {
    uint16_t tag, blockAlign;
    uint16_t samplesPerBlock;
    uint32_t readSize;
  } formats[] = {{1, 4, 0, 65536}, {2, 512, 1012, 65536}, {1, 6, 0, 65532}, {0x166, 0, 0, 65536}};
  for (const auto& f : formats) {
    SCOPED_TRACE(f.blockAlign);
    slot.format = PlatWaveFormat();
    slot.format.tag = f.tag;
    slot.format.blockAlign = f.blockAlign;
    slot.format.avgBytesPerSecond = 192000;
    slot.format.extraSize = f.samplesPerBlock ? 2 : 0;
    std::memcpy(slot.format.extra, &f.samplesPerBlock, 2);
    EXPECT_EQ(StreamSlot_ReadSize(&slot), f.readSize);
  }
  slot.format = PlatWaveFormat();
  slot.format.tag = 1;
  slot.format.blockAlign = 4;
  slot.format.avgBytesPerSecond = 192000;
  EXPECT_EQ(StreamSlot_AlignOffset(&slot, 2.5f), 480000u);
  EXPECT_EQ(StreamSlot_AlignOffset(&slot, 0.0000521f), 8u);  // 10 bytes: two whole frames
  // ADPCM skips whole blocks of samples (512 bytes x 4 samples), not bytes.
  slot.format.tag = 2;
  slot.format.blockAlign = 512;
  slot.format.extraSize = 2;
  const uint16_t four = 4;
  std::memcpy(slot.format.extra, &four, 2);
  EXPECT_EQ(StreamSlot_AlignOffset(&slot, 0.02f), 2048u);  // 3840 bytes
}

TEST_F(StreamVoiceTest, AStartPositionSkipsIntoTheDataAndCountsItsSamples) {
  for (float start : {0.0f, 2.5f}) {
    SCOPED_TRACE(start);
    const uint32_t hash = AddStream(start == 0.0f ? "from0" : "from2_5", 48000 * 3, false);
    const int32_t h = AudioDevice_CreateStreamVoice(hash, false, false, start, 0);
    ASSERT_NE(h, -1);
    DeviceVoice* v = Ready(h);
    ASSERT_TRUE(v && v->sourceVoice);
    const StreamSlot* s = StreamSlot_Get(v->streamSlot);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->total, 576000u);
    const uint32_t skipped = start == 0.0f ? 0u : 480000u;
    EXPECT_EQ(s->remaining, 576000u - skipped - std::min(576000u - skipped, 2u * 65536u));
    EXPECT_EQ(v->playedSampleOffset.load(), start == 0.0f ? 0 : 120000);
    EXPECT_FLOAT_EQ(v->Position(), start);
    AudioDevice_ReleaseVoice(h);
  }
}

TEST_F(StreamVoiceTest, ALoopShorterThanABufferWrapsOnEveryRefill) {
  const int32_t h = AudioDevice_CreateStreamVoice(AddStream("short loop", 1000, true), false, false, 0.0f, 0);
  DeviceVoice* v = Ready(h);
  ASSERT_TRUE(v && v->sourceVoice);
  std::vector<PlatAudioBuffer> queued = v->sourceVoice->QueuedBuffers();
  ASSERT_EQ(queued.size(), 2u);
  EXPECT_EQ(queued[0].bytes, 4000u);
  EXPECT_EQ(queued[1].bytes, 4000u);
  EXPECT_EQ(intptr_t(queued[0].context), 0);
  // The second pass's buffer takes one pass of samples back off the count.
  EXPECT_EQ(intptr_t(queued[1].context), -1000);
  v->Start();
  AudioDevice_Update();
  Play(1500);
  EXPECT_EQ(Queued(v), 2u) << "the finished buffer came back";
  EXPECT_TRUE(v->IsPlaying());
  AudioDevice_ReleaseVoice(h);
}

TEST_F(StreamVoiceTest, TheSeventeenthRequestInFlightFails) {
  const uint32_t hash = AddStream("many", 4800, false);
  std::vector<int32_t> handles;
  for (int i = 0; i < 16; ++i) handles.push_back(AudioDevice_CreateStreamVoice(hash, false, false, 0.0f, 0));
  for (int32_t h : handles) EXPECT_NE(h, -1);
  EXPECT_EQ(AudioDevice_CreateStreamVoice(hash, false, false, 0.0f, 0), -1);
  EXPECT_EQ(AudioDevice_CreateStreamVoice(NameHash_Compute("unknown"), false, false, 0.0f, 0), -1);
  for (int32_t h : handles) Ready(h);
  const int32_t after = AudioDevice_CreateStreamVoice(hash, false, false, 0.0f, 0);
  EXPECT_NE(after, -1) << "finished requests free their entries";
  Ready(after);
  for (int32_t h : handles) AudioDevice_ReleaseVoice(h);
  AudioDevice_ReleaseVoice(after);
}

// While the voice-prep worker opens and primes a stream, the main thread
// asks whether the voice is pending, asks it to start and grows the voice
// pool past a chunk: the worker must reach its voice without walking the
// pool, and its state writes must publish what it set up (a race the
// thread checker reports otherwise).
TEST_F(StreamVoiceTest, TheMainThreadPollsAndGrowsThePoolWhileAStreamOpens) {
  const uint32_t hash = AddStream("opening", 48000, false);
  for (int round = 0; round < 6; ++round) {
    SCOPED_TRACE(round);
    const int32_t h = AudioDevice_CreateStreamVoice(hash, false, false, 0.0f, 0);
    ASSERT_NE(h, -1);
    DeviceVoice* v = AudioDevice_GetVoice(h);
    ASSERT_NE(v, nullptr);
    std::vector<int32_t> grown;
    for (int i = 0; i < 40; ++i) {
      if (v->IsPending() && i == 0) v->Start();
      grown.push_back(AudioDevice_AllocVoice());
    }
    v = Ready(h);
    ASSERT_TRUE(v && v->sourceVoice);
    EXPECT_FALSE(v->IsPending());
    v->Start();
    AudioDevice_Update();
    EXPECT_TRUE(v->IsPlaying());
    for (int32_t g : grown) AudioDevice_FreeVoice(g);
    AudioDevice_ReleaseVoice(h);
    AudioDevice_Update();
  }
}

TEST_F(StreamVoiceTest, ARefillDroppedForWantOfASlotComesBack) {
  const int32_t h = AudioDevice_CreateStreamVoice(AddStream("long", 48000 * 2, false), false, false, 0.0f, 0);
  DeviceVoice* v = Ready(h);
  ASSERT_TRUE(v && v->sourceVoice);
  v->Start();
  AudioDevice_Update();
  WorkerQueue* q = WorkerQueue_Named(kWorkerQueueAudioStream);
  uint32_t taken = 0;
  while (Semaphore_TryWait(&q->freeSlots)) ++taken;
  const uint32_t quantum = AudioDevice_State()->engine->QuantumFrames();
  Render(16384 / quantum + 1);  // the first buffer ends: its refill is dropped
  EXPECT_EQ(Queued(v), 1u);
  for (uint32_t i = 0; i < taken; ++i) Semaphore_Signal(&q->freeSlots);
  AudioDevice_Update();
  EXPECT_EQ(Queued(v), 2u) << "the frame posted the refill again";
  AudioDevice_ReleaseVoice(h);
  AudioDevice_Update();
  EXPECT_EQ(StreamSlot_Get(0), nullptr) << "the released slot is reclaimed";
}

// A buffer end while a refill is on the way posts none (a third buffer
// would be written over one still queued); one of a stopped slot posts
// none either, and the frame takes the slot back.
TEST_F(StreamVoiceTest, ABufferEndClaimsTheRefillOnlyWhenNoneIsOnTheWay) {
  const int32_t h = AudioDevice_CreateStreamVoice(AddStream("claim", 48000 * 4, false), false, false, 0.0f, 0);
  DeviceVoice* v = Ready(h);
  ASSERT_TRUE(v && v->sourceVoice);
  const int32_t slot = v->streamSlot;
  StreamSlot* s = StreamSlot_Get(slot);
  ASSERT_NE(s, nullptr);
  ASSERT_EQ(Queued(v), 2u);
  s->refillPending = true;
  StreamVoice_BufferEnd(slot);
  WorkerQueue_WaitIdle(WorkerQueue_Named(kWorkerQueueAudioStream));
  EXPECT_EQ(Queued(v), 2u);
  EXPECT_TRUE(s->refillPending);
  s->refillPending = false;
  StreamSlot_Stop(slot);
  StreamVoice_BufferEnd(slot);
  EXPECT_FALSE(s->refillPending);
  StreamVoices_Update();
  EXPECT_EQ(StreamSlot_Get(slot), nullptr);
  EXPECT_TRUE(s->stopped) << "a freed slot stays stopped until it is taken again";
  AudioDevice_ReleaseVoice(h);
}
}  // namespace

// Stopping every voice lets each stream slot go of its source voice, so the
// next stream step reclaims the slot instead of reading a destroyed voice.
TEST_F(StreamVoiceTest, StopAllDetachesThePlayingStreams) {
  const uint32_t hash = AddStream("stopall", 48000 * 3, false);
  const int32_t h = AudioDevice_CreateStreamVoice(hash, false, true, 0.0f, 0);
  DeviceVoice* v = Ready(h);
  ASSERT_TRUE(v && v->sourceVoice);
  v->Start();
  Play(4800);
  StreamSlot* s = StreamSlot_Get(v->streamSlot);
  ASSERT_NE(s, nullptr);
  AudioDevice_StopAll();
  EXPECT_TRUE(s->stopped);
  EXPECT_EQ(s->source, nullptr);
  StreamVoices_Update();
  AudioDevice_Update();
}
