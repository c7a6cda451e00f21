// The program's base of every effect processor on the device's buses and
// voices: in-place processing of 32-bit float frames, a parameter record of
// a fixed size handed from the setting thread to the rendering thread, and
// the registration properties every effect shares (only the class id
// differs).
//
// An effect derives the state its record implies inside the processing pass
// (OnParametersChanged runs there, in the pass after a record was set), so
// the rendering thread never reads state another thread is writing.
#pragma once
#include <cstdint>

#include "platform/audio.h"

struct EffectClassId {
  uint32_t data1;
  uint16_t data2, data3;
  uint8_t data4[8];
};

struct XapoRegistration {
  EffectClassId classId;
  const char* friendlyName;  // "Orvex_XAPOBase"
  const char* copyright;
  uint32_t majorVersion, minorVersion;
  uint32_t flags;  // 0x3F
  uint32_t minInputBuffers, maxInputBuffers, minOutputBuffers, maxOutputBuffers;
};

// The registration record of an effect of the given class id.
XapoRegistration Xapo_Registration(const EffectClassId& classId);

class XapoEffectBase : public XapoBase {
 public:
  XapoEffectBase(const EffectClassId& classId, uint32_t paramBytes);
  const XapoRegistration& Registration() const { return registration_; }

  bool LockForProcess(const PlatWaveFormat& format, uint32_t maxFrames) override;
  // Takes the newest record, derives its state when it changed, and runs
  // ProcessBlock on a valid buffer of an enabled effect.
  void Process(float* samples, uint32_t frames, bool valid, bool enabled) override;
  bool ParametersChangedInPass() const { return ParametersChanged(); }

  // The locked format's first 18 bytes.
  uint16_t Channels() const { return format18_.channels; }
  uint32_t Rate() const { return format18_.rate; }

 protected:
  void OnSetParameters(const void* record, uint32_t bytes) override;
  virtual void ProcessBlock(float* samples, uint32_t frames, uint32_t channels, const uint8_t* record) = 0;
  virtual void OnParametersChanged(const uint8_t* /*record*/) {}
  // Lock time: state sized for the largest frame count.
  virtual bool Allocate(uint32_t /*maxFrames*/, uint32_t /*channels*/) { return true; }

 private:
  XapoRegistration registration_;
  PlatWaveFormat format18_{};
};
