// The game's cutscene player, character actor and event kinds.
#include "game/cameras/cutscene/cutscene_game.h"

#include <algorithm>

#include "animation/model/model_instance.h"
#include "animation/services/game_entities_plane_probes.h"
#include "entity/core/entity_core.h"
#include "foundation/streams/chunk_stream.h"
#include "game/cameras/bulletcam/bullet_cam_xray.h"
#include "game/cameras/cutscene/cutscene_loader.h"
#include "game/cameras/cutscene/cutscene_parts.h"
#include "resources/chunk_dispatcher.h"
#include "resources/services/audio_service.h"
#include "resources/services/audio_dialogue.h"
#include "resources/services/render_service.h"
#include "resources/services/render_effects_module.h"

namespace {
// 1000: the level entity the target stands for is shown or hidden again.
class LinkedEntityEvent : public CutsceneEvent {
 public:
  uint8_t show = 1;
  bool Load(ChunkReader* r, const ChunkHeader& h) override {
    uint32_t lead = 0;
    ChunkReader_ReadU32(r, &lead);
    if (r->state == kChunkFailed) return false;
    if (lead) return true;
    if (!LoadCommon(r, h)) return false;
    ChunkReader_ReadU8(r, &show);
    return r->state != kChunkFailed;
  }
  void Fire(CutscenePlayer* p) override {
    CutsceneEvent::Fire(p);
    if (target) target->SetLinkedEntityHidden(!show);
  }
};

GameCutsceneCharacterActor* AsGameCharacter(CutsceneActor* a) {
  return (a && a->IsGameCharacter()) ? static_cast<GameCutsceneCharacterActor*>(a) : nullptr;
}

// The leading word of the probe kinds' bodies; false when it is not 0 (the
// body ends there) or the stream failed (`failed` says which).
bool ReadLeadingZero(ChunkReader* r, bool* failed) {
  uint32_t lead = 0;
  ChunkReader_ReadU32(r, &lead);
  *failed = r->state == kChunkFailed;
  return !*failed && lead == 0;
}

// The word versions 14 and above write after the common part.
void SkipVersionWord(ChunkReader* r, const ChunkHeader& h) {
  uint32_t ignored = 0;
  if (h.Version() >= 14) ChunkReader_ReadU32(r, &ignored);
}

// 1001: the target's X-ray probe driven between two of its model's bones:
// it spreads from bone A towards bone B over the spread time and grows to
// its scale over the grow time. A kept probe goes on from where an earlier
// event left it and stays at Stop with its strength cleared; any other is
// made at Fire and freed at Stop.
class PlaneProbeEvent : public CutsceneEvent {
 public:
  float spreadTime = 0.0f, scale = 0.0f, growTime = 0.0f;
  uint8_t keep = 0;
  uint32_t boneA = 0, boneB = 0;
  bool Load(ChunkReader* r, const ChunkHeader& h) override {
    uint32_t layout = 0;
    ChunkReader_ReadU32(r, &layout);
    if (r->state == kChunkFailed) return false;
    if (layout > 2) return true;  // a layout this game does not know keeps the defaults
    if (!LoadCommon(r, h)) return false;
    SkipVersionWord(r, h);
    ChunkReader_ReadF32(r, &spreadTime);
    ChunkReader_ReadF32(r, &scale);
    ChunkReader_ReadF32(r, &growTime);
    ChunkReader_ReadU8(r, &keep);
    if (layout == 1) {
      uint32_t skipped[2] = {0, 0};
      ChunkReader_ReadU32(r, &skipped[0]);
      ChunkReader_ReadU32(r, &skipped[1]);
    }
    if (layout >= 1) {
      ChunkReader_ReadU32(r, &boneA);
      ChunkReader_ReadU32(r, &boneB);
    }
    return r->state != kChunkFailed;
  }
  void Fire(CutscenePlayer* p) override {
    CutsceneEvent::Fire(p);
    GameCutsceneCharacterActor* t = AsGameCharacter(target);
    if (!t) return;
    if (!keep) {
      RenderEffectsModule_Get()->KillCamMarker_Set(kXRayKillCamMarker);
      ModelInstance* m = t->GetModelInstance();
      GameEntitiesPlaneProbes* entities = GameEntitiesPlaneProbes_Get();
      if (!GameCutsceneActor_HeldProbe(t) && m) {
        if (PlaneProbe* made = entities->PlaneProbe_CreateForModel(m)) GameCutsceneActor_HoldProbe(t, made);
      }
      PlaneProbe* probe = GameCutsceneActor_HeldProbe(t);
      if (m && probe) {
        entities->PlaneProbe_SetSecondValue(probe, 0.0f);
        entities->PlaneProbe_SetActive(probe, false);
        ModelInstance_SetStateFlag(m, true, true);
      }
    }
    Drive(p);
  }
  void Update(CutscenePlayer* p) override {
    CutsceneEvent::Update(p);
    Drive(p);
  }
  void Stop() override {
    GameCutsceneCharacterActor* t = AsGameCharacter(target);
    if (!t) return;
    if (ModelInstance* m = t->GetModelInstance()) ModelInstance_SetStateFlag(m, false, true);
    PlaneProbe* probe = GameCutsceneActor_HeldProbe(t);
    if (!probe) return;
    if (keep) {
      GameEntitiesPlaneProbes_Get()->PlaneProbe_SetSecondValue(probe, 0.0f);
      GameEntitiesPlaneProbes_Get()->PlaneProbe_SetActive(probe, false);
    } else {
      GameCutsceneActor_DestroyProbe(t);
    }
  }

 private:
  void Drive(CutscenePlayer* p) {
    GameCutsceneCharacterActor* t = AsGameCharacter(target);
    PlaneProbe* probe = t ? GameCutsceneActor_HeldProbe(t) : nullptr;
    ModelInstance* m = t ? t->GetModelInstance() : nullptr;
    if (!probe || !m) return;
    const float elapsed = p->time - time;
    const float grown = growTime > 0.0f ? std::min(elapsed / growTime, 1.0f) : 0.0f;
    const float spread = spreadTime > 0.0f ? std::min(elapsed / spreadTime, 1.0f) : 0.0f;
    Vec3 a, b;
    if (!ModelInstance_FindBoneByHash(m, boneA, &a, nullptr, true, -1) ||
        !ModelInstance_FindBoneByHash(m, boneB, &b, nullptr, true, -1))
      return;
    const Vec3 point = Vec3_Lerp(a, b, spread);
    GameEntitiesPlaneProbes* entities = GameEntitiesPlaneProbes_Get();
    const float value = grown * scale;
    if (keep) {
      entities->PlaneProbe_SetFirstPoint(probe, a);
      entities->PlaneProbe_SetSecondPoint(probe, point);
      entities->PlaneProbe_SetSecondValue(probe, value);
      entities->PlaneProbe_SetActive(probe, value > 0.0f);
    } else {
      entities->PlaneProbe_SetOrigin(probe, a);
      entities->PlaneProbe_SetFirstPoint(probe, a);
      entities->PlaneProbe_SetDirectionPoint(probe, point);
      entities->PlaneProbe_SetSecondPoint(probe, point);
      entities->PlaneProbe_SetRotation(probe, Matrix3_Identity());
      entities->PlaneProbe_SetFirstValue(probe, value);
    }
  }
};

// 1002: the source actor's probe is fed by the target's model; the target
// remembers the source as its linked actor until Stop.
class ProbeLinkEvent : public CutsceneEvent {
 public:
  CutsceneActor* source = nullptr;
  String sourceName;
  bool Load(ChunkReader* r, const ChunkHeader& h) override {
    bool failed = false;
    if (!ReadLeadingZero(r, &failed)) return !failed;
    if (!LoadCommon(r, h)) return false;
    SkipVersionWord(r, h);
    ChunkReader_ReadStringOwned(r, &sourceName);
    if (r->state == kChunkFailed) return false;
    source = String_IsEmpty(&sourceName) ? nullptr : Cutscene_ResolveActorByName(String_Text(&sourceName));
    return true;
  }
  void Fire(CutscenePlayer* p) override {
    CutsceneEvent::Fire(p);
    GameCutsceneCharacterActor* s = AsGameCharacter(source);
    GameCutsceneCharacterActor* t = AsGameCharacter(target);
    if (!s || !t || !s->GetModelInstance() || !t->GetModelInstance()) return;
    PlaneProbe* probe = GameCutsceneActor_HeldProbe(s);
    if (!probe) return;
    GameEntitiesPlaneProbes_Get()->PlaneProbe_SetModel(probe, t->GetModelInstance());
    GameCutsceneActor_SetLinked(t, s);
  }
  // Undoes only the link this event made (an event that never fired leaves
  // the source's probe alone).
  void Stop() override {
    GameCutsceneCharacterActor* s = AsGameCharacter(source);
    GameCutsceneCharacterActor* t = AsGameCharacter(target);
    if (!s || !t || t->linkedActor != s) return;
    if (PlaneProbe* probe = GameCutsceneActor_HeldProbe(s))
      GameEntitiesPlaneProbes_Get()->PlaneProbe_SetModel(probe, nullptr);
    GameCutsceneActor_SetLinked(t, nullptr);
  }
};

// 1003: the target's link is undone and the linked actor's probe no longer
// fed by the target's model.
class ProbeUnlinkEvent : public CutsceneEvent {
 public:
  bool Load(ChunkReader* r, const ChunkHeader& h) override {
    bool failed = false;
    if (!ReadLeadingZero(r, &failed)) return !failed;
    if (!LoadCommon(r, h)) return false;
    SkipVersionWord(r, h);
    return r->state != kChunkFailed;
  }
  void Fire(CutscenePlayer* p) override {
    CutsceneEvent::Fire(p);
    GameCutsceneCharacterActor* t = AsGameCharacter(target);
    if (!t) return;
    GameCutsceneCharacterActor* linked = t->linkedActor;
    GameCutsceneActor_SetLinked(t, nullptr);
    if (!linked || !linked->GetModelInstance() || !t->GetModelInstance()) return;
    if (PlaneProbe* probe = GameCutsceneActor_HeldProbe(linked))
      GameEntitiesPlaneProbes_Get()->PlaneProbe_SetModel(probe, nullptr);
  }
};
}  // namespace

// ---- the player ----------------------------------------------------------------------

void GameCutscenePlayer_Start(CutscenePlayer* p, bool fromController) {
  if (!p->playing && !(p->cutsceneFlags & kCutsceneIgnoreCameras) && CutscenePlayer_CountCameras(p) > 0)
    AudioDialogue_Get()->Dialogue_ResetPlayback();
  p->CutscenePlayer::Start(fromController);
}

void GameCutscenePlayer::Start(bool fromController) { GameCutscenePlayer_Start(this, fromController); }

// ---- the character actor -----------------------------------------------------------------

namespace {
void FreeProbe(void* object) {
  PlaneProbe* probe = static_cast<PlaneProbe*>(object);
  GameEntitiesPlaneProbes* entities = GameEntitiesPlaneProbes_Get();
  entities->PlaneEffect_Stop(probe);
  entities->PlaneProbe_Destroy(probe);
}
}  // namespace

PlaneProbe* GameCutsceneActor_HeldProbe(const GameCutsceneCharacterActor* a) {
  return a ? static_cast<PlaneProbe*>(SoundHandleHolder_Held(&a->holder, kHeldPlaneProbe)) : nullptr;
}

void GameCutsceneActor_DestroyProbe(GameCutsceneCharacterActor* a) { SoundHandleHolder_Hold(&a->holder, nullptr, 0, nullptr); }

void GameCutsceneActor_HoldProbe(GameCutsceneCharacterActor* a, PlaneProbe* probe) {
  SoundHandleHolder_Hold(&a->holder, probe, kHeldPlaneProbe, &FreeProbe);
}

void GameCutsceneActor_SetLinked(GameCutsceneCharacterActor* target, GameCutsceneCharacterActor* source) {
  if (target->linkedActor && target->linkedActor->fedActor == target) target->linkedActor->fedActor = nullptr;
  target->linkedActor = source;
  if (source) source->fedActor = target;
}

GameCutsceneCharacterActor::~GameCutsceneCharacterActor() {
  // The linked actor's probe must not keep drawing this actor's model.
  if (linkedActor) {
    if (PlaneProbe* probe = GameCutsceneActor_HeldProbe(linkedActor))
      GameEntitiesPlaneProbes_Get()->PlaneProbe_SetModel(probe, nullptr);
    GameCutsceneActor_SetLinked(this, nullptr);
  }
  if (fedActor && fedActor->linkedActor == this) fedActor->linkedActor = nullptr;
  fedActor = nullptr;
  SoundHandleHolder_Destroy(&holder);
}

void GameCutsceneCharacterActor::Start() {
  CutsceneCharacterActor::Start();
  startModel = model;
}

void GameCutsceneCharacterActor::FrameStep() {
  if (!GameCutsceneActor_HeldProbe(this)) {
    CutsceneCharacterActor::FrameStep();
    return;
  }
  SoundHandleHolder_Push(&holder);
  CutsceneCharacterActor::FrameStep();
  SoundHandleHolder_Pop(&holder);
}

void GameCutsceneCharacterActor::SetLinkedEntityHidden(bool hide) {
  hidePending = 0;
  if (linkedGuid == kCutsceneNoGuid) return;
  // The level entity of the GUID gives its runtime object's GUID; a GUID no
  // entity holds is looked up as it is.
  const Entity* entity = Entity_FindByGuid(linkedGuid);
  HideGameObjectOf(entity ? entity->guid : linkedGuid, hide);
}

void GameCutsceneCharacterActor::Stop() {
  // The body model goes with the base Stop: a probe kept past Stop (or one
  // fed by this model) must not keep a pointer to it.
  if (model) {
    GameEntitiesPlaneProbes* entities = GameEntitiesPlaneProbes_Get();
    if (PlaneProbe* own = GameCutsceneActor_HeldProbe(this)) entities->PlaneProbe_SetModel(own, nullptr);
    if (PlaneProbe* fed = GameCutsceneActor_HeldProbe(linkedActor)) entities->PlaneProbe_SetModel(fed, nullptr);
  }
  CutsceneCharacterActor::Stop();
}

// ---- the factories ------------------------------------------------------------------------

CutsceneActor* GameCutscene_CreateActor(int32_t type, CutscenePlayer* /*player*/) {
  return type == kCutsceneActorCharacter ? new GameCutsceneCharacterActor() : nullptr;
}

CutsceneEvent* GameCutscene_CreateEvent(uint32_t type, CutscenePlayer* /*player*/) {
  switch (type) {
    case 1000: return new LinkedEntityEvent();
    case 1001: return new PlaneProbeEvent();
    case 1002: return new ProbeLinkEvent();
    case 1003: return new ProbeUnlinkEvent();
    default: break;
  }
  return nullptr;
}
