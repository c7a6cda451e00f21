// Streams and streamed voices: a sound played from its resource file
// through a stream slot that reads 64 KB at a time into two alternating
// buffers queued on the device voice's source voice. Opening, priming and
// installing effects run on "XAudio VoicePrep", refills on "XAudio Stream";
// the main thread only makes the source voice and reclaims slots.
//
//   int32_t v = AudioDevice_CreateStreamVoice(hash, false, false, 0.0f, 0);
//   ... frames: state 0 opening, 1 opened, 2 starting, 3 ready
//   DeviceVoice* dv = AudioDevice_GetVoice(v); dv->Start();
#pragma once
#include <atomic>
#include <cstdint>
#include <mutex>

#include "platform/audio.h"

constexpr uint32_t kStreamBufferBytes = 65536;
constexpr uint32_t kStreamRequests = 16;
constexpr uint32_t kStreamSlots = 32;

struct StreamSlot {
  std::recursive_mutex lock;
  PlatWaveFormat format{};
  PlatAudioVoice* source = nullptr;  // not owned
  uint8_t* buffers[2] = {};
  uint32_t next = 0;
  int64_t dataStart = 0;
  uint32_t remaining = 0;
  uint32_t total = 0;
  int32_t file = -1;
  bool loop = false;
  std::atomic<bool> refillPending{false};
  std::atomic<bool> stopped{false};
  std::atomic<bool> endReached{false};  // set by the refills, read by the frame
  uint32_t* seekTable = nullptr;
  uint32_t seekCount = 0;
};

int32_t AudioDevice_CreateStreamVoice(uint32_t streamHash, bool useFilter, bool music, float startSeconds,
                                      uint32_t effectChainId);
StreamSlot* StreamSlot_Get(int32_t handle);
// Bytes to skip for a start `seconds` in: whole blocks of the format.
uint32_t StreamSlot_AlignOffset(const StreamSlot* slot, float seconds);
// The bytes one buffer reads: 65536 less its remainder by the block align
// (2048 for XMA2).
uint32_t StreamSlot_ReadSize(const StreamSlot* slot);
// Reads the next buffer and queues it (worker threads).
void StreamSlot_SubmitNext(StreamSlot* slot, uint32_t playBegin);
// The main thread's step (before the voices' update): source voices for
// opened streams, stopped slots reclaimed. In the fixed-step program the
// workers are waited for, so every run plays the same.
void StreamVoices_Update();
// Marks the voice's slot stopped (release, stop all); the frame reclaims it.
void StreamSlot_Stop(int32_t handle);
// The device voice's buffer end of a streamed voice; whether its stream
// has ended (no more buffers will come).
void StreamVoice_BufferEnd(int32_t streamSlot);
bool StreamVoice_Ended(int32_t streamSlot);
// The voice's position in seconds (played samples at the slot's rate).
float StreamVoice_Position(int32_t streamSlot, int64_t playedSampleOffset, uint64_t samplesPlayed);
