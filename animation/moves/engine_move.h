// EngineMove: the base of every animation-driven action of a character or
// object (climbing, vaulting, a reaction, a template animation). A move
// belongs to one MoveManager (animation/moves/move_manager.h), which runs at
// most one current move; the move sequences its parts (an animation part and
// root rotation and position blends), writes their results into the
// manager's motion record, decides each frame whether it continues, ends,
// aborts or hands over to a follow-up, and posts messages 186 (start), 187
// (stop) and 188 (end) about itself.
//
//   class Vault : public EngineMove {
//    public:
//     explicit Vault(MoveManager* m) { EngineMove_Construct(this, m, NameHash_Compute("Corvane_Move_Vault")); }
//     const char* GetName() override { return "Corvane_Move_Vault"; }
//     bool Enter(const MoveRequest* r) override { anim = &myAnim; return EngineMove_Enter(this, r); }
//   };
//
// The defaults make a move that plays its parts once and ends when they are
// all finished; a move without parts is finished on its first Update.
#pragma once
#include <cstdint>

#include "foundation/containers/avl_map.h"
#include "foundation/math/quat.h"
#include "foundation/math/vec.h"

class MoveManager;
class ModelInstance;
struct MoveRequest;
struct NetMessage;

// Move flags.
constexpr uint32_t kMoveEnded = 0x1;
constexpr uint32_t kMoveSearchEveryFrame = 0x4;
constexpr uint32_t kMovePersistent = 0x8;
constexpr uint32_t kMoveSilentStart = 0x40;
constexpr uint32_t kMoveStopByManager = 0x80;
constexpr uint32_t kMoveSilentEnd = 0x100;
constexpr uint32_t kMoveRotationKindMask = 0x1E00;
constexpr uint32_t kMovePositionKindMask = 0x1E000;
constexpr uint32_t kMovePositionKindVelocity = 0x2000;  // position kind 1

// Part state word: trigger in bits 0-3, part state in bits 4-7.
constexpr uint32_t kPartTriggerNow = 0;
constexpr uint32_t kPartTriggerAfterRotation = 1;
constexpr uint32_t kPartTriggerAfterPosition = 2;
constexpr uint32_t kPartTriggerAfterAnim = 3;
constexpr uint32_t kPartIdle = 0, kPartRunning = 1, kPartFinished = 3;

class MovePart {
 public:
  virtual ~MovePart() = default;
  virtual void Reset() { SetState(kPartIdle); }
  uint32_t Trigger() const { return stateWord & 0xF; }
  uint32_t State() const { return (stateWord >> 4) & 0xF; }
  void SetState(uint32_t s) { stateWord = (stateWord & ~0xF0u) | ((s & 0xF) << 4); }
  void SetTrigger(uint32_t t) { stateWord = (stateWord & ~0xFu) | (t & 0xF); }

  uint32_t stateWord = 0;
  // Non-zero: the blend follows the animation part's root (the samples of
  // the motion record are kept for it).
  uint32_t animRelativeMode = 0;
};

// The animation part: plays an animation asset on the owner's model.
class MoveAnim : public MovePart {
 public:
  // Starts on the model (persistent: flag 0x8 of the move); false refuses.
  virtual bool Start(ModelInstance* /*model*/, bool /*persistent*/) { return false; }
  // Advances by dt; false when the part is over.
  virtual bool Advance(float /*dt*/) { return false; }
  // Fades what it plays out.
  virtual void Release() {}
  virtual float NormalisedTime() const { return 0.0f; }
  // The root transform at normalised time t; false without root data.
  virtual bool SampleRoot(float /*t*/, Vec3* /*position*/, Quat* /*rotation*/) { return false; }
  // The root turn at normalised time t as an axis and radians per second.
  virtual bool RootAngularVelocity(float /*t*/, Vec3* /*axis*/, float* /*angle*/) { return false; }
  // The root velocity at the part's time; false without one.
  virtual bool RootVelocity(Vec3* /*velocity*/) { return false; }
};

// The blends that steer the root towards a target orientation or position.
class RootRotationBlend : public MovePart {
 public:
  virtual void Begin(const Quat& /*from*/) {}
  // The blended orientation after dt; false once the blend is over.
  virtual bool Step(float /*dt*/, Quat* /*out*/) { return false; }
};
class RootPositionBlend : public MovePart {
 public:
  virtual bool Step(float /*dt*/, Vec3* /*out*/) { return false; }
  bool started = false;
  Vec3 start{0, 0, 0}, current{0, 0, 0}, output{0, 0, 0};
};

// Type ids of moves, for IsA tests (the game's moves answer their own).
constexpr uint32_t kEngineMoveTypeId = 0x454D4F56;  // "EMOV"

class EngineMove {
 public:
  EngineMove() = default;
  virtual ~EngineMove();
  EngineMove(const EngineMove&) = delete;
  EngineMove& operator=(const EngineMove&) = delete;

  virtual uint32_t TypeId() const { return kEngineMoveTypeId; }
  bool IsA(uint32_t type) const { return TypeId() == type; }

  virtual bool IsFinished();
  virtual bool CanBeInterruptedBy(const MoveRequest* /*request*/) { return true; }
  // Null: an unrequested start (candidate list or follow-up).
  virtual bool CanStart(const MoveRequest* /*request*/) { return true; }
  virtual const char* GetName() { return "<UNKNOWN MOVE>"; }
  virtual void ReleaseParts();
  virtual bool CanStartUnrequested() { return CanStart(nullptr); }
  // False refuses the start (the manager then stops the move).
  virtual bool Enter(const MoveRequest* request);
  // This move to go on, another (already entered) to hand over, null: over.
  virtual EngineMove* Update();
  virtual void PostUpdate() {}
  virtual void Stop();
  virtual void End();
  virtual void SendStartMessage();
  virtual NetMessage* CreateStartMessage();
  virtual void FillStartMessage(NetMessage* message);
  virtual bool BeginParts();
  virtual bool UpdateParts(float dt);
  virtual bool UpdatePositionBlend(float dt, Vec3* out);
  virtual bool UpdateRotationBlend(float dt, Quat* out);
  virtual bool GetRootVelocity(float dt, Vec3* out);
  virtual bool AllowsAutoFollow() { return false; }
  virtual bool StartAnimation();
  virtual bool UpdateAnimation(float dt);
  virtual void FinishAnimation();
  virtual void FinishRotationBlend();
  virtual void FinishPositionBlend();

  MoveManager* manager = nullptr;
  uint32_t moveId = 0;
  AvlMap followUps;  // move id -> EngineMove*, not owned
  EngineMove* blendSource = nullptr;
  MoveAnim* anim = nullptr;
  RootPositionBlend* positionBlend = nullptr;
  RootRotationBlend* rotationBlend = nullptr;
  float stuckTimeout = 0.0f;
  float stuckMinStepSq = 1e-6f;
  uint32_t enterFrame = 0;
  uint32_t flags = 0;
};

// Stores manager and id, clears the parts and registers the move in the
// manager's move tree (silently unregistered when the id is taken or the
// tree refuses insertions).
void EngineMove_Construct(EngineMove* move, MoveManager* manager, uint32_t moveId);
// Adds a follow-up (false when the id is there or the tree is walked).
bool EngineMove_AddFollowUp(EngineMove* move, EngineMove* followUp);

bool EngineMove_IsFinished(EngineMove* move);
void EngineMove_ReleaseParts(EngineMove* move);
bool EngineMove_Enter(EngineMove* move, const MoveRequest* request);
EngineMove* EngineMove_Update(EngineMove* move);
void EngineMove_Stop(EngineMove* move);
void EngineMove_End(EngineMove* move);
void EngineMove_SendStartMessage(EngineMove* move);
bool EngineMove_BeginParts(EngineMove* move);
bool EngineMove_UpdateParts(EngineMove* move, float dt);
bool EngineMove_StartAnimation(EngineMove* move);
bool EngineMove_UpdateAnimation(EngineMove* move, float dt);
void EngineMove_FinishAnimation(EngineMove* move);
bool EngineMove_StepRotation(EngineMove* move, float dt);
bool EngineMove_StepPosition(EngineMove* move, float dt);
// The first candidate of the manager whose CanStartUnrequested answers true
// (only when AllowsAutoFollow does), else null.
EngineMove* EngineMove_FindAutoFollow(EngineMove* move);
// The first follow-up (post-order over the follow-up tree) that can start.
EngineMove* EngineMove_FindFollowUp(EngineMove* move);
