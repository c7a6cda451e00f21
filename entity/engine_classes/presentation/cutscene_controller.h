// CutsceneController (class 3, "OrvexEntityClass_CutsceneController"): the
// level entity that starts, stops and steers one named cutscene. A cutscene
// whose actors are physical objects is played by the controller itself on
// the machine that owns the game state; every other one is played on every
// machine: the controller sends messages 161 and 162 to its own GUID, and
// where no object answers that GUID the framework makes a CutsceneRuntime,
// which plays the cutscene locally and follows the controller's later
// messages (4, 84, 163, 164). The controller remembers whether the
// cutscene plays and how far it got, so that a saved game resumes it.
#pragma once
#include <cstdint>

#include "entity/core/entity_core.h"
#include "entity/placed/placed_object.h"
#include "foundation/containers/string.h"

constexpr uint16_t kCutsceneControllerClassId = 3;
constexpr uint32_t kCutsceneControllerVersion = 7;

// CutsceneController::flags
constexpr uint32_t kCutsceneCtlStartCheck = 0x01;   // first update starts an automatic cutscene
constexpr uint32_t kCutsceneCtlDisabled = 0x02;
constexpr uint32_t kCutsceneCtlStored = 0x04;       // kept and saved only
constexpr uint32_t kCutsceneCtlPlaying = 0x08;
constexpr uint32_t kCutsceneCtlResume = 0x10;       // next update restarts at playTime
constexpr uint32_t kCutsceneCtlSkip = 0x20;         // a start only applies the end of the cutscene
constexpr uint32_t kCutsceneCtlNoCamera = 0x40;     // the next start past the end keeps the camera

// The cutscene player as the controller and its runtime object drive it. A
// cutscene is an opaque handle the service found by name hash. The installed
// default drives the loaded cutscenes of the cutscene player; tests install
// doubles (null restores the default).
class CutsceneControlService {
 public:
  virtual ~CutsceneControlService() = default;
  virtual void* Find(uint32_t /*nameHash*/) { return nullptr; }
  virtual bool IsPlaying(void* /*cutscene*/) { return false; }
  virtual float Time(void* /*cutscene*/) { return 0.0f; }
  virtual float Duration(void* /*cutscene*/) { return 0.0f; }
  // Its flag bit 1: it does not end by its duration.
  virtual bool IgnoresDuration(void* /*cutscene*/) { return false; }
  // Its flag bit 3: it starts by itself with the level.
  virtual bool StartsAutomatically(void* /*cutscene*/) { return false; }
  // Its actors are physical objects: the host plays it directly.
  virtual bool PlaysDirectly(void* /*cutscene*/) { return false; }
  virtual void Start(void* /*cutscene*/, bool /*stepNow*/) {}
  virtual void Stop(void* /*cutscene*/) {}
  virtual void Seek(void* /*cutscene*/, float /*time*/) {}
  virtual bool SelectByHash(void* /*cutscene*/, uint32_t /*elementHash*/) { return false; }
  virtual uint32_t EventMask(void* /*cutscene*/) { return 0xFFFFFFFFu; }
  virtual void SetEventMask(void* /*cutscene*/, uint32_t /*mask*/) {}
  // A skipped start runs its one-off (type 4) tracks not yet done, once.
  virtual void RunOneOffTracks(void* /*cutscene*/) {}
  // Its end script.
  virtual void RunEnd(void* /*cutscene*/) {}
  // One frame at the frame's own time step.
  virtual void FrameStep(void* /*cutscene*/) {}
  // A start on this machine from message 161 or 162: step now when the time
  // is 0, the event mask, statistics kept for 161, then a seek to the time
  // (settle: one more zero step after it); suppressCamera starts it without
  // taking over the camera.
  virtual void StartHere(void* /*cutscene*/, float /*time*/, uint32_t /*eventMask*/, bool /*statistics*/,
                         bool /*settle*/, bool /*suppressCamera*/) {}
};
CutsceneControlService* CutsceneControl_Get();
void CutsceneControl_Install(CutsceneControlService* service);

class CutsceneController : public Entity {
 public:
  explicit CutsceneController(EntityGuid guid);
  ~CutsceneController() override;
  bool HandleMessage(NetMessage* message) override;
  void Update() override;
  void Load(ChunkReader* reader) override;
  void Save(ChunkWriter* writer) override;

  String cutsceneName;
  uint32_t flags = kCutsceneCtlStartCheck;
  uint32_t eventMask = 0xFFFFFFFFu;
  float playTime = 0.0f;
};

class CutsceneRuntime : public PlacedObject {
 public:
  explicit CutsceneRuntime(EntityGuid guid);
  ~CutsceneRuntime() override;
  bool HandleMessage(NetMessage* message) override;
  void Update() override;

  void* cutscene = nullptr;
  uint8_t resolved = 0;
  uint8_t playing = 0;
  uint32_t cutsceneHash = 0;
};

struct ClassObjectTable;
ClassObjectTable* CutsceneController_Table();
CutsceneController* CutsceneController_FindByGuid(EntityGuid guid);

Entity* CutsceneController_Create(EntityGuid guid);
bool CutsceneController_HandleMessage(CutsceneController* controller, NetMessage* message);
void CutsceneController_Start(CutsceneController* controller, bool stepNow, float startTime);
void CutsceneController_Update(CutsceneController* controller);
void CutsceneController_RefreshState(CutsceneController* controller);
void CutsceneController_Load(CutsceneController* controller, ChunkReader* reader);
void CutsceneController_Save(CutsceneController* controller, ChunkWriter* writer);

// The framework's maker of the runtime object for orphan messages 161/162.
RuntimeObject* CutsceneRuntime_Construct();
bool CutsceneRuntime_HandleMessage(CutsceneRuntime* object, NetMessage* message);
void CutsceneRuntime_Update(CutsceneRuntime* object);

// The 16-byte payload of messages 161 and 162.
constexpr uint32_t kCutsceneStartBytes = 16;
