// MoveManager: the per-object runner of moves. It owns every move made for
// its owner (keyed by move id in a MoveTree), runs at most one current move,
// hands over from one move to the next within a frame, starts candidate
// moves by themselves when nothing runs, applies the start and stop requests
// of messages 186 and 187, reports the end of a move sequence with message
// 189, and keeps the owner's root motion record that the moves drive.
//
//   MoveManager* m = new MoveManager(owner);
//   new MyMove(m);                    // registers itself in m->moves
//   MoveManager_AddCandidate(m, move);
//   m->Update();                      // once per frame
//   owner->HandleMessage(msg):  if (m->HandleMessage(msg)) return true;
//   delete m;                         // deletes the moves
//
// Batch mode (off unless switched on): managers queue themselves once per
// frame in a global deferred-update tree, and MoveManager_FlushDeferredUpdates
// (the update step kMoveFlushStepId) runs the queued updates together.
#pragma once
#include <cstdint>

#include "foundation/containers/array.h"
#include "foundation/containers/avl_map.h"
#include "foundation/math/quat.h"
#include "foundation/math/vec.h"

class EngineMove;
class GameObject;
struct Matrix3;
class ModelInstance;
struct MoveRequest;
struct NetMessage;

// The move tree: move id -> EngineMove*.
using MoveTree = AvlMap;

// The id of the per-frame update step that flushes deferred updates.
constexpr uint32_t kMoveFlushStepId = 0x8B870229;
// The NameHash of "Orvex_Move_AnimTemplateAnim".
constexpr uint32_t kAnimTemplateMoveId = 0x591CE83D;

struct MoveRootSample {
  Vec3 position{0, 0, 0};
  Quat rotation{0, 0, 0, 1};
};

struct MoveMotion {
  Vec3 position{0, 0, 0}, velocity{0, 0, 0};
  Quat orientation{0, 0, 0, 1};
  Vec3 startPosition{0, 0, 0}, startVelocity{0, 0, 0};
  Quat startOrientation{0, 0, 0, 1};
  Vec3 previousPosition{0, 0, 0};
  Quat previousOrientation{0, 0, 0, 1};
  MoveRootSample animRootStart, animRootPrevious, animRootCurrent, animRootEnd;
};

// updateFlags.
constexpr uint32_t kMoveMgrRunAgain = 0x1;       // inside Update: the loop runs
constexpr uint32_t kMoveMgrPostSequence = 0x2;  // post message 189

class MoveManager {
 public:
  explicit MoveManager(GameObject* owner);
  virtual ~MoveManager();
  MoveManager(const MoveManager&) = delete;
  MoveManager& operator=(const MoveManager&) = delete;

  virtual void Update();
  virtual void PostUpdate();
  // A target handed on to the current move (the object-animation component
  // forwards the template's point and rotation); nothing here, the game's
  // controller passes it to its current move.
  virtual void ForwardToCurrent(const Vec3& /*point*/, const Matrix3& /*rotation*/) {}
  // Messages 186 and 187; false for others and for an unknown move id.
  virtual bool HandleMessage(NetMessage* message);
  virtual void StopCurrent();
  virtual bool AcceptsRemoteNotice(uint32_t /*guid*/) { return false; }
  // Moves post 187 and 188 only when this answers true.
  virtual bool IsLocallyControlled(uint32_t /*guid*/) { return false; }
  virtual void OnSequenceEnded(uint32_t lastMoveId);

  GameObject* owner;
  uint32_t ownerGuid;
  ModelInstance* model = nullptr;  // the owner's model, set by the owner's code
  NetMessage* pendingMessage = nullptr;  // owned clone
  EngineMove* current = nullptr;
  Array<EngineMove*> candidates;
  MoveTree moves;
  MoveMotion motion;
  float stuckTime = 0.0f;
  uint32_t sequenceFirstMoveId = 0;
  uint32_t updateFlags = 0;
};

void MoveManager_Destruct(MoveManager* manager);
void MoveManager_Update(MoveManager* manager);
bool MoveManager_HandleMessage(MoveManager* manager, NetMessage* message);
void MoveManager_StopCurrent(MoveManager* manager);
void MoveManager_ForwardToCurrent(MoveManager* manager, const Vec3& point, const Matrix3& rotation);
void MoveManager_NotifySequenceEnded(MoveManager* manager, uint32_t lastMoveId);
EngineMove* MoveManager_FindMove(const MoveManager* manager, uint32_t moveId);
bool MoveManager_AddCandidate(MoveManager* manager, EngineMove* move);
bool MoveManager_StartMove(MoveManager* manager, EngineMove* move, const MoveRequest* request);
// Moves the root to p; a step whose implied speed squared reaches 1000 is
// refused as a jump.
void MoveManager_SetPosition(MoveManager* manager, float dt, const Vec3& p);
// The owner's move query: whether moves run on the owner.
bool MoveManager_OwnerRunsMoves(const MoveManager* manager);
// The least payload of a start request for the move (8, 56 for the
// anim-template move).
uint32_t MoveManager_StartPayloadSize(uint32_t moveId);

void** MoveTree_Contains(const MoveTree* tree, uint32_t moveId);
// A new empty slot; null while walked or locked, or when the key exists.
void** MoveTree_AddSlot(MoveTree* tree, uint32_t moveId);
void MoveTree_Destroy(MoveTree* tree);

// Deferred updates.
void MoveManager_SetBatchMode(bool on);
bool MoveManager_BatchMode();
void MoveManager_FlushDeferredUpdates();
void MoveManager_ClearDeferred();
void MoveManager_CancelDeferred(uint32_t ownerGuid);
uint32_t MoveManager_DeferredCount();
