// Movie players and the full-screen movie. A client makes an FmvPlayer,
// opens it (which only records the request) and plays it: the play blocks,
// showing every frame of the movie at its rate with its sound, until the
// movie ends, the user skips it or the window is asked to close, and leaves
// the player Finished (6). The client then releases it.
//
//   FmvPlayer* p = FmvPlayer_Construct();
//   if (FmvPlayer_Open(p, "Cut\\Scene1", -1, 32)) FmvPlayer_Play(p);
//   FmvPlayer_Release(p);
//
// The full-screen driver does the same for "GUIMenu.FMV.PlayFullscreen"
// and the start-up intro, one step per call. Main thread only.
#pragma once
#include <cstdint>

#include "gui/movies/fmv_video.h"
#include "resources/services/movie_service.h"

constexpr uint32_t kFmvFlagLoop = 1, kFmvFlagNoSound = 2;
constexpr uint32_t kFmvLanguageCurrent = 32;
constexpr uint32_t kFmvMovieNameChars = 260;  // the longest name, terminator included
// How long the blocking playback waits for its sound's stream to open before
// its first frame: real time, and pumps of the mix a millisecond apart.
constexpr uint32_t kFmvSoundWaitMs = 1000;
constexpr uint32_t kFmvSoundWaitPumps = 1000;

// A new listed player (state 1), null without memory.
FmvPlayer* FmvPlayer_Construct();
// Unlinks the player, stops its voices and deletes it.
void FmvPlayer_Delete(FmvPlayer* player);
// Records the request: texture -2 and a texture another live player uses
// fail (state 8), as does a name that does not fit the player's copy.
bool FmvPlayer_Open(FmvPlayer* player, const char* name, int32_t textureId, uint32_t languageIndex);
void FmvPlayer_Prepare(FmvPlayer* player);
bool FmvPlayer_Play(FmvPlayer* player);
// One frame of the player (deletes a Released one).
void FmvPlayer_Update(FmvPlayer* player);
void FmvPlayer_UpdateAll();
void FmvPlayer_Release(FmvPlayer* player);
void FmvPlayer_ReleaseAll();
uint32_t FmvPlayer_Count();

// The blocking playback of the player's movie; true.
bool Fmv_PlayBlocking(FmvPlayer* player);
// The movie file and sound file part of a movie name: cut at the last ".",
// the folder before the last "\" or "/" ("FMV" when none), "%s/%s.ivf".
// False, with a console line, for a name that could leave the game root or
// is too long.
bool Fmv_MoviePath(const char* name, char* path, uint32_t pathSize, char* file, uint32_t fileSize);
// "Sounds/FMV/<code>/<file>.wav" in the current language, "en" when that
// file is missing.
void Fmv_SoundPath(const char* file, char* out, uint32_t outSize);
int32_t FmvSound_Start(const char* movieName);

// The full-screen movie.
bool Fmv_PlayFullscreenCommand(const char16_t* argument, bool valueQuery, bool helpQuery);
bool Fmv_PlayFullscreen(const char* name, float skipAfter, uint32_t fitMode, bool loop, uint32_t categoryId,
                        uint32_t snapshotHash);
bool Fmv_StartFullscreenChecked(const char* name, uint32_t languageIndex, float skipAfter, uint32_t fitMode,
                                bool loop, uint32_t categoryId, uint32_t snapshotHash);
bool Fmv_StartFullscreen(const char* name, uint32_t languageIndex, float skipAfter, uint32_t fitMode, bool loop,
                         uint32_t categoryId, uint32_t snapshotHash);
bool Fmv_FullscreenStep(bool* failed);
void Fmv_DrawFullscreenFrame();
// Called with the movie name's hash and the seconds at each shown frame
// (the level's subtitles); null for none.
void Fmv_SetSubtitleHook(FmvSubtitleHook hook);
// The full-screen player while the driver runs (null otherwise).
FmvPlayer* Fmv_FullscreenPlayer();

// What the last playbacks did (tests and the trace): movies opened, frames
// shown, and how the last one ended.
struct FmvPlaybackStats {
  uint32_t playbacks;
  uint32_t framesShown;
  uint32_t lastFrames;
  bool lastSkipped;
  bool lastClosed;
  int32_t lastVoice;
  char lastPath[kFmvMovieNameChars + 16];
};
const FmvPlaybackStats& Fmv_Stats();
void Fmv_ResetStats();

// The command, the engine's steps and stage, the movie service.
void Fmv_Install();
