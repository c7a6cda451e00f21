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
class CharAnimCtrlBase;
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

// ---- The GS2 places (nodes, attractors, splines) as the GS2 walker and its
// steps read them. Node flags: bit 1 occupied, bits 4..11 link count, bit 13
// usable. The link and weight arrays belong to the service and stay valid
// until the place changes.
struct GS2NodeView {
  uint32_t guid = 999;
  Vec3 position{0, 0, 0};
  uint32_t orientation = 0;  // packed (Quat_Compress32)
  uint32_t flags = 0;
  // Bit 1 put approach targets on the ground, bit 3 weighted link choice,
  // bits 4..11 reservation count, bit 13 carries a tree, bit 14 has an
  // arrival radius.
  uint32_t flags2 = 0;
  uint8_t ownState = 0;        // the entity's activity bytes (1: active)
  uint8_t inheritedState = 0;
  uint32_t linkCount = 0;
  const uint32_t* links = nullptr;   // outgoing spline ids
  const float* weights = nullptr;    // one per link (null: all 0)
  float arrivalRadius = 0.0f;
  uint32_t treeId = 0;
  uint32_t occupantCount = 0;
  uint32_t firstOccupant = 999;
  bool isFree = false;  // usable, active, not occupied, no reservation
};

// A GS2 attractor: the part beyond its node (found by GS2Node_FindView
// under the same id).
struct GS2AttractorView {
  uint32_t guid = 999;
  Vec3 position{0, 0, 0};   // the attractor point
  uint32_t orientation = 0;  // packed
  // Bit 1 ground the approach target, bits 4..11 use count, bit 14 has an
  // arrival radius.
  uint32_t flags = 0;
  float arrivalRadius = 0.0f;
  uint32_t user = 999;  // the actor using it
  uint32_t treeId = 0;  // its en-route tree
};

// A GS2 spline (an engine spline, class 59, with GS2 ends and a tree).
struct GS2SplineView {
  uint32_t guid = 999;
  uint32_t startNode = 999;
  uint32_t endNode = 999;
  uint32_t flags = 0;  // node flags
  uint8_t ownState = 0;
  uint8_t inheritedState = 0;
  // Bit 0 orient by the spline frame, bit 1 passed to the position request,
  // bits 3-4 use the second travel time, bit 5 passed to the collision
  // switch, bit 6 ground the actor, bit 9 carries a tree.
  uint32_t splineFlags = 0;
  float travelTime[2] = {0.0f, 0.0f};
  float length = 0.0f;
  uint32_t treeId = 0;
  uint32_t markerCount = 0;
  uint32_t occupantCount = 0;
  uint32_t firstOccupant = 999;
  bool isFree = false;  // usable, active, not occupied
};

// An event marker of a GS2 spline: where it lies and its message script
// (0xFFFF none).
struct GS2SplineMarker {
  float distance = 0.0f;
  uint16_t script = 0xFFFF;
};
struct Quat;
class BTDefNode;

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
  // Sync moves the owner to the ragdoll's root (the controller, or null,
  // hears the fade of a fading record). RagdollList_FindOwner
  // answers the pool id of the owner's entry in the active list (-1 none).
  virtual int32_t RagdollSpawner_Create(const RagdollSpawnArgs& /*args*/) { return -1; }
  virtual RagdollSpawnRecord* RagdollSpawner_Get(int32_t /*id*/) { return nullptr; }
  virtual void RagdollSpawner_Release(int32_t /*id*/, bool /*keep*/) {}
  virtual void RagdollSpawner_Sync(int32_t /*id*/, CharAnimCtrlBase* /*controller*/) {}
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
  // The index's radius search: calls visit with each entry a within the
  // radius of the point (squared distances, inclusive) whose slot is in use,
  // in the order of the depth-first walk from entry 1 that takes the near
  // child first (2a when the point lies below the entry on the split axis,
  // else 2a + 1) and the far one only while the split lies within the
  // radius; false from visit stops it. False when the service has no search
  // of its own (the caller then walks NodeIndex_Entry).
  virtual bool NodeIndex_Search(const Vec3& /*point*/, float /*radius*/, bool (*/*visit*/)(uint32_t a, void* context),
                                void* /*context*/) {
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

  // ---- the GS2 network (the walker, its route search and its steps; null:
  // no GS2 place exists, every change is refused). Lookups fill the view and
  // answer false when nothing of the kind has the GUID (999 none; removed
  // entries and entries pending removal are skipped). Attractors are also
  // found as nodes under their id.
  virtual bool GS2Node_FindView(uint32_t /*guid*/, GS2NodeView* /*out*/) { return false; }
  virtual bool GS2Attractor_FindById(uint32_t /*guid*/, GS2AttractorView* /*out*/) { return false; }
  virtual bool GS2Spline_FindById(uint32_t /*guid*/, GS2SplineView* /*out*/) { return false; }
  // The root definition of the node's registered tree; null when its tree
  // flag is clear or the tree is not registered.
  virtual BTDefNode* GS2Node_GetTreeRoot(uint32_t /*guid*/) { return nullptr; }
  // Occupy: sets the occupied bit, adds the owner at the front of the
  // occupant list and fires the event links with key 11. Leave: fires key
  // 115, removes the owner, and keeps the occupied bit exactly while
  // occupants remain. False when the place does not exist.
  virtual bool GS2Node_Occupy(uint32_t /*guid*/, uint32_t /*ownerId*/) { return false; }
  virtual bool GS2Node_Leave(uint32_t /*guid*/, uint32_t /*ownerId*/) { return false; }
  virtual bool GS2Spline_Occupy(uint32_t /*guid*/, uint32_t /*ownerId*/) { return false; }
  virtual bool GS2Spline_Leave(uint32_t /*guid*/, uint32_t /*ownerId*/) { return false; }
  // Adds delta to the node's reservation count (bits 4..11, kept in 0..255).
  virtual bool GS2Node_AddReservation(uint32_t /*guid*/, int32_t /*delta*/) { return false; }
  // The attractor's user (999 none), its use count (delta, kept in 0..255)
  // and its entity's activity (EntityCore_SetActive).
  virtual bool GS2Attractor_SetUser(uint32_t /*guid*/, uint32_t /*user*/) { return false; }
  virtual bool GS2Attractor_AddUse(uint32_t /*guid*/, int32_t /*delta*/) { return false; }
  virtual bool GS2Attractor_SetActive(uint32_t /*guid*/, bool /*active*/) { return false; }
  // The spline's curve: the point and frame at a distance (clamped to 0 ..
  // length; *reached the distance used), the tangent there (the derivative
  // of the curve segment), the point and frame at a curve parameter, and the
  // parameter at a travel time. Null frames and outputs are not written.
  virtual bool GS2Spline_PointAtDistance(uint32_t /*guid*/, float /*distance*/, Vec3* /*point*/, Quat* /*frame*/,
                                         float* /*reached*/) {
    return false;
  }
  virtual bool GS2Spline_TangentAtDistance(uint32_t /*guid*/, float /*distance*/, Vec3* /*tangent*/) { return false; }
  virtual bool GS2Spline_PointAtParam(uint32_t /*guid*/, float /*u*/, Vec3* /*point*/, Quat* /*frame*/) { return false; }
  virtual float GS2Spline_ParamAtTime(uint32_t /*guid*/, float /*t*/) { return 0.0f; }
  // Marker i of the spline (false past the end) and running its script with
  // the spline as subject.
  virtual bool GS2Spline_GetMarker(uint32_t /*guid*/, uint32_t /*i*/, GS2SplineMarker* /*out*/) { return false; }
  virtual void GS2Spline_FireMarker(uint32_t /*guid*/, uint32_t /*i*/) {}
  // Engine Node entities: one of the nodes linked from the node, drawn
  // uniformly among those that exist and are free (999: none); IsFree;
  // reserving for one user or releasing (false: no such Node).
  virtual uint32_t Node_PickFreeLinkedNode(uint32_t /*guid*/) { return 999; }
  virtual bool Node_IsFree(uint32_t /*guid*/) { return false; }
  virtual bool Node_SetReserved(uint32_t /*guid*/, bool /*reserved*/) { return false; }
  // ---- placed particle effects (the cutscene player switches them by
  // GUID): the live runtime object of the GUID switched on or off; false
  // when there is none.
  virtual bool PfxEffect_SetActive(uint32_t /*guid*/, bool /*on*/) { return false; }
  // ---- dynamic lights moved by a cutscene's entity links: the live light
  // runtime object of the GUID takes the position and rotation and updates
  // its scene light, visibility record and shaft at once; false when there
  // is none.
  virtual bool DynamicLight_Place(uint32_t /*guid*/, const Vec3& /*position*/, const Matrix3& /*rotation*/) {
    return false;
  }
  // ---- placed particle effects moved by a cutscene's entity links: the
  // live runtime object of the GUID takes the position and rotation and its
  // effect the transform (first: placed, not moved); false when none.
  virtual bool PfxEffect_Place(uint32_t /*guid*/, const Vec3& /*position*/, const Matrix3& /*rotation*/,
                               bool /*first*/) {
    return false;
  }
  // ---- sound controllers switched and moved by a cutscene's entity links:
  // the emitter of the live controller runtime of the GUID enabled (and
  // asked to play again unless its retrigger interval still runs) or
  // disabled; moved with its playing voice. False when there is none.
  virtual bool SoundController_SetEnabled(uint32_t /*guid*/, bool /*on*/) { return false; }
  virtual bool SoundController_Place(uint32_t /*guid*/, const Vec3& /*position*/) { return false; }
};

EngineEntityService* EngineEntityService_Get();
void EngineEntityService_Install(EngineEntityService* service);
