// The profile's save slots and the queue of their loads and saves.
//
// Slot 0 holds the profile (a 4096-byte image ending in a check word),
// slot 1 the last checkpoint (a saved-game chunk stream of
// checkpointSlotSize bytes). Callers never load or save on the spot: they
// queue an operation for a slot, and ProfileOp_Update, run once per frame by
// the game frame, performs one step of the operation at the head of the
// queue and reports it through ProfileStore_Get().result.
//
//   ProfileStore_Init(0x300000);       // start-up, after Profile_Reset
//   ProfileStore_ScanSlots();          // front end start: load or create
//   ProfileOp_RequestByKey(0);         // queue a save of the profile
//   while (ProfileOp_Pending() > 0) ProfileOp_Update();
//
// Files: "Quillfen DAZ/PC_ProfileSaves/slot<N>.sav" in the user folder (the
// benchmark folder while a benchmark runs). Main thread only.
#pragma once
#include <cstdint>

#include "foundation/time/clock.h"

class MemoryStream;

constexpr uint32_t kProfileSlotImageSize = 4096;
constexpr uint32_t kProfileCheckWordOffset = 4092;
constexpr uint32_t kProfileQueueCapacity = 100;
constexpr uint32_t kProfilePathSize = 128;
constexpr uint32_t kCheckpointSlotSize = 0x300000;

// Queue states, results and error details.
enum ProfileOpState : int32_t {
  kProfileOpIdle = 0,
  kProfileOpSaveRequested = 1,
  kProfileOpSaveDone = 3,
  kProfileOpLoadRequested = 4,
  kProfileOpLoadDone = 6,
};
enum ProfileOpResult : int32_t {
  kProfileResultInactive = 0,
  kProfileResultInProgress = 1,
  kProfileResultComplete = 2,
  kProfileResultFailed = 3,
  kProfileResultCanceled = 4,
};
enum ProfileOpErrorDetail : int32_t {
  kProfileErrorNone = 0,
  kProfileErrorApplyFailed = 2,
  kProfileErrorChunkRefused = 4,
  kProfileErrorChunkVersion = 6,
};

// One save slot. Slot 0 is serialised through the store's shared slot
// buffer (WriteImage / ReadImage); slot 1 has a buffer of its own that is
// saved and loaded as it stands (OwnBuffer) and applied by ApplyImage.
class ProfileRequest {
 public:
  virtual ~ProfileRequest() = default;
  virtual void WriteImage(uint8_t* /*memory*/, uint32_t /*size*/) {}
  virtual bool ReadImage(const uint8_t* /*memory*/, uint32_t /*size*/) { return false; }
  virtual bool ApplyImage() { return false; }
  virtual MemoryStream* OwnBuffer() { return nullptr; }

  int32_t key = 0;
  uint8_t queued = 0;
  int32_t lastError = 0;
  void* data = nullptr;
  uint32_t savedLevel = 0;
  LocalDateTime savedAt{};
  uint32_t savedDifficulty = 0;
  ProfileRequest* next = nullptr;
};

struct ProfileQueueEntry {
  uint32_t type = 0;  // 0 load, 1 save
  uint32_t key = 0;
  uint8_t headerOnly = 0;
  ProfileRequest* request = nullptr;
};

struct ProfileStoreState {
  int32_t state = kProfileOpIdle;
  int32_t result = kProfileResultInactive;
  int32_t errorDetail = kProfileErrorNone;
  uint8_t storeEnabled = 0;
  uint8_t profileWritable = 0;
  uint8_t noProfileFile = 0;
  bool autosaveNeedPrompt = false;
  uint8_t frontEndScanned = 0;  // the front end's first scan ran
  uint8_t slot0Rejected = 0;    // slot 0 failed its check; kept as ".bad" at the next write
  uint8_t* slotBuffer = nullptr;
  uint32_t slotBufferSize = 0;
  uint32_t checkpointSlotSize = 0;
  ProfileQueueEntry* queue = nullptr;
  uint32_t queueCount = 0;
  char playerName[32] = {};
  // Slots whose file is there but was not read (it cannot be opened, is
  // empty or is not a regular file): before the slot is next written the
  // file is renamed to "<name>.bad", and when that fails it is not written.
  uint8_t slotSetAside[2] = {};
};

ProfileStoreState& ProfileStore_Get();

// Creates the two requests (key 0, key 1) once; ProfileStore_DestroyRequests
// deletes every request of the list (at exit).
void ProfileStore_CreateRequests();
void ProfileStore_DestroyRequests();
ProfileRequest* ProfileStore_FirstRequest();
ProfileRequest* ProfileOp_FindRequest(int32_t key);

void ProfileStore_Init(uint32_t checkpointSlotSize);
// Deletes the requests and buffers and returns to the state before
// ProfileStore_Init (at exit; tests between cases).
void ProfileStore_Shutdown();
void ProfileStore_ScanSlots();

void ProfileOp_RequestByKey(uint32_t key);
void ProfileOp_Queue(ProfileRequest* request);
void ProfileOp_QueueLoad(ProfileRequest* request);
void ProfileOp_QueueLoadHeader(ProfileRequest* request);
void ProfileOp_Update();
void ProfileOp_DropFailed();
uint32_t ProfileOp_Pending();
// Stops further operations (quitting): clears storeEnabled.
void ProfileOp_SwitchOff();
bool ProfileOp_SwitchedOff();
// A save is under way: the queue is in state 1 or 3.
bool ProfileOp_SaveInProgress();
// The value "Corvane.FE.ProfileLoadAndSaveResult" shows (the queue's
// result); the loading states wait while it is 1.
int32_t Profile_PendingLoad();

bool ProfilePath_Folder(char* out);
bool ProfilePath_Slot(char* out, int32_t slot);

// The slot image's check word: a byte hash of the first `size` bytes, and
// the stored form (hash XOR mask). A reader accepts either form.
uint32_t ProfileImage_Hash(const uint8_t* bytes, uint32_t size);
uint32_t ProfileImage_CheckWord(const uint8_t* bytes, uint32_t size);
bool ProfileImage_CheckOk(const uint8_t* bytes, uint32_t size);
// Sets the check word into the last 4 bytes of a buffer of `size` bytes.
void ProfileImage_Seal(uint8_t* bytes, uint32_t size);
