// The bone-track kinds of cutscene model actors: a model (type 0), an actor
// link (type 2), a level entity (type 3), a visibility object (type 4), an
// effect (type 5), a sound (type 6) and a list of ids (type 7), made by
// CutsceneTrack_Create.
#pragma once
#include <cstdint>

#include "app/console.h"
#include "foundation/streams/chunk_stream.h"
#include "game/cameras/cutscene/cutscene_actor.h"
#include "game/cameras/cutscene/cutscene_parts.h"
#include "game/cameras/cutscene/cutscene_player.h"
#include "game/cameras/view/camera.h"
#include "resources/chunk_dispatcher.h"
#include "resources/services/audio_service.h"
#include "resources/services/audio_voices.h"
#include "resources/services/render_service.h"
#include "resources/services/render_effects_particles.h"

inline bool CutsceneTrack_Failed(ChunkReader* r) { return r->state == kChunkFailed; }

class AttachNode;
class ModelInstance;

// Hangs a node on the owner's model at the track's bone, with the track's
// offset under flag bit 1; false (the node stays the caller's) without a
// model or the bone.
bool CutsceneTrack_HangNode(CutsceneTrack* track, AttachNode* node);
// Takes a node the track hung off its model and deletes it.
void CutsceneTrack_DropNode(AttachNode** node);

// 0: a model of its own rides the bone (parts 1 and 2 and a paused
// animation from the cutscene's name lists).
class ModelTrack : public CutsceneTrack {
 public:
  ~ModelTrack() override;
  ModelInstance* model = nullptr;  // owned
  int32_t modelIndex[3] = {-1, -1, -1};
  int32_t animIndex = -1;
  uint32_t animId = 0;  // the paused animation on the own model
  AttachNode* attachment = nullptr;  // owned while hung
  bool Load(ChunkReader* r, const ChunkHeader& h) override;
  void Start() override;
  void Stop() override;
  void OnActiveChanged() override;
  void ReleaseResourceNames() override;
};

// 3: a level entity (sound controller, effect entity or dynamic light)
// switched with the track and moved with the bone.
constexpr uint16_t kLinkSoundController = 14;
constexpr uint16_t kLinkEffectEntity = 33;
constexpr uint16_t kLinkDynamicLight = 71;
class EntityLinkTrack : public CutsceneTrack {
 public:
  Vec3 lastPlaced{0, 0, 0};
  uint32_t guid = kCutsceneNoGuid;
  uint16_t entityClass = 0;
  uint8_t placedOnce = 0;
  bool Load(ChunkReader* r, const ChunkHeader& h) override;
  void Start() override;
  void OnActiveChanged() override;
  void FrameStep() override { Place(); }
  void Place();
};

// 4: a visibility record with a texture rides the bone.
class VisibilityTrack : public CutsceneTrack {
 public:
  ~VisibilityTrack() override;
  float values[4] = {0.5f, 0.5f, 0.5f, 0.25f};
  uint32_t recordFlag = 1;
  int32_t textureIndex = -1;
  int32_t textureId = -1;
  int32_t recordId = -1;
  AttachNode* attachment = nullptr;  // owned while hung
  bool Load(ChunkReader* r, const ChunkHeader& h) override;
  void OnActiveChanged() override;
  void Remove();
};

// 2: another actor rides the bone.
class ActorLinkTrack : public CutsceneTrack {
 public:
  String targetName;
  CutsceneActor* target = nullptr;
  bool Load(ChunkReader* r, const ChunkHeader& h) override {
    if (!CutsceneTrack::Load(r, h)) return false;
    ChunkReader_ReadStringOwned(r, &targetName);
    return !CutsceneTrack_Failed(r);
  }
  void Start() override {
    target = nullptr;
    CutscenePlayer* p = owner ? owner->player : nullptr;
    for (uint32_t i = 0; p && i < p->actorCount; ++i) {
      CutsceneActor* a = p->actors[i];
      if (!a) continue;
      const bool bothEmpty = String_IsEmpty(&a->name) && String_IsEmpty(&targetName);
      if (bothEmpty || (!String_IsEmpty(&targetName) && String_EqualsNoCaseText(&a->name, String_Text(&targetName)))) {
        target = a;
        break;
      }
    }
    CutsceneTrack::Start();
  }
  void OnActiveChanged() override {
    if (!target) return;
    // A target another link holds already stays with it.
    if (active && target->attached) {
      active = 0;
      return;
    }
    target->attached = active;
  }
  void Update() override {
    if (!active || !target) return;
    Vec3 p;
    Matrix3 m;
    if (!CutsceneTrack_GetBoneTransform(this, &p, &m)) return;
    target->position = p;
    target->rotation = m;
  }
  void FrameStep() override {
    if (!active || !target) return;
    const uint8_t was = target->attached;
    target->attached = 0;
    target->FrameStep();
    target->attached = was;
  }
  void SubmitModels() override {
    if (active && target) {
      const uint8_t was = target->attached;
      target->attached = 0;
      target->SubmitModels();
      target->attached = was;
    }
  }
  void StreamTextures() override {
    if (active && target) target->StreamTextures();
  }
};

// 5: a particle effect (kind 15) rides the bone while the track is on.
constexpr uint32_t kCutsceneEffectKind = 15;
class EffectTrack : public CutsceneTrack {
 public:
  uint32_t templateId = 0;
  uint32_t effectId = 0;
  uint8_t placedOnce = 0;
  bool Load(ChunkReader* r, const ChunkHeader& h) override {
    if (!CutsceneTrack::Load(r, h)) return false;
    ChunkReader_ReadU32(r, &templateId);
    return !CutsceneTrack_Failed(r);
  }
  // An existing effect switched on for good and forgotten (command 3).
  void LetGo() {
    if (effectId) RenderEffectsParticles_Get()->QueueSetActive(effectId, true);
    effectId = 0;
  }
  void OnActiveChanged() override {
    RenderEffectsParticles* fx = RenderEffectsParticles_Get();
    if (!active) {
      if (effectId) fx->QueueSetActive(effectId, false);
      return;
    }
    LetGo();
    if (templateId && fx->CanStartEffect()) effectId = fx->StartAttached(templateId, kCutsceneEffectKind, 0);
    placedOnce = 0;
    Step(0.0f);
  }
  void Step(float) override {
    Vec3 p;
    Matrix3 m;
    if (!active || !effectId || !CutsceneTrack_GetBoneTransform(this, &p, &m)) return;
    RenderEffectsParticles_Get()->SetEffectTransform(effectId, p, m, placedOnce ? 0u : 1u);
    placedOnce = 1;
  }
  void Stop() override {
    LetGo();
    CutsceneTrack::Stop();
  }
};

// 6: a sound at the bone (or at the camera), range-limited and re-armed.
constexpr uint32_t kSoundRangeLimited = 0x1;
constexpr uint32_t kSoundRearm = 0x2;
constexpr uint32_t kSoundAtCamera = 0x4;

class SoundTrack : public CutsceneTrack {
 public:
  uint32_t soundId = 0;
  float range = 0.0f;
  uint32_t soundFlags = 0;
  int32_t voice = -1;
  uint8_t played = 0;
  bool Load(ChunkReader* r, const ChunkHeader& h) override {
    if (!CutsceneTrack::Load(r, h)) return false;
    ChunkReader_ReadU32(r, &soundId);
    if (h.Version() >= 4) {
      ChunkReader_ReadF32(r, &range);
      ChunkReader_ReadU32(r, &soundFlags);
    }
    return !CutsceneTrack_Failed(r);
  }
  void StopVoice() {
    if (voice >= 0) AudioVoices_Get()->StopVoice(&voice, -1.0f, 1);
    voice = -1;
  }
  void Step(float) override {
    if (!active) return;
    Vec3 bone;
    Matrix3 m;
    if (!CutsceneTrack_GetBoneTransform(this, &bone, &m)) return;
    const Vec3 eye = Camera_Current()->position;
    const Vec3 at = (soundFlags & kSoundAtCamera) ? eye : bone;
    const Vec3 d = Vec3_Sub(bone, eye);
    const bool inRange = !(soundFlags & kSoundRangeLimited) || d.x * d.x + d.y * d.y + d.z * d.z <= range * range;
    AudioVoices* audio = AudioVoices_Get();
    if (voice >= 0) {
      if (audio->VoicePlaying(voice)) {
        audio->SetVoicePosition(voice, at);
        return;
      }
      audio->ReleaseVoice(&voice);
      voice = -1;
    }
    if (!soundId) return;
    if (!played && inRange) {
      audio->Play(audio->FindDefinition(soundId), &voice, at, 1.0f, kCutsceneNoGuid);
      played = 1;
    } else if (played && (soundFlags & kSoundRearm) && !inRange) {
      played = 0;
    }
  }
  void OnActiveChanged() override {
    if (!active) {
      StopVoice();
      return;
    }
    if (soundId) played = 0;
  }
  void Stop() override {
    StopVoice();
    played = 0;
    CutsceneTrack::Stop();
  }
};

// 7: an attachment carrying a list of ids rides the bone.
class IdListTrack : public CutsceneTrack {
 public:
  ~IdListTrack() override { CutsceneTrack_DropNode(&attachment); }
  int32_t value = 0;
  uint32_t idCount = 1;
  uint32_t ids[8] = {};
  AttachNode* attachment = nullptr;  // owned while hung
  void OnActiveChanged() override;
  bool Load(ChunkReader* r, const ChunkHeader& h) override {
    if (!CutsceneTrack::Load(r, h)) return false;
    ChunkReader_ReadI32(r, &value);
    uint32_t c = 0;
    ChunkReader_ReadU32(r, &c);
    if (CutsceneTrack_Failed(r) || uint64_t(c) * 4u > ChunkReader_BytesLeft(r)) {
      Console_PrintfNarrow("Cutscene: a bone track lists %u ids, more than its chunk holds", c);
      return false;
    }
    for (uint32_t i = 0; i < c; ++i) {
      uint32_t id = 0;
      ChunkReader_ReadU32(r, &id);
      if (i < 8) ids[i] = id;
    }
    idCount = c < 1 ? 1 : (c > 8 ? 8 : c);
    return !CutsceneTrack_Failed(r);
  }
};
