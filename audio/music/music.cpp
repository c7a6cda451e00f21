/*
 * Plays layered, looping music tracks and carries out state requests that crossfade, switch, fade
 * out or refade the layers of what is playing. Requests wait in a list; Music_Update takes one at
 * a time, updates the two players, then runs the transition for the state's kind until it
 * completes. Each player holds one voice per layer plus a second set, opened ahead of time at the
 * loop start or the outro and swapped in when due. A transition works by writing the player's
 * layer volumes, which the player's update multiplies with the mix and pushes to the device.
 * Pausing stops this whole update, and a loaded game passes through its own restore steps before
 * normal updates resume. Everything is plain global state without locks, so calls belong on one
 * thread.
 */
#include "audio/music/music.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "app/console.h"
#include "audio/core/sound_system.h"
#include "audio/device/audio_device.h"
#include "audio/voices/sound_mix.h"
#include "audio/device/device_voice.h"
#include "audio/device/stream_voice.h"
#include "entity/messages/logic_graph.h"
#include "foundation/text/text_util.h"
#include "foundation/streams/chunk_stream.h"
#include "foundation/text/name_hash.h"
#include "foundation/time/clock.h"
#include "resources/chunk_body.h"
#include "resources/sound/dialogue_music_chunks.h"

namespace {

// ---- the audio device ------------------------------------------------------------

// Music is heard on the front pair at its own level, in real time.
int32_t DevOpen(uint32_t hash, float start) {
  const int32_t v = AudioDevice_CreateStreamVoice(hash, false, true, start, 0);
  if (DeviceVoice* d = AudioDevice_GetVoice(v)) Voice_PlayOnFrontPair(d);
  return v;
}
void DevStop(int32_t v) { AudioDevice_StopVoice(v); }
// The wrappers look the voice up on each call because the lookup can return null. Such a voice
// reads as neither pending nor playing, so a player that lost it stops playing in
// MusicPlayer_Update instead of waiting for it forever.
bool DevPending(int32_t v) {
  DeviceVoice* d = AudioDevice_GetVoice(v);
  return d && d->IsPending();
}
bool DevPlaying(int32_t v) {
  DeviceVoice* d = AudioDevice_GetVoice(v);
  return d && d->IsPlaying();
}
float DevPosition(int32_t v) {
  DeviceVoice* d = AudioDevice_GetVoice(v);
  return d ? d->Position() : 0.0f;
}
void DevStart(int32_t v) {
  if (DeviceVoice* d = AudioDevice_GetVoice(v)) d->Start();
}
void DevVolume(int32_t v, float volume) {
  if (DeviceVoice* d = AudioDevice_GetVoice(v)) d->volume = volume;
}
void DevEffect0(int32_t v, bool on) {
  if (DeviceVoice* d = AudioDevice_GetVoice(v)) on ? d->EnableEffect0() : d->DisableEffect0();
}
float DevFrameTime() { return FrameClock_Get().frameDelta; }

const MusicDevice kAudioDevice = {&DevOpen, &DevStop, &DevPending, &DevPlaying, &DevPosition,
                                  &DevStart, &DevVolume, &DevEffect0, &DevFrameTime};
// Voice ids held by the players belong to the device that opened them, so replacing this table
// through Music_SetDevice belongs to a moment when no player exists.
const MusicDevice* g_dev = &kAudioDevice;

// ---- globals -----------------------------------------------------------------------

bool g_init = false;
// Heads of two owned lists, newest first. Players point into the tracks, so Music_Shutdown frees
// the players before the tracks.
MusicTrack* g_tracks = nullptr;
MusicState* g_states = nullptr;
// Slot 0 is the music being heard; slot 1 is filled while a crossfade brings in another track, and
// moves to slot 0 when the fade is over.
MusicPlayer* g_players[2] = {};
// The request being carried out, owned and already unlinked from the queue; g_queueCount doesn't
// include it.
MusicRequest* g_current = nullptr;
MusicRequest* g_queueHead = nullptr;
uint32_t g_queueCount = 0;
int32_t g_pauseDepth = 0;
// 0 is normal running, 1 a load in progress (updates do nothing), 2 saved players that still need
// their voices opened, 3 waiting for those voices to be ready.
int32_t g_restoreStep = 0;
uint32_t g_zone = 0;
// Real time of the zone graph's last start, used to space out restarts.
float g_graphRestart = 0.0f;
char g_layerNames[kMusicLayers][32] = {};

void Trace(const char* what, uint32_t id) {
  if (Sound_Trace()) Console_PrintfNarrow("Sound.Trace: music %s 0x%08X", what, id);
}

// Four factors multiply, so a zero in one of them silences the layer: level 0.8, track 1.0, fade
// 0.5 and track layer 0.5 give 0.2. The player's own layerVolumes is the factor that transitions
// change.
float TrackVolume(const MusicPlayer* p, uint32_t i) {
  // The track's category level in the mix (the master volume without a
  // category; 0 under the mute).
  const float level = SoundCategory_Level(SoundCategory_Find(p->track->category));
  return level * p->track->volume * p->layerVolumes[i] * p->track->layerVolumes[i];
}

void PushVolumes(MusicPlayer* p) {
  // Pausing has set the voices to 0; pushing levels here would make them audible again.
  if (g_pauseDepth > 0) return;
  for (uint32_t i = 0; i < kMusicLayers; ++i)
    if (p->voices[i] >= 0) g_dev->volume(p->voices[i], TrackVolume(p, i));
}

void CloseVoices(int32_t* voices) {
  for (uint32_t i = 0; i < kMusicLayers; ++i) {
    if (voices[i] >= 0) g_dev->stop(voices[i]);
    voices[i] = -1;
  }
}

// One pending layer makes the whole set pending, so that the layers start together and stay in
// step.
bool AnyPending(const int32_t* voices) {
  for (uint32_t i = 0; i < kMusicLayers; ++i)
    if (voices[i] >= 0 && g_dev->pending(voices[i])) return true;
  return false;
}

void FreePlayer(uint32_t slot) {
  MusicPlayer_Free(g_players[slot]);
  g_players[slot] = nullptr;
}

void FreeQueue() {
  // The next pointer is read before the delete, since it lives in the node being freed. The
  // current request is not in this list and survives.
  while (g_queueHead) {
    MusicRequest* n = g_queueHead->next;
    delete g_queueHead;
    g_queueHead = n;
  }
  g_queueCount = 0;
}

void Append(uint32_t stateId) {
  MusicRequest* q = new MusicRequest;
  q->stateId = stateId;
  MusicRequest** tail = &g_queueHead;
  while (*tail) tail = &(*tail)->next;
  *tail = q;
  ++g_queueCount;
}

// Also used when no request is current: deleting null does nothing.
void CompleteRequest() {
  delete g_current;
  g_current = nullptr;
}

// The elapsed time may start below zero when a crossfade has an intro longer than its start time.
// The outgoing snapshot is dropped here, at the real beginning, not when the request was made.
void BeginRequest(float e, const MusicState* s) {
  g_current->started = true;
  g_current->elapsed = e;
  Trace("state begins", s->id);
  if (s->outSnapshot) SoundMix_Deactivate(s->outSnapshot, -1.0f);
}

bool Crossed(float before, float after, float mark) { return before < mark && after >= mark; }

// ---- transitions -----------------------------------------------------------------

void RunCrossfade(const MusicState* s) {
  // References to the slots themselves, so that assigning p0 or p1 below changes g_players, and
  // FreePlayer sets the matching one to null.
  MusicPlayer*& p0 = g_players[0];
  MusicPlayer*& p1 = g_players[1];
  // The wanted track is already playing in slot 0, so there is nothing to fade and the request
  // ends without touching the volumes.
  if (p0 && p0->track && p0->track->id == s->newTrack && p0->playing) {
    CompleteRequest();
    return;
  }
  MusicTrack* track = s->newTrack ? Music_FindTrack(s->newTrack) : nullptr;
  if (s->newTrack && !p1) {
    if (!track) return;
    p1 = new MusicPlayer;
    // Without an intro the track opens at its loop start; otherwise the player's default start
    // mode applies.
    if (!s->intro) p1->startMode = 0;
    if (!MusicPlayer_Open(p1, track)) {
      FreePlayer(1);
      return;
    }
    // The incoming layers stay silent until the fade-in raises them; those marked silent in the
    // state are never raised and remain at 0.
    for (float& v : p1->layerVolumes) v = 0.0f;
  }
  const float e0 = g_current->elapsed;
  // Length of the intro. The incoming track starts this much early so that its loop start falls on
  // startTime: with start 1, loopStart 3 and startTime 6 the shift is 2, so it starts at 4 and
  // reaches the loop at 6.
  const float shift = (s->intro && track) ? track->loopStart - track->start : 0.0f;
  if (g_current->started) {
    g_current->elapsed += g_dev->frameTime();
  } else {
    if (p1) {
      // With three seconds or more in hand the fade may begin while the new streams still load;
      // with less, or with nothing playing to cover the wait, it holds until they are ready.
      if ((s->intro ? s->leadTime : s->startTime) < 3.0f && MusicPlayer_IsPending(p1)) return;
      if (MusicPlayer_IsPending(p1) && !p0) return;
    }
    if (p0) {
      // Begins only in an update where a bar line was crossed, and not while the second voice set
      // is reserved for a loop, since the outro needs that set.
      if (p0->barCrossed && (p0->nextState == 0 || !p0->loopPending)) {
        const float pos = MusicPlayer_Position(p0);
        if (MusicCurve_SettledX(&s->fadeOut) > s->outroTime) {
          // When the fade-out lasts past outroTime the outro will be heard, so the switch to it
          // must come before the loop ends: with loopEnd 60 and outroTime 2, position 57 may begin
          // and 58 waits for a later bar. The first half second of the loop is left out too.
          if (pos + s->outroTime < p0->track->loopEnd && pos >= p0->track->loopStart + 0.5f) BeginRequest(0.0f, s);
        } else {
          BeginRequest(0.0f, s);
        }
      }
    } else {
      // Nothing is fading out, so the clock skips straight to the moment the new track starts.
      BeginRequest(s->startTime - shift, s);
    }
  }
  if (!g_current->started) return;
  const float e = g_current->elapsed;
  if (p0) {
    const float f = MusicCurve_Evaluate(&s->fadeOut, e);
    // Taking the minimum means a fade-out never makes a layer louder; one that an earlier state
    // silenced stays silent.
    for (float& v : p0->layerVolumes) v = v < f ? v : f;
    if (MusicCurve_SettledX(&s->fadeOut) > s->outroTime) {
      // The outro voices are opened three seconds before they are needed, so outroTime 8 gives
      // mark 5; a shorter outroTime clamps the mark to 0.
      const float mark = s->outroTime - 3.0f > 0.0f ? s->outroTime - 3.0f : 0.0f;
      if (Crossed(e0, e, mark)) MusicPlayer_PrepareNext(p0, p0->track->loopEnd);
      // If the outro isn't ready at outroTime the swap is tried again in later updates. The
      // loopPending test keeps voices opened for a loop from being used as the outro.
      if (e >= s->outroTime && p0->nextState == 2 && !p0->loopPending) MusicPlayer_SwapToNext(p0);
    }
  }
  if (p1) {
    const float f = MusicCurve_Evaluate(&s->fadeIn, e);
    if (!p1->playing) {
      // The second test covers a start mark below zero, which the clock need not pass from below:
      // startTime 1 with a shift of 3 puts the mark at -2.
      if (Crossed(e0, e, s->startTime - shift) || (e0 < 0.0f && e >= s->startTime - shift)) {
        for (uint32_t i = 0; i < kMusicLayers; ++i)
          if (!s->silent[i]) p1->layerVolumes[i] = f;
        if (!s->loop) p1->looping = false;
        MusicPlayer_Start(p1);
      }
    } else {
      for (uint32_t i = 0; i < kMusicLayers; ++i)
        if (!s->silent[i]) p1->layerVolumes[i] = f;
    }
  }
  // The crossfade lasts until the slowest part has settled: startTime 4 with both curves settling
  // at 5 gives end 5, while startTime 7 gives 7.1. The extra 0.1 keeps the new track from being
  // promoted before it had its chance to start.
  float end;
  if (s->newTrack) {
    end = s->startTime + 0.1f;
    const float in = MusicCurve_SettledX(&s->fadeIn);
    if (in > end) end = in;
    const float out = MusicCurve_SettledX(&s->fadeOut);
    if (p0 && p0->playing && out > end) end = out;
  } else {
    end = s->outroTime + 0.1f;
    const float out = MusicCurve_SettledX(&s->fadeOut);
    if (out > end) end = out;
  }
  if (e > end) {
    // The old player must be freed before slot 0 is overwritten, and slot 1 cleared after, so that
    // each player keeps a single owner. Without a new track p1 is null and slot 0 ends up empty.
    FreePlayer(0);
    p0 = p1;
    p1 = nullptr;
    CompleteRequest();
  }
}

// Replaces the track without a fade. The old players are freed at once, then the request stays
// current over several updates until the new streams are ready, so there can be silence in
// between. If the wanted track is already playing it goes on undisturbed.
void RunSwitch(const MusicState* s) {
  if (!s->newTrack) {
    CompleteRequest();
    return;
  }
  MusicPlayer*& p0 = g_players[0];
  if (!(p0 && p0->track && p0->track->id == s->newTrack)) {
    MusicTrack* track = Music_FindTrack(s->newTrack);
    FreePlayer(0);
    FreePlayer(1);
    if (!track) return;
    p0 = new MusicPlayer;
    if (!s->startAtStart) p0->startMode = 0;
    if (!MusicPlayer_Open(p0, track)) {
      FreePlayer(0);
      return;
    }
    // Applied only to a newly opened player; a player kept for the same track keeps its layer
    // volumes.
    for (uint32_t i = 0; i < kMusicLayers; ++i)
      if (s->silent[i]) p0->layerVolumes[i] = 0.0f;
  }
  if (MusicPlayer_IsPending(p0)) return;
  if (!p0->playing) {
    if (!s->loop) p0->looping = false;
    MusicPlayer_Start(p0);
  }
  CompleteRequest();
}

void RunFadeOut(const MusicState* s) {
  MusicPlayer* p0 = g_players[0];
  if (!p0) {
    CompleteRequest();
    return;
  }
  float settle = MusicCurve_SettledX(&s->fadeOut);
  // Even an abrupt curve runs for a quarter of a second. This floor also decides whether the outro
  // counts as heard: settle 0.25 against outroTime 0 still plays it.
  if (settle < 0.25f) settle = 0.25f;
  const bool outro = settle > s->outroTime;
  const float e0 = g_current->elapsed;
  if (!g_current->started) {
    // The second voice set is waiting for a loop. After that swap it is free again and can take
    // the outro.
    if (p0->nextState != 0 && p0->loopPending) return;
    const float pos = MusicPlayer_Position(p0);
    // The outro starts at loopEnd. It is opened only with more than three seconds left in the
    // loop, because past that point MusicPlayer_Update claims the second set for the next loop.
    if (p0->nextState == 0 && outro && pos < p0->track->loopEnd - 3.0f) {
      MusicPlayer_PrepareNext(p0, p0->track->loopEnd);
      return;
    }
    // An audible outro must be fully loaded before the fade clock starts, or the swap at outroTime
    // would do nothing.
    if (p0->nextState != 2 && outro) return;
    if (s->waitForBar && !p0->barCrossed) return;
    if (!s->immediateOutro && outro) {
      // The swap has to fall before the last three seconds of the loop: with loopEnd 60 and
      // outroTime 5 the fade begins only before position 52. Otherwise the request stays current
      // and tests again next update.
      if (pos + s->outroTime < p0->track->loopEnd - 3.0f) BeginRequest(0.0f, s);
      return;
    }
    BeginRequest(0.0f, s);
    // Jumps to the outro at the start of the fade; without a loaded outro the call has no effect.
    if (s->immediateOutro) MusicPlayer_SwapToNext(p0);
    return;
  }
  g_current->elapsed += g_dev->frameTime();
  const float e = g_current->elapsed;
  const float f = MusicCurve_Evaluate(&s->fadeOut, e);
  for (float& v : p0->layerVolumes) v = v < f ? v : f;
  if (!s->immediateOutro && outro && Crossed(e0, e, s->outroTime)) MusicPlayer_SwapToNext(p0);
  if (e >= settle) {
    FreePlayer(0);
    CompleteRequest();
  }
}

// Refades single layers of the running track and leaves their final volumes in place for later.
// Mode 1 only raises a layer, mode 2 only lowers it, and mode 0 leaves it alone.
void RunLayerFade(const MusicState* s) {
  MusicPlayer* p0 = g_players[0];
  if (!g_current->started) {
    if (!p0) {
      CompleteRequest();
      return;
    }
    if (s->waitForBar && !p0->barCrossed) return;
    BeginRequest(0.0f, s);
  }
  g_current->elapsed += g_dev->frameTime();
  const float e = g_current->elapsed;
  float end = 0.0f;
  for (uint32_t i = 0; i < kMusicLayers; ++i) {
    if (s->layerModes[i] == 0) continue;
    const float c = MusicCurve_Evaluate(&s->layerCurves[i], e);
    const float settle = MusicCurve_SettledX(&s->layerCurves[i]);
    // The request lasts as long as its slowest curve, and does so even if the player disappears
    // midway. With every layer in mode 0 the end is 0 and it completes in its first update.
    if (settle > end) end = settle;
    if (!p0) continue;
    float& v = p0->layerVolumes[i];
    if (s->layerModes[i] == 1) v = v > c ? v : c;
    if (s->layerModes[i] == 2) v = v < c ? v : c;
  }
  if (e >= end) CompleteRequest();
}

// Runs the zone's graph while it is active. A graph that has stopped is started again, but at most
// once per quarter second of real time, so one that ends at once doesn't restart every frame.
// Music_SelectZone clears the stored time to let a new graph start without that wait.
void MusicGraph_Update() {
  LogicGraph* g = static_cast<LogicGraph*>(MusicGraphTable_Find(g_zone));
  if (!g) return;
  if (LogicGraph_IsRunning(g)) {
    LogicGraph_Update(g, nullptr);
    return;
  }
  const float now = FrameClock_Get().realTotal;
  if (now - g_graphRestart > 0.25f) {
    LogicGraph_Start(g);
    g_graphRestart = now;
  }
}

void RestoreStep() {
  if (g_restoreStep == 1) return;
  if (g_restoreStep == 2) {
    for (MusicPlayer* p : g_players) {
      if (!p || !p->track) continue;
      // Music_Load parked the saved playing position in nextBarLine. It is consumed here, and
      // MusicPlayer_Start computes the real bar line once the voices run.
      const float pos = p->nextBarLine > 0.0f ? p->nextBarLine : 0.0f;
      p->nextBarLine = -1.0f;
      for (uint32_t i = 0; i < kMusicLayers; ++i)
        if (p->track->layers[i][0]) p->voices[i] = g_dev->open(NameHash_Compute(p->track->layers[i]), pos);
      if (p->nextState == 1)
        for (uint32_t i = 0; i < kMusicLayers; ++i)
          if (p->track->layers[i][0])
            p->nextVoices[i] = g_dev->open(NameHash_Compute(p->track->layers[i]), p->nextStart);
    }
    g_restoreStep = 3;
    return;
  }
  // The update is needed here to move a loaded second set from state 1 to 2; as the players aren't
  // playing yet, it returns before pushing volumes or testing for a loop.
  for (MusicPlayer* p : g_players)
    if (p) MusicPlayer_Update(p);
  // Neither player starts until both are completely loaded, so a game saved in the middle of a
  // crossfade resumes with its two tracks together.
  for (MusicPlayer* p : g_players)
    if (p && (MusicPlayer_IsPending(p) || p->nextState == 1)) return;
  g_restoreStep = 0;
  for (MusicPlayer* p : g_players)
    if (p && p->startPending) {
      p->startPending = false;
      MusicPlayer_Start(p);
      if (p->track) Trace("player restarts", p->track->id);
    }
}

// Curve helpers of the state records.
float ReadF32(ChunkReader* r) {
  float f = 0.0f;
  ChunkReader_ReadF32(r, &f);
  return f;
}

// The stored curve record: version 0, count, then points {version, x, y,
// byte [2 bytes]}; points past the 16 slots are read and dropped.
bool ReadCurve(ChunkReader* r, MusicCurve* c) {
  c->count = 0;
  // A curve of another version leaves the curve empty, which evaluates to 0 everywhere; it doesn't
  // fail the record by itself.
  if (ChunkBody_U32(r) != 0) return ChunkBody_Ok(r);
  uint32_t n = 0;
  if (!ChunkBody_ReadCount(r, 4, &n, "music curve points larger than the record; refused")) return false;
  for (uint32_t i = 0; i < n && ChunkBody_Ok(r); ++i) {
    float x = 0.0f, y = 0.0f;
    if (ChunkBody_U32(r) == 0) {
      x = ReadF32(r);
      y = ReadF32(r);
      if (ChunkBody_U8(r)) ChunkBody_Skip(r, 2);
    }
    // Points are appended in stored order here, whereas ReadPairs sorts them through
    // MusicCurve_Add.
    if (c->count < kMusicCurvePoints) {
      c->x[c->count] = x;
      c->y[c->count] = y;
      ++c->count;
    }
  }
  return ChunkBody_Ok(r);
}

void SetCurve(MusicCurve* c, const float* pts, uint32_t n) {
  c->count = 0;
  for (uint32_t i = 0; i < n; ++i) MusicCurve_Add(c, pts[2 * i], pts[2 * i + 1]);
}

bool ReadPairs(ChunkReader* r, MusicCurve* c, uint32_t n) {
  if (!ChunkBody_CountFits(r, n, 8, "music curve points larger than the record; refused")) return false;
  c->count = 0;
  for (uint32_t i = 0; i < n; ++i) {
    // Read into named values first, because the order in which function arguments are evaluated
    // isn't fixed and x is stored before y.
    const float x = ReadF32(r);
    const float y = ReadF32(r);
    MusicCurve_Add(c, x, y);
  }
  return ChunkBody_Ok(r);
}

bool ReadKind(ChunkReader* r, MusicState* s) {
  const uint32_t v = ChunkBody_U32(r);
  switch (s->kind) {
    case kMusicCrossfade: {
      s->newTrack = ChunkBody_U32(r);
      s->outroTime = ReadF32(r);
      ReadF32(r);
      s->leadTime = ReadF32(r);
      s->startTime = ReadF32(r);
      if (v >= 4) {
        if (!ReadCurve(r, &s->fadeOut) || !ReadCurve(r, &s->fadeIn)) return false;
        const float a = MusicCurve_Evaluate(&s->fadeOut, 0.0f), b = MusicCurve_Evaluate(&s->fadeIn, 0.0f);
        // A curve that starts outside -1 to 10 is treated as unusable, and both are replaced: out
        // falls from 1 to 0 over 5 seconds, in stays at 0 for 1 second and reaches 1 at 5.
        if (a < -1.0f || a > 10.0f || b < -1.0f || b > 10.0f) {
          static const float kOut[] = {0, 1, 5, 0, 60, 0};
          static const float kIn[] = {0, 0, 1, 0, 5, 1, 60, 1};
          SetCurve(&s->fadeOut, kOut, 3);
          SetCurve(&s->fadeIn, kIn, 4);
        }
      } else {
        s->fadeOut.count = s->fadeIn.count = 0;
        for (uint32_t i = 0; i < 3; ++i) {
          const float ox = ReadF32(r), oy = ReadF32(r), ix = ReadF32(r), iy = ReadF32(r);
          // Older records hold three points per curve. The tiny offset gives points with equal x
          // distinct places: three at 2.0 become 2.0, 2.0001 and 2.0002, which acts as a steep
          // step.
          MusicCurve_Add(&s->fadeOut, ox + i * 0.0001f, oy);
          MusicCurve_Add(&s->fadeIn, ix + i * 0.0001f, iy);
        }
        MusicCurve* o = &s->fadeOut;
        MusicCurve* in = &s->fadeIn;
        // Points at 0 and 60 seconds are added where the stored ones don't reach, so the curve has
        // a defined value at both ends.
        if (o->x[0] > 0.01f) MusicCurve_Add(o, 0.0f, 1.0f);
        if (o->x[o->count - 1] < 59.99f) MusicCurve_Add(o, 60.0f, 0.0f);
        if (in->x[0] > 0.01f) MusicCurve_Add(in, 0.0f, 0.0f);
        if (in->x[in->count - 1] < 59.99f) MusicCurve_Add(in, 60.0f, 1.0f);
      }
      if (v >= 2) {
        s->intro = ChunkBody_U8(r) != 0;
        for (bool& b : s->silent) b = ChunkBody_U8(r) != 0;
      }
      if (v >= 3) s->loop = ChunkBody_U8(r) != 0;
      return ChunkBody_Ok(r);
    }
    case kMusicSwitch: {
      s->newTrack = ChunkBody_U32(r);
      uint32_t n = 0;
      if (!ChunkBody_ReadCount(r, 1, &n, "music layer count larger than the record; refused")) return false;
      // All stored flags are read even beyond the layers kept here; stopping early would leave the
      // reader in the middle of the record.
      for (uint32_t i = 0; i < n; ++i) {
        const bool b = ChunkBody_U8(r) != 0;
        if (i < kMusicLayers) s->silent[i] = b;
      }
      if (v >= 2) s->startAtStart = ChunkBody_U8(r) != 0;
      if (v >= 3) s->loop = ChunkBody_U8(r) != 0;
      return ChunkBody_Ok(r);
    }
    case kMusicFadeOut: {
      // The oldest records store no settings, so the defaults put in place by MusicState_Load
      // remain.
      if (v < 2) return ChunkBody_Ok(r);
      if (v == 2) ChunkBody_U8(r);
      s->immediateOutro = ChunkBody_U8(r) != 0;
      s->waitForBar = ChunkBody_U8(r) != 0;
      s->outroTime = ReadF32(r);
      if (v == 3) return ReadPairs(r, &s->fadeOut, 4);
      return ReadCurve(r, &s->fadeOut);
    }
    default: {
      s->waitForBar = ChunkBody_U8(r) != 0;
      uint32_t n = 0;
      if (!ChunkBody_ReadCount(r, 4, &n, "music layer count larger than the record; refused")) return false;
      for (uint32_t i = 0; i < n && ChunkBody_Ok(r); ++i) {
        MusicCurve scratch;
        // Curves of surplus layers still have to be read to reach the next one, so they go into a
        // scratch curve.
        MusicCurve* c = i < kMusicLayers ? &s->layerCurves[i] : &scratch;
        const uint32_t mode = ChunkBody_U32(r);
        if (i < kMusicLayers) s->layerModes[i] = mode <= 2 ? int32_t(mode) : 0;
        // Mode 0 has no curve behind it in the record. An unknown mode is stored as 0 too, but its
        // curve is present and is still read.
        if (mode == 0) continue;
        if (v >= 2) {
          if (!ReadCurve(r, c)) return false;
        } else {
          uint32_t points = 0;
          if (!ChunkBody_ReadCount(r, 8, &points, "music curve points larger than the record; refused")) return false;
          if (!ReadPairs(r, c, points)) return false;
        }
      }
      return ChunkBody_Ok(r);
    }
  }
}

}  // namespace

// ---- curves ------------------------------------------------------------------------

void MusicCurve_Add(MusicCurve* c, float x, float y) {
  // An insertion sort by x: a point beyond the capacity is dropped, and points with equal x keep
  // the order in which they were added.
  if (c->count >= kMusicCurvePoints) return;
  uint32_t i = c->count++;
  while (i > 0 && c->x[i - 1] > x) {
    c->x[i] = c->x[i - 1];
    c->y[i] = c->y[i - 1];
    --i;
  }
  c->x[i] = x;
  c->y[i] = y;
}

float MusicCurve_Evaluate(const MusicCurve* c, float x) {
  if (c->count == 0) return 0.0f;
  if (x <= c->x[0]) return c->y[0];
  for (uint32_t i = 1; i < c->count; ++i) {
    if (x < c->x[i]) {
      const float w = c->x[i] - c->x[i - 1];
      // Points that aren't sorted can make the width zero or negative; the test avoids the
      // division and takes the later point.
      const float t = w > 0.0f ? (x - c->x[i - 1]) / w : 1.0f;
      return c->y[i - 1] + (c->y[i] - c->y[i - 1]) * t;
    }
  }
  return c->y[c->count - 1];
}

// Finds where the curve reaches its final value for good, by walking back over the flat tail. For
// (0,1), (5,0), (60,0) the result is 5, not 60, so a transition can end as soon as nothing changes
// any more.
float MusicCurve_SettledX(const MusicCurve* c) {
  if (c->count < 2) return 0.0f;
  const float last = c->y[c->count - 1];
  for (int32_t i = int32_t(c->count) - 2;; --i) {
    if (i == 0 || std::fabs(c->y[i] - last) >= 1e-6f) return c->x[i + 1];
  }
}

// ---- tracks --------------------------------------------------------------------------

float MusicTrack_BarLength(const MusicTrack* t) {
  // Seconds per bar: 4 beats at tempo 120 give 4 * 60 / 120 = 2. Zero means the track has no
  // usable bars.
  return t->tempo == 0.0f ? 0.0f : float(t->beatsPerBar) * 60.0f / t->tempo;
}

float MusicTrack_SnapToBar(const MusicTrack* t, float seconds) {
  const float l = MusicTrack_BarLength(t);
  if (l <= 0.0f) return seconds;
  // Bars are counted from loopStart. The thousand extra bars keep the value given to fmod positive
  // for positions before it, as fmod keeps the sign of its input. With bar length 2 and loopStart
  // 1, 4.2 becomes 2004.2 after adding 1999 and half a bar, then 2004, and so 5: the nearest line
  // of 1, 3, 5.
  const float offset = 1000.0f * l - t->loopStart;
  const float x = seconds + offset + l * 0.5f;
  return x - std::fmod(x, l) - offset;
}

// ---- players -------------------------------------------------------------------------

bool MusicPlayer_Open(MusicPlayer* p, MusicTrack* track) {
  p->track = nullptr;
  // Bar lines time the transitions, so a track without a bar length is refused. The track pointer
  // is then null, which the other player calls test for.
  if (!track || track->tempo == 0.0f || MusicTrack_BarLength(track) <= 0.0f) return false;
  p->track = track;
  const float at = p->startMode == 0 ? track->loopStart : p->startMode == 1 ? track->loopEnd : track->start;
  for (uint32_t i = 0; i < kMusicLayers; ++i)
    if (track->layers[i][0]) p->voices[i] = g_dev->open(NameHash_Compute(track->layers[i]), at);
  Trace("player opens", track->id);
  return true;
}

void MusicPlayer_Start(MusicPlayer* p) {
  if (p->playing || !p->track) return;
  for (uint32_t i = 0; i < kMusicLayers; ++i) {
    if (p->voices[i] < 0) continue;
    // A track started during a pause begins muted; its levels follow with the first update after
    // the pause.
    g_dev->volume(p->voices[i], g_pauseDepth > 0 ? 0.0f : TrackVolume(p, i));
    g_dev->effect0(p->voices[i], false);
    g_dev->start(p->voices[i]);
  }
  p->nextBarLine = MusicTrack_SnapToBar(p->track, MusicPlayer_Position(p));
  p->playing = true;
  Trace("player starts", p->track->id);
}

bool MusicPlayer_IsPending(const MusicPlayer* p) { return AnyPending(p->voices); }

float MusicPlayer_Position(const MusicPlayer* p) {
  if (!p->track) return 0.0f;
  // No device position exists until the streams are ready, so the place where they were asked to
  // start is used: the loop start, the loop end, or 0 for the remaining mode.
  if (AnyPending(p->voices))
    return p->startMode == 0 ? p->track->loopStart : p->startMode == 1 ? p->track->loopEnd : 0.0f;
  for (uint32_t i = 0; i < kMusicLayers; ++i)
    if (p->voices[i] >= 0) return g_dev->position(p->voices[i]);
  return 0.0f;
}

void MusicPlayer_PrepareNext(MusicPlayer* p, float start) {
  // The second set serves one purpose at a time. While it is taken, further calls do nothing, and
  // loopPending tells whether it holds the next loop or an outro.
  if (p->nextState != 0 || !p->track) return;
  p->nextStart = start;
  p->nextState = 1;
  for (uint32_t i = 0; i < kMusicLayers; ++i)
    if (p->track->layers[i][0]) p->nextVoices[i] = g_dev->open(NameHash_Compute(p->track->layers[i]), start);
}

void MusicPlayer_SwapToNext(MusicPlayer* p) {
  // State 2 means every voice of the second set has loaded; calls before that are ignored, so
  // callers may try again each update.
  if (p->nextState != 2 || !p->track) return;
  for (uint32_t i = 0; i < kMusicLayers; ++i) {
    if (p->voices[i] >= 0) {
      if (p->track->fade) g_dev->effect0(p->voices[i], true);
      g_dev->stop(p->voices[i]);
      p->voices[i] = -1;
    }
    if (p->nextVoices[i] >= 0) {
      g_dev->volume(p->nextVoices[i], g_pauseDepth > 0 ? 0.0f : TrackVolume(p, i));
      if (p->track->fade) g_dev->effect0(p->nextVoices[i], true);
      g_dev->start(p->nextVoices[i]);
    }
    // Copied even when the new voice is -1, so both sets stay consistent; clearing nextVoices
    // leaves each voice with one owner.
    p->voices[i] = p->nextVoices[i];
    p->nextVoices[i] = -1;
  }
  p->nextState = 0;
  p->nextStart = 0.0f;
  p->nextBarLine = MusicTrack_SnapToBar(p->track, MusicPlayer_Position(p));
  // Landing at the loop end means the outro was swapped in. It must play out once, so looping is
  // switched off.
  if (p->nextBarLine >= p->track->loopEnd - 0.5f) p->looping = false;
}

void MusicPlayer_Update(MusicPlayer* p) {
  if (!p->track || MusicPlayer_IsPending(p)) return;
  if (p->nextState == 1 && !AnyPending(p->nextVoices)) p->nextState = 2;
  if (!p->playing) return;
  PushVolumes(p);
  const MusicTrack* t = p->track;
  const float l = MusicTrack_BarLength(t);
  const float pos = MusicPlayer_Position(p);
  // Holds for a single update, which is why Music_Update updates the players before running the
  // transition that reads it.
  p->barCrossed = false;
  // nextBarLine in fact holds the line last reached: with bar length 2 and a value of 5, the
  // crossing is reported once the position passes 7. It moves one bar per update.
  if (pos > p->nextBarLine + l) {
    p->nextBarLine += l;
    p->barCrossed = true;
  }
  // Opens the next round three seconds early so that it can start without a gap. An outro already
  // in the second set prevents this.
  if (p->nextState == 0 && p->looping && pos + 3.0f >= t->loopEnd) {
    MusicPlayer_PrepareNext(p, t->loopStart);
    p->loopPending = true;
  }
  if (t->end > 0.0f && pos >= t->end) {
    for (uint32_t i = 0; i < kMusicLayers; ++i)
      if (p->voices[i] >= 0) g_dev->volume(p->voices[i], 0.0f);
    p->playing = false;
    // A looping player isn't finished here, as the swap below may bring it back to life;
    // Music_Update frees a finished one.
    if (!p->looping) p->finished = true;
  }
  for (uint32_t i = 0; i < kMusicLayers; ++i) {
    if (p->voices[i] >= 0 && !g_dev->playing(p->voices[i])) {
      p->playing = false;
      if (!p->looping) p->finished = true;
    }
  }
  // Swaps at the loop end, or earlier if the old voices stopped. If the new set is still loading,
  // the swap happens in a later update. An outro never goes through here, since loopPending is
  // false for it.
  if (p->nextState == 2 && p->loopPending && (!p->playing || pos >= t->loopEnd)) {
    MusicPlayer_SwapToNext(p);
    p->loopPending = false;
    p->playing = true;
    p->finished = false;
  }
}

void MusicPlayer_Free(MusicPlayer* p) {
  if (!p) return;
  CloseVoices(p->voices);
  CloseVoices(p->nextVoices);
  delete p;
}

// ---- the music -------------------------------------------------------------------------

void Music_SetDevice(const MusicDevice* device) { g_dev = device ? device : &kAudioDevice; }

void Music_Init() {
  if (g_init) return;
  for (uint32_t i = 0; i < kMusicLayers; ++i)
    std::snprintf(g_layerNames[i], sizeof g_layerNames[i], "Layer %d", int(i + 1));
  g_pauseDepth = 0;
  g_restoreStep = 0;
  g_zone = 0;
  g_init = true;
}

bool Music_Initialised() { return g_init; }

void Music_Shutdown() {
  if (!g_init) return;
  g_restoreStep = 0;
  g_zone = 0;
  // This has to come while g_init is still set, because Music_StopAll does nothing afterwards.
  Music_StopAll();
  while (g_tracks) {
    MusicTrack* n = g_tracks->next;
    delete g_tracks;
    g_tracks = n;
  }
  while (g_states) {
    MusicState* n = g_states->next;
    delete g_states;
    g_states = n;
  }
  g_init = false;
}

MusicTrack* Music_CreateTrack(const char* name) {
  MusicTrack* t = new MusicTrack;
  String_CopyN(t->name, name ? name : "", sizeof t->name);
  t->id = NameHash_Compute(t->name);
  // New entries go to the front, so if two tracks share an id, Music_FindTrack returns the latest.
  t->next = g_tracks;
  g_tracks = t;
  return t;
}

MusicTrack* Music_FindTrack(uint32_t id) {
  for (MusicTrack* t = g_tracks; t; t = t->next)
    if (t->id == id) return t;
  return nullptr;
}

MusicState* Music_CreateState() {
  MusicState* s = new MusicState;
  static const float kOut[] = {0, 1, 5, 0, 60, 0};
  static const float kIn[] = {0, 0, 1, 0, 5, 1, 60, 1};
  SetCurve(&s->fadeOut, kOut, 3);
  SetCurve(&s->fadeIn, kIn, 4);
  s->next = g_states;
  g_states = s;
  return s;
}

MusicState* Music_FindState(uint32_t id) {
  for (MusicState* s = g_states; s; s = s->next)
    if (s->id == id) return s;
  return nullptr;
}

bool MusicState_Load(ChunkReader* r) {
  const uint32_t v = ChunkBody_U32(r);
  if (v == 1) ChunkReader_SkipString(r);
  const uint32_t kind = ChunkBody_U32(r);
  const uint32_t id = ChunkBody_U32(r);
  if (!ChunkBody_Ok(r)) return false;
  if (kind > 3) {
    Console_PrintfNarrow("Music: state 0x%08X of kind %u refused", id, kind);
    r->state = kChunkFailed;
    return false;
  }
  // Everything is read into a temporary, and a state joins the list only after its whole record
  // was read; a broken record leaves no half-filled state behind.
  MusicState tmp;
  tmp.kind = int32_t(kind);
  tmp.id = id;
  static const float kOut[] = {0, 1, 5, 0, 60, 0};
  static const float kIn[] = {0, 0, 1, 0, 5, 1, 60, 1};
  SetCurve(&tmp.fadeOut, kOut, 3);
  SetCurve(&tmp.fadeIn, kIn, 4);
  if (kind == kMusicFadeOut) tmp.outroTime = 5.0f;
  if (kind == kMusicLayerFade) tmp.waitForBar = true;
  if (v >= 4) {
    if (v < 8) ChunkBody_U8(r);
    ChunkReader_SkipString(r);
  }
  if (v >= 5 && v <= 8) ChunkBody_U8(r);
  if (v >= 6) tmp.queueing = ChunkBody_U8(r) != 0;
  if (v >= 7) {
    tmp.inSnapshot = ChunkBody_U32(r);
    tmp.inSnapshotTime = ReadF32(r);
  }
  if (v >= 9) tmp.outSnapshot = ChunkBody_U32(r);
  if (!ReadKind(r, &tmp) || !ChunkBody_Ok(r)) return false;
  MusicState* s = Music_CreateState();
  // The assignment below overwrites the link as well; without saving it, the rest of the list
  // would be lost.
  MusicState* keep = s->next;
  *s = tmp;
  s->next = keep;
  return true;
}

bool Music_RequestState(uint32_t stateId) {
  if (!g_init) return false;
  const MusicState* s = Music_FindState(stateId);
  if (!s || g_queueCount >= kMusicQueueMax) return false;
  // A state that doesn't queue replaces the requests still waiting, but the transition already
  // running goes on to its end.
  if (!s->queueing) FreeQueue();
  Append(stateId);
  Trace("state requested", stateId);
  Music_TryCut();
  return true;
}

// Handles a fade-out that is practically a cut at once, without waiting for an update. It applies
// only when that state alone is waiting and its curve is below 0.05 after 0.05 seconds: (0,1),
// (0.01,0) qualifies, while the default curve gives 0.99 and doesn't.
bool Music_TryCut() {
  if (g_queueCount != 1) return false;
  const MusicState* s = Music_FindState(g_queueHead->stateId);
  if (!s || s->kind != kMusicFadeOut || s->queueing) return false;
  if (MusicCurve_Evaluate(&s->fadeOut, 0.05f) >= 0.05f) return false;
  if (s->outSnapshot) SoundMix_Deactivate(s->outSnapshot, -1.0f);
  if (s->inSnapshot && s->inSnapshotTime == 0.0f) SoundMix_Activate(s->inSnapshot, -1.0f);
  // Also discards the request itself, the running transition, the zone and the pause depth. The
  // state record s isn't affected.
  Music_StopAll();
  return true;
}

void Music_StopGraph() {
  if (LogicGraph* g = static_cast<LogicGraph*>(MusicGraphTable_Find(g_zone))) LogicGraph_Start(g);
  g_zone = 0;
}

void Music_HandleRequest(uint32_t stateId, bool stopZone) {
  if (stopZone) Music_StopGraph();
  Music_RequestState(stateId);
}

void Music_SelectZone(uint32_t zoneId) {
  if (zoneId == g_zone) return;
  // The old zone is cleared first, so choosing a zone without a graph leaves none selected. Music
  // already playing continues.
  Music_StopGraph();
  if (MusicGraphTable_Find(zoneId)) {
    g_zone = zoneId;
    g_graphRestart = 0.0f;
    Trace("zone graph selected", zoneId);
  } else {
    Trace("zone without a graph", zoneId);
  }
}

void Music_StopAll() {
  if (!g_init) return;
  Music_StopGraph();
  FreePlayer(0);
  FreePlayer(1);
  FreeQueue();
  CompleteRequest();
  g_pauseDepth = 0;
}

int32_t Music_Pause() {
  // Pauses nest, and only the first one mutes. The voices are not stopped here; transitions stand
  // still because Music_Update returns early while the depth is above zero.
  if (++g_pauseDepth == 1)
    for (MusicPlayer* p : g_players)
      if (p)
        for (int32_t v : p->voices)
          if (v >= 0) g_dev->volume(v, 0.0f);
  return g_pauseDepth;
}

int32_t Music_Resume() {
  // A resume without a matching pause is ignored, so the depth never drops below zero.
  if (g_pauseDepth == 0) return 0;
  if (--g_pauseDepth == 0)
    for (MusicPlayer* p : g_players)
      if (p)
        for (int32_t v : p->voices)
          if (v >= 0) g_dev->volume(v, 1.0f);
  return g_pauseDepth;
}

void Music_Update() {
  if (!g_init || g_pauseDepth > 0) return;
  if (g_restoreStep != 0) {
    RestoreStep();
    return;
  }
  if (g_zone) MusicGraph_Update();
  if (!g_current && g_queueHead) {
    g_current = g_queueHead;
    g_queueHead = g_queueHead->next;
    g_current->next = nullptr;
    --g_queueCount;
  }
  // Updated before the transition so that it sees this frame's bar crossing, loading state and
  // position.
  for (uint32_t i = 0; i < 2; ++i) {
    if (!g_players[i]) continue;
    MusicPlayer_Update(g_players[i]);
    if (g_players[i]->finished) FreePlayer(i);
  }
  if (g_current) {
    const MusicState* s = Music_FindState(g_current->stateId);
    if (!s) {
      CompleteRequest();
    } else {
      // Kept from before the transition runs, so the snapshot test below can tell whether this
      // update stepped over inSnapshotTime.
      const float e0 = g_current->elapsed;
      switch (s->kind) {
        case kMusicCrossfade: RunCrossfade(s); break;
        case kMusicSwitch: RunSwitch(s); break;
        case kMusicFadeOut: RunFadeOut(s); break;
        default: RunLayerFade(s); break;
      }
      // The state's incoming snapshot: when the transition's time reaches
      // the snapshot's, or, for a switch, once it is done.
      if (s->inSnapshot) {
        // A null g_current here means that the transition has just completed; s remains valid, as
        // it belongs to the state list.
        const bool due = g_current ? g_current->started && e0 < s->inSnapshotTime &&
                                         s->inSnapshotTime <= g_current->elapsed
                                   : s->kind == kMusicSwitch;
        if (due) {
          Trace("state snapshot", s->inSnapshot);
          SoundMix_Activate(s->inSnapshot, -1.0f);
        }
      }
    }
  }
  MusicPlayer* p0 = g_players[0];
  // A player that is neither playing nor loading has nothing left to do. The running request is
  // dropped with it, so the next one in the queue can begin.
  if (p0 && !p0->playing && !MusicPlayer_IsPending(p0) && !p0->startPending) {
    FreePlayer(0);
    CompleteRequest();
  }
}

// ---- saved games -------------------------------------------------------------------------

void Music_Save(ChunkWriter* w) {
  // Music_Load reads these fields in the same order, so a change here needs the same change there
  // and a new version number.
  ChunkWriter_WriteU8(w, 4);
  for (MusicPlayer* p : g_players) {
    ChunkWriter_WriteU8(w, p ? 1 : 0);
    if (!p) continue;
    ChunkWriter_WriteU8(w, 1);
    ChunkWriter_WriteF32(w, MusicPlayer_Position(p));
    ChunkWriter_WriteU8(w, p->track ? 1 : 0);
    if (p->track) ChunkWriter_WriteU32(w, p->track->id);
    ChunkWriter_WriteU8(w, p->looping);
    // A player still waiting to start after a restore counts as playing, so saving again at that
    // point doesn't lose it.
    ChunkWriter_WriteU8(w, p->playing || p->startPending);
    for (float v : p->layerVolumes) ChunkWriter_WriteF32(w, v);
    ChunkWriter_WriteU8(w, p->nextState != 0);
    if (p->nextState != 0) {
      ChunkWriter_WriteF32(w, p->nextStart);
      ChunkWriter_WriteU8(w, p->loopPending);
    }
  }
  ChunkWriter_WriteU8(w, g_current ? 1 : 0);
  if (g_current) {
    ChunkWriter_WriteU8(w, g_current->started);
    ChunkWriter_WriteU32(w, g_current->stateId);
    ChunkWriter_WriteF32(w, g_current->elapsed);
  }
  ChunkWriter_WriteU32(w, g_queueCount);
  for (MusicRequest* q = g_queueHead; q; q = q->next) ChunkWriter_WriteU32(w, q->stateId);
  ChunkWriter_WriteU32(w, 0);
  ChunkWriter_WriteU32(w, g_zone);
  if (LogicGraph* g = static_cast<LogicGraph*>(MusicGraphTable_Find(g_zone))) {
    ChunkWriter_WriteU32(w, 0);
    g->Save(w);
    ChunkWriter_WriteCString(w, "");
  }
}

bool Music_Load(ChunkReader* r) {
  // Set before anything else so that Music_Update leaves the partly built players alone. Each
  // failing exit sets it back to 0, otherwise the music would stay frozen.
  g_restoreStep = 1;
  Music_StopAll();
  uint8_t version = ChunkBody_U8(r);
  if (!ChunkBody_Ok(r) || version > 4) {
    Console_PrintfNarrow("Music: saved music version %u refused", unsigned(version));
    g_restoreStep = 0;
    return false;
  }
  for (uint32_t slot = 0; slot < 2; ++slot) {
    if (!ChunkBody_U8(r)) continue;
    MusicPlayer* p = new MusicPlayer;
    g_players[slot] = p;
    if (ChunkBody_U8(r) != 1) continue;
    // Holds the saved position only until RestoreStep opens the voices there.
    p->nextBarLine = ReadF32(r);
    // An id that no longer matches a track gives a null track; RestoreStep opens no voices for
    // such a player.
    if (ChunkBody_U8(r)) p->track = Music_FindTrack(ChunkBody_U32(r));
    p->looping = ChunkBody_U8(r) != 0;
    p->startPending = ChunkBody_U8(r) != 0;
    for (float& v : p->layerVolumes) v = ReadF32(r);
    if (ChunkBody_U8(r)) {
      // State 1 even if the set was ready when saved, because its voices have to be opened and
      // loaded again.
      p->nextState = 1;
      p->nextStart = ReadF32(r);
      p->loopPending = ChunkBody_U8(r) != 0;
    }
  }
  if (ChunkBody_U8(r)) {
    g_current = new MusicRequest;
    g_current->started = ChunkBody_U8(r) != 0;
    g_current->stateId = ChunkBody_U32(r);
    g_current->elapsed = ReadF32(r);
  }
  uint32_t queued = 0;
  if (!ChunkBody_ReadCount(r, 4, &queued, "saved music queue larger than the chunk; refused")) {
    g_restoreStep = 0;
    Music_StopAll();
    return false;
  }
  for (uint32_t i = 0; i < queued; ++i) {
    const uint32_t id = ChunkBody_U32(r);
    // Ids beyond the queue's limit are still read, which keeps the fields after them aligned.
    if (g_queueCount < kMusicQueueMax) Append(id);
  }
  if (ChunkBody_U32(r) == 0 && ChunkBody_Ok(r)) {
    g_zone = ChunkBody_U32(r);
    // The graph's data comes last in the record, so leaving it unread when the zone has no graph
    // disturbs nothing after it.
    if (LogicGraph* g = static_cast<LogicGraph*>(MusicGraphTable_Find(g_zone))) {
      if (ChunkBody_U32(r) == 0) {
        g->Load(r);
        ChunkReader_SkipString(r);
      }
    }
  }
  // A short record shows up only here for most fields; everything built so far is thrown away
  // instead of being played half restored.
  if (!ChunkBody_Ok(r)) {
    g_restoreStep = 0;
    Music_StopAll();
    return false;
  }
  g_restoreStep = 2;
  if (Sound_Trace())
    Console_PrintfNarrow("Sound.Trace: music restored: %u players, request 0x%08X, %u queued, zone 0x%08X",
                         unsigned((g_players[0] ? 1 : 0) + (g_players[1] ? 1 : 0)), g_current ? g_current->stateId : 0u,
                         unsigned(g_queueCount), g_zone);
  return true;
}

// ---- inspection ------------------------------------------------------------------------

MusicPlayer* Music_Player(uint32_t slot) { return slot < 2 ? g_players[slot] : nullptr; }
const MusicRequest* Music_CurrentRequest() { return g_current; }
uint32_t Music_QueueCount() { return g_queueCount; }
// Index 0 is the next request to run, not the current one; an index past the end gives 0.
uint32_t Music_QueuedState(uint32_t index) {
  MusicRequest* q = g_queueHead;
  for (uint32_t i = 0; q && i < index; ++i) q = q->next;
  return q ? q->stateId : 0;
}
int32_t Music_PauseDepth() { return g_pauseDepth; }
int32_t Music_RestoreStep() { return g_restoreStep; }
