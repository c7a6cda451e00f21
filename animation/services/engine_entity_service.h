// What animation and game flow need of the engine entity classes (objectives,
// ragdoll spawner and the other engine-side classes). The null default has
// none of them.
// Tests install recording doubles; null restores the default.
#pragma once
#include "foundation/math/matrix3.h"
#include "foundation/math/vec.h"
#include <cstdint>

// One objective entity of the level.
struct ObjectiveView {
  uint8_t removed = 0;
  uint8_t shown = 0;
  uint8_t enabled = 0;
  int32_t state = 0;  // 1 active, 2 completed
};
struct Vec3;
class ModelInstance;
struct RagdollDef;

// A live record of the ragdoll spawner: the ragdoll's pool id (-1 none),
// record flags, and the animated value (negative until the ragdoll's
// animated phase starts); settle holds the instance's settle parameters.
struct RagdollSpawnRecord {
  int32_t poolId = -1;
  uint32_t flags = 0;
  float animated = -1.0f;
  float settle[2] = {0.0f, 0.0f};
};

// What a ragdoll is made from.
struct RagdollSpawnArgs {
  uint32_t owner = 0;
  uint32_t creator = 0;
  int32_t priority = 10;
  const RagdollDef* definition = nullptr;
  ModelInstance* model = nullptr;
  Vec3 position{0, 0, 0};
  Matrix3 orientation;
  Vec3 velocity{0, 0, 0};
  float extraA = 0.0f, extraB = 0.0f;
  float impulse = 0.0f;
  bool flag26 = false;
};

// What the cover-point condition reads of a cover point's entity.
struct CoverpointEntityView {
  uint32_t entityFlags = 0;
  uint8_t ownState = 0;
  uint8_t inheritedState = 0;
};

class EngineEntityService {
 public:
  virtual ~EngineEntityService() = default;
  // Objectives: the entity set's deferred-removal flag, the registry's
  // slots and slot i (false when empty).
  virtual bool EntitySet_RemovalDeferred() { return false; }
  virtual uint32_t Objectives_Count() { return 0; }
  virtual bool Objective_Get(uint32_t /*index*/, ObjectiveView* /*out*/) { return false; }
  // The objective runtime's hooks: the reference position and the two
  // objective notices (null removes them).
  virtual void ObjectiveHooks_Install(bool (*/*position*/)(Vec3*), void (*/*noticeA*/)(uint32_t, uint32_t),
                                      void (*/*noticeB*/)(uint32_t, uint32_t)) {}
  // The ragdoll spawner: Create answers the record id (-1 refused), Get the
  // live record, Release lets it go (keep: the bodies stay in the world),
  // Sync moves the owner to the ragdoll's root. RagdollList_FindOwner
  // answers the pool id of the owner's entry in the active list (-1 none).
  virtual int32_t RagdollSpawner_Create(const RagdollSpawnArgs& /*args*/) { return -1; }
  virtual RagdollSpawnRecord* RagdollSpawner_Get(int32_t /*id*/) { return nullptr; }
  virtual void RagdollSpawner_Release(int32_t /*id*/, bool /*keep*/) {}
  virtual void RagdollSpawner_Sync(int32_t /*id*/) {}
  virtual int32_t RagdollList_FindOwner(uint32_t /*owner*/) { return -1; }
  // Sets the fired flag of every running action trigger with the key.
  virtual void ActionTrigger_FireByKey(uint32_t /*key*/) {}
  // ---- the animation preview objects the fly camera steps through: the
  // nearest one in view (null: none), its next or previous animation and
  // its flag.
  virtual void* AnimPreview_FindNearest() { return nullptr; }
  virtual void AnimPreview_Next(void* /*preview*/) {}
  virtual void AnimPreview_Previous(void* /*preview*/) {}
  virtual void AnimPreview_ToggleFlag(void* /*preview*/) {}
  // ---- for the behaviour trees' utility scoring (candidate sources and the
  // cover consideration); null: no node entities, no cover points.
  // The node registry's position index: an implicit balanced k-d tree over
  // the positions of the registered node entities; entry a (1 to count) has
  // children 2a and 2a + 1, split axis x, y, z by depth.
  virtual uint32_t NodeIndex_Count() { return 0; }
  // Entry a: its position, whether the slot is in use, the node entity's
  // GUID, whether it is usable (not pending destruction, both activity bytes
  // 1) and whether it IsFree. False for an index out of range.
  virtual bool NodeIndex_Entry(uint32_t /*a*/, Vec3* /*position*/, bool* /*inUse*/, uint32_t* /*guid*/,
                               bool* /*usable*/, bool* /*isFree*/) {
    return false;
  }
  // The number of registered node entities.
  virtual uint32_t NodeEntity_Count() { return 0; }
  // A registered cover point's flags word; false when there is none.
  virtual bool CoverpointNode_Find(uint32_t /*guid*/, uint32_t* /*flags*/) { return false; }
  virtual bool CoverpointNode_IsSheltered(uint32_t /*guid*/, const Vec3& /*position*/) { return false; }
  virtual bool CoverpointNode_IsShelteredExtended(uint32_t /*guid*/, const Vec3& /*position*/) { return false; }

  // ---- for the waypoint node bindings: the registered GS2 nodes (null: none).
  virtual uint32_t GS2Node_Count() { return 0; }
  // Node i in registration order: its GUID, position and packed orientation
  // (Quat_Compress32); false past the end and for a node marked removed.
  virtual bool GS2Node_Get(uint32_t /*i*/, uint32_t* /*guid*/, Vec3* /*position*/, uint32_t* /*orientation*/) {
    return false;
  }
  // The waypoint node i is bound to (kWaypointNone: none).
  virtual void GS2Node_SetBoundWaypoint(uint32_t /*i*/, uint16_t /*waypoint*/) {}

  // ---- the cover-point condition: the registered cover point's entity flags and state bytes (false: none).
  virtual bool CoverpointNode_FindById(uint32_t /*guid*/, CoverpointEntityView* /*out*/) { return false; }
  // Engine Node entities (markup points AI uses) by GUID, 999 none: whether
  // one is registered, and setting or clearing its occupied flag (false: no
  // such Node). The default knows no Node.
  virtual bool Node_FindById(uint32_t /*guid*/) { return false; }
  virtual bool Node_SetOccupied(uint32_t /*guid*/, bool /*occupied*/) { return false; }
  // ---- for the cover-use leaf (null: no cover points): a cover point's
  // position, and the position of its standing point index (0 to 2).
  virtual bool CoverpointNode_GetPosition(uint32_t /*guid*/, Vec3* /*out*/) { return false; }
  virtual bool CoverpointNode_GetStandingPoint(uint32_t /*guid*/, uint32_t /*index*/, Vec3* /*out*/) { return false; }
  // ---- for the move node's GS2 handover: whether a GS2 node of the GUID is
  // registered (null: none).
  virtual bool GS2Node_FindById(uint32_t /*guid*/) { return false; }
  // ---- the node spatial index, built at each level's pre-start, and a
  // guard zone's pick among its available nodes (999: none).
  virtual void NodeIndex_Build() {}
  virtual uint32_t GuardZone_PickAvailableNode(uint32_t /*zoneGuid*/) { return 999; }
  // ---- where players start: the n-th (0-based) running start point, its
  // level entity or (runtime) its runtime object, with its GUID, position
  // and rotation (false: none).
  virtual bool StartPoint_FindNthRunning(uint32_t /*n*/, bool /*runtime*/, uint32_t* /*guid*/, Vec3* /*position*/,
                                         Matrix3* /*rotation*/) {
    return false;
  }
  // ---- for the actor brain's tasks: a Node entity's position and packed
  // orientation (Quat_Compress32); false when no Node has the GUID.
  virtual bool Node_GetTransform(uint32_t /*guid*/, Vec3* /*position*/, uint32_t* /*orientation*/) { return false; }
};

EngineEntityService* EngineEntityService_Get();
void EngineEntityService_Install(EngineEntityService* service);
