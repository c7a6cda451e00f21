// The cutscene player: start and stop with the actors, events, audio stream
// and sound-mix snapshot; the clock with its audio gate, loops, seeks and
// skips; statistics and the subtitle line.
#include "game/cameras/cutscene/cutscene_player.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>

#include "app/console.h"
#include "foundation/math/aabb.h"
#include "foundation/streams/chunk_stream.h"
#include "foundation/time/clock.h"
#include "foundation/view/view_rect.h"
#include "game/cameras/cutscene/cutscene_actor.h"
#include "game/cameras/cutscene/cutscene_loader.h"
#include "game/cameras/cutscene/cutscene_parts.h"
#include "game/cameras/cutscene/transform_track.h"
#include "game/cameras/view/camera.h"
#include "platform/thread.h"
#include "platform/time.h"
#include "resources/chunk_dispatcher.h"
#include "resources/services/audio_service.h"
#include "resources/services/audio_device_voices.h"
#include "resources/services/audio_dialogue.h"
#include "resources/services/audio_mixer.h"
#include "resources/services/renderer_services.h"
#include "resources/text/text_table.h"

namespace {
// Started players that have cameras and don't ignore them. Start adds one and Stop takes it back,
// paired through each player's countedAsCameraCutscene flag.
uint32_t g_cameraCutscenes = 0;
CutscenePlayer* g_audioCutscene = nullptr;
// Only gates switching statistics on. Clearing it doesn't end a collection that already runs.
bool g_statisticsHook = false;
bool g_viewSuspended = false;
constexpr uint32_t kRenderPassCount = 11;

// The effective volume and mute of the cutscene sound category.
float CategoryVolume(bool* muted) {
  // The cutscene category is asked first and the fallback category second. If neither answers, the
  // stream plays at full volume and unmuted.
  AudioMixer* a = AudioMixer_Get();
  float v = 1.0f;
  *muted = false;
  if (a->SoundCategory_Effective(kSoundCategoryCutscene, &v, muted)) return v;
  if (a->SoundCategory_Effective(kSoundCategoryCutsceneFallback, &v, muted)) return v;
  *muted = false;
  return 1.0f;
}

// Multiplies the player's own scale, the volume from its data and the category volume. UpdateStep
// calls this on every step that has a voice, so a category changed or muted in mid-cutscene is
// heard at once.
void ApplyAudioVolume(CutscenePlayer* p) {
  if (p->voice < 0) return;
  bool muted = false;
  const float category = CategoryVolume(&muted);
  AudioDeviceVoices_Get()->SetVoiceVolume(p->voice, p->AudioVolumeScale() * p->volume * category, muted);
}

// With first set, the box replaces what an earlier step left in the player; otherwise it widens
// it. So the bounds follow the actors from step to step instead of growing for ever, and they keep
// their last value when no actor has bounds.
void GrowBounds(CutscenePlayer* p, const Aabb& b, bool first) {
  const float lo[3] = {b.minX, b.minY, b.minZ}, hi[3] = {b.maxX, b.maxY, b.maxZ};
  for (int i = 0; i < 3; ++i) {
    if (first || lo[i] < p->boundsMin[i]) p->boundsMin[i] = lo[i];
    if (first || hi[i] > p->boundsMax[i]) p->boundsMax[i] = hi[i];
  }
}
}  // namespace

uint32_t Cutscene_CameraCutsceneCount() { return g_cameraCutscenes; }
void Cutscene_SetViewUpdatesSuspended(bool suspended) { g_viewSuspended = suspended; }
bool Cutscene_ViewUpdatesSuspended() { return g_viewSuspended; }
void Cutscene_SetStatisticsHook(bool present) { g_statisticsHook = present; }

CutscenePlayer::CutscenePlayer() {}

CutscenePlayer::~CutscenePlayer() {
  // Stop calls into the events and actors and reads the statistics, so it has to run before any of
  // them is deleted.
  if (playing) Stop();
  CutscenePlayer_Unregister(this);
  delete stats;
  for (uint32_t i = 0; i < actorCount; ++i) delete actors[i];
  delete[] actors;
  for (uint32_t i = 0; i < eventCount; ++i) delete events[i];
  delete[] events;
  for (uint32_t i = 0; i < trackCount; ++i) delete tracks[i];
  delete[] tracks;
  MessageScript_Destruct(&script);
  if (g_audioCutscene == this) g_audioCutscene = nullptr;
}

// ---- loading ------------------------------------------------------------------------

bool CutscenePlayer::Load(ChunkReader* r, const ChunkHeader& header) {
  // The chunk version decides which fields are present. Each field must be read or skipped in
  // exactly this order, or all later ones shift. Members whose field is absent keep their
  // defaults.
  const uint32_t v = header.Version();
  headerWords[0] = header.Extra(2);
  headerWords[1] = header.Extra(3);
  headerWords[2] = header.Extra(4);
  ChunkReader_ReadStringOwned(r, &resourceFolder);
  ChunkReader_ReadStringOwned(r, &audioName);
  hasAudio = String_IsEmpty(&audioName) ? 0 : 1;
  ChunkReader_ReadF32(r, &length);
  if (!StringList_Read(&modelNames, r) || !StringList_Read(&modelPaths, r) || !StringList_Read(&animNames, r) ||
      !StringList_Read(&animPaths, r))
    return false;
  StringList_NormalisePaths(&modelPaths);
  StringList_NormalisePaths(&animPaths);
  ChunkReader_ReadU32(r, &cutsceneFlags);
  if (v >= 23) {
    if (!MessageScript_Load(&script, r)) {
      Console_PrintfNarrow("Cutscene '%s': its message script is damaged", String_Text(&nameText));
      return false;
    }
  } else {
    // Before version 23 a single word stands where the message script is now.
    ChunkReader_SkipChecked(r, 4);
  }
  if (v >= 10 && v <= 15) ChunkReader_SkipChecked(r, 4);
  uint32_t skipped = 0;
  ChunkReader_ReadU32(r, &skipped);
  // The product is formed in 64 bits because it could wrap in 32: a count of 0x40000001 would
  // become 4 bytes and pass the test.
  if (uint64_t(skipped) * 4u > ChunkReader_BytesLeft(r)) {
    Console_PrintfNarrow("Cutscene '%s': %u words to skip, more than its chunk holds", String_Text(&nameText), skipped);
    return false;
  }
  ChunkReader_SkipChecked(r, skipped * 4u);
  ChunkReader_ReadF32(r, &volume);
  if (v >= 15) ChunkReader_ReadF32(r, &startOffset);
  if (v >= 19) ChunkReader_ReadI32(r, &reservedWord);
  if (v >= 20) {
    ChunkReader_ReadU32(r, &mixSnapshot);
    // The "none" hash becomes 0, the value that Start and Stop test for no snapshot.
    if (mixSnapshot == kSoundMixNone) mixSnapshot = 0;
  }
  if (v >= 21) {
    uint32_t extra = 0;
    ChunkReader_ReadU32(r, &extra);
    extraFlag = extra ? 1 : 0;
  }
  if (v >= 22) ChunkReader_SkipChecked(r, 4);  // the game player's word
  if (v >= 24) {
    ChunkReader_ReadU32(r, &scriptSubject);
    ChunkReader_SkipChecked(r, 8);
  }
  // The plain reads above don't check their results, so the reader's state is tested once here,
  // before the values are accepted.
  if (r->state == kChunkFailed) return false;
  // A start offset below 0 (or not a number) would restart the cutscene
  // from inside its own start for ever: it plays from 0.
  if (!(startOffset >= 0.0f)) {
    Console_PrintfNarrow("Cutscene '%s': start offset below 0, playing from the start", String_Text(&nameText));
    startOffset = 0.0f;
  }
  // The negated comparison also catches a NaN. A length of 0 means no end: UpdateStep then neither
  // stops nor loops, and Skip stops the cutscene directly.
  if (!(length >= 0.0f) || !std::isfinite(length)) length = 0.0f;
  return true;
}

// ---- the playing registry ----------------------------------------------------------

void CutscenePlayer_Register(CutscenePlayer* p) { UpdateRegistry_Register(UpdateRegistry_Get(), p); }

// The registry is keyed by name hash, so the entry found is compared with this very player. A
// player that isn't registered, or another object with the same name, leaves the registry
// untouched. Both the members and the pending additions are looked at, because a player may be
// stopped before its addition takes effect.
void CutscenePlayer_Unregister(CutscenePlayer* p) {
  UpdateRegistry* reg = UpdateRegistry_Get();
  const uint32_t key = NameHash_Compute(p->name ? p->name : "");
  if (UpdateRegistry_Find(&reg->members, key) == p || UpdateRegistry_Find(&reg->pendingAdd, key) == p)
    UpdateRegistry_Remove(reg, p);
}

// ---- start and stop --------------------------------------------------------------------

void CutscenePlayer::Start(bool fromController) {
  // A running cutscene is stopped first so that its voice, mix snapshot, camera count and clip
  // planes are released before the state below is reset.
  if (playing) Stop();
  playing = 1;
  started = 1;
  time = 0.0f;
  firstUpdateDone = 0;
  skipNextUpdate = 0;
  subtitleHash = 0;
  subtitleFrom = subtitleUntil = 0.0f;
  currentCamera = nullptr;
  quietSeek = 0;
  savedNear = savedFar = -1.0f;
  // A character's model instance needs its skeleton loaded before it starts.
  if (!resourcesLoaded) LoadResources();
  for (uint32_t i = 0; i < actorCount; ++i)
    if (actors[i]) actors[i]->Start();
  // A second pass, so that PostStart finds every actor already started.
  for (uint32_t i = 0; i < actorCount; ++i)
    if (actors[i]) actors[i]->PostStart();
  if (!(cutsceneFlags & kCutsceneIgnoreCameras) && CutscenePlayer_CountCameras(this) > 0) {
    ++g_cameraCutscenes;
    countedAsCameraCutscene = 1;
  }
  // Only the last track of each actor is asked for its end, and the latest end wins. With last
  // tracks ending at 4, 9 and 6 seconds the length becomes 9. If no actor has a track the length
  // is 0, which means no end.
  if (cutsceneFlags & kCutsceneLengthFromTracks) {
    float longest = 0.0f;
    for (uint32_t i = 0; i < actorCount; ++i) {
      const CutsceneActor* a = actors[i];
      if (!a || !a->trackCount || !a->tracks[a->trackCount - 1]) continue;
      const float end = CutsceneTransformTrack_EndTime(a->tracks[a->trackCount - 1]);
      if (end > longest) longest = end;
    }
    length = longest;
  }
  // Events are reset before the first UpdateStep further down, which may already fire them.
  for (uint32_t i = 0; i < eventCount; ++i)
    if (events[i]) events[i]->Reset();
  AudioMixer* audio = AudioMixer_Get();
  // After a Stop the active snapshot is 0, so a restart activates the snapshot again. One that is
  // still active and unchanged is left alone.
  if (mixSnapshot != activeMixSnapshot) {
    if (activeMixSnapshot) audio->SoundMix_Deactivate(activeMixSnapshot, -1.0f);
    activeMixSnapshot = 0;
    if (mixSnapshot && mixSnapshot != kSoundMixNone) {
      audio->SoundMix_Activate(mixSnapshot, -1.0f);
      activeMixSnapshot = mixSnapshot;
    }
  }
  if (hasAudio) {
    if (!(cutsceneFlags & kCutsceneKeepDialogueVoices)) AudioDialogue_Get()->DestroyDialogueVoices();
    char stream[256];
    std::snprintf(stream, sizeof stream, "%s", String_Text(&audioName));
    voice = AudioDeviceVoices_Get()->AudioDevice_CreateStreamVoice(NameHash_Compute(stream), false, false,
                                                                   audioStartOffset, 0);
    // Without a voice audioPending stays 0, and the cutscene runs silently with no wait.
    if (voice >= 0) {
      g_audioCutscene = this;
      ApplyAudioVolume(this);
      // The stream prepares on the audio side; the wait is bounded by real
      // time and by a count of pumps, so a clock that stands still (paused,
      // fixed step, a test's fake clock) cannot hold it for ever.
      const int64_t begin = PlatTime_Counter();
      // Counter ticks for the wait: at 10,000,000 ticks per second, 1000 ms gives 10,000,000
      // ticks.
      const int64_t limit = PlatTime_Frequency() * int64_t(kCutsceneAudioWaitMs) / 1000;
      for (uint32_t pumps = 0; pumps < kCutsceneAudioWaitPumps && AudioDeviceVoices_Get()->StreamVoicePreparing(voice);
           ++pumps) {
        if (PlatTime_Counter() - begin >= limit) break;
        if (audio->MixActive()) audio->PumpMix();
        PlatTime_Yield();
      }
      // Set even when the wait above ran out. UpdateStep then holds the clock at a zero step until
      // the stream is ready, without blocking the frame.
      audioPending = 1;
    }
  }
  if (startOffset != 0.0f) {
    // While seeking is set, UpdateStep doesn't hold the clock for the pending audio; otherwise
    // this step would be forced to 0 and the start offset never reached.
    seeking = 1;
    UpdateStep(startOffset - time);
    if (quietSeek) UpdateStep(0.0f);
    seeking = 0;
  } else if (fromController) {
    // Runs the first step at once, so that actors and events are in place in the frame of the
    // start. The frame number is kept so that the registry's update in this same frame doesn't
    // step a second time.
    UpdateStep(-1.0f);
    startFrame = FrameClock_Get().frameCounter;
    skipNextUpdate = 1;
  }
  CutscenePlayer_Register(this);
}

void CutscenePlayer::Stop() {
  if (!playing) return;
  // Cleared before anything else, so that a Stop reached again from an event or actor returns at
  // once.
  playing = 0;
  for (uint32_t i = 0; i < eventCount; ++i)
    if (events[i]) events[i]->Stop();
  for (uint32_t i = 0; i < actorCount; ++i)
    if (actors[i]) actors[i]->Stop();
  if (g_audioCutscene == this) g_audioCutscene = nullptr;
  AudioMixer* audio = AudioMixer_Get();
  // A device stream voice: stopped on the device, which gives its file back.
  if (voice >= 0) AudioDeviceVoices_Get()->StopDeviceVoice(&voice);
  voice = -1;
  audioPending = 0;
  if (activeMixSnapshot) audio->SoundMix_Deactivate(activeMixSnapshot, -1.0f);
  activeMixSnapshot = 0;
  // Negative planes put back the ones the camera had before the cutscene changed them.
  CutscenePlayer_SetCameraPlanes(this, -1.0f, -1.0f);
  if (countedAsCameraCutscene) {
    countedAsCameraCutscene = 0;
    // Photo mode is left only when the last counted camera cutscene ends, not while another still
    // runs.
    if (g_cameraCutscenes) --g_cameraCutscenes;
    if (!g_cameraCutscenes && RendererServices_Get()->PhotoMode_IsActive()) RendererServices_Get()->PhotoMode_Leave();
  }
  CutscenePlayer_Unregister(this);
  if (stats && stats->active) {
    const uint32_t frames = stats->frames;
    Console_PrintfNarrow("Cutscene '%s' finished. Average FPS: %.1f. Min FPS: %.1f. Max tris: %u. Avg tris: %u.",
                         String_Text(&nameText), frames ? double(stats->totalFps / float(frames)) : 0.0,
                         double(stats->minFps), stats->maxTriangles, stats->totalTriangles / (frames ? frames : 1));
    stats->active = 0;
  }
}

void CutscenePlayer::Skip() {
  if (!playing) return;
  // Seeking past the end works only with an end to reach. An endless cutscene has none and a
  // looping one would wrap round, so both are stopped here and their script is run directly.
  if (length == 0.0f || (cutsceneFlags & kCutsceneLooping)) {
    Stop();
    RunMessageScript();
    return;
  }
  // The seek is cut back to the length, so events up to the end are still stepped. The extra
  // update then finds the time equal to the length, stops and runs the message script.
  CutscenePlayer_Seek(this, length + 1.0f);
  if (playing) UpdateStep(-1.0f);
}

bool CutscenePlayer_AddTrack(CutscenePlayer* p, CutscenePlayerTrack* track) {
  if (!p || !track) return false;
  // The new array is complete before the old one is freed. On failure the player is unchanged and
  // the track still belongs to the caller.
  CutscenePlayerTrack** grown = new (std::nothrow) CutscenePlayerTrack*[p->trackCount + 1];
  if (!grown) return false;
  for (uint32_t i = 0; i < p->trackCount; ++i) grown[i] = p->tracks[i];
  grown[p->trackCount] = track;
  delete[] p->tracks;
  p->tracks = grown;
  ++p->trackCount;
  return true;
}

uint32_t CutscenePlayer_RunTracksOnce(CutscenePlayer* p, uint32_t type) {
  if (!p) return 0;
  uint32_t ran = 0;
  for (uint32_t i = 0; i < p->trackCount; ++i) {
    CutscenePlayerTrack* t = p->tracks[i];
    if (!t || t->type != type || t->done) continue;
    // Marked before it runs: a run that reaches this pass again does not repeat it.
    t->done = 1;
    t->Run(p);
    ++ran;
  }
  return ran;
}

// A quiet seek that reaches the end stops the cutscene without sending its messages.
void CutscenePlayer::RunMessageScript() {
  if (quietSeek || !script.entryCount) return;
  MessageScript_Run(&script, scriptSubject, 0.0f, nullptr);
}

// ---- the clock ----------------------------------------------------------------------------

void CutscenePlayer::UpdateStep(float dt) {
  // The flag lasts for one call: an update in the starting frame is dropped, while one in a later
  // frame goes on as usual.
  if (skipNextUpdate) {
    skipNextUpdate = 0;
    if (FrameClock_Get().frameCounter == startFrame) return;
  }
  AudioDeviceVoices* audio = AudioDeviceVoices_Get();
  if (voice >= 0 && audioPending && !seeking) {
    // A missing voice is accepted until one update has completed. After that it counts as lost,
    // and the cutscene goes on without audio from the next update.
    if (firstUpdateDone && !audio->VoiceExists(voice)) {
      voice = -1;
      audioPending = 0;
    } else if (!audio->StreamVoicePreparing(voice)) {
      audio->StartStreamVoice(voice);
      audioPending = 0;
    }
    dt = 0.0f;  // the cutscene waits for its audio
  }
  if (voice >= 0) ApplyAudioVolume(this);
  const bool looping = (cutsceneFlags & kCutsceneLooping) != 0;
  // The exact comparison works because the clamp below assigns length itself to time. The end is
  // therefore noticed one update after it is reached, so the final pose lasts until then.
  if (!looping && length != 0.0f && time == length) {
    Stop();
    RunMessageScript();
    return;
  }
  // Picks the clock: scaled game time by default, plain frame time with the unscaled flag, and
  // frame time that stands still in a pause when the pausable flag is set as well.
  if (dt < 0.0f) {
    const FrameClock& c = FrameClock_Get();
    if (!(cutsceneFlags & kCutsceneStepUnscaled)) dt = c.gameDelta;
    else if (!(cutsceneFlags & kCutsceneStepPausable)) dt = c.frameDelta;
    else dt = c.paused ? 0.0f : c.frameDelta;
  }
  float step = dt;
  time += dt;
  if (length != 0.0f && time >= length) {
    if (looping) {
      const float loopStart = (cutsceneFlags & kCutsceneLoopToStartOffset) ? startOffset : 0.0f;
      if (length > loopStart) {
        // Carries the overshoot into the next round. With a loop start of 2, a length of 10 and a
        // time of 11, fmod(9, 8) is 1 and the new time is 3. The clamp that follows absorbs
        // rounding.
        float t = loopStart + std::fmod(time - loopStart, length - loopStart);
        time = t < loopStart ? loopStart : (t > length ? length : t);
      } else {
        // A loop span of 0 or less can't be used as the divisor, so the cutscene goes back to the
        // loop start.
        time = loopStart;
      }
      // Restart at the new time: the actors start again and step to it.
      const float keepTime = time, keepOffset = startOffset;
      // With a start offset Start would itself call UpdateStep and move the actors there. It is 0
      // during the restart, so the actors begin at 0 and the single step below brings them to the
      // wrapped time.
      startOffset = 0.0f;
      Stop();
      Start(false);
      startOffset = keepOffset;
      // Start has set the time to 0, so the wrapped time is put back for the events and for later
      // updates.
      time = keepTime;
      step = keepTime;
    } else {
      // Shortens the step by the overshoot so that the actors land exactly on the end. From 9.5
      // with a step of 1 and a length of 10, the overshoot is 0.5, the actors move 0.5 and the
      // time becomes 10.
      step -= time - length;
      if (step < 0.0f) step = 0.0f;
      time = length;
    }
  }
  // Events run after the clock has moved but before the actors, so what they change already counts
  // for the actors in this step.
  for (uint32_t i = 0; i < eventCount; ++i)
    if (events[i]) CutsceneEvent_Step(events[i], this);
  bool first = true;
  for (uint32_t i = 0; i < actorCount; ++i) {
    CutsceneActor* a = actors[i];
    if (!a) continue;
    a->Update(step);
    Aabb b;
    if (a->GetBounds(&b)) {
      GrowBounds(this, b, first);
      first = false;
    }
  }
  if (stats && stats->active) {
    RendererServices* rs = RendererServices_Get();
    uint32_t tris = 0;
    for (uint32_t pass = 0; pass < kRenderPassCount; ++pass) tris += rs->PassTriangleCount(pass);
    const float fps = FrameClock_Get().fps;
    stats->totalTriangles += tris;
    if (tris > stats->maxTriangles) stats->maxTriangles = tris;
    if (fps < stats->minFps) stats->minFps = fps;
    stats->totalFps += fps;
    ++stats->frames;
  }
  firstUpdateDone = 1;
}

// ---- per-frame hooks ----------------------------------------------------------------------

void CutscenePlayer::FrameStep() {
  for (uint32_t i = 0; i < actorCount; ++i)
    if (actors[i]) actors[i]->FrameStep();
  for (uint32_t i = 0; i < eventCount; ++i)
    if (events[i]) events[i]->DrawHook();
}

void CutscenePlayer::SubmitModels() {
  for (uint32_t i = 0; i < actorCount; ++i)
    if (actors[i]) actors[i]->SubmitModels();
}

void CutscenePlayer::StreamTextures() {
  for (uint32_t i = 0; i < actorCount; ++i)
    if (actors[i]) actors[i]->StreamTextures();
}

void CutscenePlayer::LoadResources() {
  // Start tests this flag, so the files are requested once per player and not on every restart or
  // loop.
  resourcesLoaded = 1;
  for (uint32_t i = 0; i < actorCount; ++i)
    if (actors[i]) actors[i]->LoadResources();
}

void CutscenePlayer::ReleaseResourceNames() {
  for (uint32_t i = 0; i < actorCount; ++i)
    if (actors[i]) actors[i]->ReleaseResourceNames();
  for (uint32_t i = 0; i < eventCount; ++i)
    if (events[i]) events[i]->ReleaseResourceNames(this);
}

float CutscenePlayer_SubtitleAlpha(const CutscenePlayer* p) {
  // The smaller distance to either end gives fade-in and fade-out alike, each a quarter of a
  // second. For a line from 2 to 5 seconds, the alpha is 0.4 at 2.1, 1 at 3 and 0.4 again at 4.9.
  // Outside the line it is negative, which DrawText clamps to 0.
  const float edge = std::fmin(p->time - p->subtitleFrom, p->subtitleUntil - p->time);
  return std::fmin(edge * 4.0f, 1.0f);
}

void CutscenePlayer::DrawSubtitle() {
  if (!subtitleHash || !(time <= subtitleUntil)) return;
  const char16_t* text = TextTable_Find(NameHash_Compute("Cutscene"), subtitleHash);
  if (text) DrawText(text, CutscenePlayer_SubtitleAlpha(this));
}

void CutscenePlayer::DrawText(const char16_t* text, float alpha) {
  RendererServices* rs = RendererServices_Get();
  rs->SelectSubtitleFont();
  const float s = View_ScreenAspect(), o = View_TargetAspect();
  // The share of the screen height that a wider target picture fills. The text starts at the lower
  // edge of that picture, but never below 0.875. For a screen aspect of 1.5 and a target of 3, the
  // share is 0.5 and the top is 0.75; without bars it is 0.875.
  const float r = (o > s && s > 0.0f) ? s / o : 1.0f;
  TextDrawParams params{};
  params.left = 0.06f;
  params.right = 0.94f;
  params.top = std::fmin(1.0f - (1.0f - r) / 2.0f, 0.875f);
  params.bottom = 1.0f;
  params.scale = 0.9f;
  params.size = 1.0f;
  // Clamped before the conversion, since a negative float has no defined unsigned value and one
  // above 1 would spill out of the top byte. An alpha of 0.5 gives 127, so the colour is
  // 0x7FFFFFFF.
  const float a = alpha < 0.0f ? 0.0f : (alpha > 1.0f ? 1.0f : alpha);
  params.colour = (uint32_t(a * 255.0f) << 24) | 0xFFFFFFu;
  params.flags = 197;
  rs->Text_DrawStringInRect(text, params);
}

bool CutscenePlayer::UsesCameras() {
  return !(cutsceneFlags & kCutsceneIgnoreCameras) && CutscenePlayer_CountCameras(this) > 0 &&
         (cutsceneFlags & kCutsceneUsesCameras);
}

void CutscenePlayer::SetStatistics(bool on) {
  if (on && g_statisticsHook) {
    // The block is kept when statistics are switched off and used again here. Its values are reset
    // each time, so a new run doesn't inherit old totals.
    if (!stats) stats = new CutsceneStats();
    *stats = CutsceneStats();
    stats->active = 1;
  } else if (!on && stats) {
    stats->active = 0;
  }
}

// ---- the free operations ------------------------------------------------------------------

void CutscenePlayer_Start(CutscenePlayer* p, bool fromController) { p->Start(fromController); }
void CutscenePlayer_Stop(CutscenePlayer* p) { p->Stop(); }
void CutscenePlayer_Skip(CutscenePlayer* p) { p->Skip(); }
void CutscenePlayer_Update(CutscenePlayer* p, float dt) { p->UpdateStep(dt); }
void CutscenePlayer_SetStatistics(CutscenePlayer* p, bool on) { p->SetStatistics(on); }

void CutscenePlayer_StartFromMessage(CutscenePlayer* p, float startTime, int32_t optionMask, uint8_t flags,
                                     bool firstMessage) {
  if (p->playing) return;
  const bool quiet = (flags & 0x2u) != 0;
  // Tested before Start, because audio has to be held back before Start would create the voice.
  const bool pastEnd = quiet && startTime != 0.0f && !(p->cutsceneFlags & kCutsceneLooping) && startTime >= p->length;
  const uint8_t hadAudio = p->hasAudio;
  const bool wasSuspended = Cutscene_ViewUpdatesSuspended();
  if (pastEnd) {
    // Only borrowed for this call: Start makes no stream voice while it is 0, and the data's own
    // value is put back at the end.
    p->hasAudio = 0;
    // A quiet seek past the end leaves the view as the game has it.
    Cutscene_SetViewUpdatesSuspended(true);
  }
  p->Start(startTime == 0.0f);
  p->optionMask = optionMask;
  p->SetStatistics(firstMessage);
  if (startTime != 0.0f) {
    // Set after Start, which clears it, and only for the seek.
    p->quietSeek = quiet ? 1 : 0;
    CutscenePlayer_Seek(p, startTime);
    p->quietSeek = 0;
  }
  p->hasAudio = hadAudio;
  Cutscene_SetViewUpdatesSuspended(wasSuspended);
}

void CutscenePlayer_Seek(CutscenePlayer* p, float target) {
  if (!p->playing) return;
  // Steps only go forward, so an earlier time is reached by starting over and stepping up to it.
  // With a start offset of 5 and a target of 3 the restart already stands at 5; the difference of
  // -2 is then raised to 0.
  if (target < p->time) {
    p->Stop();
    p->Start(false);
  }
  p->seeking = 1;
  // Never a negative step (that would mean "the frame's step").
  const float step = target - p->time;
  p->UpdateStep(step > 0.0f ? step : 0.0f);
  // When the target was the end, this second step finds the time equal to the length and stops the
  // cutscene now, while quietSeek still keeps the message script from running.
  if (p->quietSeek) p->UpdateStep(0.0f);
  p->seeking = 0;
}

int32_t CutscenePlayer_CountCameras(CutscenePlayer* p) {
  // Counted once and then kept, -1 meaning not yet counted. The actors must be in place before the
  // first call, as later additions don't change the answer.
  if (p->cameraActorCount < 0) {
    int32_t n = 0;
    for (uint32_t i = 0; i < p->actorCount; ++i)
      if (p->actors[i] && p->actors[i]->IsCamera()) ++n;
    p->cameraActorCount = n;
  }
  return p->cameraActorCount;
}

bool CutscenePlayer_FindCameraActor(CutscenePlayer* p, uint32_t nameHash) {
  for (uint32_t i = 0; i < p->actorCount; ++i) {
    CutsceneActor* a = p->actors[i];
    if (a && a->IsCamera() && String_NameHash(&a->name) == nameHash) {
      // A match in a cutscene that isn't playing is refused, so currentCamera is set only during
      // play.
      if (!p->playing) return false;
      p->currentCamera = a;
      return true;
    }
  }
  return false;
}

CutsceneActor* CutscenePlayer_FindActorByName(CutscenePlayer* p, const char* name) {
  for (uint32_t i = 0; i < p->actorCount; ++i) {
    CutsceneActor* a = p->actors[i];
    if (a && a->name.data && name && std::strcmp(a->name.data, name) == 0) return a;
  }
  return nullptr;
}

void CutscenePlayer_SetCameraPlanes(CutscenePlayer* p, float nearClip, float farClip) {
  Camera* c = Camera_Current();
  // Planes from data: a near at or below 0 or a far not beyond the near
  // would make the projection divide by zero; the old planes stay.
  const float nearInEffect = nearClip >= 0.0f ? nearClip : (p->savedNear >= 0.0f ? p->savedNear : c->nearClip);
  const bool badNear = nearClip >= 0.0f && !(nearClip > 0.0f);
  const bool badFar = farClip >= 0.0f && !(farClip > nearInEffect);
  // Negative values pass these tests, so a restore isn't refused as a bad plane. One bad value
  // refuses the pair, and the NaN checks are needed because a NaN fails every comparison above.
  if (badNear || badFar || nearClip != nearClip || farClip != farClip) {
    if (nearClip != p->refusedNear || farClip != p->refusedFar)
      Console_PrintfNarrow("Cutscene '%s': clip planes near %g far %g refused (0 < near < far), the old planes stay",
                           String_Text(&p->nameText), double(nearClip), double(farClip));
    p->refusedNear = nearClip;
    p->refusedFar = farClip;
    return;
  }
  if (nearClip >= 0.0f || p->savedNear >= 0.0f) {
    // Only the first change saves the camera's plane. From 0.1, setting 0.5 and then 0.3 keeps 0.1
    // saved; a negative near then restores 0.1 and marks nothing as saved.
    if (p->savedNear < 0.0f) p->savedNear = c->nearClip;
    const float want = nearClip < 0.0f ? p->savedNear : nearClip;
    if (want != c->nearClip && Camera_SetNearClip(want)) Camera_SetChanged();
    if (nearClip < 0.0f) p->savedNear = -1.0f;
  }
  if (farClip >= 0.0f || p->savedFar >= 0.0f) {
    // The far plane follows the same save and restore, independently, so one plane can be
    // overridden while the other stays with the camera.
    if (p->savedFar < 0.0f) p->savedFar = c->farClip;
    const float want = farClip < 0.0f ? p->savedFar : farClip;
    if (want != c->farClip && Camera_SetFarClip(want)) Camera_SetChanged();
    if (farClip < 0.0f) p->savedFar = -1.0f;
  }
}
