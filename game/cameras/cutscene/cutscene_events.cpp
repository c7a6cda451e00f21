// The timed events of a cutscene: the common body, the step rules (on time,
// by condition, by option, while seeking) and the engine's kinds.
#include <cmath>
#include <cstring>
#include <initializer_list>

#include "animation/model/model_instance.h"
#include "animation/services/camera_service.h"
#include "app/console.h"
#include "app/console_registry.h"
#include "app/game_hooks.h"
#include "entity/scripts/message_scripts.h"
#include "foundation/streams/chunk_stream.h"
#include "foundation/streams/curve.h"
#include "foundation/text/text_parse.h"
#include "foundation/time/clock.h"
#include "game/cameras/cutscene/cutscene_actor.h"
#include "game/cameras/cutscene/cutscene_camera.h"
#include "game/cameras/cutscene/cutscene_game.h"
#include "game/cameras/cutscene/cutscene_loader.h"
#include "game/cameras/cutscene/cutscene_parts.h"
#include "game/cameras/cutscene/cutscene_player.h"
#include "game/cameras/cutscene/string_list.h"
#include "game/cameras/view/camera.h"
#include "game/flow/services/gui_service.h"
#include "resources/chunk_dispatcher.h"
#include "resources/materials/material_table.h"
#include "resources/services/audio_service.h"
#include "resources/services/audio_events.h"
#include "resources/services/audio_mixer.h"
#include "resources/services/render_service.h"
#include "resources/services/render_effects_fsfx_presets.h"

namespace {
// Spans shorter than this jump to their end value.
constexpr float kShortestSpan = 1e-5f;

float EventLerp(float a, float b, float t) { return a + (b - a) * t; }

// A checked downcast that gives null for a missing actor as well as for one of another kind, so
// the events below test a single pointer.
CutsceneCameraActor* AsCamera(CutsceneActor* a) {
  return (a && a->IsCamera()) ? static_cast<CutsceneCameraActor*>(a) : nullptr;
}
CutsceneModelActor* AsModel(CutsceneActor* a) {
  return (a && a->IsModelActor()) ? static_cast<CutsceneModelActor*>(a) : nullptr;
}

bool EventFailed(ChunkReader* r) { return r->state == kChunkFailed; }

// A leading body word; a non-zero one ends the body (the kind keeps its
// defaults) and answers false.
bool LeadingWordZero(ChunkReader* r) {
  uint32_t w = 0;
  ChunkReader_ReadU32(r, &w);
  return w == 0 && !EventFailed(r);
}

// The test reads the type number, so the cast relies on type 2 being given only to
// CutsceneCharacterActor objects. AsModel asks a virtual method instead and also accepts other
// model actors.
CutsceneCharacterActor* AsCharacter(CutsceneActor* a) {
  return (a && a->IsCharacter()) ? static_cast<CutsceneCharacterActor*>(a) : nullptr;
}

// ---- the kinds -------------------------------------------------------------------------

// 0: an animation played on a character actor, or a camera's path animation.
class AnimationEvent : public CutsceneEvent {
 public:
  int32_t animIndex = -1;
  uint32_t animFlags = 1;
  float blend = 0.2f, offset = 0.0f, rangeStart = 0.0f, rangeEnd = 0.0f;
  // The body after the common part grew with the versions, so each read is guarded and a missing
  // field keeps its default. Older bodies also need the player to be set before Load, because the
  // animation's name goes into the player's lists; without a player or a name the index stays -1.
  bool Load(ChunkReader* r, const ChunkHeader& h) override {
    const uint32_t v = h.Version();
    if (!LoadCommon(r, h)) return false;
    ChunkReader_ReadU32(r, &animFlags);
    if (v >= 5) {
      ChunkReader_ReadF32(r, &blend);
      ChunkReader_ReadI32(r, &animIndex);
    } else {
      // Older bodies name the animation: it joins the cutscene's lists.
      String name, path;
      ChunkReader_ReadStringOwned(r, &name);
      if (v >= 2) ChunkReader_ReadF32(r, &blend);
      if (v >= 3) ChunkReader_ReadStringOwned(r, &path);
      if (!EventFailed(r) && player && !String_IsEmpty(&name)) {
        animIndex = StringList_Add(&player->animNames, String_Text(&name));
        const int32_t pathIndex = StringList_Add(&player->animPaths, String_Text(&path));
        // One index serves for both the name list and the path list, in LoadResources as in
        // ReleaseResourceNames. The two lists must therefore grow together, and a mismatch is
        // reported.
        if (pathIndex != animIndex) Console_PrintfNarrow("Cutscene: an animation event's path entry is out of step");
      }
    }
    if (v >= 7) {
      ChunkReader_ReadF32(r, &rangeStart);
      ChunkReader_ReadF32(r, &rangeEnd);
    }
    if (v >= 13) ChunkReader_ReadF32(r, &offset);
    return !EventFailed(r);
  }
  void ReleaseResourceNames(CutscenePlayer* p) override {
    if (!p || animIndex < 0) return;
    StringList_Free(&p->animNames, animIndex);
    StringList_Free(&p->animPaths, animIndex);
    // With the index gone, a second call returns at the top and does not free the same entries
    // twice.
    animIndex = -1;
  }
  void LoadResources() override {
    if (target && animIndex >= 0) target->LoadAnimation(animIndex, animIndex);
  }
  // The blend time counts only with bit 1 of the flags; otherwise the animation is started with a
  // blend of 0.
  float Blend() const { return (animFlags & 2u) ? blend : 0.0f; }
  bool Ranged() const { return (animFlags & 0x80000000u) != 0; }
  // A camera takes the clip as its path and a character plays it, while other targets ignore it.
  // The trigger time is handed on rather than the current time, so an event that fires late starts
  // correspondingly far into the clip.
  void Fire(CutscenePlayer* p) override {
    CutsceneEvent::Fire(p);
    const uint32_t mapped = CutsceneEvent_MapAnimFlags(animFlags);
    if (CutsceneCameraActor* c = AsCamera(target)) {
      c->SetPathAnimation(animIndex, triggerTime, mapped);
      return;
    }
    CutsceneCharacterActor* m = AsCharacter(target);
    if (!m) return;
    // These two switches are set before the index is checked, so an event without an animation can
    // still freeze a character or change its speed matching.
    m->animationFrozen = (animFlags & kModelFlagFrozen) ? 1 : 0;
    m->matchSpeed = (animFlags & kModelFlagNoSpeedMatch) ? 0 : 1;
    if (animIndex < 0) return;
    if (Ranged()) m->PlayAnimationRange(animIndex, triggerTime, rangeStart, rangeEnd, mapped, Blend(), offset);
    else m->PlayAnimationByIndex(animIndex, triggerTime, mapped, Blend(), offset);
  }
};

// 3: an animation layer, faded out after its duration.
class AnimationLayerEvent : public AnimationEvent {
 public:
  float weight = 1.0f, duration = 0.0f;
  uint32_t animId = 0;
  bool Load(ChunkReader* r, const ChunkHeader& h) override {
    if (!AnimationEvent::Load(r, h)) return false;
    ChunkReader_ReadF32(r, &weight);
    ChunkReader_ReadF32(r, &duration);
    return !EventFailed(r);
  }
  // Forgetting the id here keeps Update from fading a layer that belongs to an earlier run.
  void Reset() override {
    CutsceneEvent::Reset();
    animId = 0;
  }
  void Fire(CutscenePlayer* p) override {
    CutsceneEvent::Fire(p);
    CutsceneCharacterActor* m = AsCharacter(target);
    if (!m || animIndex < 0) return;
    const uint32_t mapped = CutsceneEvent_MapAnimFlags(animFlags);
    // A layer counts as open when it has no duration and bit 0 of its flags is clear. Only an open
    // layer can get a blend-out time, and then only with flag 0x20.
    const bool open = duration == 0.0f && !(animFlags & 1u);
    const float out = open && (animFlags & 0x20u) ? blend : 0.0f;
    const uint32_t id =
        Ranged() ? m->PlayLayerRange(animIndex, triggerTime, rangeStart, rangeEnd, mapped, weight, Blend(), out, open,
                                     offset)
                 : m->PlayLayer(animIndex, triggerTime, mapped, weight, Blend(), out, open, offset);
    // The id is kept only for layers with a duration, since Update has to end those. A layer at
    // trigger time 2 with duration 3 is faded out once the player reaches 5.
    if (duration != 0.0f) animId = id;
  }
  void Update(CutscenePlayer* p) override {
    CutsceneEvent::Update(p);
    CutsceneCharacterActor* m = AsCharacter(target);
    if (!m || !animId || p->time < triggerTime + duration) return;
    m->FadeOutAnimation(animId, 0.0f);  // over the layer's own blend time
    // Clearing the id makes the fade a single call; later updates return early.
    animId = 0;
  }
  void Stop() override {
    if (CutsceneCharacterActor* m = AsCharacter(target)) m->StopAnimation(animId);
    animId = 0;
  }
};

// 14: the target's look.
class LookEvent : public CutsceneEvent {
 public:
  int32_t mode = 0;
  float value = 1.0f;
  uint32_t lookFlags = 0;
  bool Load(ChunkReader* r, const ChunkHeader& h) override {
    if (!LoadCommon(r, h)) return false;
    ChunkReader_ReadI32(r, &mode);
    ChunkReader_ReadF32(r, &value);
    ChunkReader_ReadU32(r, &lookFlags);
    return !EventFailed(r);
  }
  // The look state lives on the character, so the event has nothing to keep up to date afterwards
  // and the look stays until something else changes it.
  void Fire(CutscenePlayer* p) override {
    CutsceneEvent::Fire(p);
    if (CutsceneCharacterActor* m = AsCharacter(target)) m->SetLook(mode, value, lookFlags);
  }
};

// 28: a facial animation from the trigger time.
class FaceAnimationEvent : public CutsceneEvent {
 public:
  uint32_t faceHash = 0, faceFlags = 0;
  bool Load(ChunkReader* r, const ChunkHeader& h) override {
    if (!LoadCommon(r, h)) return false;
    ChunkReader_ReadU32(r, &faceHash);
    if (h.Version() >= 14) ChunkReader_ReadU32(r, &faceFlags);
    return !EventFailed(r);
  }
  void Fire(CutscenePlayer* p) override {
    CutsceneEvent::Fire(p);
    // Only bit 0 of the loaded flags reaches the actor. The trigger time goes along so that a late
    // start can be made up.
    if (CutsceneCharacterActor* m = AsCharacter(target)) m->PlayFaceAnimation(faceHash, triggerTime, faceFlags & 1u);
  }
};

// 1: the engine's time scale (or the game's handler).
class TimeScaleEvent : public CutsceneEvent {
 public:
  float scale = 1.0f, saved = 1.0f;
  bool Load(ChunkReader* r, const ChunkHeader& h) override {
    if (!LoadCommon(r, h)) return false;
    ChunkReader_ReadF32(r, &scale);
    return !EventFailed(r);
  }
  void Reset() override {
    CutsceneEvent::Reset();
    // The scale is remembered at Reset and not at Fire, so firing more than once does not replace
    // it with the event's own value.
    saved = Time_GetScale();
  }
  void Fire(CutscenePlayer* p) override {
    CutsceneEvent::Fire(p);
    float s = scale;
    // A tiny positive scale is taken as a full stop. The next test is written with a negation so
    // that it turns away NaN along with negative values.
    if (s > 0.0f && s < 1e-6f) s = 0.0f;
    if (!(s >= 0.0f) || !std::isfinite(s)) return;
    if (Game_HookAnswers().cutsceneTimeScale) Game_HookAnswers().cutsceneTimeScale(s);
    else Time_SetScale(s);
  }
  void Stop() override {
    // The game's handler gets -1 here. Fire lets no negative scale through, so the handler can
    // tell the end of the event from a real scale.
    if (Game_HookAnswers().cutsceneTimeScale) Game_HookAnswers().cutsceneTimeScale(-1.0f);
    else Time_SetScale(saved);
  }
};

// 2: the field of view, eased over a duration.
class FovEvent : public CutsceneEvent {
 public:
  float duration = 0.0f, targetFov = kCutsceneDefaultFov, easeIn = 0.0f, easeOut = 0.0f, start = 0.0f;
  uint8_t done = 0;
  bool Load(ChunkReader* r, const ChunkHeader& h) override {
    if (!LoadCommon(r, h)) return false;
    ChunkReader_ReadF32(r, &duration);
    ChunkReader_ReadF32(r, &targetFov);
    // Before version 15 the value is a horizontal field in degrees. A stored 60 becomes 1.047
    // radians and then a vertical field of about 0.628, or 36 degrees.
    if (h.Version() < 15) targetFov = Cutscene_FovFrom169(targetFov * 0.017453292f);
    if (h.Version() >= 17) {
      ChunkReader_ReadF32(r, &easeIn);
      ChunkReader_ReadF32(r, &easeOut);
    }
    return !EventFailed(r);
  }
  void Reset() override {
    CutsceneEvent::Reset();
    done = 0;
  }
  void Fire(CutscenePlayer* p) override {
    CutsceneEvent::Fire(p);
    done = 0;
    // The ease starts from what the target shows now. A target that is not a camera has no field
    // to ease, so start equals the end value.
    if (CutsceneCameraActor* c = AsCamera(target)) start = c->currentFov;
    else if (target) start = targetFov;
    else start = 2.0f * Camera_Current()->halfFovY;
    // Updating at once makes the change take effect in the step that fires the event; a jump
    // without duration is also finished here.
    Update(p);
  }
  void Update(CutscenePlayer* p) override {
    CutsceneEvent::Update(p);
    if (done) return;
    float f = targetFov;
    // Shorter spans skip the division by the duration, which may be 0, and go straight to the end
    // value.
    if (duration >= kShortestSpan) {
      const float u = (p->time - triggerTime) / duration;
      f = EventLerp(start, targetFov, CutsceneEase_Evaluate(u, easeIn, easeOut));
      if (u >= 1.0f) done = 1;
    } else {
      done = 1;
    }
    if (!std::isfinite(f)) return;
    if (CutsceneCameraActor* c = AsCamera(target)) {
      c->currentFov = f;
    } else if (!target) {
      // Without a target every camera actor gets the value, so a cut to another camera during the
      // ease shows the same field.
      for (uint32_t i = 0; i < p->actorCount; ++i)
        if (CutsceneCameraActor* cam = AsCamera(p->actors[i])) cam->currentFov = f;
    }
  }
};

// 4: a message script, delayed back to its time while seeking.
class ScriptEvent : public CutsceneEvent {
 public:
  MessageScript script{0, nullptr};
  ~ScriptEvent() override { MessageScript_Destruct(&script); }
  bool Load(ChunkReader* r, const ChunkHeader& h) override {
    if (!LoadCommon(r, h)) return false;
    if (h.Version() >= 16) return MessageScript_Load(&script, r);
    // Bodies before version 16 carry no script that is read here: four bytes are skipped, the
    // script stays empty and Fire does nothing more than the common part.
    ChunkReader_SkipChecked(r, 4);
    return !EventFailed(r);
  }
  void Fire(CutscenePlayer* p) override {
    CutsceneEvent::Fire(p);
    if (p->quietSeek || !script.entryCount) return;
    // While seeking, the delay is negative by the time already passed: an event at 4 seconds
    // reached by a seek to 10 runs with -6. In normal play it is 0. A quiet seek runs no script at
    // all.
    MessageScript_Run(&script, 999, p->seeking ? time - p->time : 0.0f, nullptr);
  }
};

// 5: moves later events of the same target on by a period.
class RepeatEvent : public CutsceneEvent {
 public:
  float length = 0.0f;
  int32_t first = -1;
  bool Load(ChunkReader* r, const ChunkHeader& h) override {
    if (!LoadCommon(r, h)) return false;
    ChunkReader_ReadF32(r, &length);
    if (h.Version() >= 6) ChunkReader_ReadI32(r, &first);
    return !EventFailed(r);
  }
  void Fire(CutscenePlayer* p) override {
    CutsceneEvent::Fire(p);
    float s = time - length;
    // A usable index takes precedence over the length: the span then begins at that event's own
    // time and length is rewritten to match, so 6 for the first event and 10 for this one give 4.
    // The index comes from the data, so it is checked against the list and an empty slot is
    // ignored.
    if (first >= 0 && uint32_t(first) < p->eventCount && p->events[first]) {
      s = p->events[first]->time;
      length = std::fmax(time - s, 0.0f);
    }
    const float period = time - s;
    float e = time;
    if (period > 0.0f) {
      e = time + period * std::floor((p->time - time) / period);
      if (p->time >= e) e += period;
    }
    // A non-finite value would be added to the trigger time of every event in the span and stop
    // them from firing by time.
    if (!std::isfinite(e)) return;
    for (uint32_t i = 0; i < p->eventCount; ++i) {
      CutsceneEvent* other = p->events[i];
      if (!other || (target && other->target != target) || other->time < s) continue;
      // CutsceneEvent_Step only updates an event that is active, so the flag must be cleared
      // before a new trigger time can have any effect.
      other->active = 0;
      other->triggerTime += e - s;
    }
  }
};

// 6, 7, 11: one bone track on, off or restarted.
class TrackEvent : public CutsceneEvent {
 public:
  int32_t trackId = 0;
  bool Load(ChunkReader* r, const ChunkHeader& h) override {
    if (!LoadCommon(r, h)) return false;
    ChunkReader_ReadI32(r, &trackId);
    return !EventFailed(r);
  }
  void Fire(CutscenePlayer* p) override {
    CutsceneEvent::Fire(p);
    CutsceneModelActor* m = AsModel(target);
    if (!m) return;
    if (type == 6) m->SetTrackActive(trackId, true);
    else if (type == 7) m->SetTrackActive(trackId, false);
    else {
      // SetTrackActive acts only on a change of state, so a running track has to be switched off
      // first for the second call to start it again. Type 11 ends up here.
      m->SetTrackActive(trackId, false);
      m->SetTrackActive(trackId, true);
    }
  }
};

// 10: the screen fade.
class FadeEvent : public CutsceneEvent {
 public:
  float red = 0.0f, green = 0.0f, blue = 0.0f, duration = 1.0f;
  uint32_t fadeFlags = 3;
  bool Load(ChunkReader* r, const ChunkHeader& h) override {
    if (!LoadCommon(r, h)) return false;
    ChunkReader_ReadF32(r, &red);
    ChunkReader_ReadF32(r, &green);
    ChunkReader_ReadF32(r, &blue);
    ChunkReader_ReadF32(r, &duration);
    ChunkReader_ReadU32(r, &fadeFlags);
    return !EventFailed(r);
  }
  static uint32_t Channel(float v) {
    // A channel that is not a number (a broken record) counts as 0.
    const float c = !(v > 0.0f) ? 0.0f : (v > 1.0f ? 1.0f : v);
    // The fraction is cut off: 0.5 becomes 127 and only a full 1 reaches 255.
    return uint32_t(c * 255.0f);
  }
  void Fire(CutscenePlayer* p) override {
    CutsceneEvent::Fire(p);
    const uint32_t colour = 0xFF000000u | (Channel(red) << 16) | (Channel(green) << 8) | Channel(blue);
    float d = duration;
    // A seek shortens the fade by the part that is already over: a 2 second fade at 10, reached by
    // a seek to 11, runs for 1 second and never for less than 0.
    if (p->seeking) d = std::fmax(d - (p->time - time), 0.0f);
    // In a quiet seek a fade that has run out is not started at all; one with time left still is.
    if (p->quietSeek && !(d > 0.0f)) return;
    if (!std::isfinite(d)) d = 0.0f;
    const bool out = (fadeFlags & 1u) != 0;
    SceneService_Get()->ScreenFade_Start(out ? 1 : 2, d, colour, out ? 0 : 255, false);
    // Flag bit 2 is inverted here: when it is set, late drawing is turned off.
    SceneService_Get()->ScreenFade_SetLateDraw((fadeFlags & 4u) == 0);
  }
  void Stop() override {
    // The fade is lifted only if this event really started one and its flag bit 1 asks for it.
    // Without that bit the screen stays as the fade left it.
    if (active && fired && (fadeFlags & 2u)) SceneService_Get()->ScreenFade_Start(0, 0.0f, 0, 0, false);
  }
};

// 13, 16, 20, 21: markers and the hidden flag.
class MarkerEvent : public CutsceneEvent {
 public:
  String markerName;
  bool Load(ChunkReader* r, const ChunkHeader& h) override {
    if (!LoadCommon(r, h)) return false;
    if (type == 16) ChunkReader_ReadStringOwned(r, &markerName);
    return !EventFailed(r);
  }
  // Types 13 and 16 do nothing beyond the common part. Types 20 and 21 set and clear the hidden
  // bit of the model, which leaves its other render flags alone.
  void Fire(CutscenePlayer* p) override {
    CutsceneEvent::Fire(p);
    CutsceneModelActor* m = AsModel(target);
    if (!m) return;
    if (type == 20) m->renderFlags |= kRenderHidden;
    if (type == 21) m->renderFlags &= ~kRenderHidden;
  }
};

// 15: a subtitle until the next one.
class SubtitleEvent : public CutsceneEvent {
 public:
  uint32_t textHash = 0;
  float duration = 0.0f;
  bool Load(ChunkReader* r, const ChunkHeader& h) override {
    if (!LoadCommon(r, h)) return false;
    ChunkReader_ReadU32(r, &textHash);
    ChunkReader_ReadF32(r, &duration);
    return !EventFailed(r);
  }
  void Fire(CutscenePlayer* p) override {
    CutsceneEvent::Fire(p);
    // The text lasts until the next subtitle or the end of the cutscene, and a duration can only
    // shorten that. At time 5 with duration 3, a next subtitle at 7 ends it at 7, while one at 12
    // leaves it until 8.
    float until = p->length;
    bool after = false;
    for (uint32_t i = 0; i < p->eventCount; ++i) {
      CutsceneEvent* e = p->events[i];
      if (e == this) after = true;
      else if (after && e && e->type == 15) {
        until = e->time;
        break;
      }
    }
    if (duration != 0.0f && time + duration < until) until = time + duration;
    p->subtitleHash = textHash;
    p->subtitleFrom = p->time;
    p->subtitleUntil = until;
  }
};

// 17, 18: a camera cut and a new look-at target.
class CameraCutEvent : public CutsceneEvent {
 public:
  String lookAtName;
  bool Load(ChunkReader* r, const ChunkHeader& h) override {
    if (!LoadCommon(r, h)) return false;
    if (type == 18) ChunkReader_ReadStringOwned(r, &lookAtName);
    return !EventFailed(r);
  }
  void Fire(CutscenePlayer* p) override {
    CutsceneEvent::Fire(p);
    CutsceneCameraActor* c = AsCamera(target);
    if (!c) return;
    // Both types raise the cut flag, since a new look-at target can swing the view as abruptly as
    // a new camera.
    Cutscene_RaiseCameraCut();
    if (type == 17) {
      if (p->playing) p->currentCamera = c;
    } else {
      // An empty name on type 18 removes the look-at target, and the camera goes back to its track
      // rotation.
      c->target = lookAtName.data ? CutscenePlayer_FindActorByName(p, lookAtName.data) : nullptr;
    }
  }
};

// 19: several bone tracks switched.
class TrackSwitchEvent : public CutsceneEvent {
 public:
  struct Entry {
    int32_t id;
    uint32_t operation;
  };
  Entry* entries = nullptr;
  uint32_t count = 0;
  ~TrackSwitchEvent() override { delete[] entries; }
  bool Load(ChunkReader* r, const ChunkHeader& h) override {
    if (!LoadCommon(r, h)) return false;
    uint32_t c = 0;
    ChunkReader_ReadU32(r, &c);
    // Each entry takes 8 bytes, and the count is checked against what is left before memory is
    // taken for it. The product is formed in 64 bits because a count of 0x20000000 would wrap to 0
    // in 32 bits and pass.
    if (EventFailed(r) || uint64_t(c) * 8u > ChunkReader_BytesLeft(r)) {
      Console_PrintfNarrow("Cutscene: a track-switch event lists %u entries, more than its chunk holds", c);
      return false;
    }
    entries = new Entry[c ? c : 1];
    count = c;
    for (uint32_t i = 0; i < c; ++i) {
      ChunkReader_ReadI32(r, &entries[i].id);
      ChunkReader_ReadU32(r, &entries[i].operation);
    }
    return !EventFailed(r);
  }
  void Fire(CutscenePlayer* p) override {
    CutsceneEvent::Fire(p);
    CutsceneModelActor* m = AsModel(target);
    if (!m) return;
    // Entries are applied in file order, so the last one wins when an id appears twice. Operations
    // other than 1, 2 and 3 are ignored.
    for (uint32_t i = 0; i < count; ++i) {
      const Entry& e = entries[i];
      if (e.operation == 1) m->SetTrackActive(e.id, true);
      else if (e.operation == 2) m->SetTrackActive(e.id, false);
      else if (e.operation == 3) {
        m->SetTrackActive(e.id, false);
        m->SetTrackActive(e.id, true);
      }
    }
  }
};

// 22: the camera's shake changes, blended over a duration.
class ShakeEvent : public CutsceneEvent {
 public:
  CutsceneShake shake;
  float duration = 0.0f;
  bool Load(ChunkReader* r, const ChunkHeader& h) override {
    // This kind has a word of its own before the common body; without the skip every later field
    // would be read four bytes early.
    ChunkReader_SkipChecked(r, 4);
    if (!LoadCommon(r, h) || !CutsceneShake_Read(&shake, r)) return false;
    ChunkReader_ReadF32(r, &duration);
    return !EventFailed(r);
  }
  void Fire(CutscenePlayer* p) override {
    CutsceneEvent::Fire(p);
    CutsceneCameraActor* c = AsCamera(target);
    if (!c) return;
    c->previousShake = c->currentShake;
    c->currentShake = shake;
    // The window is measured on the camera's local clock because its Update compares it with
    // localTime. A duration that is negative or not a number makes the window empty, and the new
    // shake takes over as soon as the clock moves on.
    c->shakeBlendStart = c->localTime;
    c->shakeBlendEnd = c->localTime + (duration > 0.0f ? duration : 0.0f);
  }
};

// 24: the camera's look limits, blended over a duration.
class LookLimitEvent : public CutsceneEvent {
 public:
  float limitX = 0.0f, limitY = 0.0f, duration = 0.0f, savedX = 0.0f, savedY = 0.0f;
  uint8_t blending = 0;
  bool Load(ChunkReader* r, const ChunkHeader& h) override {
    ChunkReader_SkipChecked(r, 4);
    if (!LoadCommon(r, h)) return false;
    ChunkReader_ReadF32(r, &limitX);
    ChunkReader_ReadF32(r, &limitY);
    ChunkReader_ReadF32(r, &duration);
    return !EventFailed(r);
  }
  void Fire(CutscenePlayer* p) override {
    CutsceneEvent::Fire(p);
    CutsceneCameraActor* c = AsCamera(target);
    blending = 0;
    if (!c) return;
    // The negated test also catches NaN. Past it the duration is large enough for Update to divide
    // by.
    if (!(duration >= kShortestSpan)) {
      c->limitX = limitX;
      c->limitY = limitY;
      return;
    }
    // The blend starts from the limits in force now, not from the loaded ones, so a second event
    // carries on from the first without a jump.
    savedX = c->limitX;
    savedY = c->limitY;
    blending = 1;
  }
  void Update(CutscenePlayer* p) override {
    CutsceneEvent::Update(p);
    CutsceneCameraActor* c = AsCamera(target);
    if (!blending || !c) return;
    const float u = (p->time - triggerTime) / duration;
    if (u >= 1.0f) {
      c->limitX = limitX;
      c->limitY = limitY;
      blending = 0;
      return;
    }
    // A limit going from 10 to 30 degrees stands at 15 after a quarter of the duration.
    c->limitX = EventLerp(savedX, limitX, u);
    c->limitY = EventLerp(savedY, limitY, u);
  }
};

// 25: a GUI page shown for a while: message 7 when it fires within its
// span (the page loaded), message 8 at the span's end or at Stop.
class GuiPageEvent : public CutsceneEvent {
 public:
  static constexpr uint32_t kShow = 7, kHide = 8;
  uint32_t pageId = 0;
  float duration = 0.0f;
  uint8_t open = 0;
  bool Load(ChunkReader* r, const ChunkHeader& h) override {
    uint32_t v = 0;
    ChunkReader_ReadU32(r, &v);
    if (EventFailed(r)) return false;
    // A non-zero leading word ends the body here without an error: the event exists but keeps its
    // defaults, including a duration of 0.
    if (v != 0) return true;
    if (!LoadCommon(r, h)) return false;
    ChunkReader_ReadU32(r, &pageId);
    ChunkReader_ReadF32(r, &duration);
    return !EventFailed(r);
  }
  void Fire(CutscenePlayer* p) override {
    CutsceneEvent::Fire(p);
    // An event reached after its span, for example by a seek, shows nothing. At time 5 with
    // duration 2 it still opens at 6.9 but not at 7.
    if (!(p->time < time + duration) || !GuiService_Get()->GUIMenu_IsPageLoaded(pageId)) return;
    GuiService_Get()->Gui_SendPageMessage(pageId, kShow);
    open = 1;
  }
  void Update(CutscenePlayer* p) override {
    CutsceneEvent::Update(p);
    if (!open) return;
    if (p->time >= time + duration) Stop();
  }
  void Stop() override {
    // The open flag pairs the two messages: the page is told to hide only if it was told to show,
    // and only once, whether Update or the player ends it.
    if (!open) return;
    GuiService_Get()->Gui_SendPageMessage(pageId, kHide);
    open = 0;
  }
};

// 26: one named console variable, set through its typed setter (with its
// flags and range) and restored at Stop. Never a command.
class ConsoleVariableEvent : public CutsceneEvent {
 public:
  String valueText, variableName;
  ConsoleVariable* variable = nullptr;
  ConsoleVarType variableType = kConsoleVarInvalid;
  union {
    bool b;
    int32_t i;
    float f;
  } saved{};
  uint8_t haveSaved = 0;
  bool Load(ChunkReader* r, const ChunkHeader& h) override {
    if (!LeadingWordZero(r)) return !EventFailed(r);
    if (!LoadCommon(r, h)) return false;
    ChunkReader_ReadStringOwned(r, &valueText);
    if (!LeadingWordZero(r)) return !EventFailed(r);
    ChunkReader_ReadStringOwned(r, &variableName);
    Resolve();
    return !EventFailed(r);
  }
  // Finds the variable by name and accepts it only if it has storage and is a bool, int or float.
  // On any failure the type stays invalid, and Set then does nothing.
  void Resolve() {
    variable = nullptr;
    variableType = kConsoleVarInvalid;
    const char* n = String_Text(&variableName);
    char16_t wide[128];
    size_t len = std::strlen(n);
    // The buffer holds 128 characters with the terminator, so names of up to 127 fit and longer
    // ones are left unresolved.
    if (!len || len >= 128) return;
    // The cast through uint8_t keeps bytes above 127 from being sign-extended into other
    // characters. The loop runs to len inclusive, so the terminator is copied too.
    for (size_t k = 0; k <= len; ++k) wide[k] = char16_t(uint8_t(n[k]));
    ConsoleVariable* v = Console_FindVariable(wide);
    if (!v || !v->desc.storage) return;
    if (v->type != kConsoleVarBool && v->type != kConsoleVarInt && v->type != kConsoleVarFloat) return;
    variable = v;
    variableType = v->type;
  }
  // Writes either the remembered value or the one parsed from the text. Text that does not parse
  // for the variable's type leaves the variable unchanged.
  void Set(bool isSaved) {
    const char* n = String_Text(&variableName);
    if (!n[0]) return;
    const char* text = String_Text(&valueText);
    if (variableType == kConsoleVarBool) {
      bool b = false;
      if (isSaved) b = saved.b;
      else if (!String_ParseBool(text, &b)) return;
      Console_SetBoolVariable(n, b);
    } else if (variableType == kConsoleVarInt) {
      int32_t i = 0;
      if (isSaved) i = saved.i;
      else if (!Orvex_StringUtil::GetIntValue(text, &i)) return;
      Console_SetIntVariable(n, i);
    } else if (variableType == kConsoleVarFloat) {
      float f = 0.0f;
      if (isSaved) f = saved.f;
      else if (!String_ParseFloat(text, &f)) return;
      Console_SetFloatVariable(n, f);
    }
  }
  void Reset() override {
    CutsceneEvent::Reset();
    // A variable that was not registered at load gets a second chance here.
    if (!variable) Resolve();
    haveSaved = 0;
    if (!variable) return;
    // The union holds only the member that matches variableType, so reading, saving and restoring
    // must all branch on the same type.
    if (variableType == kConsoleVarBool) saved.b = *static_cast<bool*>(variable->desc.storage);
    else if (variableType == kConsoleVarInt) saved.i = *static_cast<int32_t*>(variable->desc.storage);
    else saved.f = *static_cast<float*>(variable->desc.storage);
    haveSaved = 1;
  }
  void Fire(CutscenePlayer* p) override {
    CutsceneEvent::Fire(p);
    Set(false);
  }
  void Stop() override {
    // Without a saved value there is nothing to go back to, for instance when the name was not
    // found.
    if (haveSaved) Set(true);
  }
};

// 29: the sound-mix snapshot.
class SoundMixEvent : public CutsceneEvent {
 public:
  uint32_t snapshot = 0;
  bool Load(ChunkReader* r, const ChunkHeader& h) override {
    if (!LoadCommon(r, h)) return false;
    ChunkReader_ReadU32(r, &snapshot);
    return !EventFailed(r);
  }
  void Fire(CutscenePlayer* p) override {
    CutsceneEvent::Fire(p);
    // The active snapshot is kept on the player and shared by all events of this kind, so asking
    // for the one already active does not restart it.
    if (snapshot == p->activeMixSnapshot) return;
    AudioMixer* a = AudioMixer_Get();
    if (p->activeMixSnapshot) a->SoundMix_Deactivate(p->activeMixSnapshot, -1.0f);
    // The old snapshot is given up before the new one starts. A hash of 0 or kSoundMixNone stops
    // here, which makes such an event a way to switch the mix off.
    p->activeMixSnapshot = 0;
    if (snapshot && snapshot != kSoundMixNone) {
      a->SoundMix_Activate(snapshot, -1.0f);
      p->activeMixSnapshot = snapshot;
    }
  }
};

// 27: the view camera's environment block for a span, saved once and given
// back after it (and at Stop).
bool g_environmentSaved = false;
CameraEnvironmentParams g_savedEnvironment;

// The flag lets whichever event ends first give the block back, and further calls do nothing, so
// Stop may call this for an event that was not applied.
void RestoreEnvironment() {
  if (!g_environmentSaved) return;
  Camera_Current()->environment = g_savedEnvironment;
  g_environmentSaved = false;
}

class EnvironmentEvent : public CutsceneEvent {
 public:
  float duration = 0.0f;
  CameraEnvironmentParams block;
  uint8_t applied = 0;
  EnvironmentEvent() {
    static const float kTail[11] = {2.0f, 0.3f, 2.1f, 0.0f, 0.85f, 0.0f, 0.05f, 0.025f, -10.5f, -10.5f, 0.0f};
    for (int i = 0; i < kCameraEnvironmentWords; ++i) block.words[i] = 0;
    // The block is made of integer words, so the floats are copied in by their bits and not
    // converted. They fill words 13 to 23; the integer ones set afterwards replace words 16 and
    // 18, so the order of these lines matters.
    for (int i = 0; i < 11; ++i) std::memcpy(&block.words[13 + i], &kTail[i], 4);
    block.words[12] = 1;
    block.words[16] = 1;
    block.words[18] = 1;
  }
  void Word(ChunkReader* r, int i) { ChunkReader_ReadU32(r, &block.words[i]); }
  void ByteWord(ChunkReader* r, int i) {
    uint8_t b = 0;
    ChunkReader_ReadU8(r, &b);
    block.words[i] = b;
  }
  bool Load(ChunkReader* r, const ChunkHeader& h) override {
    uint32_t v = 0;
    ChunkReader_ReadU32(r, &v);
    if (EventFailed(r)) return false;
    // A newer layout is accepted but not read. The duration then stays 0, and Fire needs time left
    // in the span before it touches the view.
    if (v > 2) return true;
    if (!LoadCommon(r, h)) return false;
    ChunkReader_ReadF32(r, &duration);
    ByteWord(r, 11);
    // The list gives the order of the words in the stream, which differs from their order in the
    // block. Words that older layouts lack keep the constructor's values.
    for (int i : {5, 10, 4, 7, 6, 8}) Word(r, i);
    if (v >= 1) Word(r, 9);
    if (v >= 2) {
      ByteWord(r, 12);
      for (int i : {13, 14, 15, 16, 17}) Word(r, i);
    }
    return !EventFailed(r);
  }
  void Fire(CutscenePlayer* p) override {
    CutsceneEvent::Fire(p);
    applied = 0;
    if (!(p->time < time + duration)) return;
    // Only the first event saves the view's block. One that fires while another is still applied
    // would otherwise save that event's block as the one to restore.
    if (!g_environmentSaved) {
      g_savedEnvironment = Camera_Current()->environment;
      g_environmentSaved = true;
    }
    Camera_Current()->environment = block;
    applied = 1;
  }
  void Update(CutscenePlayer* p) override {
    CutsceneEvent::Update(p);
    if (applied && p->time >= time + duration) {
      RestoreEnvironment();
      applied = 0;
    }
  }
  void Stop() override {
    RestoreEnvironment();
    applied = 0;
  }
};

// 31: the material override set.
class MaterialOverrideEvent : public CutsceneEvent {
 public:
  uint32_t setHash = 0;
  bool Load(ChunkReader* r, const ChunkHeader& h) override {
    ChunkReader_SkipChecked(r, 4);
    if (!LoadCommon(r, h)) return false;
    ChunkReader_ReadU32(r, &setHash);
    return !EventFailed(r);
  }
  void Fire(CutscenePlayer* p) override {
    CutsceneEvent::Fire(p);
    // The override is cleared both for a hash of 0 and for a set that cannot be selected, so an
    // earlier override does not linger after a failed change.
    if (!setHash || !Materials_SetOverrideGroup(setHash)) Materials_ClearOverride();
  }
};

// Kind 32: parts of the target's model switched on (set list) and off
// (clear list) by their part-flag index.
class PartFlagsEvent : public CutsceneEvent {
 public:
  uint32_t* ids[2] = {nullptr, nullptr};  // set, clear
  uint32_t counts[2] = {0, 0};
  ~PartFlagsEvent() override {
    delete[] ids[0];
    delete[] ids[1];
  }
  bool Load(ChunkReader* r, const ChunkHeader& h) override {
    ChunkReader_SkipChecked(r, 4);
    if (!LoadCommon(r, h)) return false;
    for (uint32_t list = 0; list < 2; ++list) {
      uint32_t c = 0;
      ChunkReader_ReadU32(r, &c);
      // The ids take 4 bytes each, and the 64-bit product keeps a huge count from wrapping past
      // this test. The destructor can free both lists even when loading stops here, since an
      // unread list is still null.
      if (EventFailed(r) || uint64_t(c) * 4u > ChunkReader_BytesLeft(r)) {
        Console_PrintfNarrow("Cutscene: a part-flag event lists %u ids, more than its chunk holds", c);
        return false;
      }
      ids[list] = new uint32_t[c ? c : 1];
      counts[list] = c;
      for (uint32_t i = 0; i < c; ++i) ChunkReader_ReadU32(r, &ids[list][i]);
    }
    return !EventFailed(r);
  }
  void Fire(CutscenePlayer* p) override {
    CutsceneEvent::Fire(p);
    ModelInstance* model = target ? target->GetModelInstance() : nullptr;
    if (!model || !model->meshGroupFlags.bytes) return;
    MeshGroupFlags& parts = model->meshGroupFlags;
    // The set list is applied before the clear list, so a part named in both ends up off. Ids come
    // from the data, and those beyond the model's part count are skipped.
    for (uint32_t list = 0; list < 2; ++list)
      for (uint32_t i = 0; i < counts[list]; ++i)
        if (ids[list][i] < parts.count) parts.bytes[ids[list][i]] = list == 0 ? 1 : 0;
  }
};

// Kind 30: a sound event triggered for its owner; the instance is held
// until it ends (released at once with the player's release-sounds flag)
// and stopped with the cutscene.
class SoundEventEvent : public CutsceneEvent {
 public:
  uint32_t eventHash = 0;
  uint32_t owner = 999;
  int32_t handle = -1;
  uint8_t released = 0;
  bool Load(ChunkReader* r, const ChunkHeader& h) override {
    if (!LoadCommon(r, h)) return false;
    uint32_t v = 0;
    ChunkReader_ReadU32(r, &v);
    // Layouts 0 to 2 share these two fields, and layout 1 has one more byte that is skipped. For
    // any other value the hash stays 0 and Fire triggers nothing.
    if (v <= 2) {
      ChunkReader_ReadU32(r, &eventHash);
      ChunkReader_ReadU32(r, &owner);
    }
    if (v == 1) ChunkReader_SkipChecked(r, 1);
    return !EventFailed(r);
  }
  void StopHeld() {
    if (handle == -1) return;
    AudioEvents* a = AudioEvents_Get();
    a->StopEvent(handle);
    a->ReleaseEvent(&handle);
    handle = -1;
  }
  void Fire(CutscenePlayer* p) override {
    CutsceneEvent::Fire(p);
    // An instance from an earlier firing is stopped first, because the handle is about to be
    // overwritten and could not be reached afterwards. This happens even when a seek keeps the new
    // sound from starting.
    StopHeld();
    if (!eventHash || p->seeking) return;
    AudioEvents* a = AudioEvents_Get();
    const SoundEvent* ev = a->FindEvent(eventHash);
    if (!ev) return;
    a->TriggerEvent(ev, owner, nullptr, &handle);
    // Once released the handle is -1, so StopHeld finds nothing and the sound is not cut off when
    // the cutscene stops.
    if (handle != -1 && (p->cutsceneFlags & kCutsceneReleaseSounds)) {
      a->ReleaseEvent(&handle);
      handle = -1;
    }
  }
  void Update(CutscenePlayer* p) override {
    CutsceneEvent::Update(p);
    if (handle != -1 && !AudioEvents_Get()->EventAlive(handle)) AudioEvents_Get()->ReleaseEvent(&handle);
  }
  void Stop() override { StopHeld(); }
};

// Kind 23: the target's animation speed from a curve: over the duration by
// the time since the event, or without one, the curve's mean at once.
class AnimSpeedCurveEvent : public CutsceneEvent {
 public:
  Curve curve;
  float duration = 0.0f;
  AnimSpeedCurveEvent() { Curve_InitLinear(&curve, 8, 0.0f, 1.0f); }
  bool Load(ChunkReader* r, const ChunkHeader& h) override {
    ChunkReader_SkipChecked(r, 4);
    if (!LoadCommon(r, h)) return false;
    ChunkReader_ReadF32(r, &duration);
    if (EventFailed(r)) return false;
    if (!Curve_Load(&curve, r)) {
      Console_PrintfNarrow("Cutscene: an animation-speed event's curve does not read");
      return false;
    }
    return !EventFailed(r);
  }
  // The mean of the samples with the first and last counted half.
  float Mean() const {
    const uint32_t n = curve.sampleCount;
    if (n == 0 || !curve.samples) return Curve_Evaluate(&curve, 0.5f);
    if (n == 1) return curve.samples[0];
    float sum = 0.5f * (curve.samples[0] + curve.samples[n - 1]);
    for (uint32_t i = 1; i + 1 < n; ++i) sum += curve.samples[i];
    return sum / float(n - 1);
  }
  void Fire(CutscenePlayer* p) override {
    CutsceneEvent::Fire(p);
    // With a duration nothing is set here; the first speed comes from the next Update.
    if (target && !(duration > 0.0f)) target->SetAnimSpeed(Mean());
  }
  void Update(CutscenePlayer* p) override {
    CutsceneEvent::Update(p);
    const float since = p->time - time;
    // Once the duration has passed the speed is no longer written and stays at the last value set.
    // A time before the event reads the start of the curve.
    if (target && duration > 0.0f && since <= duration)
      target->SetAnimSpeed(Curve_Evaluate(&curve, std::fmax(since, 0.0f) / duration));
  }
};

// Kind 33: a full-screen effect preset (or the blend of two) laid over the
// view with a weight eased towards its target over the duration.
class FullScreenEffectEvent : public CutsceneEvent {
 public:
  void* presetA = nullptr;
  void* presetB = nullptr;
  void* blendPreset = nullptr;
  float duration = 0.0f, weight = 1.0f, targetWeight = 1.0f, easeIn = 0.0f, easeOut = 0.0f;
  uint8_t applied = 0;
  // The event owns all three presets. Release or Stop should have lifted the override before this,
  // since the effects may still hold one of these pointers.
  ~FullScreenEffectEvent() override {
    RenderEffectsFsfxPresets* fx = RenderEffectsFsfxPresets_Get();
    for (void* preset : {presetA, presetB, blendPreset})
      if (preset) fx->FsfxPreset_Destroy(preset);
  }
  bool Load(ChunkReader* r, const ChunkHeader& h) override {
    if (!LoadCommon(r, h)) return false;
    uint32_t hasB = 0, version = 0;
    ChunkReader_ReadU32(r, &hasB);
    ChunkReader_ReadF32(r, &duration);
    ChunkReader_ReadF32(r, &weight);
    ChunkReader_ReadU32(r, &version);
    if (EventFailed(r)) return false;
    RenderEffectsFsfxPresets* fx = RenderEffectsFsfxPresets_Get();
    // A preset the effects cannot read ends the body: the event stays
    // without it and lays nothing over the view.
    presetA = fx->FsfxPreset_Load(r, version);
    // Without a second preset the target weight equals the start weight, and Update then has
    // nothing to change until the span ends.
    targetWeight = weight;
    if (!presetA || !hasB) return !EventFailed(r);
    ChunkReader_ReadF32(r, &targetWeight);
    ChunkReader_ReadF32(r, &easeIn);
    ChunkReader_ReadF32(r, &easeOut);
    if (EventFailed(r)) return false;
    presetB = fx->FsfxPreset_Load(r, version);
    if (presetB && fx->FsfxPreset_HasParameters(presetB)) blendPreset = fx->FsfxPreset_Load(r, version);
    return !EventFailed(r);
  }
  // The override is a single shared slot. Comparing the held pointer with its own presets keeps
  // this event from altering or lifting an override that another one has set since.
  bool Ours(void* held) const { return held && (held == presetA || held == blendPreset); }
  void Fire(CutscenePlayer* p) override {
    CutsceneEvent::Fire(p);
    void* preset = blendPreset ? blendPreset : presetA;
    if (!preset) return;
    RenderEffectsFsfxPresets_Get()->Fsfx_SetOverride(preset, weight);
    applied = 1;
    Update(p);
  }
  void Update(CutscenePlayer* p) override {
    CutsceneEvent::Update(p);
    // With a duration of 0 the effect stays at its starting weight until Stop.
    if (!applied || duration == 0.0f) return;
    if (p->time > time + duration) {
      Release();
      return;
    }
    RenderEffectsFsfxPresets* fx = RenderEffectsFsfxPresets_Get();
    void* held = fx->Fsfx_Override();
    // Equal weights need no further writes unless there is a blend preset, whose contents still
    // move from A to B.
    if (!Ours(held) || (weight == targetWeight && !blendPreset)) return;
    const float e = duration >= kShortestSpan ? CutsceneEase_Evaluate((p->time - time) / duration, easeIn, easeOut)
                                              : 1.0f;
    if (blendPreset && presetB) fx->FsfxPreset_Blend(presetA, presetB, e, blendPreset);
    // The same eased fraction drives the blend and the weight: from 0 to 1 without easing, the
    // weight halfway through the span is 0.5.
    fx->Fsfx_SetOverride(held, EventLerp(weight, targetWeight, e));
  }
  void Release() {
    if (!applied) return;
    applied = 0;
    RenderEffectsFsfxPresets* fx = RenderEffectsFsfxPresets_Get();
    if (Ours(fx->Fsfx_Override())) fx->Fsfx_SetOverride(nullptr, 0.0f);
  }
  void Stop() override { Release(); }
};

bool g_cameraCut = false;
}  // namespace

void Cutscene_RaiseCameraCut() { g_cameraCut = true; }
// Reading the flag also clears it, so several cuts raised before one call are reported as one and
// the caller must act on the answer.
bool Cutscene_TakeCameraCut() {
  const bool was = g_cameraCut;
  g_cameraCut = false;
  return was;
}

// ---- the base ---------------------------------------------------------------------------

bool CutsceneEvent::Load(ChunkReader* r, const ChunkHeader& header) { return LoadCommon(r, header); }

// Reads the part shared by all kinds, which must call this before their own fields. Both actor
// names are resolved here, once, so the actors have to be available when the events load.
bool CutsceneEvent::LoadCommon(ChunkReader* r, const ChunkHeader& header) {
  const uint32_t v = header.Version();
  ChunkReader_ReadStringOwned(r, &targetName);
  if (v >= 4) ChunkReader_ReadI32(r, &reserved);
  if (v >= 8) {
    ChunkReader_ReadStringOwned(r, &conditionName);
    ChunkReader_ReadU32(r, &conditionMask);
  }
  if (v >= 10) ChunkReader_ReadU32(r, &flags);
  if (v >= 11) ChunkReader_ReadI32(r, &option);
  if (EventFailed(r)) return false;
  target = String_IsEmpty(&targetName) ? nullptr : Cutscene_ResolveActorByName(String_Text(&targetName));
  condition = String_IsEmpty(&conditionName) ? nullptr : Cutscene_ResolveActorByName(String_Text(&conditionName));
  // From version 9 the common part ends with a counted run of bytes that is skipped. The kind's
  // own fields begin after it, so a wrong count would shift all of them, hence the check against
  // the chunk.
  if (v >= 9) {
    uint32_t n = 0;
    ChunkReader_ReadU32(r, &n);
    if (EventFailed(r) || n > ChunkReader_BytesLeft(r)) {
      Console_PrintfNarrow("Cutscene: an event skips %u bytes, more than its chunk holds", n);
      return false;
    }
    ChunkReader_SkipChecked(r, n);
  }
  return !EventFailed(r);
}

// The trigger time is kept apart from time because RepeatEvent moves it and a condition rewrites
// it; this brings it back to the authored value.
void CutsceneEvent::Reset() {
  triggerTime = time;
  active = 0;
}

void CutsceneEvent::Fire(CutscenePlayer* p) {
  // For a conditional event, time is not a moment but a waiting period: with 0.5, firing at 3
  // keeps it active until the clock passes 3.5, and only then is the condition tested again. Kinds
  // call this first because they go on to use triggerTime.
  if (condition) triggerTime = p->time + time;
  active = 1;
}

void CutsceneEvent::Update(CutscenePlayer* p) {
  if (condition && triggerTime < p->time) active = 0;
}

// An inactive event waits for its condition or its time, then either fires or is passed over; an
// active one is only updated. A timed event stays active afterwards, so it fires once unless
// something clears the flag.
void CutsceneEvent_Step(CutsceneEvent* e, CutscenePlayer* p) {
  if (e->active) {
    if (e->fired) e->Update(p);
    else if (e->condition && e->triggerTime < p->time) e->active = 0;
    return;
  }
  if (e->condition) {
    if (!(e->condition->GetAnimFlags() & e->conditionMask)) return;
  } else {
    if (!(p->time >= e->triggerTime)) return;
    // This is set before Fire because RepeatEvent may clear its own active flag while firing in
    // order to run again. Setting it afterwards would undo that.
    e->active = 1;
  }
  // Option 0 is open to every run. Options 1 to 32 each need their bit in the player's mask, so
  // option 3 tests bit 2, and any other number keeps the event from firing.
  const bool optionSet =
      e->option == 0 || (e->option > 0 && e->option <= 32 && (uint32_t(p->optionMask) >> (e->option - 1)) & 1u);
  if ((!(e->flags & kEventNoFireWhileSeeking) || !p->seeking) && !(e->flags & kEventNeverFire) && optionSet) {
    e->fired = 1;
    e->Fire(p);
    return;
  }
  // An event that is held back still counts as active, so it does not fire late when the seek ends
  // or the options change. With fired at 0 it gets no updates, and a conditional one waits out its
  // period before it is tested again.
  e->fired = 0;
  if (e->condition) e->triggerTime = p->time + e->time;
  e->active = 1;
}

uint32_t CutsceneEvent_MapAnimFlags(uint32_t f) {
  // The masks let just one bit through each shift: bit 2 goes to bit 17 and bit 10 to bit 18. Bit
  // 0 of the result is set in any case, and bit 0 of the input adds 0x10000, which a camera path
  // reads as its loop flag. An input of 5 gives 0x30001.
  return (((f >> 2) << 17) & 0x3FFFFu) | ((f & 1u) ? 0x10001u : 1u) | (((f >> 10) << 18) & 0x7FFFFu) |
         ((f & 0x40u) ? 0x300000u : 0u);
}

// The speed rises over the first a of the span, holds, and falls over the last b, with the peak v
// chosen so that the total is 1. With a = b = 0.25, v is 1.333, the result is about 0.167 at t =
// 0.25 and 0.5 at the middle. Without easing t passes straight through.
float CutsceneEase_Evaluate(float t, float a, float b) {
  float r = t;
  if (a > 0.0f || b > 0.0f) {
    const float span = 1.0f - (a + b) * 0.5f;
    // With a and b adding up to about 2 or more there is no usable span to divide by, and the end
    // value is returned.
    if (!(span >= kShortestSpan)) return 1.0f;
    const float v = 1.0f / span;
    if (a > 0.0f && t <= a) r = v / a * t * t * 0.5f;
    else if (b > 0.0f && t >= 1.0f - b) r = 1.0f - (v / b) * (1.0f - t) * (1.0f - t) * 0.5f;
    else {
      const float mid = 1.0f - a - b;
      const float from = v * a * 0.5f, to = 1.0f - v * b * 0.5f;
      r = mid > kShortestSpan ? EventLerp(from, to, (t - a) / mid) : to;
    }
  }
  // Values of t outside the span are clamped here, which the events rely on when they update past
  // their end.
  if (!(r >= 0.0f)) return 0.0f;  // also not a number
  return r > 1.0f ? 1.0f : r;
}

CutsceneEvent* CutsceneEvent_Create(uint32_t type, CutscenePlayer* player) {
  // The game is asked first, so it can replace an engine kind as well as add its own; the table
  // below is used only when it returns null.
  CutsceneEvent* e = GameCutscene_CreateEvent(type, player);
  if (!e) {
    switch (type) {
      case 0: e = new AnimationEvent(); break;
      case 3: e = new AnimationLayerEvent(); break;
      case 14: e = new LookEvent(); break;
      case 28: e = new FaceAnimationEvent(); break;
      case 1: e = new TimeScaleEvent(); break;
      case 2: e = new FovEvent(); break;
      case 4: e = new ScriptEvent(); break;
      case 5: e = new RepeatEvent(); break;
      case 6: case 7: case 11: e = new TrackEvent(); break;
      case 10: e = new FadeEvent(); break;
      case 13: case 16: case 20: case 21: e = new MarkerEvent(); break;
      case 15: e = new SubtitleEvent(); break;
      case 17: case 18: e = new CameraCutEvent(); break;
      case 19: e = new TrackSwitchEvent(); break;
      case 22: e = new ShakeEvent(); break;
      case 23: e = new AnimSpeedCurveEvent(); break;
      case 24: e = new LookLimitEvent(); break;
      case 25: e = new GuiPageEvent(); break;
      case 26: e = new ConsoleVariableEvent(); break;
      case 27: e = new EnvironmentEvent(); break;
      case 29: e = new SoundMixEvent(); break;
      case 31: e = new MaterialOverrideEvent(); break;
      case 30: e = new SoundEventEvent(); break;
      case 32: e = new PartFlagsEvent(); break;
      case 33: e = new FullScreenEffectEvent(); break;
      default: return nullptr;
    }
  }
  // The type and player are set only after construction, so constructors cannot use them. Load
  // can, and kinds that share a class, such as 6, 7 and 11, tell themselves apart by the type. The
  // caller has to handle null for an unknown number.
  e->type = type;
  e->player = player;
  return e;
}
