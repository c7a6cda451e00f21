/*
 * Looks up a node, attractor or spline by GUID and either copies its state into a view struct or
 * changes it in place, keeping nothing between calls. When the lookup fails, a query returns
 * false, null, 0 or the none GUID and leaves its outputs untouched. From the changing calls, true
 * means only that the entity was found, not that anything changed. Occupy and Leave work on the
 * attached list and the occupied state, while reservations and uses are a separate count inside
 * the GS2 flags.
 */
#include "entity/engine_classes/nodes/gs2_service.h"

#include <cstring>

#include "entity/engine_classes/engine_classes.h"
#include "entity/engine_classes/nodes/gs2_node.h"
#include "entity/engine_classes/nodes/gs2_spline.h"
#include "foundation/math/quat.h"
#include "foundation/time/random.h"

namespace {
constexpr uint16_t kGS2EventLeft = 115;

// The list is newest first, so this is the latest arrival. The kGS2PropFirstAttached property
// answers with the tail instead, the earliest one.
uint32_t GS2Head(List* list) {
  return list->count ? uint32_t(List_First(list)->value) : kEntityGuidNone;
}

// Adds delta to bits 4..11, kept in 0..255.
void GS2AddCount(uint32_t* flags, int32_t delta) {
  // The sum is signed so that it can drop below 0 before it is clamped. Flags 0x2031 hold a count
  // of 3: a delta of 2 gives 0x2051, a delta of -5 gives 0x2001, and the bits outside the mask
  // stay as they were.
  int32_t n = int32_t((*flags & kGS2FlagCountMask) >> 4) + delta;
  n = n < 0 ? 0 : n > 255 ? 255 : n;
  *flags = (*flags & ~kGS2FlagCountMask) | (uint32_t(n) << 4);
}

// Fires 115, drops the owner and keeps the occupied bit while others stay.
void GS2Leave(Node* place, List* list, uint32_t owner) {
  // The event goes out while the owner is still in the list, and also when the owner was never in
  // it.
  EngineClass_FireEventLinks(place, kGS2EventLeft);
  for (ListNode* n = List_First(list); n != List_End(list); n = List_Next(n))
    if (uint32_t(n->value) == owner) {
      // Only the entry nearest the head goes, and the loop must stop here because n has just been
      // removed. An owner attached twice therefore keeps its older entry, and the place stays
      // occupied.
      List_Remove(list, n);
      break;
    }
  place->SetOccupied(list->count != 0);
}
}  // namespace

bool EngineGS2Service::GS2Node_FindView(uint32_t guid, GS2NodeView* out) {
  GS2Node* n = ::GS2Node_FindById(guid);
  if (!n) return false;
  *out = GS2NodeView{};
  out->guid = n->guid;
  out->position = Vec3{n->position[0], n->position[1], n->position[2]};
  out->orientation = n->orientation;
  out->flags = n->flags;
  out->flags2 = n->gs2Flags;
  out->ownState = n->ownState;
  out->inheritedState = n->inheritedState;
  out->linkCount = n->nodeLinks ? n->LinkCount() : 0;
  out->links = n->nodeLinks;
  out->weights = n->linkWeights;
  if (n->gs2Flags & kGS2FlagArrivalRadius) {
    float r = 0.0f;
    // The radius is stored as raw float bits, so the bytes are copied; a numeric conversion would
    // turn 0x3F800000 into about 1.07e9 instead of 1.0.
    std::memcpy(&r, &n->extra, sizeof(r));
    out->arrivalRadius = r;
  }
  out->treeId = (n->gs2Flags & kGS2FlagTree) ? n->treeId : 0;
  out->occupantCount = n->attached.count;
  out->firstOccupant = GS2Head(&n->attached);
  out->isFree = n->IsAvailable();
  return true;
}

bool EngineGS2Service::GS2Attractor_FindById(uint32_t guid, GS2AttractorView* out) {
  // The leading :: is needed: inside this member the plain name would find the member itself.
  GS2Attractor* a = ::GS2Attractor_FindById(guid);
  if (!a) return false;
  GS2NodeView node;
  GS2Node_FindView(guid, &node);
  *out = GS2AttractorView{};
  out->guid = a->guid;
  out->position = node.position;
  out->orientation = a->orientation;
  // These are the GS2 flags, which the node view reports as flags2; its own flags field holds the
  // entity flags. Likewise the tree id below is that of the en-route tree, not the node's tree.
  out->flags = a->gs2Flags;
  out->arrivalRadius = node.arrivalRadius;
  out->user = a->currentTarget;
  out->treeId = a->hasRouteTree ? a->routeTreeId : 0;
  return true;
}

bool EngineGS2Service::GS2Spline_FindById(uint32_t guid, GS2SplineView* out) {
  GS2Spline* s = ::GS2Spline_FindById(guid);
  if (!s) return false;
  *out = GS2SplineView{};
  out->guid = s->guid;
  out->startNode = s->startNode;
  out->endNode = s->endNode;
  out->flags = s->flags;
  out->ownState = s->ownState;
  out->inheritedState = s->inheritedState;
  out->splineFlags = s->timingFlags;
  out->travelTime[0] = s->scale;
  out->travelTime[1] = s->duration;
  out->length = TimedSpline_Length(s);
  // Without the tree bit the field may still hold a plain number read by GS2Spline::Load, so it
  // must not be passed on as a registered tree.
  out->treeId = (s->timingFlags & kGS2SplineFlagTree) ? s->treeId : 0;
  out->markerCount = s->eventCount;
  out->occupantCount = s->attached.count;
  out->firstOccupant = GS2Head(&s->attached);
  out->isFree = s->IsAvailable();
  return true;
}

BTDefNode* EngineGS2Service::GS2Node_GetTreeRoot(uint32_t guid) {
  GS2Node* n = ::GS2Node_FindById(guid);
  return n ? GS2Node_GetTree(n) : nullptr;
}

bool EngineGS2Service::GS2Node_Occupy(uint32_t guid, uint32_t owner) {
  GS2Node* n = ::GS2Node_FindById(guid);
  if (n) GS2Node_Attach(n, owner);
  return n != nullptr;
}

bool EngineGS2Service::GS2Node_Leave(uint32_t guid, uint32_t owner) {
  GS2Node* n = ::GS2Node_FindById(guid);
  if (n) GS2Leave(n, &n->attached, owner);
  return n != nullptr;
}

bool EngineGS2Service::GS2Spline_Occupy(uint32_t guid, uint32_t owner) {
  GS2Spline* s = ::GS2Spline_FindById(guid);
  // Attaching does not look for an existing entry: two calls with one owner need two Leave calls
  // to undo.
  if (s) GS2Spline_Attach(s, owner);
  return s != nullptr;
}

bool EngineGS2Service::GS2Spline_Leave(uint32_t guid, uint32_t owner) {
  GS2Spline* s = ::GS2Spline_FindById(guid);
  if (s) GS2Leave(s, &s->attached, owner);
  return s != nullptr;
}

bool EngineGS2Service::GS2Node_AddReservation(uint32_t guid, int32_t delta) {
  GS2Node* n = ::GS2Node_FindById(guid);
  if (n) GS2AddCount(&n->gs2Flags, delta);
  return n != nullptr;
}

bool EngineGS2Service::GS2Attractor_SetUser(uint32_t guid, uint32_t user) {
  GS2Attractor* a = ::GS2Attractor_FindById(guid);
  if (a) a->currentTarget = user;
  return a != nullptr;
}

bool EngineGS2Service::GS2Attractor_AddUse(uint32_t guid, int32_t delta) {
  GS2Attractor* a = ::GS2Attractor_FindById(guid);
  if (a) GS2AddCount(&a->gs2Flags, delta);
  return a != nullptr;
}

bool EngineGS2Service::GS2Attractor_SetActive(uint32_t guid, bool active) {
  GS2Attractor* a = ::GS2Attractor_FindById(guid);
  if (a) EntityCore_SetActive(a, active);
  return a != nullptr;
}

bool EngineGS2Service::GS2Spline_PointAtDistance(uint32_t guid, float distance, Vec3* point, Quat* frame,
                                                 float* reached) {
  GS2Spline* s = ::GS2Spline_FindById(guid);
  if (!s) return false;
  // The entity's position and no rotation are the defaults for whatever the evaluation leaves
  // unwritten. Its return value reaches the caller through reached, even when negative.
  Vec3 p{s->position[0], s->position[1], s->position[2]};
  Quat q = Quat_Identity();
  const float d = OrientedSpline_Evaluate(&s->curve, distance, &p, &q);
  if (point) *point = p;
  if (frame) *frame = q;
  if (reached) *reached = d;
  return true;
}

bool EngineGS2Service::GS2Spline_TangentAtDistance(uint32_t guid, float distance, Vec3* tangent) {
  GS2Spline* s = ::GS2Spline_FindById(guid);
  if (!s) return false;
  Vec3 t{0.0f, 0.0f, 0.0f};
  Spline_TangentAtDistance(&s->curve, distance, &t);
  *tangent = t;
  return true;
}

bool EngineGS2Service::GS2Spline_PointAtParam(uint32_t guid, float u, Vec3* point, Quat* frame) {
  GS2Spline* s = ::GS2Spline_FindById(guid);
  if (!s) return false;
  Vec3 p;
  Quat q = Quat_Identity();
  s->SampleAtFraction(u < 0.0f ? 0.0f : u > 1.0f ? 1.0f : u, &p, &q);
  if (point) *point = p;
  if (frame) *frame = q;
  return true;
}

float EngineGS2Service::GS2Spline_ParamAtTime(uint32_t guid, float t) {
  GS2Spline* s = ::GS2Spline_FindById(guid);
  // The fraction may exceed 1, since travel is not capped at the spline's end;
  // GS2Spline_PointAtParam clamps it.
  return s ? GS2Spline_FractionAt(s, t) : 0.0f;
}

bool EngineGS2Service::GS2Spline_GetMarker(uint32_t guid, uint32_t i, GS2SplineMarker* out) {
  GS2Spline* s = ::GS2Spline_FindById(guid);
  if (!s || i >= s->eventCount) return false;
  *out = GS2SplineMarker{s->events[i].distance, s->events[i].script};
  return true;
}

void EngineGS2Service::GS2Spline_FireMarker(uint32_t guid, uint32_t i) {
  if (GS2Spline* s = ::GS2Spline_FindById(guid)) Spline_RunEventScript(s, i);
}

uint32_t EngineGS2Service::Node_PickFreeLinkedNode(uint32_t guid) {
  Node* n = ::Node_FindById(guid);
  if (!n || !n->nodeLinks) return kEntityGuidNone;
  uint32_t seen = 0, chosen = kEntityGuidNone;
  // One pass: each free link replaces the choice with chance 1 / seen.
  for (uint32_t i = 0; i < n->LinkCount(); ++i) {
    Node* linked = ::Node_FindById(n->nodeLinks[i]);
    if (!linked || !linked->IsAvailable()) continue;
    ++seen;
    // The first free link is taken for certain (x % 1 is 0), and later ones thin out the earlier
    // choices evenly. With three free links the first survives with 1/2 x 2/3 = 1/3, the same
    // chance as the others. Counting only free links in seen is what keeps this even.
    if (Random_Next() % seen == 0) chosen = linked->guid;
  }
  return chosen;
}

bool EngineGS2Service::Node_IsFree(uint32_t guid) {
  Node* n = ::Node_FindById(guid);
  return n && n->IsAvailable();
}

bool EngineGS2Service::Node_SetReserved(uint32_t guid, bool reserved) {
  Node* n = ::Node_FindById(guid);
  // GS2Leave sets this same occupied state from its list count, so on one node the later call
  // wins.
  if (n) n->SetOccupied(reserved);
  return n != nullptr;
}
