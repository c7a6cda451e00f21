/*
 * Plays sound events and single dialogue lines and runs the subtitle that goes with them. Triggers
 * and messages fill two slot tables in one shared state: event instances, which own a player and
 * may step through several variants, and players for single lines. SoundEvent_Update moves each
 * player through intro, line and outro, frees finished entries that nobody holds, then routes the
 * queued replies. Slot players count their ids from 0 and instances from 50, so one handle can
 * name either. The subtitle is set when a line's voice begins and is drawn by a separate step.
 */
#include "audio/events/sound_events.h"

#include <cstring>
#include <new>

#include "app/console.h"
#include "audio/core/sound_system.h"
#include "audio/data/dialogue_tables.h"
#include "audio/device/audio_device.h"
#include "audio/device/device_voice.h"
#include "audio/device/stream_voice.h"
#include "audio/voices/sound_def.h"
#include "audio/voices/sound_mix.h"
#include "audio/voices/sound_voice.h"
#include "animation/face/face_anim_set.h"
#include "foundation/streams/chunk_stream.h"
#include "foundation/time/clock.h"
#include "foundation/time/random.h"
#include "network/base/net_message.h"
#include "resources/services/audio_mixer.h"

namespace {
constexpr uint32_t kSubtitleUnits = 512;
// When this many replies wait for the next update, further ones are dropped.
constexpr uint32_t kQueuedMessages = 32;
constexpr float kSubtitleMinimum = 2.5f;

// text holds the whole subtitle and part what the latest draw step chose from it. line tells whose
// subtitle it is, so that a stopping player clears only its own line's text.
struct SubtitleState {
  const DialogueLine* line = nullptr;
  char16_t text[kSubtitleUnits] = {};
  uint32_t length = 0;
  bool separators = false;
  bool fromLength = false;
  float elapsed = 0.0f;
  float duration = 0.0f;
  char16_t part[256] = {};
};

// The slots own their entries, and the queue owns its messages until they are routed or freed.
struct EventsState {
  SoundEventInstance* instances[kSoundEventInstances] = {};
  DialoguePlayer* players[kDialoguePlayers] = {};
  SubtitleState subtitle;
  NetMessage* queue[kQueuedMessages] = {};
  uint32_t queued = 0;
  void (*subtitleHook)(const char16_t*) = nullptr;
  SpeakerPositionHook positionHook = nullptr;
};
// Built at the first call, so a hook can be set however early without depending on the order of
// static initialisation.
EventsState& S() {
  static EventsState s;
  return s;
}

void TraceText(const char* what, uint32_t id, const char16_t* text) {
  if (!Sound_Trace()) return;
  char narrow[600];
  uint32_t n = 0;
  // Stops at 599 characters to leave room for the closing zero; units from 128 up print as '?'.
  for (; text && text[n] && n + 1 < sizeof narrow; ++n) narrow[n] = text[n] < 128 ? char(text[n]) : '?';
  narrow[n] = 0;
  Console_PrintfNarrow("Sound.Trace: %s 0x%08X \"%s\"", what, id, narrow);
}

// Both id 0 and an unknown id fall back to the default type. The result is still null when the
// default itself is absent, so callers test it.
DialogueLineType* LineType(uint32_t id) {
  DialogueLineType* t = DialogueLineType_Find(id ? id : DialogueDefaultId());
  return t ? t : DialogueLineType_Find(DialogueDefaultId());
}
bool Positional(const DialogueLineType* t) { return t && !(t->flags & kLineTypeNonPositional); }

// Tells the GUID (not 999) how its line went: message 175 {value, code}.
void Tell(uint32_t guid, uint32_t value, int32_t code) {
  if (guid == kSpeakerNone) return;
  EventsState& s = S();
  if (s.queued >= kQueuedMessages) return;
  uint8_t payload[8];
  std::memcpy(payload, &value, 4);
  std::memcpy(payload + 4, &code, 4);
  NetMessage* m = NetMessage_Alloc(kDialogueReplyMessage, sizeof payload, 0, payload);
  if (!m) return;
  m->destination = guid;
  m->target = kSpeakerNone;
  if (guid < kNetDestFirstEntity) {  // an id below the entity range is no addressee
    NetMessage_Free(m);
    return;
  }
  // Queued rather than routed here, since Tell runs while the slots are being walked and before
  // the player it speaks for is destroyed.
  s.queue[s.queued++] = m;
}

// A position set on the player wins over the speaker's. False means that no place is known, which
// keeps a positional sound or line from starting.
bool SpeakerPosition(const DialoguePlayer* p, Vec3* out) {
  if (p->hasPosition) {
    *out = p->position;
    return true;
  }
  if (p->speaker != kSpeakerNone && S().positionHook) return S().positionHook(p->speaker, out);
  return false;
}

void PlaySound(DialoguePlayer* p, uint32_t soundId) {
  // Reset first, so that each early return leaves no stale voice behind.
  p->soundVoice = -1;
  if (!soundId) return;
  SoundDef* def = SoundDef_Find(soundId);
  if (!def) return;
  Vec3 at{};
  const bool has = SpeakerPosition(p, &at);
  // A positional type without a place plays nothing, while a non-positional type goes on with a
  // null position.
  if (Positional(LineType(p->lineTypeId)) && !has) return;
  Sound_Play(def, &p->soundVoice, has ? &at : nullptr, 1.0f, kSpeakerNone);
}

void StopLipSync(const DialoguePlayer* p, const DialogueLine* line);

// Silences the player but leaves its state, subtitle timer and mix snapshot alone, so UpdatePlayer
// can use it between phases. DestroyPlayer is the full end.
void StopPlayer(DialoguePlayer* p) {
  const DialogueLine* line = DialogueLine_Find(p->lineId);
  StopLipSync(p, line);
  if (p->voice != -1) AudioDevice_StopVoice(p->voice);
  if (p->soundVoice != -1) Sound_StopVoice(&p->soundVoice, -1.0f, 1);
  p->voice = p->soundVoice = -1;
  // Compared by line, so another line's subtitle that has since replaced this one stays on screen.
  if (line && S().subtitle.line == line) SoundSubtitle_Clear();
}

// Neither empties the slot nor sends a reply: callers tell the asker first, while the player's
// fields can still be read, and null the slot afterwards.
void DestroyPlayer(DialoguePlayer* p) {
  if (!p) return;
  // The flag pairs each activation with one deactivation, so a player that never reached its start
  // actions does not switch off a snapshot.
  if (p->snapshotActive) {
    if (const DialogueLineType* t = LineType(p->lineTypeId))
      AudioMixer_Get()->SoundMix_Deactivate(t->snapshotId, -1.0f);
    p->snapshotActive = false;
  }
  StopPlayer(p);
  delete p;
}

// Starts only the intro. UpdatePlayer makes the line's voice once the intro sound is over, or at
// its next call when there is none. A fixed position must be set before this call, because the
// intro is placed from it.
void StartPlayer(DialoguePlayer* p, uint32_t lineId, uint32_t speaker, uint32_t type) {
  p->lineId = lineId;
  p->speaker = speaker;
  p->lineTypeId = type;
  StopPlayer(p);
  const DialogueLineType* t = LineType(type);
  PlaySound(p, t ? t->introSound : 0);
  p->state = kPlayerIntro;
}

// The line's voice: made and started, its start actions wait for the
// voice to really begin.
// A line's level: its type's volume in its category's mix (the master
// volume without one), so the mute and the snapshots reach speech too.
float LineVolume(const DialogueLineType* t) { return t->volume * SoundCategory_Level(SoundCategory_Find(t->categoryId)); }

// The sends a playing line follows: its level, its reverb send (type bit 5
// with a category that sends) and its category's environment send.
void RefreshLineSends(DeviceVoice* v, const DialogueLineType* t) {
  const SoundCategory* c = SoundCategory_Find(t->categoryId);
  v->volume = LineVolume(t);
  // The send is a switch, fully on or off; the category's amount only decides whether it is on.
  v->reverbSend = (t->flags & kLineTypeReverbSend) && SoundCategory_ReverbSend(c) != 0.0f ? 1.0f : 0.0f;
  v->environmentSend = SoundCategory_EnvironmentSend(c);
}

void PlayLineVoice(DialoguePlayer* p) {
  const DialogueLine* line = DialogueLine_Find(p->lineId);
  const DialogueLineType* t = LineType(p->lineTypeId ? p->lineTypeId : (line ? line->lineTypeId : 0));
  // Storage follows the line's own type even when the player was given another type, so such an
  // override changes the level and flags but not whether the line streams.
  DialogueStorage* storage = DialogueStorage_Find(line ? line->lineTypeId : 0);
  if (!storage) storage = DialogueStorage_Find(DialogueDefaultId());
  if (!line || !t) return;
  Vec3 at{};
  const bool has = SpeakerPosition(p, &at);
  // The voice stays -1 here, and the next update goes on to the outro.
  if (Positional(t) && !has) return;
  const bool positioned = Positional(t) && has;
  if (storage && storage->streamed)
    p->voice = AudioDevice_CreateStreamVoice(line->streamId, positioned, false, 0.0f, t->effectChainId);
  else p->voice = AudioDevice_CreateVoice(line->streamId, positioned, 0, t->effectChainId);
  if (Sound_Trace()) {
    Console_PrintfNarrow("Sound.Trace: line 0x%08X plays 0x%08X (voice %d)", line->id, line->streamId, p->voice);
    if (positioned)
      Console_PrintfNarrow("Sound.Trace: line 0x%08X placed at %.2f %.2f %.2f (speaker %u)", line->id, double(at.x),
                           double(at.y), double(at.z), p->speaker);
  }
  DeviceVoice* v = AudioDevice_GetVoice(p->voice);
  if (!v || AudioDevice_Lost()) return;
  const SoundCategory* c = SoundCategory_Find(t->categoryId);
  RefreshLineSends(v, t);
  // These choices are made once, before the start. The level and the sends are refreshed again on
  // each update while the line plays.
  if (!v->IsPlaying()) {
    const bool placedLine = !(t->flags & kLineTypeNonPositional) && has;
    v->obstructionTests = placedLine && (t->flags & kLineTypeObstruction) && SoundCategory_AllowsObstruction(c);
    v->distanceMuffling = placedLine && (t->flags & kLineTypeMuffling) && SoundCategory_AllowsMuffling(c);
    v->duckSource = (t->flags & kLineTypeDuckSource) && SoundMix_TopDucks();
    v->followsTimeScale = !SoundCategory_IgnoresPause(c);
  }
  v->placed = true;
  if (positioned) {
    v->positionMode = 0;
    v->positional = true;
    // Placed before Start, so the first audible moment already comes from the speaker's position.
    DeviceVoice_SetPosition(v, at);
    v->minDistance = t->minDistance;
    v->maxDistance = t->maxDistance;
    v->shape = 1;
  } else {
    v->positionMode = 1;
    v->positional = false;
  }
  v->Start();
  p->startPending = true;
}

// The speaker's face plays the line's lip sync while the line's voice
// runs; the line's stop takes it off again.
void StartLipSync(const DialoguePlayer* p, const DialogueLine* line) {
  if (p->speaker == kSpeakerNone || !line->lipSyncId) return;
  FaceAnimSet* face = FaceAnimSet_FindById(p->speaker);
  if (!face) return;
  FaceAnimInstance* sync = FaceAnimSet_FindInstance(face, line->lipSyncId);
  if (!sync) {
    if (!FaceAnimSet_GetOrCreateInstance(face, line->lipSyncId, false)) return;
    // The create call only tells success, so the instance is looked up again to tie it to the
    // voice. A lip sync found already on the face is left as it is.
    sync = FaceAnimSet_FindInstance(face, line->lipSyncId);
    if (!sync) return;
    sync->time = 0.0f;
    sync->voiceHandle = p->voice;
    sync->soundParam = line->streamId;
    sync->looping = false;
  }
}

void StopLipSync(const DialoguePlayer* p, const DialogueLine* line) {
  // StopPlayer calls this at each phase change, also for players whose line is unknown or was
  // never lip synced, hence the tests.
  if (p->speaker == kSpeakerNone || !line || !line->lipSyncId) return;
  if (FaceAnimSet* face = FaceAnimSet_FindById(p->speaker)) FaceAnimSet_RemoveInstance(face, line->lipSyncId);
}

void RunStartActions(DialoguePlayer* p) {
  // Cleared first, so the actions run once for each started voice, even when the line or type is
  // missing.
  p->startPending = false;
  const DialogueLine* line = DialogueLine_Find(p->lineId);
  const DialogueLineType* t = LineType(p->lineTypeId);
  if (!line || !t) return;
  // The line's showSubtitle overrides a type that hides subtitles.
  if ((!(t->flags & kLineTypeHideSubtitles) || line->showSubtitle) && line->subtitle && line->subtitle[0]) {
    float duration = line->subtitleDuration;
    const bool fromLength = (t->flags & kLineTypeSubtitleFromLength) != 0;
    if (fromLength) {
      // Twelve characters a second, at least one second: 60 characters give 5 s, 6 give 0.5 and so
      // 1 s. The timer keeps the player active for that long even if its sounds end sooner.
      // SoundSubtitle_Show applies its own minimum of 2.5 s to the displayed duration.
      duration = float(line->subtitleLength) / 12.0f;
      if (duration < 1.0f) duration = 1.0f;
      p->subtitleTimer = duration;
    }
    SoundSubtitle_Show(line, duration, fromLength);
  }
  StartLipSync(p, line);
  if (t->snapshotId && !p->snapshotActive) {
    AudioMixer_Get()->SoundMix_Activate(t->snapshotId, -1.0f);
    p->snapshotActive = true;
  }
}

void UpdatePlayer(DialoguePlayer* p) {
  // Counted before the idle test, since a player whose sounds are over stays active until this
  // timer runs out.
  if (p->subtitleTimer > 0.0f) p->subtitleTimer -= GameClock_Step();
  if (p->state == kPlayerIdle) return;
  const DialogueLineType* t = LineType(p->lineTypeId);
  if (Positional(t)) {
    Vec3 at{};
    // A speaker that vanishes cuts the line at once, without an outro; the idle state lets the
    // owner free the player.
    if (!SpeakerPosition(p, &at)) {
      StopPlayer(p);
      p->state = kPlayerIdle;
      return;
    }
    if (DeviceVoice* v = AudioDevice_GetVoice(p->voice)) DeviceVoice_SetPosition(v, at);
    if (p->soundVoice != -1) Sound_SetVoicePosition(p->soundVoice, at);
  }
  switch (p->state) {
    case kPlayerIntro:
      if (p->soundVoice != -1 && Sound_IsVoicePlaying(p->soundVoice)) return;
      StopPlayer(p);
      // The start sound plays alongside the line's voice, not before it. StopPlayer comes first
      // because PlaySound overwrites the old voice handle without stopping it.
      PlaySound(p, t ? t->startSound : 0);
      PlayLineVoice(p);
      p->state = kPlayerLine;
      return;
    case kPlayerLine: {
      DeviceVoice* v = AudioDevice_GetVoice(p->voice);
      if (v && v->IsPlaying()) {
        // Subtitle, lip sync and snapshot wait for the first update that finds the voice playing
        // and no longer pending, so they do not run ahead of the speech.
        if (!v->IsPending() && p->startPending) RunStartActions(p);
        if (t) RefreshLineSends(v, t);
        return;
      }
      // Reached when the voice has ended and also when none could be made, so a line without sound
      // still passes through its outro.
      StopPlayer(p);
      PlaySound(p, t ? t->outroSound : 0);
      p->state = kPlayerOutro;
      return;
    }
    case kPlayerOutro:
      if (p->soundVoice != -1 && Sound_IsVoicePlaying(p->soundVoice)) return;
      StopPlayer(p);
      p->state = kPlayerIdle;
      return;
    // The restored fields are already in place, so this repeats what StartPlayer does after
    // setting them.
    case kPlayerRestored:
      StopPlayer(p);
      PlaySound(p, t ? t->introSound : 0);
      p->state = kPlayerIntro;
      return;
    default:
      p->state = kPlayerIdle;
  }
}

bool PlayerActive(const DialoguePlayer* p) { return p && (p->subtitleTimer > 0.0f || p->state != kPlayerIdle); }

int32_t FreePlayerSlot() {
  for (uint32_t i = 0; i < kDialoguePlayers; ++i)
    if (!S().players[i]) return int32_t(i);
  return -1;
}

int32_t FreeId(bool instances) {
  EventsState& s = S();
  // Gives the smallest free id: with 50, 51 and 53 in use the next instance gets 52. Freed ids are
  // used again, which is why Stop and Release set the caller's handle to -1.
  for (int32_t id = instances ? 50 : 0;; ++id) {
    bool used = false;
    if (instances) {
      for (SoundEventInstance* in : s.instances) used = used || (in && in->id == id);
    } else {
      for (DialoguePlayer* p : s.players) used = used || (p && p->id == id);
    }
    if (!used) return id;
  }
}

DialoguePlayer* NewPlayer(uint32_t* slot) {
  const int32_t i = FreePlayerSlot();
  if (i < 0) return nullptr;
  DialoguePlayer* p = new (std::nothrow) DialoguePlayer;
  if (!p) return nullptr;
  p->id = FreeId(false);
  S().players[i] = p;
  if (slot) *slot = uint32_t(i);
  return p;
}

// Releases the variant only while playing, since UpdateInstance has already released it before the
// state turns to waiting. Nulling the player makes the second destroy do nothing; that one serves
// instances in the other states.
void DestroyInstance(SoundEventInstance* in) {
  if (!in) return;
  if (in->state == kInstancePlaying) {
    SoundEvent_ReleaseVariant(SoundEvent_Find(in->eventId), in->variant);
    DestroyPlayer(in->player);
    in->player = nullptr;
  }
  DestroyPlayer(in->player);
  delete in->map;
  delete in;
}

bool InstanceSpeaks(const SoundEventInstance* in, uint32_t guid) {
  // With a map only its GUIDs count, and the instance's own speaker is ignored.
  if (in->map) {
    for (uint32_t k = 0; k < in->map->count; ++k)
      if (in->map->pairs[k].guid == guid) return true;
    return false;
  }
  return in->speaker == guid;
}

// True: the line of priority p may speak for S (what it interrupts is gone).
bool InterruptSpeaker(uint32_t priority, uint32_t speaker) {
  // Instances are searched before players, and the first match decides. An equal priority
  // interrupts: against a running 100, a new 100 wins and a 99 is refused. Entries with no speaker
  // match each other as well, so such lines compete like those of one speaker.
  EventsState& s = S();
  for (SoundEventInstance*& in : s.instances) {
    if (!in || !InstanceSpeaks(in, speaker)) continue;
    const SoundEventDef* e = SoundEvent_Find(in->eventId);
    // An instance whose event definition is gone cannot refuse and is simply destroyed.
    if (e && priority < e->priority) return false;
    DestroyInstance(in);
    in = nullptr;
    return true;
  }
  for (DialoguePlayer*& p : s.players) {
    if (!p || p->speaker != speaker) continue;
    if (priority < p->priority) return false;
    // Told before the destroy, because the reply fields live in the player.
    Tell(p->replyGuid, p->replyValue, kDialogueInterrupted);
    DestroyPlayer(p);
    p = nullptr;
    return true;
  }
  return true;
}

void StartNextLine(SoundEventInstance* in) {
  if (in->player) return;
  SoundEventDef* e = SoundEvent_Find(in->eventId);
  if (!e) {
    in->state = kInstanceDone;
    return;
  }
  int32_t index;
  if (in->variant < 0) {
    index = SoundEvent_ChooseVariant(e);
  } else {
    // Mode 0 goes on in order; other modes end after one variant. With 3 variants in mode 0,
    // variant 1 leads to 2, and variant 2 to 3, which is out of range and ends the instance.
    index = e->mode == 0 ? in->variant + 1 : int32_t(e->variantCount);
    if (uint32_t(index) >= e->variantCount) index = -1;
  }
  if (index < 0) {
    in->state = kInstanceDone;
    return;
  }
  // An instance's player lives in the instance, not in a player slot.
  DialoguePlayer* p = new (std::nothrow) DialoguePlayer;
  if (!p) {
    in->state = kInstanceDone;
    return;
  }
  p->id = in->id;
  const SoundEventVariant& v = e->variants[index];
  uint32_t speaker = in->speaker;
  if (in->map) {
    const DialogueLine* line = DialogueLine_Find(v.lineId);
    // The loop does not stop at a match, so the last pair with the line's speakerId and a real
    // GUID wins. Without a match the instance's own speaker talks.
    for (uint32_t k = 0; line && k < in->map->count; ++k)
      if (in->map->pairs[k].speakerId == line->speakerId && in->map->pairs[k].guid != kSpeakerNone)
        speaker = in->map->pairs[k].guid;
  }
  // Copied before StartPlayer, which already places the intro sound.
  p->position = in->position;
  p->hasPosition = in->hasPosition;
  p->priority = e->priority;
  StartPlayer(p, v.lineId, speaker, e->lineTypeId);
  in->player = p;
  in->state = kInstancePlaying;
  // Kept for the later release of the variant and as the base for the next index.
  in->variant = index;
}

void UpdateInstance(SoundEventInstance* in) {
  if (in->state == kInstanceWaiting) {
    // Delays and pauses run on the frame clock, while the players' subtitle timers run on the game
    // clock's step.
    in->timer -= FrameClock_Get().frameDelta;
    if (in->timer <= 0.0f) {
      in->timer = 0.0f;
      StartNextLine(in);
    }
    return;
  }
  if (in->state != kInstancePlaying) return;
  if (!in->player) {
    in->state = kInstanceDone;
    return;
  }
  UpdatePlayer(in->player);
  if (in->player->subtitleTimer > 0.0f || in->player->state != kPlayerIdle) return;
  DestroyPlayer(in->player);
  in->player = nullptr;
  const SoundEventDef* e = SoundEvent_Find(in->eventId);
  // Released at the end of each line, not of the whole event, so a waiting instance holds no
  // variant.
  SoundEvent_ReleaseVariant(e, in->variant);
  if (e && e->mode == 0 && in->variant >= 0 && uint32_t(in->variant) < e->variantCount) {
    in->state = kInstanceWaiting;
    // The pause belongs to the variant just played. The last one is followed by its pause too;
    // StartNextLine then finds nothing left and ends the instance.
    in->timer = e->variants[in->variant].pause;
  } else {
    in->state = kInstanceDone;
  }
}

DialoguePlayer* PlayerOf(int32_t id) {
  for (DialoguePlayer* p : S().players)
    if (p && p->id == id) return p;
  return nullptr;
}
int32_t InstanceSlotOf(int32_t id) {
  for (uint32_t i = 0; i < kSoundEventInstances; ++i)
    if (S().instances[i] && S().instances[i]->id == id) return int32_t(i);
  return -1;
}

void StopFirstPlayerOf(uint32_t lineId) {
  // Only slot players are searched and only the first match stops, so a second player with the
  // same line goes on.
  for (DialoguePlayer*& p : S().players)
    if (p && p->lineId == lineId) {
      Tell(p->replyGuid, p->replyValue, kDialogueEnded);
      DestroyPlayer(p);
      p = nullptr;
      return;
    }
}

uint32_t ReadU32(const uint8_t* p) {
  uint32_t v;
  // Copied by bytes, as the payload's fields need not be aligned.
  std::memcpy(&v, p, 4);
  return v;
}
}  // namespace

SpeakerMap::~SpeakerMap() { delete[] pairs; }

void SoundEvent_Trigger(SoundEventDef* e, uint32_t, uint32_t speaker, const Vec3* position, int32_t* handle) {
  // Set first, so that each refusal below leaves the caller with no handle.
  if (handle) *handle = -1;
  if (!e) return;
  AudioTablesScope lock;
  const float now = GameClock_Time();
  // A last time of 0 means not triggered yet. With a retrigger of 5, a trigger at 12 after one at
  // 10 is refused.
  if (e->lastTriggerTime != 0.0f && now - e->lastTriggerTime < e->retrigger) return;
  if (e->chance != 100) {
    // The roll runs from 1 to 100, so a chance of 30 passes on 1 to 30 and a chance of 0 does not
    // pass. At 100 no random number is drawn.
    const uint32_t roll = (Random_Next() >> 1) % 100u + 1u;
    if (roll > e->chance) return;
  }
  if (e->variantCount == 0) return;
  // Comes before the slot search, so an instance that is interrupted here frees a slot for the new
  // one.
  if (!InterruptSpeaker(e->priority, speaker)) return;
  EventsState& s = S();
  int32_t slot = -1;
  for (uint32_t i = 0; i < kSoundEventInstances && slot < 0; ++i)
    if (!s.instances[i]) slot = int32_t(i);
  if (slot < 0) return;
  SoundEventInstance* in = new (std::nothrow) SoundEventInstance;
  if (!in) return;
  in->id = FreeId(true);
  s.instances[slot] = in;
  in->eventId = e->hash;
  in->speaker = speaker;
  if (position) {
    in->position = *position;
    in->hasPosition = true;
  }
  // Set only once an instance exists, so a refused trigger does not start the retrigger interval.
  e->lastTriggerTime = now;
  if (e->maxDelay > 0.0f) {
    // Dropping one bit leaves 31, scaled to the range 0 to 1. With delays of 2 to 6, r = 0.25
    // gives 3.
    const float r = float(Random_Next() >> 1) * (1.0f / 2147483648.0f);
    in->timer = e->minDelay + r * (e->maxDelay - e->minDelay);
    in->state = kInstanceWaiting;
  } else {
    StartNextLine(in);
  }
  // With a handle the instance stays in its slot even when done, until the caller stops or
  // releases it. Without one SoundEvent_Update frees it at its end.
  if (handle) *handle = in->id;
  else in->selfReleasing = true;
}

// Failures are told to replyGuid at once by code. After a successful start the reply comes later,
// when the player ends, is stopped or is interrupted.
void Dialogue_PlayLine(const DialogueLine* line, uint32_t lineId, uint32_t speaker, uint32_t replyGuid,
                       uint32_t replyValue, uint32_t priority, uint32_t lineTypeId) {
  if (!line) {
    Tell(replyGuid, replyValue, kDialogueNotPlayed);
    return;
  }
  if (!InterruptSpeaker(priority & 0xFF, speaker)) {
    Tell(replyGuid, replyValue, kDialogueRefused);
    return;
  }
  DialoguePlayer* p = NewPlayer(nullptr);
  if (!p) {
    Tell(replyGuid, replyValue, kDialogueNotPlayed);
    return;
  }
  StartPlayer(p, lineId ? lineId : line->id, speaker, lineTypeId ? lineTypeId : DialogueDefaultId());
  // Only the low eight bits count, here and in the interrupt test above, so 261 acts as 5.
  p->priority = priority & 0xFF;
  p->replyValue = replyValue;
  p->replyGuid = replyGuid;
  // No handle is given out, so the player has to free itself when it ends.
  p->selfReleasing = true;
}

void SoundEventHandle_Stop(int32_t* handle) {
  if (!handle || *handle == -1) return;
  EventsState& s = S();
  const int32_t slot = InstanceSlotOf(*handle);
  if (slot >= 0) {
    DestroyInstance(s.instances[slot]);
    s.instances[slot] = nullptr;
  } else {
    for (DialoguePlayer*& p : s.players)
      if (p && p->id == *handle) {
        // Only slot players carry an asker, so stopping an instance sends no reply.
        Tell(p->replyGuid, p->replyValue, kDialogueEnded);
        DestroyPlayer(p);
        p = nullptr;
      }
  }
  *handle = -1;
}

// Gives up the handle without stopping the sound: it plays on, and SoundEvent_Update frees the
// entry when it is over.
void SoundEventHandle_Release(int32_t* handle) {
  if (!handle || *handle == -1) return;
  const int32_t slot = InstanceSlotOf(*handle);
  if (slot >= 0) S().instances[slot]->selfReleasing = true;
  else if (DialoguePlayer* p = PlayerOf(*handle)) p->selfReleasing = true;
  *handle = -1;
}

bool SoundEvent_IsPlaying(int32_t id) {
  if (id == -1) return false;
  const int32_t slot = InstanceSlotOf(id);
  // An instance waiting for its delay or for a pause between lines counts as playing.
  if (slot >= 0) return S().instances[slot]->state != kInstanceDone;
  if (id >= 50) return false;
  return PlayerActive(PlayerOf(id));
}

void SoundEvent_SetPosition(int32_t id, const Vec3& position) {
  const int32_t slot = InstanceSlotOf(id);
  if (slot >= 0) {
    SoundEventInstance* in = S().instances[slot];
    // Stored on the instance as well as on its player, because each later line takes its position
    // from the instance. From then on it overrides the speaker's own place.
    in->position = position;
    in->hasPosition = true;
    if (in->player) {
      in->player->position = position;
      in->player->hasPosition = true;
    }
  } else if (DialoguePlayer* p = id < 50 ? PlayerOf(id) : nullptr) {
    p->position = position;
    p->hasPosition = true;
  }
}

uint32_t SoundEvent_InstanceEvent(int32_t id) {
  const int32_t slot = InstanceSlotOf(id);
  return slot >= 0 ? S().instances[slot]->eventId : 0;
}

bool SoundEvent_SpeakerPlaying(uint32_t guid) {
  // Asks who is talking now: the current player's speaker counts, not the map, and an instance
  // between lines has no player and does not count.
  for (SoundEventInstance* in : S().instances)
    if (in && in->state != kInstanceDone && in->player && in->player->speaker == guid && PlayerActive(in->player))
      return true;
  for (DialoguePlayer* p : S().players)
    if (p && p->speaker == guid && PlayerActive(p)) return true;
  return false;
}

void SoundEvent_StopSpeaker(uint32_t guid) {
  EventsState& s = S();
  for (SoundEventInstance*& in : s.instances)
    if (in && in->player && in->player->speaker == guid) {
      // The whole instance goes, including later lines that its map gives to other speakers.
      DestroyInstance(in);
      in = nullptr;
    }
  for (DialoguePlayer*& p : s.players)
    if (p && p->speaker == guid) {
      Tell(p->replyGuid, p->replyValue, kDialogueEnded);
      DestroyPlayer(p);
      p = nullptr;
    }
}

void SoundEvent_StopAll() {
  EventsState& s = S();
  for (SoundEventInstance*& in : s.instances) {
    DestroyInstance(in);
    in = nullptr;
  }
  for (DialoguePlayer*& p : s.players) {
    if (p) Tell(p->replyGuid, p->replyValue, kDialogueEnded);
    DestroyPlayer(p);
    p = nullptr;
  }
  // Stopping a player clears the subtitle only when its line is found and matches, so this takes
  // away whatever is left.
  SoundSubtitle_Clear();
  for (uint32_t i = 0; i < s.queued; ++i) NetMessage_Free(s.queue[i]);
  s.queued = 0;
}

// Forgets the entries without freeing them, so it must run only while the slots are empty;
// otherwise players and their running voices would be lost.
void SoundEvent_InitSlots() {
  EventsState& s = S();
  for (SoundEventInstance*& in : s.instances) in = nullptr;
  for (DialoguePlayer*& p : s.players) p = nullptr;
  SoundSubtitle_Clear();
}

void SoundEvent_Update() {
  EventsState& s = S();
  {
    // One scope covers both walks, so definitions and lines stay put while players use them. It
    // closes before the replies are routed.
    AudioTablesScope lock;
    for (SoundEventInstance*& in : s.instances) {
      if (!in) continue;
      UpdateInstance(in);
      if (in->state == kInstanceDone && in->selfReleasing) {
        DestroyInstance(in);
        in = nullptr;
      }
    }
    for (DialoguePlayer*& p : s.players) {
      if (!p) continue;
      UpdatePlayer(p);
      // The asker hears of the end only when both the sounds and the subtitle timer are over.
      if (p->subtitleTimer <= 0.0f && p->state == kPlayerIdle && p->selfReleasing) {
        Tell(p->replyGuid, p->replyValue, kDialogueEnded);
        DestroyPlayer(p);
        p = nullptr;
      }
    }
  }
  const uint32_t n = s.queued;
  s.queued = 0;
  for (uint32_t i = 0; i < n; ++i) NetMessage_Route(s.queue[i], true, true);
}

void SoundEvent_HandleMessage(uint32_t type, const uint8_t* p, uint32_t size, uint32_t target) {
  AudioTablesScope lock;
  switch (type) {
    case 74:
    case 75:
      // Type 75 makes the message's target the speaker and 74 uses none. Both play at priority 100
      // with nobody to answer.
      if (size < 4) return;
      if (const DialogueLine* line = DialogueLine_Find(ReadU32(p)))
        Dialogue_PlayLine(line, line->id, type == 75 ? target : kSpeakerNone, kSpeakerNone, 0, 100, 0);
      return;
    case 80:
      SoundSubtitle_Clear();
      return;
    case 202:
      // The fields used are line at 0, speaker at 4, priority at 8, line type at 16 and reply
      // value at 20; the target is the asker. An unknown line is ignored without a reply.
      if (size < 24) return;
      if (const DialogueLine* line = DialogueLine_Find(ReadU32(p)))
        Dialogue_PlayLine(line, line->id, ReadU32(p + 4), target, ReadU32(p + 20), ReadU32(p + 8), ReadU32(p + 16));
      return;
    case 209:
      if (size < 20) return;
      // Here the lookup's result is passed on even when null, so the asker is told that an unknown
      // line was not played. Line type and reply value sit at 12 and 16.
      Dialogue_PlayLine(DialogueLine_Find(ReadU32(p)), ReadU32(p), ReadU32(p + 4), target, ReadU32(p + 16),
                        ReadU32(p + 8), ReadU32(p + 12));
      return;
    case 203:
    case 210:
      if (size < 4) return;
      StopFirstPlayerOf(ReadU32(p));
      return;
    default:
      return;
  }
}

// ---- subtitles ---------------------------------------------------------------

void SoundSubtitle_Show(const DialogueLine* line, float duration, bool fromLength) {
  // Replaces whatever subtitle is showing and restarts its clock.
  SubtitleState& t = S().subtitle;
  t.line = line;
  t.fromLength = fromLength;
  t.duration = duration < kSubtitleMinimum ? kSubtitleMinimum : duration;
  t.elapsed = 0.0f;
  t.length = 0;
  t.separators = false;
  // Copies at most 511 units, leaving room for the closing zero. A null line or subtitle gives an
  // empty text. A '|' splits the text into parts that are shown one after another.
  for (; line && line->subtitle && t.length < kSubtitleUnits - 1 && line->subtitle[t.length]; ++t.length) {
    t.text[t.length] = line->subtitle[t.length];
    if (t.text[t.length] == u'|') t.separators = true;
  }
  t.text[t.length] = 0;
  TraceText("subtitle", line ? line->id : 0, t.text);
}

void SoundEvent_DropLineVoices() {
  // The states are left alone: a player in its line phase finds no voice at the next update and
  // moves on to its outro.
  for (DialoguePlayer* p : S().players) {
    if (!p || p->voice == -1) continue;
    AudioDevice_StopVoice(p->voice);
    p->voice = -1;
  }
}

void SoundSubtitle_Clear() {
  SubtitleState& t = S().subtitle;
  t.line = nullptr;
  // An empty text is what stops the draw step. The times keep their old values until
  // SoundSubtitle_Show sets them again.
  t.text[0] = 0;
  t.part[0] = 0;
  t.length = 0;
  t.separators = false;
}

const char16_t* SoundSubtitle_Text() { return S().subtitle.text; }
const char16_t* SoundSubtitle_DrawnPart() { return S().subtitle.part; }

void SoundSubtitle_Draw() { SoundSubtitle_DrawStep(GameClock_Step()); }

void SoundSubtitle_DrawStep(float seconds) {
  SubtitleState& t = S().subtitle;
  // Emptied on each step, so SoundSubtitle_DrawnPart is empty whenever nothing is drawn.
  t.part[0] = 0;
  if (!t.text[0]) return;
  t.elapsed += seconds;
  // Only subtitles timed by length run out here; others stay set until their player stops, a clear
  // message comes or a new subtitle replaces them.
  if (t.fromLength && t.elapsed >= t.duration) {
    SoundSubtitle_Clear();
    return;
  }
  if (!t.separators) {
    // part holds 256 units, so a longer text is cut at 255; each unit takes two bytes.
    const uint32_t n = t.length < 255 ? t.length : 255;
    std::memcpy(t.part, t.text, n * 2);
    t.part[n] = 0;
  } else {
    // Elapsed time picks a position in the text, and the part around it is shown. For "AB|CDE"
    // over 3 s, 2 s gives 6 * 2 / 3 = 4, the D; stepping back to the '|' and past it yields "CDE".
    // Longer parts therefore stay up longer.
    const uint32_t n = t.duration > 0.0f ? uint32_t(float(t.length) * t.elapsed / t.duration) : t.length;
    // Past the duration nothing is drawn, though the text stays set.
    if (n >= t.length) return;
    uint32_t a = n;
    while (a > 0 && t.text[a] != u'|') --a;
    while (a < t.length && t.text[a] == u'|') ++a;
    uint32_t k = 0;
    while (a + k < t.length && t.text[a + k] != u'|' && k < 255) {
      t.part[k] = t.text[a + k];
      ++k;
    }
    t.part[k] = 0;
  }
  // Called on each step with visible text, not just when the part changes.
  if (S().subtitleHook && t.part[0]) S().subtitleHook(t.part);
}

void SoundSubtitle_SetHook(void (*hook)(const char16_t*)) { S().subtitleHook = hook; }
void SoundEvent_SetSpeakerPositionHook(SpeakerPositionHook hook) { S().positionHook = hook; }

DialoguePlayer* DialoguePlayer_Slot(uint32_t slot) { return slot < kDialoguePlayers ? S().players[slot] : nullptr; }
SoundEventInstance* SoundEventInstance_Slot(uint32_t slot) {
  return slot < kSoundEventInstances ? S().instances[slot] : nullptr;
}

bool DialoguePlayer_Place(uint32_t slot, DialoguePlayer* player) {
  // An occupied slot is not overwritten. On false the player still belongs to the caller, who has
  // to delete it.
  if (slot >= kDialoguePlayers || S().players[slot] || !player) return false;
  // Ids stay unique: a clash takes the smallest free id.
  if (PlayerOf(player->id)) player->id = FreeId(false);
  S().players[slot] = player;
  return true;
}

bool SoundEventInstance_Place(uint32_t slot, SoundEventInstance* instance) {
  if (slot >= kSoundEventInstances || S().instances[slot] || !instance) return false;
  if (InstanceSlotOf(instance->id) >= 0) instance->id = FreeId(true);
  // Done after the possible new id, so the player follows its instance.
  if (instance->player) instance->player->id = instance->id;
  S().instances[slot] = instance;
  return true;
}

void DialoguePlayer_Free(uint32_t slot) {
  if (slot >= kDialoguePlayers) return;
  // DestroyPlayer accepts null, so freeing an empty slot does nothing.
  DestroyPlayer(S().players[slot]);
  S().players[slot] = nullptr;
}

void SoundEventInstance_Free(uint32_t slot) {
  if (slot >= kSoundEventInstances) return;
  DestroyInstance(S().instances[slot]);
  S().instances[slot] = nullptr;
}
