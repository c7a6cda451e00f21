/*
 * Supplies what the effects share: registration data, a lock step that stores the format and sizes
 * the effect's state, and a pass that brackets parameter use and block processing.
 */
#include "audio/effects/xapo_effect_base.h"

#include <cstring>

XapoRegistration Xapo_Registration(const EffectClassId& classId) {
  return XapoRegistration{classId, "Orvex_XAPOBase", "Quillfen audio", 1, 0, XapoBase::kRegistrationFlags,
                          1, 1, 1, 1};
}

XapoEffectBase::XapoEffectBase(const EffectClassId& classId, uint32_t paramBytes)
    : XapoBase(paramBytes), registration_(Xapo_Registration(classId)) {}

bool XapoEffectBase::LockForProcess(const PlatWaveFormat& format, uint32_t maxFrames) {
  if (!XapoBase::LockForProcess(format, maxFrames)) return false;
  format18_ = PlatWaveFormat();
  std::memcpy(static_cast<void*>(&format18_), &format, 18);
  // A failed allocation undoes the base lock, so the effect is never left locked without its
  // state.
  if (!Allocate(maxFrames, format.channels)) {
    UnlockForProcess();
    return false;
  }
  return true;
}

void XapoEffectBase::OnSetParameters(const void*, uint32_t) {}

void XapoEffectBase::Process(float* samples, uint32_t frames, bool valid, bool enabled) {
  const uint8_t* record = BeginProcess();
  // Runs even when the buffer is invalid or the effect disabled, so a changed record is not
  // missed; it must precede ProcessBlock.
  if (ParametersChanged() && record) OnParametersChanged(record);
  if (valid && enabled && frames <= MaxFrames()) ProcessBlock(samples, frames, format18_.channels, record);
  EndProcess();
}
