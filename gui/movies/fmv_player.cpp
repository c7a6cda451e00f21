/*
 * Plays movie files with their sound and keeps the list of live players. FmvPlayer_Open only
 * records the name, slot and language; FmvPlayer_Play then runs the whole movie inside one call
 * through Fmv_PlayBlocking, which reads, shows and paces the frames and starts and stops the
 * sound. The full-screen driver sits on top: Fmv_StartFullscreen fills g_fullscreen, and repeated
 * calls of Fmv_FullscreenStep open, play and finish the movie. Deleting a player takes it off the
 * list, which is how the update and stop steps can walk it.
 */
#include "gui/movies/fmv_player.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <new>

#include "app/app_main.h"
#include "app/command_line.h"
#include "app/console.h"
#include "app/engine.h"
#include "app/game_hooks.h"
#include "app/input/input_context.h"
#include "app/input/input_device.h"
#include "app/platform_glue/platform_glue.h"
#include "app/window.h"
#include "audio/core/sound_system.h"
#include "audio/device/audio_device.h"
#include "audio/device/device_voice.h"
#include "audio/voices/sound_mix.h"
#include "foundation/tasks/stage_list.h"
#include "foundation/text/name_hash.h"
#include "foundation/text/text_parse.h"
#include "foundation/text/text_util.h"
#include "foundation/text/utf8.h"
#include "foundation/time/clock.h"
#include "foundation/time/frame_limiter.h"
#include "game/flow/startup_load.h"
#include "gui/movies/fmv_video.h"
#include "gui/movies/ivf_reader.h"
#include "gui/movies/movie_cache.h"
#include "platform/fs.h"
#include "platform/time.h"
#include "render/core/device/render_device.h"
#include "render/core/draw2d/quad_renderer.h"
#include "render/core/draw2d/screen.h"
#include "render/core/frame/render_frame.h"
#include "resources/chunk_dispatcher.h"
#include "resources/services/audio_service.h"
#include "resources/services/audio_device_voices.h"
#include "resources/services/audio_mixer.h"
#include "resources/services/audio_music.h"
#include "resources/services/audio_sound_data.h"

namespace {
struct FmvNode {
  FmvNode* next;
  FmvNode* previous;
  FmvPlayer* player;
};
struct FmvPlayerList {
  FmvNode* head = nullptr;
  FmvNode* tail = nullptr;
  uint32_t count = 0;
};
FmvPlayerList g_players;

// The node must be in the list: a missing neighbour is taken to mean that it is the head or the
// tail. The player itself is not touched.
void FmvPlayerList_Unlink(FmvNode* n) {
  if (n->previous) n->previous->next = n->next;
  else g_players.head = n->next;
  if (n->next) n->next->previous = n->previous;
  else g_players.tail = n->previous;
  --g_players.count;
  delete n;
}

FmvNode* FmvPlayerList_Find(const FmvPlayer* p) {
  for (FmvNode* n = g_players.head; n; n = n->next)
    if (n->player == p) return n;
  return nullptr;
}

// The player the movie service hands out: the client's calls are the movie
// system's, and the player leaves the list when it is deleted.
class ListedFmvPlayer final : public FmvPlayer {
 public:
  ~ListedFmvPlayer() override {
    // A player whose node could not be allocated is deleted without ever being listed, so finding
    // none is normal here.
    if (FmvNode* n = FmvPlayerList_Find(this)) FmvPlayerList_Unlink(n);
  }
  bool Open(const char* name, int32_t slot) override {
    return FmvPlayer_Open(this, name, slot, kFmvLanguageCurrent);
  }
  void Begin() override { FmvPlayer_Play(this); }
  void Update() override {
    // FmvPlayer_Update deletes a closed player, which must not happen to this object inside its
    // own method.
    if (state != kFmvClosed) FmvPlayer_Update(this);
  }
};

// The one full-screen movie; a non-null player means that it is under way. movieName is the
// caller's pointer, not a copy, and is read when Fmv_FullscreenStep opens the movie.
struct FullscreenFmvState {
  FmvPlayer* player = nullptr;
  const char* movieName = nullptr;
  uint32_t languageIndex = 0;
  float skipAfter = -1.0f;
  bool skipRequested = false;
  bool done = false;
};
FullscreenFmvState g_fullscreen;
// The "last" fields start afresh with each playback, while playbacks and framesShown add up until
// Fmv_ResetStats.
FmvPlaybackStats g_stats;
// No real size is -1, so the first playback counts as a change of size.
int32_t g_lastBackBuffer[2] = {-1, -1};
FmvSubtitleHook g_subtitleHook = nullptr;

bool FmvHasOption(const char* name) { return CmdLine_HasOption(name, nullptr, nullptr); }

int64_t FmvNowNs() {
  const int64_t c = PlatTime_Counter(), f = PlatTime_Frequency();
  // Whole seconds and the rest are converted apart, because the full counter times 1000000000
  // could overflow 64 bits. With a frequency of 10000000, a count of 25000000 gives 2000000000 +
  // 500000000 ns.
  return (c / f) * 1000000000 + (c % f) * 1000000000 / f;
}

void FmvFinishFullscreen(bool* failed) {
  FmvPlayer* p = g_fullscreen.player;
  // The outcome has to be read before the release below, which deletes the player.
  if (failed) *failed = p->state == kFmvFailed;
  AudioMusic_Get()->Music_Resume();
  if (Game_HookAnswers().movieEnd) Game_HookAnswers().movieEnd();
  FmvPlayer_Release(p);
  g_fullscreen = FullscreenFmvState();
}

void FmvStopStep() {
  MovieCache_Clear();
  FmvPlayer_ReleaseAll();
  FmvVideo_Release();
}

void FmvInitStep() {
  // Registered under a fixed id in the engine's update list, so that listed players are updated
  // without their owners calling.
  StageList_SetFunctor(Engine_StageList(kStageListUpdate), 0x9BD14B4Eu, FunctionFunctor(&FmvPlayer_UpdateAll));
}

class RealMovieService final : public MovieService {
 public:
  bool Present() override { return true; }
  FmvPlayer* CreatePlayer() override { return FmvPlayer_Construct(); }
  FmvPlayer* FullScreenPlayer() override { return g_fullscreen.player; }
};
RealMovieService g_movieService;
}  // namespace

// ---- players ------------------------------------------------------------------

FmvPlayer* FmvPlayer_Construct() {
  ListedFmvPlayer* p = new (std::nothrow) ListedFmvPlayer();
  // The new node already points back at the tail; linking it forward waits until both allocations
  // have succeeded, so a failure leaves the list as it was.
  FmvNode* n = p ? new (std::nothrow) FmvNode{nullptr, g_players.tail, p} : nullptr;
  if (!n) {
    delete p;
    return nullptr;
  }
  if (g_players.tail) g_players.tail->next = n;
  else g_players.head = n;
  g_players.tail = n;
  ++g_players.count;
  return p;
}

void FmvPlayer_Delete(FmvPlayer* p) { delete p; }

// Refuses slot -2, a slot held by another player in states 2 to 6, and a name too long for
// movieName; each refusal leaves the player failed. The file is not looked for here. A null name
// is accepted as an empty one with hash 0, and is turned down later by Fmv_MoviePath.
bool FmvPlayer_Open(FmvPlayer* p, const char* name, int32_t textureId, uint32_t languageIndex) {
  if (textureId == -2) {
    p->state = kFmvFailed;
    return false;
  }
  for (FmvNode* n = g_players.head; n; n = n->next) {
    const FmvPlayer* o = n->player;
    if (o != p && o->state >= 2 && o->state <= 6 && o->outputSlot == textureId) {
      p->state = kFmvFailed;
      return false;
    }
  }
  const size_t len = name ? std::strlen(name) : 0;
  if (len >= sizeof p->movieName) {
    Console_PrintfNarrow("FMV: movie name of %u characters refused", uint32_t(len));
    p->state = kFmvFailed;
    return false;
  }
  // The player keeps its own copy: the caller's text may be gone by the
  // time it plays.
  if (len) std::memcpy(p->movieName, name, len);
  p->movieName[len] = 0;
  p->languageIndex = languageIndex;
  p->outputSlot = textureId;
  p->openTimeMs = EngineClock_NowMs();
  p->nameHash = name ? NameHash_Compute(name) : 0;
  p->state = kFmvOpened;
  return true;
}

void FmvPlayer_Prepare(FmvPlayer* p) {
  if (p->mixSnapshotHash != 0 && p->mixSnapshotHash != kFmvNoMixSnapshot) {
    AudioMixer* audio = AudioMixer_Get();
    audio->SoundMix_Activate(p->mixSnapshotHash, -1.0f);
    // Remembers whether the mixer really took the snapshot, so that the release deactivates only
    // what is active.
    p->mixActive = audio->SoundMix_IsActive(p->mixSnapshotHash);
  }
}

// Returns false for a player that was never opened or has failed, and true without playing again
// for one past the opened state. From the opened state it returns only when the movie is over. The
// result of the playback is not looked at: a movie whose file did not open also ends as finished,
// with no frames shown.
bool FmvPlayer_Play(FmvPlayer* p) {
  if (p->state == kFmvReady || p->state == kFmvFailed) return false;
  if (p->state != kFmvOpened) return true;
  if (!p->prepared) {
    FmvPlayer_Prepare(p);
    p->prepared = true;
  }
  Fmv_PlayBlocking(p);
  p->state = kFmvFinished;
  // The movie read the input devices itself while the caller waited, so the top context is reset
  // before the caller goes on.
  if (InputContext* top = InputContext_StackTop()) InputContext_Reset(top);
  return true;
}

void FmvPlayer_Update(FmvPlayer* p) {
  if (p->state == kFmvClosed) {
    delete p;
    return;
  }
  // The prepared flag is shared with FmvPlayer_Play: whichever comes first activates the mix
  // snapshot, and the other skips it.
  if (p->state == kFmvOpened && !p->prepared) {
    FmvPlayer_Prepare(p);
    p->prepared = true;
  }
  const FrameClock& clock = FrameClock_Get();
  // A player that follows the game clock takes its scale, or 0 while the clock is paused; another
  // keeps the scale it has.
  const float target = p->followsGameClock ? (clock.paused ? 0.0f : clock.timeScale) : p->lastTimeScale;
  if (target != p->lastTimeScale) p->lastTimeScale = target;
}

void FmvPlayer_UpdateAll() {
  // A player deleted by its update takes its node with it: the next one is
  // taken first.
  for (FmvNode* n = g_players.head; n;) {
    FmvNode* next = n->next;
    FmvPlayer_Update(n->player);
    n = next;
  }
}

// Ends the player's mix snapshot and deletes the player, so the pointer is dead afterwards. One
// already in the closed state is left to FmvPlayer_Update, which deletes it.
void FmvPlayer_Release(FmvPlayer* p) {
  if (!p) return;
  if (p->mixActive) {
    AudioMixer_Get()->SoundMix_Deactivate(p->mixSnapshotHash, -1.0f);
    p->mixActive = false;
  }
  if (p->state != kFmvClosed) {
    p->state = kFmvClosed;
    delete p;
  }
}

void FmvPlayer_ReleaseAll() {
  while (g_players.head) {
    FmvPlayer* p = g_players.head->player;
    if (p->mixActive) AudioMixer_Get()->SoundMix_Deactivate(p->mixSnapshotHash, -1.0f);
    // Cleared before the delete, so that the next Fmv_FullscreenStep finds no player and ends
    // instead of using a dead one.
    if (p == g_fullscreen.player) g_fullscreen = FullscreenFmvState();
    delete p;  // unlinks its node
  }
}

uint32_t FmvPlayer_Count() { return g_players.count; }

// ---- paths and sound ----------------------------------------------------------

bool Fmv_MoviePath(const char* name, char* path, uint32_t pathSize, char* file, uint32_t fileSize) {
  path[0] = 0;
  file[0] = 0;
  const size_t len = name ? std::strlen(name) : 0;
  if (len == 0 || len >= kFmvMovieNameChars) {
    Console_PrintfNarrow("FMV: movie name refused (%u characters)", uint32_t(len));
    return false;
  }
  char base[kFmvMovieNameChars];
  std::memcpy(base, name, len + 1);
  if (char* dot = std::strrchr(base, '.')) *dot = 0;
  char* cut = nullptr;
  for (char* c = base; *c; ++c)
    if (*c == '\\' || *c == '/') cut = c;
  const char* folder = "FMV";
  const char* stem = base;
  if (cut) {
    *cut = 0;
    stem = cut + 1;
    if (base[0]) folder = base;
  }
  // "FMV/" and ".ivf" add eight characters to the longest name, so the text is not cut here.
  char formed[kFmvMovieNameChars + 16];
  std::snprintf(formed, sizeof formed, "%s/%s.ivf", folder, stem);
  // The name may come from the remote console: the path stays inside the
  // game root.
  char confined[kFmvMovieNameChars + 16];
  if (!stem[0] || std::strlen(stem) + 1 > fileSize || !Resource_ConfineDataPath(formed, confined, sizeof confined) ||
      std::strlen(formed) + 1 > pathSize) {
    Console_PrintfNarrow("FMV: movie name \"%s\" refused: not a data path", name);
    return false;
  }
  // The confined path served only as a check; the caller gets the path as formed.
  std::memcpy(path, formed, std::strlen(formed) + 1);
  std::memcpy(file, stem, std::strlen(stem) + 1);
  return true;
}

// Prefers the sound of the current language and falls back to English when that file does not
// resolve. With "intro" and the code "de" it tries "Sounds/FMV/de/intro.wav", then settles for
// "Sounds/FMV/en/intro.wav" without checking that one.
void Fmv_SoundPath(const char* file, char* out, uint32_t outSize) {
  std::snprintf(out, outSize, "Sounds/FMV/%s/%s.wav", Language_Code(uint32_t(Language_Current())), file);
  char host[kPlatFsMaxHostPath];
  if (!PlatFs_ResolveDataPath(out, host, sizeof host, true)) std::snprintf(out, outSize, "Sounds/FMV/en/%s.wav", file);
}

// The movie's clock starts with its sound. A stream voice still opening
// on the audio side would start only at a later frame's pump, after the
// first frame's work (a window's first frame compiles its programs), and
// the stop after the last frame would cut off as much of the sound as it
// began late. The wait is bounded by real time and by a count of pumps,
// so a clock that stands still cannot hold it for ever; a voice not ready
// by then starts late, as it comes.
namespace {
void FmvSound_WaitPrepared(int32_t voice) {
  AudioDeviceVoices* voices = AudioDeviceVoices_Get();
  AudioMixer* mixer = AudioMixer_Get();
  const int64_t f = PlatTime_Frequency(), begin = PlatTime_Counter();
  const int64_t limit = f * int64_t(kFmvSoundWaitMs) / 1000;
  for (uint32_t pumps = 0; pumps < kFmvSoundWaitPumps && voices->StreamVoicePreparing(voice); ++pumps) {
    // Without an active mix there is nothing to pump, so waiting on would not bring the voice any
    // nearer.
    if (!mixer->MixActive() || PlatTime_Counter() - begin >= limit) return;
    mixer->PumpMix();
    // Sleeps about a millisecond between pumps, but not once the voice has become ready.
    if (voices->StreamVoicePreparing(voice)) PlatTime_SleepUntil(PlatTime_Counter() + f / 1000);
  }
}
}  // namespace

// Creates the movie's stream voice and sets its output and volume, but does not start it: the
// caller does that, and also stops it. Returns the device voice's handle, or -1 when the name is
// refused or no voice could be made.
int32_t FmvSound_Start(const char* movieName) {
  char path[kFmvMovieNameChars + 16], file[kFmvMovieNameChars];
  if (!Fmv_MoviePath(movieName, path, sizeof path, file, sizeof file)) return -1;
  char sound[kFmvMovieNameChars + 32];
  Fmv_SoundPath(file, sound, sizeof sound);
  AudioSoundData* audio = AudioSoundData_Get();
  // The path doubles as the sound's name, so the hash of the same string finds it when the voice
  // is created.
  audio->RegisterSoundStream(sound, sound, 0, false);
  const int32_t voice =
      AudioDeviceVoices_Get()->AudioDevice_CreateStreamVoice(NameHash_Compute(sound), false, false, 0.0f, 0);
  // Heard as music is, on the front pair in real time: a voice that nothing
  // places sends nothing to the speakers.
  if (voice != -1 && !AudioDevice_Lost())
    if (DeviceVoice* v = AudioDevice_GetVoice(voice)) Voice_PlayOnFrontPair(v);
  // The movie sound plays at its category's level as it starts (the sound
  // settings' movie category, not the player's).
  const uint32_t categoryId = SoundMixer_DefaultCategory(3) ? SoundMixer_DefaultCategory(3) : kFmvDefaultSoundCategory;
  if (voice != -1 && !AudioDevice_Lost())
    if (const SoundCategory* category = SoundCategory_Find(categoryId))
      if (DeviceVoice* v = AudioDevice_GetVoice(voice)) v->volume = category->effective;
  return voice;
}

// ---- the blocking playback -----------------------------------------------------

bool Fmv_PlayBlocking(FmvPlayer* p) {
  // Called inside a frame (a menu's movie plays from the GUI update), the
  // movie's own frames close it: a frame is opened again for the caller.
  const bool callerFrame = RenderMutex_HeldHere();
  const RenderDevice* rd = RenderDevice_Get();
  if (rd->backBufferWidth != g_lastBackBuffer[0] || rd->backBufferHeight != g_lastBackBuffer[1]) {
    g_lastBackBuffer[0] = rd->backBufferWidth;
    g_lastBackBuffer[1] = rd->backBufferHeight;
    FmvVideo_Release();
  }
  char path[kFmvMovieNameChars + 16], file[kFmvMovieNameChars];
  // With a refused name there is neither reader nor voice: the frame loop is passed over, yet the
  // playback is still counted and the clean-up still runs.
  const bool named = Fmv_MoviePath(p->movieName, path, sizeof path, file, sizeof file);
  IvfReader* reader = named ? IvfReader_Create() : nullptr;
  if (reader) IvfReader_Open(reader, path);
  AudioDeviceVoices* audio = AudioDeviceVoices_Get();
  const int32_t voice = named ? FmvSound_Start(p->movieName) : -1;
  ++g_stats.playbacks;
  g_stats.lastFrames = 0;
  g_stats.lastSkipped = g_stats.lastClosed = false;
  g_stats.lastVoice = voice;
  std::snprintf(g_stats.lastPath, sizeof g_stats.lastPath, "%s", named ? path : "");
  // Waits before t0 is taken, so the time spent opening the sound does not make the first frames
  // late.
  if (voice != -1 && !audio->DeviceShutDown()) FmvSound_WaitPrepared(voice);
  const int64_t t0 = FmvNowNs();
  const int64_t duration = reader ? reader->frameDurationNs : 0;
  int64_t deadline = t0 + duration;
  float seconds = 0.0f;
  if (reader && reader->isOpen)
    Console_PrintfNarrow("FMV: playing %s at %u frames per second, %s", path, reader->rate,
                         voice != -1 ? "with sound" : "silent");
  if (voice != -1 && !audio->DeviceShutDown()) audio->StartStreamVoice(voice);
  while (reader && IvfReader_ReadFrame(reader)) {
    // The engine's own loop stands still for the whole movie, so window messages, input devices
    // and the sound mix have to be served from here.
    Window_PumpMessages();
    Input_UpdateDevices();
    if (Sound_Running()) Sound_UpdateMixState();
    if (Window_CloseRequested()) {
      g_stats.lastClosed = true;
      break;
    }
    if (Input_IsSkipPressed()) {
      g_stats.lastSkipped = true;
      break;
    }
    // A frame without an image keeps the planes as they are, and is still drawn, counted and given
    // its time.
    if (reader->hasImage)
      FmvVideo_EnsurePlanes(reader->image.width, reader->image.height, reader->image.width, reader->image.height);
    FmvVideo_UploadPlanes(reader);
    // The time passed on was measured at the end of the previous frame, so the first frame gets 0.
    FmvVideo_DrawFrame(g_subtitleHook, p->movieName, seconds);
    ++g_stats.lastFrames;
    ++g_stats.framesShown;
    App_BlockingFrameShown(float(double(duration) / 1e9));
    // Deadlines accumulate from the start: a late frame is shown at once
    // and the ones after it catch up.
    const int64_t remaining = deadline - FmvNowNs();
    if (remaining > 0) PlatTime_SleepUntil(PlatTime_Counter() + remaining * PlatTime_Frequency() / 1000000000);
    else PlatTime_Yield();
    // At 25 frames per second the duration is 40 ms. If the third frame is done at 130 ms, its
    // deadline of 120 has passed and it does not sleep; the fourth, due at 160, has the remaining
    // 30 ms.
    deadline += duration;
    seconds = float(double(FmvNowNs() - t0) / 1e9);
  }
  if (named)
    Console_PrintfNarrow("FMV: %s %s after %u frames%s", path, reader && reader->isOpen ? "ended" : "not played",
                         g_stats.lastFrames,
                         g_stats.lastSkipped ? " (skipped)" : g_stats.lastClosed ? " (window closed)" : "");
  // A device voice: stopped on the device, which gives its stream's file
  // back (the sound layer's voices are other handles).
  if (voice != -1) {
    int32_t v = voice;
    audio->StopDeviceVoice(&v);
  }
  FmvVideo_Release();
  IvfReader_Destroy(reader);
  // If no frame was shown, the caller's frame may still be open, and a second one must not be
  // begun over it.
  if (callerFrame && !RenderMutex_HeldHere()) Render_BeginFrame();
  return true;
}

// ---- the full-screen driver -----------------------------------------------------

bool Fmv_PlayFullscreenCommand(const char16_t* argument, bool valueQuery, bool helpQuery) {
  if (valueQuery || helpQuery) {
    Console_PrintfNarrow("Play full-screen FMV <filename> : Play full-screen FMV (which blocks until skipped/completed");
    return true;
  }
  // The argument is cut in place at white space, so a name cannot contain any, and the last word
  // that is not a known option becomes the name. "intro -letterbox -skip=2" gives the name
  // "intro", fit mode 1 and skipAfter 2.
  char text[257] = {};
  if (argument) Wide_ToUtf8(argument, text, sizeof text);
  uint32_t fitMode = 2;
  bool loop = false;
  float skipAfter = -1.0f;
  char name[257] = {};
  char* at = text;
  while (*at) {
    while (*at && std::isspace(static_cast<unsigned char>(*at))) ++at;
    if (!*at) break;
    char* token = at;
    while (*at && !std::isspace(static_cast<unsigned char>(*at))) ++at;
    if (*at) *at++ = 0;
    if (String_EqualNoCase(token, "-crop")) fitMode = 2;
    else if (String_EqualNoCase(token, "-letterbox")) fitMode = 1;
    else if (String_EqualNoCase(token, "-stretchtofit")) fitMode = 0;
    else if (String_EqualNoCase(token, "-loop")) loop = true;
    else if (String_StartsWith(token, "-skip=", true)) String_ParseFloat(token + 6, &skipAfter);
    else std::snprintf(name, sizeof name, "%s", token);
  }
  // The local name buffer may be handed over because this call returns only when the movie has
  // ended.
  if (name[0]) Fmv_PlayFullscreen(name, skipAfter, fitMode, loop, 0, 0);
  return true;
}

// Runs the full-screen movie to its end. The result is false when "-novid" is set, when another
// full-screen movie is under way or no player could be made, and when the player failed.
bool Fmv_PlayFullscreen(const char* name, float skipAfter, uint32_t fitMode, bool loop, uint32_t categoryId,
                        uint32_t snapshotHash) {
  if (FmvHasOption("-novid")) return false;
  if (!Fmv_StartFullscreen(name, kFmvLanguageCurrent, skipAfter, fitMode, loop, categoryId, snapshotHash))
    return false;
  bool failed = false;
  while (Fmv_FullscreenStep(&failed)) Fmv_DrawFullscreenFrame();
  return !failed;
}

// Unlike Fmv_StartFullscreen, honours "-novid". On true the caller has to go on calling
// Fmv_FullscreenStep until it returns false.
bool Fmv_StartFullscreenChecked(const char* name, uint32_t languageIndex, float skipAfter, uint32_t fitMode,
                                bool loop, uint32_t categoryId, uint32_t snapshotHash) {
  if (FmvHasOption("-novid")) return false;
  return Fmv_StartFullscreen(name, languageIndex, skipAfter, fitMode, loop, categoryId, snapshotHash);
}

// Only sets the movie up, so the text behind name must stay valid until Fmv_FullscreenStep has
// opened it. Success pauses the music and runs the movieStart hook; FmvFinishFullscreen undoes the
// pause and runs movieEnd.
bool Fmv_StartFullscreen(const char* name, uint32_t languageIndex, float skipAfter, uint32_t fitMode, bool loop,
                         uint32_t categoryId, uint32_t snapshotHash) {
  if (g_fullscreen.player) return false;  // one full-screen movie at a time
  FmvPlayer* p = FmvPlayer_Construct();
  if (!p) return false;
  p->flags = (loop ? kFmvFlagLoop : 0) | (FmvHasOption("-nosound") ? kFmvFlagNoSound : 0);
  p->followsGameClock = false;
  p->fitMode = fitMode;
  // A category of 0 keeps the one the player was constructed with.
  if (categoryId) p->soundCategoryHash = categoryId;
  p->mixSnapshotHash = snapshotHash;
  g_fullscreen.player = p;
  g_fullscreen.movieName = name;
  g_fullscreen.languageIndex =
      languageIndex == kFmvLanguageCurrent ? uint32_t(Language_Current()) : languageIndex;
  g_fullscreen.skipRequested = false;
  g_fullscreen.skipAfter = skipAfter;
  g_fullscreen.done = false;
  AudioMusic_Get()->Music_Pause();
  if (Game_HookAnswers().movieStart) Game_HookAnswers().movieStart();
  return true;
}

// One step of the full-screen movie; true means call again. A ready player is opened and played to
// its end within one step, which still returns true; the next step sees it finished or failed and
// winds it up. The failed flag is set to false while the movie goes on and gets its final value at
// the end; with no player it is not written.
bool Fmv_FullscreenStep(bool* failed) {
  const bool wasDone = g_fullscreen.done;
  FmvPlayer* p = g_fullscreen.player;
  FrameLimiter_Wait();
  if (Sound_Running()) Sound_Update(0xFF);
  if (!p) {
    g_fullscreen.done = true;
  } else if (!g_fullscreen.done) {
    Window_PumpMessages();
    if (!g_fullscreen.done) {
      Input_UpdateDevices();
      if (g_fullscreen.skipRequested) {
        // After a skip request the movie ends only once no button is held, so the press does not
        // run on into what follows.
        g_fullscreen.done = !Input_AnyDeviceButtonPressed(false);
      } else {
        g_fullscreen.done = false;
        // A skipAfter of -1, as the console command passes by default, lies outside the range and
        // so never raises the request here.
        if (Input_IsSkipPressed() && g_fullscreen.skipAfter >= 0.0f && g_fullscreen.skipAfter <= 999.9f)
          g_fullscreen.skipRequested = true;
      }
      if (!g_fullscreen.done) {
        FmvPlayer_UpdateAll();
        if (p->state == kFmvReady) {
          FmvPlayer_Open(p, g_fullscreen.movieName, -1, g_fullscreen.languageIndex);
          FmvPlayer_Play(p);
        } else if (p->state == kFmvFinished || p->state == kFmvFailed) {
          g_fullscreen.done = true;
        }
        if (!g_fullscreen.done) {
          if (failed) *failed = false;
          return true;
        }
      }
    }
  }
  // Winds up once: FmvFinishFullscreen clears the player, so a further call finds nothing to
  // finish.
  if (!wasDone && g_fullscreen.player) FmvFinishFullscreen(failed);
  return false;
}

// Fills the screen with opaque black between steps, and draws nothing while the device is not
// ready.
void Fmv_DrawFullscreenFrame() {
  if (!RenderDevice_Get()->ready) return;
  Render_BeginPlainFrame();
  Render_FillScreen(0xFF000000u);
  Render_EndPlainFrame();
}

void Fmv_SetSubtitleHook(FmvSubtitleHook hook) { g_subtitleHook = hook; }

FmvPlayer* Fmv_FullscreenPlayer() { return g_fullscreen.player; }

const FmvPlaybackStats& Fmv_Stats() { return g_stats; }
void Fmv_ResetStats() { g_stats = FmvPlaybackStats(); }

// Hooks the movies into the engine. The same stop step serves shutdown and the unloading of a
// level, so no player outlives its level; the update is hooked in later, by the init step.
void Fmv_Install() {
  Engine_SetFmvPlayFullscreen(&Fmv_PlayFullscreenCommand);
  Engine_AddStep(kEnginePhaseInitSecond, 4070, "Fmv_Init", &FmvInitStep);
  Engine_AddStep(kEnginePhaseShutdown, 0, "Fmv_Stop", &FmvStopStep);
  Engine_AddStep(kEnginePhaseUnloadLevel, 0, "Fmv_Stop", &FmvStopStep);
  MovieService_Install(&g_movieService);
  FmvVideo_RegisterPrograms();
}
