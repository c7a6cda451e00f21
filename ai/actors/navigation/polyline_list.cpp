/*
 * Stores a path as a doubly linked list and finds the point on it that a follower should head for.
 * Nodes come from a shared pool when one is set, otherwise from the heap, and the list frees them.
 * A point query first moves the caller's cursor forward to the segment nearest a position, then
 * spends a look-ahead distance along the path from there. The cursor does not move back, and it
 * must not outlive the node it points to.
 */
#include "ai/actors/navigation/polyline_list.h"

#include "foundation/memory/block_pool.h"
#include "foundation/memory/heap.h"

namespace {
// Change this only while no nodes are alive: a node is freed to whatever is set at that moment,
// not to where it came from.
BlockPool* g_nodePool = nullptr;

PolylineNode* PolylineNewNode(const PolylineNodeData& d) {
  void* memory = g_nodePool ? BlockPool_Alloc(g_nodePool) : Heap_Alloc(sizeof(PolylineNode));
  if (!memory) return nullptr;
  PolylineNode* n = static_cast<PolylineNode*>(memory);
  *n = PolylineNode{nullptr, nullptr, d.waypoint, d.linkSlot, d.flags, d.position};
  return n;
}

void PolylineFreeNode(PolylineNode* n) {
  if (g_nodePool) {
    BlockPool_Free(g_nodePool, n);
  } else {
    Heap_Free(n);
  }
}

float PolylineDistance(const Vec3& a, const Vec3& b) { return Vec3_Length(Vec3_Sub(a, b)); }

// The walk of step 2: the cursor moves to the closest segment, whose point
// is returned.
Vec3 PolylineClosestOnPath(PolylineNode** cursor, const Vec3& position) {
  PolylineNode* start = *cursor;
  const float startSq = Vec3_DistanceSq(start->position, position);
  float best = 1e30f;
  float walked = 0.0f;
  Vec3 out = start->position;
  for (PolylineNode* seg = start; seg->next; seg = seg->next) {
    Vec3 c;
    Vec3_ClosestPointOnSegment(seg->position, seg->next->position, position, &c);
    const float d = Vec3_DistanceSq(c, position);
    // On a tie the later segment wins, so a position nearest to a corner moves the cursor on to
    // the segment after it.
    if (d <= best) {
      best = d;
      out = c;
      *cursor = seg;
      walked = 0.0f;
    } else if (walked < 5.0f) {
      // At least 5 units without improvement are walked before the search may stop, which carries
      // it over a short detour. With segments 2 long that takes three of them; a new best restarts
      // the count.
      walked += PolylineDistance(seg->position, seg->next->position);
    } else if (d > startSq) {
      // The first segment farther away than the start node then ends the walk, so a much later
      // part of the path that comes close again is not reached.
      break;
    }
  }
  return out;
}

// Steps 3 and 4, with the weight of a stretch towards each node (1 for the
// plain walk).
template <class Weight>
void PolylineLookAhead(PolylineNode* node, Vec3 point, float lookAhead, Weight weight, Vec3* out, bool* atEnd,
               PolylineNode** outNode) {
  float remaining = lookAhead;
  while (remaining > 0.0f && node->next) {
    const Vec3 to = node->next->position;
    const float length = PolylineDistance(point, to);
    const float t = weight(to);
    if (t * length >= remaining) {
      // The weight is the price of one unit of path: with 4 remaining and a weight of 2, the point
      // moves 2 units.
      point = Vec3_Add(point, Vec3_Scale(Vec3_Normalized(Vec3_Sub(to, point)), remaining / t));
      remaining = 0.0f;
      break;
    }
    remaining -= t * length;
    point = to;
    node = node->next;
  }
  PolylineNode* last = node;
  while (last->next) last = last->next;
  *out = point;
  *atEnd = Vec3_DistanceSq(point, last->position) < 1e-6f;
  if (outNode) *outNode = node;
}

// Answers for a cursor with no segment ahead, so the code after it can rely on a next node. A null
// cursor yields the position itself.
bool PolylineNoNextNode(PolylineNode** cursor, const Vec3& position, Vec3* out, bool* atEnd, PolylineNode** outNode) {
  if (*cursor && (*cursor)->next) return false;
  *out = *cursor ? (*cursor)->position : position;
  *atEnd = true;
  if (outNode) *outNode = *cursor;
  return true;
}
}  // namespace

PolylineList::~PolylineList() { PolylineList_Clear(this); }

void PolylineList_SetNodePool(BlockPool* pool) { g_nodePool = pool; }
BlockPool* PolylineList_NodePool() { return g_nodePool; }

// A null node stands for the head. On failed allocation the list is unchanged, because the node is
// made before any link is touched.
PolylineNode* PolylineList_InsertBefore(PolylineList* list, PolylineNode* node, const PolylineNodeData& data) {
  PolylineNode* n = PolylineNewNode(data);
  if (!n) return nullptr;
  PolylineNode* before = node ? node : list->head;
  if (!before) {
    list->head = list->tail = n;
  } else {
    n->next = before;
    n->prev = before->prev;
    if (before->prev) {
      before->prev->next = n;
    } else {
      list->head = n;
    }
    before->prev = n;
  }
  ++list->count;
  return n;
}

PolylineNode* PolylineList_InsertAfter(PolylineList* list, PolylineNode* node, const PolylineNodeData& data) {
  PolylineNode* after = node ? node : list->tail;
  if (!after) return PolylineList_InsertBefore(list, nullptr, data);
  PolylineNode* n = PolylineNewNode(data);
  if (!n) return nullptr;
  n->prev = after;
  n->next = after->next;
  if (after->next) {
    after->next->prev = n;
  } else {
    list->tail = n;
  }
  after->next = n;
  ++list->count;
  return n;
}

PolylineNode* PolylineList_Append(PolylineList* list, const PolylineNodeData& data) {
  return PolylineList_InsertAfter(list, nullptr, data);
}

PolylineNode* PolylineList_Prepend(PolylineList* list, const PolylineNodeData& data) {
  return PolylineList_InsertBefore(list, nullptr, data);
}

// The node must belong to this list, which is not checked. Its memory is released here, so read
// its next pointer before the call.
bool PolylineList_Remove(PolylineList* list, PolylineNode* node) {
  if (!node) return false;
  if (node->prev) {
    node->prev->next = node->next;
  } else {
    list->head = node->next;
  }
  if (node->next) {
    node->next->prev = node->prev;
  } else {
    list->tail = node->prev;
  }
  --list->count;
  PolylineFreeNode(node);
  return true;
}

void PolylineList_Clear(PolylineList* list) {
  for (PolylineNode* n = list->head; n;) {
    PolylineNode* next = n->next;
    PolylineFreeNode(n);
    n = next;
  }
  list->head = list->tail = nullptr;
  list->count = 0;
}

void Vec3_ClosestPointOnSegment(const Vec3& a, const Vec3& b, const Vec3& p, Vec3* out) {
  const Vec3 ab = Vec3_Sub(b, a);
  const float len = Vec3_LengthSq(ab);
  // A segment without length yields its start point instead of a division by zero.
  if (!(len > 0.0f)) {
    *out = a;
    return;
  }
  // len is the squared length, so t is a fraction of the segment. From (0,0,0) to (4,0,0), the
  // point (3,2,0) gives 12 / 16 = 0.75, while (6,0,0) gives 1.5 and is clamped to the end.
  float t = Vec3_Dot(Vec3_Sub(p, a), ab) / len;
  t = t < 0.0f ? 0.0f : (t > 1.0f ? 1.0f : t);
  *out = Vec3_Add(a, Vec3_Scale(ab, t));
}

float Polyline_Length(const PolylineNode* node) {
  float total = 0.0f;
  for (; node && node->next; node = node->next) total += PolylineDistance(node->position, node->next->position);
  return total;
}

void Polyline_FindClosestPoint(PolylineNode** cursor, const Vec3& position, float lookAhead, Vec3* out, bool* atEnd,
                               PolylineNode** outNode) {
  if (PolylineNoNextNode(cursor, position, out, atEnd, outNode)) return;
  const Vec3 closest = PolylineClosestOnPath(cursor, position);
  PolylineLookAhead(*cursor, closest, lookAhead, [](const Vec3&) { return 1.0f; }, out, atEnd, outNode);
}

void Polyline_FindClosestPointFacing(PolylineNode** cursor, const Vec3& position, const Matrix3& orientation,
                                     float lookAhead, Vec3* out, bool* atEnd, PolylineNode** outNode) {
  if (PolylineNoNextNode(cursor, position, out, atEnd, outNode)) return;
  const Vec3 closest = PolylineClosestOnPath(cursor, position);
  const Vec3 forward = Matrix3_Column(orientation, 2);
  // A unit of path costs 1 straight ahead, 2 sideways and 3 behind, so a look-ahead of 6 reaches
  // 6, 3 or 2 units. The direction is taken from the position, not from the point on the path.
  auto weight = [&](const Vec3& to) { return 2.0f - Vec3_Dot(Vec3_Normalized(Vec3_Sub(to, position)), forward); };
  PolylineLookAhead(*cursor, closest, lookAhead, weight, out, atEnd, outNode);
}

float Polyline_RemainingLength(const PolylineNode* cursor, const Vec3& position) {
  if (!cursor || !cursor->next) return 0.0f;
  // The search moves the cursor it is given but does not write to the nodes, so a local copy
  // leaves the caller's cursor where it was.
  PolylineNode* copy = const_cast<PolylineNode*>(cursor);
  Vec3 point;
  bool atEnd = false;
  Polyline_FindClosestPoint(&copy, position, 0.0f, &point, &atEnd, nullptr);
  return PolylineDistance(cursor->next->position, point) + Polyline_Length(cursor->next);
}
