// Paths as doubly linked lists of 3-D points, most of them waypoint centres:
// a waypoint search builds one (start to goal), the refinement tasks cut its
// corners and straighten it in place, and the locomotion follows it with the
// closest-point and look-ahead queries. A cursor is a node of the list.
//
//   PolylineList path;
//   query.result = &path;
//   ... query ends with state 1 ...
//   PolylineNode* cursor = path.head;
//   Polyline_FindClosestPoint(&cursor, body, 2.0f, &aim, &atEnd, nullptr);
#pragma once
#include <cstdint>

#include "foundation/math/matrix3.h"
#include "foundation/math/vec.h"

struct BlockPool;

constexpr uint8_t kPolylineNoLinkSlot = 255;
constexpr uint8_t kPolylineOnCentre = 0x1;  // the node lies on its waypoint's centre

// What a node carries: its waypoint (kWaypointNone for a free point), the
// slot of the link of that waypoint leading to the next node's (255 none),
// flags and the position.
struct PolylineNodeData {
  uint16_t waypoint;
  uint8_t linkSlot;
  uint8_t flags;
  Vec3 position;
};

struct PolylineNode {
  PolylineNode* next;
  PolylineNode* prev;
  uint16_t waypoint;
  uint8_t linkSlot;
  uint8_t flags;
  Vec3 position;
};
static_assert(sizeof(PolylineNode) == 32);

struct PolylineList {
  PolylineNode* head = nullptr;
  PolylineNode* tail = nullptr;
  uint32_t count = 0;

  PolylineList() = default;
  ~PolylineList();
  PolylineList(const PolylineList&) = delete;
  PolylineList& operator=(const PolylineList&) = delete;
};

// The pool nodes come from (the navigation service's, 32-byte blocks); null
// takes them from the heap. Lists must be empty when the pool changes.
void PolylineList_SetNodePool(BlockPool* pool);
BlockPool* PolylineList_NodePool();

// The new node, or null when out of memory (the list is unchanged).
PolylineNode* PolylineList_Append(PolylineList* list, const PolylineNodeData& data);
PolylineNode* PolylineList_Prepend(PolylineList* list, const PolylineNodeData& data);
// A null node prepends (InsertBefore) or appends (InsertAfter).
PolylineNode* PolylineList_InsertBefore(PolylineList* list, PolylineNode* node, const PolylineNodeData& data);
PolylineNode* PolylineList_InsertAfter(PolylineList* list, PolylineNode* node, const PolylineNodeData& data);
// False for null.
bool PolylineList_Remove(PolylineList* list, PolylineNode* node);
void PolylineList_Clear(PolylineList* list);

// The point of segment a-b closest to p (a when a = b).
void Vec3_ClosestPointOnSegment(const Vec3& a, const Vec3& b, const Vec3& p, Vec3* out);

// The length of the path from the node to the end of its list.
float Polyline_Length(const PolylineNode* node);
// Moves the cursor to the segment closest to position (the walk stops 5 m
// past its last improvement), then advances the point by lookAhead along
// the path. out: that point; atEnd: it lies within 0.001 of the last node
// (or the cursor has no next node); outNode (may be null): the node whose
// segment the look-ahead ended on.
void Polyline_FindClosestPoint(PolylineNode** cursor, const Vec3& position, float lookAhead, Vec3* out, bool* atEnd,
                               PolylineNode** outNode);
// As above; every stretch ahead counts t = 2 - dot(unit(node - position),
// forward) times (forward = the orientation's third column), so a path
// turning away from the facing is looked along less far.
void Polyline_FindClosestPointFacing(PolylineNode** cursor, const Vec3& position, const Matrix3& orientation,
                                     float lookAhead, Vec3* out, bool* atEnd, PolylineNode** outNode);
// From the closest point to the cursor's next node, plus the path from there
// to the end; 0 when the cursor has no next node.
float Polyline_RemainingLength(const PolylineNode* cursor, const Vec3& position);
