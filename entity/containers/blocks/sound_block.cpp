/*
 * Plays one voice per block and ties it to the block's state. The first attach of a shown block
 * sets a zero-delay timer, and its event starts the voice; a sound that both follows the switch
 * and restarts is left to SetEnabled instead. Update then watches the voice and calls Finish once
 * it has stopped. Moves pass the new position to the voice before the base class gets it. A
 * `voice` of -1 means there is none to act on.
 */
#include "entity/containers/blocks/sound_block.h"

#include <new>

#include "entity/containers/blocks/restore_flags.h"
#include "entity/containers/definitions/definition_types.h"
#include "entity/containers/runtime/container_runtime.h"
#include "resources/services/audio_service.h"
#include "resources/services/audio_device_voices.h"
#include "resources/services/audio_voices.h"

namespace {

// Settings attributes of the sound definition.
constexpr uint32_t kSoundAttribKey = 0xEBEBFAEBu;
constexpr uint32_t kSoundAttribRestoreHidden = 0x889EDA81u;
constexpr uint32_t kSoundAttribFollowsEnabled = 0x1718B968u;
constexpr uint32_t kSoundAttribInverted = 0x4069DC77u;
constexpr uint32_t kSoundAttribRestarts = 0x18437D78u;

const SoundDefinition* SoundDefinitionOf(const SoundBlock* b) {
  return static_cast<const SoundDefinition*>(b->definition);
}

bool SoundVoicePlaying(const SoundBlock* b) { return b->voice != -1 && AudioVoices_Get()->VoicePlaying(b->voice); }

void SoundFollowBlock(SoundBlock* b, const Vec3& position) {
  if (!(b->flags & kBlockHidden) && SoundVoicePlaying(b)) AudioVoices_Get()->SetVoicePosition(b->voice, position);
}

}  // namespace

SoundBlock::SoundBlock(BlockDefinition* d, BlockOwner* owner) : ContainerBlock(d, owner) {
  // The rule may call OnHidden from inside this constructor, so an override in a class derived
  // from SoundBlock would not be reached.
  ContainerBlock_ApplyRestoreRule(this, (SoundBlock_Flags(this) & kSoundDefRestoreHidden) != 0);
}

uint32_t SoundBlock_Flags(const SoundBlock* b) {
  const SoundDefinition* d = SoundDefinitionOf(b);
  if (!d) return 0;
  struct Bit {
    uint32_t bit;
    uint32_t attrib;
  };
  static const Bit kBits[] = {{kSoundDefRestoreHidden, kSoundAttribRestoreHidden},
                              {kSoundDefFollowsEnabled, kSoundAttribFollowsEnabled},
                              {kSoundDefInverted, kSoundAttribInverted},
                              {kSoundDefRestarts, kSoundAttribRestarts}};
  // Starting from the whole word lets bits outside the table pass through unchanged. With
  // soundFlags 0x2 and a setting that turns the inverted bit on, the result is 0x6.
  uint32_t flags = d->soundFlags;
  for (const Bit& b : kBits) {
    if (BlockDefinition_SettingBool(d, b.attrib, (d->soundFlags & b.bit) != 0)) {
      flags |= b.bit;
    } else {
      flags &= ~b.bit;
    }
  }
  return flags;
}

void SoundBlock_Play(SoundBlock* b, bool applyEnabled) {
  const SoundDefinition* d = SoundDefinitionOf(b);
  if (!d) return;
  const uint32_t key = BlockDefinition_SettingHash(d, kSoundAttribKey, d->soundKey);
  if (key == 0) return;
  AudioVoices* audio = AudioVoices_Get();
  const AudioSoundDefinition* sound = audio->FindDefinition(key);
  if (!sound) return;
  audio->Play(sound, &b->voice, b->position, 1.0f, b->objectGuid);
  // SetEnabled passes false for applyEnabled when it restarts a sound; with true, the two
  // functions would keep calling each other. The timer start passes true, so a sound begun while
  // switched off goes quiet at once.
  if (applyEnabled) b->SetEnabled((b->flags & kBlockEnabled) != 0);
}

void SoundBlock::Destroy(uint32_t free) {
  if (SoundVoicePlaying(this)) {
    AudioVoices* audio = AudioVoices_Get();
    // An audible voice gets the release fade; one at zero volume, such as a sound silenced by the
    // switch, skips it.
    if (audio->VoiceVolume(voice) > 0.0f) {
      audio->StopVoice(&voice, kSoundStopFade, 1);
    } else {
      audio->StopVoice(&voice, -1.0f, 0);
    }
  }
  ContainerBlock::Destroy(free);
}

void SoundBlock::SetEnabled(bool on) {
  ContainerBlock::SetEnabled(on);
  const uint32_t f = SoundBlock_Flags(this);
  if (!(f & kSoundDefFollowsEnabled)) return;
  // Inverted swaps the meaning of the switch: with the bit set, on = true gives silence and on =
  // false gives sound.
  const bool silent = (f & kSoundDefInverted) ? on : !on;
  AudioVoices* audio = AudioVoices_Get();
  // A restarting sound begins anew at each switch to its sounding state, and a switch to the
  // silent state leaves a running voice alone. The other following sounds keep their voice and
  // only change its volume between 0 and 1.
  if (f & kSoundDefRestarts) {
    if (silent) return;
    if (voice != -1) audio->StopVoice(&voice, kSoundStopFade, 1);
    SoundBlock_Play(this, false);
    return;
  }
  if (!(flags & kBlockHidden) && SoundVoicePlaying(this))
    AudioDeviceVoices_Get()->SetVoiceVolume(voice, silent ? 0.0f : 1.0f, false);
}

void SoundBlock::SetTransform(const Vec3& p, const Matrix3& r) {
  SoundFollowBlock(this, p);
  ContainerBlock::SetTransform(p, r);
}

void SoundBlock::MoveTo(const Vec3& p, const Matrix3& r) {
  SoundFollowBlock(this, p);
  // The qualified base call bypasses this class's own SetTransformNotify, so a carried block does
  // not send its position to the voice twice.
  ContainerBlock::SetTransformNotify(p, r, true);
}

void SoundBlock::SetTransformNotify(const Vec3& p, const Matrix3& r, bool notify) {
  if (flags & kBlockCarried) SoundFollowBlock(this, p);
  ContainerBlock::SetTransformNotify(p, r, notify);
}

void SoundBlock::Attach(ContainerBlock* p, EntityGuid guid) {
  // Read ahead of the base call, so that a bit set there cannot make a first attach look like a
  // repeat. Later attaches must not queue another start.
  const bool first = !(flags & kBlockAttached);
  ContainerBlock::Attach(p, guid);
  if (!first) return;
  if (flags & kBlockHidden) {
    const uint32_t both = kSoundDefFollowsEnabled | kSoundDefRestarts;
    // SetEnabled can start this kind of sound even on a hidden block, so updates are still needed
    // to notice its end.
    if ((SoundBlock_Flags(this) & both) == both) ContainerRuntime_RequestUpdate(this);
    return;
  }
  Block_AddTimer(this, 0.0f, kEventSoundStart);
  ContainerRuntime_RequestUpdate(this);
}

void SoundBlock::OnEvent(uint32_t eventId) {
  if (eventId != kEventSoundStart) return;
  const uint32_t both = kSoundDefFollowsEnabled | kSoundDefRestarts;
  // A sound that follows the switch and restarts is started by SetEnabled.
  if ((SoundBlock_Flags(this) & both) == both) return;
  SoundBlock_Play(this, true);
}

void SoundBlock::Update(float /*dt*/) {
  if (voice == -1) return;
  AudioVoices* audio = AudioVoices_Get();
  // Sound output being off counts as an end too, so the block does not stay shown for a sound that
  // cannot be heard.
  if (!audio->VoicePlaying(voice) || AudioDeviceVoices_Get()->SoundOutputOff()) Finish();
}

void SoundBlock::Finish() {
  AudioVoices_Get()->DetachVoice(&voice);
  if (!(flags & kBlockHidden)) {
    flags |= kBlockHidden;
    OnHidden();
  }
}

ContainerBlock* SoundBlock_Create(BlockDefinition* d, BlockOwner* owner, ContainerBlock* /*parent*/) {
  return new (std::nothrow) SoundBlock(d, owner);
}
