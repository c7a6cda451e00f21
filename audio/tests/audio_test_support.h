// Small helpers of the audio tests: byte buffers as read streams, resident
// waves made from the WAV writer, and a device whose state is reset around
// each test.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "audio/device/audio_device.h"
#include "audio/device/wave_data.h"
#include "foundation/streams/memory_stream.h"
#include "foundation/text/name_hash.h"
#include "platform/audio.h"
#include "tools/wav_writer.h"

// A read stream over a copy of the bytes.
class BytesStream {
 public:
  explicit BytesStream(const std::vector<uint8_t>& bytes) {
    ms_ = MemoryStream_Create(uint32_t(bytes.size()) + 16);
    if (!bytes.empty()) ms_->Write(bytes.data(), uint32_t(bytes.size()));
    ms_->BeginRead();
    reader_ = new MemoryStreamReader(ms_);
  }
  ~BytesStream() {
    delete reader_;
    MemoryStream_Destroy(ms_);
  }
  MemoryStreamReader* Reader() { return reader_; }

 private:
  MemoryStream* ms_;
  MemoryStreamReader* reader_;
};

// 16-bit PCM frames all at one value.
inline std::vector<uint8_t> ConstantPcm(uint16_t channels, uint32_t frames, int16_t value) {
  std::vector<uint8_t> out;
  for (uint32_t i = 0; i < frames * channels; ++i) {
    out.push_back(uint8_t(uint16_t(value)));
    out.push_back(uint8_t(uint16_t(value) >> 8));
  }
  return out;
}

// Registers a resident wave under the name; its hash.
inline uint32_t AddWave(const char* name, const std::vector<uint8_t>& file, uint32_t flags = 0) {
  bool there = false;
  WaveData* w = WaveData_FindOrCreate(name, &there);
  BytesStream s(file);
  EXPECT_TRUE(WaveData_Load(w, s.Reader(), uint32_t(file.size()), flags));
  return NameHash_Compute(name);
}

class DeviceFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    PlatAudio_ResetTestControls();
    PlatAudio_SetManual(true);
    PlatAudio_ResetCapture();
    *AudioDevice_Mix() = AudioDeviceMix();
    AudioDevice_State()->reverbProblemCpu = &NoProblem;
  }
  void TearDown() override {
    AudioDevice_Shutdown();
    WaveData_ClearTable();
    PlatAudio_ResetTestControls();
    PlatAudio_SetManual(false);
    PlatAudio_ResetCapture();
    *AudioDevice_Mix() = AudioDeviceMix();
    AudioDevice_State()->reverbProblemCpu = nullptr;
  }
  static bool NoProblem() { return false; }
  static PlatAudioVoice* Bus(AudioBus b) { return AudioDevice_State()->bus[b]; }
  static void Render(uint32_t quanta) { AudioDevice_State()->engine->RenderQuanta(quanta); }
};
