// What level objects need of the movie system: movie players that decode
// into a streaming texture slot and sound through placed speakers, and the
// current full-screen player. The movie system installs its service at
// start-up; the default's players fail to open (state 8) and there is no
// full-screen player. Tests install doubles.
#pragma once
#include <cstdint>

// Player states.
constexpr uint32_t kFmvReady = 1;
constexpr uint32_t kFmvOpening = 2;
constexpr uint32_t kFmvOpened = 3;
constexpr uint32_t kFmvFinished = 6;
constexpr uint32_t kFmvClosed = 7;
constexpr uint32_t kFmvFailed = 8;
constexpr uint32_t kFmvDefaultSoundCategory = 101519;  // the name hash of "fmv"
constexpr uint32_t kFmvNoMixSnapshot = 0x5C13D641u;
constexpr uint32_t kFmvMaxSpeakers = 16;

struct FmvSpeaker {
  float x, y, z;
  float valueA, valueB;
};

class FmvPlayer {
 public:
  virtual ~FmvPlayer() = default;
  // Appends a speaker (false when the list is full); the player makes a
  // positioned voice per speaker with its two values.
  virtual bool AddSpeaker(const FmvSpeaker& speaker) {
    if (speakerCount >= kFmvMaxSpeakers) return false;
    speakers[speakerCount++] = speaker;
    return true;
  }
  // Opens the movie into the texture slot: state 3, or state 8 (false) when
  // another open or playing player uses the slot.
  virtual bool Open(const char* /*movieName*/, int32_t /*outputSlot*/) {
    state = kFmvFailed;
    return false;
  }
  // Activates the mix snapshot (when there is one) and starts playback.
  virtual void Begin() {}
  // One step of the player's state machine.
  virtual void Update() {}

  uint32_t state = kFmvReady;
  uint32_t mode = 0;
  int32_t outputSlot = -1;
  uint32_t soundCategoryHash = kFmvDefaultSoundCategory;
  uint32_t mixSnapshotHash = kFmvNoMixSnapshot;
  bool mixActive = false;
  bool started = false;
  float startValue = 0.0f;
  FmvSpeaker speakers[kFmvMaxSpeakers] = {};
  uint32_t speakerCount = 0;
  // The movie system's own: loop (1) and no sound (2) flags, the fit mode
  // (0 stretch, 1 letterbox, 2 crop), the game clock's part, the prepare
  // step done, the open's time, name hash and language, and the player's
  // own copy of the name it was opened with.
  uint32_t flags = 0;
  uint32_t fitMode = 2;
  bool followsGameClock = true;
  float lastTimeScale = 1.0f;
  bool prepared = false;
  int32_t openTimeMs = 0;
  uint32_t nameHash = 0;
  uint32_t languageIndex = 0;
  char movieName[260] = {};
};

class MovieService {
 public:
  virtual ~MovieService() = default;
  virtual bool Present() { return false; }
  // A new player in state 1 (null when none can be made); the caller owns it.
  virtual FmvPlayer* CreatePlayer();
  // The player of the full-screen movie, which level objects never delete.
  virtual FmvPlayer* FullScreenPlayer() { return nullptr; }
};

// Installs the service (null restores the default).
void MovieService_Install(MovieService* service);
MovieService* MovieService_Get();
