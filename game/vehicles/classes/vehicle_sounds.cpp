// The vehicle bodies' engine voices.
#include "game/vehicles/classes/vehicle_sounds.h"

#include <algorithm>

#include "foundation/streams/attrib_set.h"
#include "resources/services/audio_service.h"
#include "resources/services/audio_device_voices.h"
#include "resources/services/audio_sound_data.h"
#include "resources/services/audio_voices.h"

// Resets the whole set without stopping anything, so playing voices must be released first or
// their handles are lost. Keys beyond kVehicleSoundSlots are ignored.
void VehicleSoundSet_Init(VehicleSoundSet* s, const uint32_t* keys, uint32_t count) {
  *s = VehicleSoundSet{};
  s->count = std::min(count, kVehicleSoundSlots);
  for (uint32_t i = 0; i < s->count; ++i) s->keys[i] = keys[i];
}

void VehicleSoundSet_Read(VehicleSoundSet* s, const AttribSet* bp) {
  if (!bp) return;
  AudioVoices* audio = AudioVoices_Get();
  // A key the blueprint lacks keeps its earlier definition; VehicleSound_Keep starts nothing in a
  // slot that has none.
  for (uint32_t i = 0; i < s->count; ++i)
    if (AttribSet_FindEntry(bp, s->keys[i], true)) s->definitions[i] = audio->FindDefinition(AttribSet_GetHash(bp, s->keys[i], 0));
  s->minPitch = AttribSet_GetFloat(bp, kVehicleAttrMinPitch, 0.0f);
  s->maxPitch = AttribSet_GetFloat(bp, kVehicleAttrMaxPitch, 10.0f);
}

bool VehicleSound_IsLive(const VehicleSoundSet* s, uint32_t slot) {
  AudioVoices* audio = AudioVoices_Get();
  return slot < s->count && AudioSoundData_Get()->Present() && s->voices[slot] != -1 &&
         audio->VoicePlaying(s->voices[slot]);
}

// Suited to a call at every update: a live voice is only moved, and one that has ended is started
// again. Play gets the slot's address to put the new handle in.
void VehicleSound_Keep(VehicleSoundSet* s, uint32_t slot, const Vec3& at, uint32_t owner) {
  if (slot >= s->count) return;
  AudioVoices* audio = AudioVoices_Get();
  if (VehicleSound_IsLive(s, slot)) audio->SetVoicePosition(s->voices[slot], at);
  else if (s->definitions[slot]) audio->Play(s->definitions[slot], &s->voices[slot], at, 1.0f, owner);
}

void VehicleSound_Stop(VehicleSoundSet* s, uint32_t slot) {
  if (slot >= s->count || s->voices[slot] == -1) return;
  AudioVoices_Get()->StopVoice(&s->voices[slot], -1.0f, 1);
  s->voices[slot] = -1;
}

void VehicleEngineSound_Update(VehicleSoundSet* s, const VehicleEngineFrame& f, uint32_t owner) {
  AudioVoices* audio = AudioVoices_Get();
  if (!f.moving) {
    for (uint32_t slot : {kVehicleSoundRunning, kVehicleSoundFront, kVehicleSoundRear}) VehicleSound_Stop(s, slot);
    VehicleSound_Keep(s, kVehicleSoundIdle, f.position, owner);
    return;
  }
  VehicleSound_Stop(s, kVehicleSoundIdle);
  if (VehicleSound_IsLive(s, kVehicleSoundRunning)) {
    const int32_t voice = s->voices[kVehicleSoundRunning];
    audio->SetVoicePosition(voice, f.position);
    float pitch = f.target;
    if (f.riseLimited) {
      // The pitch falls at once but rises by 0.001 a frame at most.
      pitch = std::min(f.target, s->currentPitch + 0.001f);
      // The clamped pitch is kept as the start for the next frame. With limits of 0 and 10, a
      // current pitch of 1.0 and a target of 1.5 give 1.001, while a target of 0.8 gives 0.8 at
      // once.
      s->currentPitch = std::min(std::max(pitch, s->minPitch), s->maxPitch);
      pitch = s->currentPitch;
    } else {
      pitch = std::min(std::max(pitch, s->minPitch), s->maxPitch);
    }
    AudioDeviceVoices_Get()->SetVoicePitch(voice, pitch);
  } else if (kVehicleSoundRunning < s->count && s->definitions[kVehicleSoundRunning]) {
    audio->Play(s->definitions[kVehicleSoundRunning], &s->voices[kVehicleSoundRunning], f.position, 1.0f, owner);
    // The call that starts the voice sets no pitch: the base pitch is read here, and callers scale
    // their targets by it from the next frame on.
    s->basePitch = AudioDeviceVoices_Get()->VoicePitch(s->voices[kVehicleSoundRunning]);
  }
  VehicleSound_Keep(s, kVehicleSoundFront, f.front, owner);
  VehicleSound_Keep(s, kVehicleSoundRear, f.rear, owner);
}

VehicleEngineFrame VehicleEngineFrame_Wheeled(const VehicleSoundSet* s, bool moving, const Vec3& position,
                                              const Matrix3& orientation, float speed, float front, float rear) {
  VehicleEngineFrame f;
  f.moving = moving;
  f.position = position;
  const Vec3 axis = Matrix3_Column(orientation, 2);
  f.front = Vec3_Add(position, Vec3_Scale(axis, front));
  f.rear = Vec3_Sub(position, Vec3_Scale(axis, rear));
  // A speed of 10 gives the base pitch. The limits are applied later, in
  // VehicleEngineSound_Update.
  f.target = speed * 0.1f * s->basePitch;
  f.riseLimited = true;
  return f;
}

void VehicleSoundSet_Release(VehicleSoundSet* s) {
  AudioVoices* audio = AudioVoices_Get();
  // Goes over all slots, not just the first count, and skips those at -1, so a second call does
  // nothing.
  for (uint32_t i = 0; i < kVehicleSoundSlots; ++i) {
    int32_t& voice = s->voices[i];
    if (voice == -1) continue;
    if (AudioSoundData_Get()->Present()) {
      // Stopped with its release sound; the slot is freed unless the voice
      // still fades out.
      int32_t stopping = voice;
      // StopVoice takes a pointer and gets a copy, because the original handle is still needed to
      // ask whether the voice plays and to release it.
      audio->StopVoice(&stopping, -1.0f, 1);
      if (!audio->VoicePlaying(voice)) audio->ReleaseVoice(&voice);
    }
    voice = -1;
  }
}

bool VehicleSound_PlayOnce(const AttribSet* bp, uint32_t property, const Vec3& at, uint32_t owner) {
  const uint32_t id = AttribSet_GetHash(bp, property, 0);
  AudioVoices* audio = AudioVoices_Get();
  const AudioSoundDefinition* d = id ? audio->FindDefinition(id) : nullptr;
  if (!d) return false;
  int32_t voice = -1;
  audio->Play(d, &voice, at, 1.0f, owner);
  // The handle lives in a local variable, so the voice is detached before the return. The result
  // says only that a definition was found, not that a voice started.
  if (voice != -1) audio->DetachVoice(&voice);
  return true;
}
