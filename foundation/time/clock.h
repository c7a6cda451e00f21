// The frame clock: one set of values advanced once per frame by the frame
// limiter, on the platform's 10 MHz monotonic counter. Real time, game time
// (real time times the time scale) and a network-synchronised clock slewed
// toward times received from the host. A frame never counts longer than
// 0.2 s.
//
//   Time_Init();                  // start-up
//   ... each frame ... FrameLimiter_Wait();   (frame_limiter.h)
//   float dt = FrameClock_Get().gameDelta;
//
// Flags other subsystems need: a pause (game time stands still), ignoring the
// time scale, and a fixed step. With a fixed step every frame counts exactly
// that long whatever the real time, so a run repeats frame for frame (the
// program's -fixedstep option); budgets measured inside a frame then read 0.
#pragma once
#include <cstdint>

constexpr uint32_t kSyncClockWindow = 30;
constexpr uint32_t kFpsHistory = 10;

struct SyncClock {
  float value;  // seconds
  float error;  // clock value minus the window's weighted mean
  uint8_t enabled;
  float window[kSyncClockWindow];
  uint32_t index;
};

struct FrameClock {
  float frequency;  // counts per second
  float countsPerMs;
  float countsPerUs;
  int64_t lastCounter;  // reading at the end of the last frame
  float fps;
  float frameDelta;  // real seconds, 1 / fps
  float realTotal;
  float timeScale;
  float gameDelta;  // frame delta x time scale (0 while paused)
  float gameTotal;
  uint32_t frameCounter;
  int32_t milliseconds;
  uint32_t microRemainder;  // 0..999
  uint32_t tickCounter;     // unsigned milliseconds since start-up (wraps)
  float fpsHistory[kFpsHistory];
  uint32_t fpsHistoryIndex;
  float fpsAverage;
  float maxFrameRate;  // 0 = no cap
  float fixedStep;     // seconds per frame; 0 = measure real time
  uint8_t paused;
  uint8_t ignoreTimeScale;
  uint8_t followsHost;  // a networked client: the host's time is the synchronised clock
  SyncClock sync;
};

// The calling thread's clock: the live one, or the copy it reads from.
const FrameClock& FrameClock_Get();

// The main thread writes the clock at every frame's end, so a thread of its
// own that runs across frames (the loader) reads a copy instead: the main
// thread takes it (FrameClock_Copy) before it hands the thread its work, and
// the thread reads every clock value from it (FrameClock_ReadFrom; null: the
// live clock again). The copy's owner keeps it alive while the thread reads.
void FrameClock_Copy(FrameClock* out);
void FrameClock_ReadFrom(const FrameClock* copy);

// Resets the frame clock; the frame and millisecond counters keep counting
// (only Time_ResetCounters, at start-up, sets them to 0), and so does the
// game time while it is shared (GameClock_SetShared).
void Time_Init();
void Time_ResetCounters();
// Reads the counter, measures the frame since the previous one and advances
// every clock. The frame limiter calls it once at the end of every frame,
// after its wait.
void Time_EndFrame();
// Real seconds since the last frame end, at most 0.2 (0 with a fixed step).
float Time_GetFrameElapsed();
// Millisecond counter plus whole milliseconds since the last frame end (the
// counter alone with a fixed step or no frequency).
int32_t Time_GetMilliseconds();
float Time_GetScale();

void Time_SetScale(float scale);
// 0 = none. The window sets 20 while minimised and 0 when restored.
void Time_SetMaxFrameRate(float fps);
void Time_SetPaused(bool paused);
void Time_SetIgnoreTimeScale(bool ignore);
// Seconds per frame, 0 to measure real time again. Values outside
// (0, 0.2] are refused (false, nothing changes) except 0.
bool Time_SetFixedStep(float seconds);

struct LocalDateTime {
  uint16_t year;
  uint8_t month;      // 0-11
  uint8_t day;        // 0-30
  uint8_t dayOfWeek;  // 0-6, 0 = Sunday
  uint8_t hour;
  uint8_t minute;
  uint8_t second;
};
// Fills and returns the static record from the local time.
const LocalDateTime& Time_GetLocalDateTime();

// A received time, or (reset, or the clock disabled) sets the clock to it.
void SyncClock_AddSample(float time, bool reset);
const SyncClock& SyncClock_Get();
// Puts the clock back as it was when `state` was read (a test's clean-up).
void SyncClock_Restore(const SyncClock& state);

// The names other subsystems know these values by.
inline float GameClock_Step() { return FrameClock_Get().gameDelta; }
inline float GameClock_Time() { return FrameClock_Get().gameTotal; }
// The game time jumps to `seconds` (a host's clock taken over); the
// millisecond remainder starts again from 0.
void GameClock_SetTime(float seconds);
// While the game time is shared with other machines (a networked game, whose
// messages carry the sender's game time), a re-initialisation keeps it and
// the synchronised clock: a level load on one machine must not put its clock
// apart from its peers'.
void GameClock_SetShared(bool shared);
bool GameClock_IsShared();
// The host's game time as this machine knows it. A networked client's game
// time runs on its own from the host's welcome (a frame longer than 0.2 s
// counts 0.2 s), so what the host's records stamp is read against the
// synchronised clock, which counts every frame whole and follows the
// times that arrive; elsewhere (the host, a game of one machine, a client
// not yet welcomed) it is the game time.
float GameClock_HostTime();
// Set while this machine is a networked client (the network game sets it
// at its start and clears it at its end).
void GameClock_SetFollowsHost(bool follows);
inline int32_t EngineClock_NowMs() { return Time_GetMilliseconds(); }
