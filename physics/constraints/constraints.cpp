/*
 * Owns the constraints from creation to removal: it ties them to bodies, saves and loads them,
 * keeps them in two hash tables of heap nodes and runs their pass in each step. Bodies hold links
 * with the address of a constraint, so one must be detached, or its links moved, before its memory
 * goes. The step pass first destroys what an earlier pass marked broken, then files the unsettled,
 * attached constraints into their bodies' islands and tests them for breaking. The tables, their
 * counts and the id counter are globals of this file.
 */
#include "physics/constraints/constraints.h"

#include <cmath>
#include <new>

#include "foundation/memory/heap.h"
#include "foundation/streams/chunk_stream.h"
#include "physics/bodies/body_placement.h"
#include "physics/bodies/physics_body.h"
#include "physics/contacts/body_pairs.h"
#include "physics/solver/solver_vec.h"
#include "physics/world/physics_pending.h"
#include "physics/world/physics_world.h"

namespace {
// Heads of the chains. The tables own the nodes, and a node stays at its address until it is
// destroyed, which the bodies' links depend on.
OneBodyConstraintNode* g_oneBodyBuckets[kConstraintBuckets];
TwoBodyConstraintNode* g_twoBodyBuckets[kConstraintBuckets];
uint32_t g_oneBodyCount = 0;
uint32_t g_twoBodyCount = 0;
// Inserting does not advance this; the caller does so with ConstraintIds_Raise.
int32_t g_constraintNextId = 0;

uint32_t ConstraintBucketOf(int32_t id) {
  // |id| computed unsigned so that the most negative id has a bucket too.
  const uint32_t u = id < 0 ? 0u - uint32_t(id) : uint32_t(id);
  // The mask works because the bucket count is a power of two. Ids 5, -5 and 37 all land in bucket
  // 5, so a search must still compare ids.
  return u & (kConstraintBuckets - 1);
}

bool ConstraintReadWord(ChunkReader* r, void* out) { return r->Read(4, out) == 4; }

bool ConstraintReadFloats(ChunkReader* r, float* out, uint32_t n) {
  for (uint32_t i = 0; i < n; ++i)
    if (!ConstraintReadWord(r, &out[i])) return false;
  return true;
}

bool ConstraintReadVector(ChunkReader* r, Vec4* v) {
  float f[3];
  // Reading into a local array first leaves *v untouched when the stream runs short.
  if (!ConstraintReadFloats(r, f, 3)) return false;
  *v = Vec4{f[0], f[1], f[2], 0.0f};
  return true;
}

void ConstraintWriteVector(ChunkReader* w, const Vec4& v) {
  ChunkWriter_WriteF32(w, v.x);
  ChunkWriter_WriteF32(w, v.y);
  ChunkWriter_WriteF32(w, v.z);
}

bool ConstraintReadAttachment(ChunkReader* r, ConstraintAttachment* a) {
  for (int k = 0; k < 3; ++k)
    if (!ConstraintReadVector(r, &a->rows[k])) return false;
  return ConstraintReadVector(r, &a->localAnchor);
}

void ConstraintWriteAttachment(ChunkReader* w, const ConstraintAttachment& a) {
  for (int k = 0; k < 3; ++k) ConstraintWriteVector(w, a.rows[k]);
  ConstraintWriteVector(w, a.localAnchor);
}

// Reads the marker word; true (and *more) when the stream held one.
bool ConstraintReadMarker(ChunkReader* r, bool* more) {
  // A zero word means that data follows, and any other value that it is absent. False is kept for
  // a short stream, and *more is not written then.
  uint32_t marker = 1;
  if (!ConstraintReadWord(r, &marker)) return false;
  *more = marker == 0;
  return true;
}

void ConstraintUnlinkFrom(const ConstraintAttachment& a, const ConstraintBase* c) {
  if (PhysicsBody* b = Physics_GetBody(a.bodyId)) PhysicsBody_RemoveConstraint(b, c);
}

// The island entry for the constraint, cut from the step arena.
ConstraintIslandNode* ConstraintIslandNodeMake(void* constraint, uint32_t key) {
  // link.next is left for the caller to set when it puts the node into one of the island's lists.
  ConstraintIslandNode* n = static_cast<ConstraintIslandNode*>(PhysicsIsland_AllocateNode(sizeof(ConstraintIslandNode)));
  if (!n) return nullptr;
  n->constraint = constraint;
  n->link.key = key;
  return n;
}

PhysicsIsland* ConstraintIslandOf(PhysicsBody* b) {
  if (b->island) return b->island;
  PhysicsIsland* island = PhysicsIsland_Create();
  if (!island) return nullptr;
  // A static or kinematic body is not made a member; the new island then just carries the
  // constraint.
  if (!(b->flags & (kBodyStatic | kBodyKinematic)) && !PhysicsIsland_AddBody(island, b)) return nullptr;
  return island;
}

// Anchor speed in units per second.
Vec4 ConstraintAnchorVelocity(const PhysicsBody* b, const ConstraintAttachment& a) {
  return SVec_Add(b->linearVelocity, SVec_Cross(b->angularVelocity, a.localAnchor));
}

void ConstraintBreakTest(ConstraintBase* c, Vec4 anchorVelocity) {
  if (!(c->params.options & kConstraintBreakable)) return;
  const float h = Physics_World()->stepLength;
  // A step length of zero counts as no speed, which also avoids the division.
  const float speed = h > 0.0f ? SVec_Length(anchorVelocity) / h : 0.0f;
  if (speed > c->params.breakSpeed) {
    // With the health option each test over the speed costs health instead of breaking at once.
    // Health 50 and break speed 20 go 50, 30, 10, -10, so the third such test breaks the
    // constraint.
    if (c->params.options & kConstraintHealth)
      c->params.health -= std::fabs(c->params.breakSpeed);
    else
      c->state |= kConstraintBroken;
  }
  // This runs whatever the speed was, so the health option with the default health of 0 breaks at
  // the first test, even at rest.
  if ((c->params.options & kConstraintHealth) && c->params.health <= 0.0f) {
    // Breaking only sets a flag. The node stays in its table until the next
    // Constraints_StepUpdate, so the pass now walking the chains does not lose it.
    c->state |= kConstraintBroken;
    c->params.health = 0.0f;
  }
}

template <class Node>
Node* ConstraintFind(Node* const* buckets, int32_t id) {
  for (Node* n = buckets[ConstraintBucketOf(id)]; n; n = n->next)
    if (n->id == id) return n;
  return nullptr;
}

template <class Node>
void ConstraintUnlinkNode(Node** buckets, Node* node) {
  // Walking the address of each link lets the head and inner nodes be removed the same way. The
  // bucket comes from the id, so an id must not change while its node is in a table.
  Node** link = &buckets[ConstraintBucketOf(node->id)];
  while (*link && *link != node) link = &(*link)->next;
  if (*link) *link = node->next;
}
}  // namespace

// ---- parameters ---------------------------------------------------------------

void ConstraintParams_Save(const ConstraintParams& p, ChunkReader* w) {
  // The order of these words is the stream format and must match the indices used in
  // ConstraintParams_Load.
  ChunkWriter_WriteU32(w, 0);
  ChunkWriter_WriteF32(w, p.breakSpeed);
  ChunkWriter_WriteF32(w, p.health);
  ChunkWriter_WriteF32(w, p.breakSpeed);
  ChunkWriter_WriteF32(w, p.reserved);
  ChunkWriter_WriteF32(w, p.tolerance);
  ChunkWriter_WriteF32(w, p.swingLimit1);
  ChunkWriter_WriteF32(w, p.swingLimit2);
  ChunkWriter_WriteF32(w, p.twistLimit);
  ChunkWriter_WriteU32(w, p.options);
}

bool ConstraintParams_Load(ConstraintParams* p, ChunkReader* r) {
  uint32_t version = 0;
  if (!ConstraintReadWord(r, &version)) return false;
  if (version != 0) return true;
  // The first break speed is a copy of the second.
  float words[8];
  // All words are read before the first one is stored, so a short stream leaves the parameters
  // unchanged.
  if (!ConstraintReadFloats(r, words, 8)) return false;
  uint32_t options = 0;
  if (!ConstraintReadWord(r, &options)) return false;
  p->health = words[1];
  p->breakSpeed = words[2];
  p->reserved = words[3];
  p->tolerance = words[4];
  p->swingLimit1 = words[5];
  p->swingLimit2 = words[6];
  p->twistLimit = words[7];
  p->options = options;
  return true;
}

// Approximates atan2(|y|, x) without trigonometry. The sign of y is dropped, so callers choose the
// side themselves. For a unit vector s is 100 and the factor 100/101: (1, 0) gives 0, a right
// angle about 1.555 and (-1, 0) about 3.11. That stays below pi, so the default limits are never
// exceeded by unit vectors.
float Constraint_Angle(float y, float x) {
  const float ay = std::fabs(y);
  const float s = 100.0f * (x * x + y * y);
  // Both components are zero here, and the quotients below would be 0/0.
  if (s == 0.0f) return 0.0f;
  const float f = s / (s + 1.0f) * 0.7853982f;
  if (x >= 0.0f) return f * (1.0f - (x - ay) / (x + ay));
  return f * (3.0f - (x + ay) / (ay - x));
}

// ---- attachments ----------------------------------------------------------------

void ConstraintAttachment_Set(ConstraintAttachment* a, Vec4 point, const Vec4 rows[3], int32_t bodyId) {
  // The id is stored even when no such body exists; the anchor and rows then keep their former
  // values.
  a->bodyId = bodyId;
  const PhysicsBody* b = Physics_GetBody(bodyId);
  if (!b) return;
  // World to body space, the inverse of what the row setup does. For an unrotated body centred at
  // (10, 0, 0), the point (12, 0, 0) becomes the anchor (2, 0, 0).
  a->localAnchor = SVec_MulRows(b->rows, SVec_Sub(point, b->centre));
  for (int k = 0; k < 3; ++k) a->rows[k] = SVec_MulRows(b->rows, rows[k]);
}

void ConstraintAttachment_Link(ConstraintAttachment* a, ConstraintBase* c) {
  if (PhysicsBody* b = Physics_GetBody(a->bodyId)) PhysicsBody_LinkConstraint(b, c);
}

// Clears the settled bit, so the next step pass files the body's constraints again instead of
// skipping them.
void ConstraintLinks_Wake(PhysicsBody* body) {
  for (ConstraintLink* l = body->constraintHead; l; l = l->next)
    static_cast<ConstraintBase*>(l->constraint)->state &= ~kConstraintSettled;
}

// ---- one-body -------------------------------------------------------------------

void OneBodyConstraint_Attach(OneBodyConstraint* c, Vec4 point, const Vec4 rows[3], int32_t bodyId) {
  // Must come first: detaching finds the old body by the id that ConstraintAttachment_Set
  // overwrites.
  OneBodyConstraint_Detach(c);
  ConstraintAttachment_Set(&c->attachment, point, rows, bodyId);
  ConstraintAttachment_Link(&c->attachment, c);
  c->worldPoint = point;
  for (int k = 0; k < 3; ++k) c->worldFrame[k] = rows[k];
  // The bit goes by the id alone, so users of an attached constraint still check that the body
  // exists.
  if (bodyId != -1)
    c->state |= kConstraintAttached;
  else
    c->state &= ~kConstraintAttached;
}

// Attaches again at the stored world point and frame, so the local anchor is worked out anew from
// the new body's current pose.
void OneBodyConstraint_SetBody(OneBodyConstraint* c, int32_t bodyId) {
  const Vec4 point = c->worldPoint;
  const Vec4 rows[3] = {c->worldFrame[0], c->worldFrame[1], c->worldFrame[2]};
  OneBodyConstraint_Attach(c, point, rows, bodyId);
}

// Removes only the body's link; the body id and the attached bit stay as they were.
void OneBodyConstraint_Detach(OneBodyConstraint* c) { ConstraintUnlinkFrom(c->attachment, c); }

void OneBodyConstraint_Save(const OneBodyConstraint& c, ChunkReader* w) {
  ConstraintParams_Save(c.params, w);
  // The first zero says that data follows the parameters, the second that the attachment does.
  // OneBodyConstraint_Load tests them in this order.
  ChunkWriter_WriteU32(w, 0);
  ChunkWriter_WriteU32(w, 0);
  ConstraintWriteAttachment(w, c.attachment);
  ConstraintWriteVector(w, c.worldPoint);
  for (int k = 0; k < 3; ++k) ConstraintWriteVector(w, c.worldFrame[k]);
}

bool OneBodyConstraint_Load(OneBodyConstraint* c, ChunkReader* r) {
  // Constructs over whatever c held without detaching it, so c must not be linked to a body.
  new (c) OneBodyConstraint();
  if (!ConstraintParams_Load(&c->params, r)) return false;
  bool more = false;
  if (!ConstraintReadMarker(r, &more)) return false;
  if (!more) return true;
  if (!ConstraintReadMarker(r, &more)) return false;
  // A nonzero second marker skips just the attachment; the world point and frame are still read.
  if (more && !ConstraintReadAttachment(r, &c->attachment)) return false;
  if (!ConstraintReadVector(r, &c->worldPoint)) return false;
  for (int k = 0; k < 3; ++k)
    if (!ConstraintReadVector(r, &c->worldFrame[k])) return false;
  return true;
}

void OneBodyConstraint_Update(OneBodyConstraint* c, uint32_t key) {
  if ((c->state & kConstraintSettled) || !(c->state & kConstraintAttached)) return;
  PhysicsBody* b = Physics_GetBody(c->attachment.bodyId);
  if (!b) return;
  if (PhysicsIsland* island = ConstraintIslandOf(b)) {
    if (ConstraintIslandNode* n = ConstraintIslandNodeMake(c, key)) {
      // Keeps the list in ascending key order, with equal keys in order of arrival. The table is
      // walked by bucket, so id 33 in bucket 1 comes before id 2 and has to be sorted behind it
      // here. As keys are unsigned, negative ids go last.
      PhysicsIslandEntry** link = &island->ordered;
      while (*link && (*link)->key <= key) link = &(*link)->next;
      n->link.next = *link;
      *link = &n->link;
    }
    if (b->flags & kBodyAsleep) {
      PhysicsBody_Wake(b);
      island->flags |= 1;
    }
  }
  ConstraintBreakTest(c, ConstraintAnchorVelocity(b, c->attachment));
  c->state |= kConstraintSettled;
}

// ---- two-body -------------------------------------------------------------------

void TwoBodyConstraint_Attach(TwoBodyConstraint* c, Vec4 point, const Vec4 rows[3], int32_t bodyA, int32_t bodyB) {
  TwoBodyConstraint_Detach(c);
  // Both ends take the same world point and frame, so in the current poses the constraint starts
  // without offset or tilt.
  ConstraintAttachment_Set(&c->a, point, rows, bodyA);
  ConstraintAttachment_Set(&c->b, point, rows, bodyB);
  ConstraintAttachment_Link(&c->a, c);
  ConstraintAttachment_Link(&c->b, c);
  if (bodyA != -1 && bodyB != -1)
    c->state |= kConstraintAttached;
  else
    c->state &= ~kConstraintAttached;
}

namespace {
// Moves one end's link to another body but keeps that end's local anchor and frame. This suits a
// loaded constraint, whose stream holds the attachments without body ids.
void TwoBodySetOne(TwoBodyConstraint* c, ConstraintAttachment* which, int32_t bodyId) {
  ConstraintUnlinkFrom(*which, c);
  which->bodyId = bodyId;
  ConstraintAttachment_Link(which, c);
  if (c->a.bodyId != -1 && c->b.bodyId != -1)
    c->state |= kConstraintAttached;
  else
    c->state &= ~kConstraintAttached;
}
}  // namespace

void TwoBodyConstraint_SetBodyA(TwoBodyConstraint* c, int32_t bodyId) { TwoBodySetOne(c, &c->a, bodyId); }
void TwoBodyConstraint_SetBodyB(TwoBodyConstraint* c, int32_t bodyId) { TwoBodySetOne(c, &c->b, bodyId); }

void TwoBodyConstraint_Detach(TwoBodyConstraint* c) {
  ConstraintUnlinkFrom(c->a, c);
  ConstraintUnlinkFrom(c->b, c);
}

void TwoBodyConstraint_Save(const TwoBodyConstraint& c, ChunkReader* w) {
  ConstraintParams_Save(c.params, w);
  ChunkWriter_WriteU32(w, 0);
  ChunkWriter_WriteU32(w, 0);
  ConstraintWriteAttachment(w, c.a);
  ChunkWriter_WriteU32(w, 0);
  ConstraintWriteAttachment(w, c.b);
}

bool TwoBodyConstraint_LoadData(TwoBodyConstraint* c, ChunkReader* r) {
  // Reads the old body ids, so c must already be constructed. What the stream leaves out keeps its
  // present value.
  TwoBodyConstraint_Detach(c);
  if (!ConstraintParams_Load(&c->params, r)) return false;
  bool more = false;
  if (!ConstraintReadMarker(r, &more)) return false;
  if (!more) return true;
  if (!ConstraintReadMarker(r, &more)) return false;
  if (more && !ConstraintReadAttachment(r, &c->a)) return false;
  if (!ConstraintReadMarker(r, &more)) return false;
  if (more && !ConstraintReadAttachment(r, &c->b)) return false;
  return true;
}

bool TwoBodyConstraint_Load(TwoBodyConstraint* c, ChunkReader* r) {
  new (c) TwoBodyConstraint();
  return TwoBodyConstraint_LoadData(c, r);
}

void TwoBodyConstraint_Update(TwoBodyConstraint* c) {
  if ((c->state & kConstraintSettled) || !(c->state & kConstraintAttached)) return;
  PhysicsBody* a = Physics_GetBody(c->a.bodyId);
  PhysicsBody* b = Physics_GetBody(c->b.bodyId);
  if (!a || !b) return;
  // The join comes before the island is looked up, since it can change which island the bodies
  // belong to.
  Island_Join(a, b);
  if (PhysicsIsland* island = a->island ? a->island : b->island) {
    if (ConstraintIslandNode* n = ConstraintIslandNodeMake(c, 0)) {
      // Two-body entries go to the front of their list and are not sorted, so the key of 0 has no
      // effect on their order.
      n->link.next = island->listB;
      island->listB = &n->link;
    }
    if ((a->flags | b->flags) & kBodyAsleep) {
      PhysicsBody_Wake(a);
      PhysicsBody_Wake(b);
      island->flags |= 1;
    }
  }
  // The speed tested is that of B's anchor relative to A's, so a pair moving along together does
  // not break.
  ConstraintBreakTest(c, SVec_Sub(ConstraintAnchorVelocity(b, c->b), ConstraintAnchorVelocity(a, c->a)));
  c->state |= kConstraintSettled;
}

// ---- the tables ---------------------------------------------------------------

namespace {
template <class Node, class C>
uint32_t ConstraintInsert(Node** buckets, uint32_t* count, int32_t id, const C& c) {
  // The bucket count is never a valid bucket, so it doubles as the failure answer.
  if (ConstraintFind(buckets, id)) return kConstraintBuckets;
  void* mem = Heap_Alloc(sizeof(Node));
  if (!mem) return kConstraintBuckets;
  Node* n = new (mem) Node();
  n->id = id;
  n->constraint = c;
  const uint32_t bucket = ConstraintBucketOf(id);
  // The new node must become the head: the insert functions below reach it as the first node of
  // the returned bucket.
  n->next = buckets[bucket];
  buckets[bucket] = n;
  ++*count;
  return bucket;
}

// The bodies of an attached original now link the table's copy.
void ConstraintMoveLink(const ConstraintAttachment& a, const ConstraintBase* from, ConstraintBase* to) {
  // The copy has a new address, so links to the original are redirected. The caller's original may
  // then go out of scope without leaving a body pointing at it.
  PhysicsBody* b = Physics_GetBody(a.bodyId);
  if (!b) return;
  for (ConstraintLink* l = b->constraintHead; l; l = l->next)
    if (l->constraint == from) l->constraint = to;
}
}  // namespace

uint32_t ConstraintTable_InsertOneBody(int32_t id, const OneBodyConstraint& c) {
  const uint32_t bucket = ConstraintInsert(g_oneBodyBuckets, &g_oneBodyCount, id, c);
  if (bucket < kConstraintBuckets) ConstraintMoveLink(c.attachment, &c, &g_oneBodyBuckets[bucket]->constraint);
  return bucket;
}

uint32_t ConstraintTable_InsertTwoBody(int32_t id, const TwoBodyConstraint& c) {
  const uint32_t bucket = ConstraintInsert(g_twoBodyBuckets, &g_twoBodyCount, id, c);
  if (bucket < kConstraintBuckets) {
    ConstraintMoveLink(c.a, &c, &g_twoBodyBuckets[bucket]->constraint);
    // With the same body at both ends, the first call has already redirected every matching link.
    if (c.b.bodyId != c.a.bodyId) ConstraintMoveLink(c.b, &c, &g_twoBodyBuckets[bucket]->constraint);
  }
  return bucket;
}

OneBodyConstraintNode* ConstraintTable_FindOneBody(int32_t id) { return ConstraintFind(g_oneBodyBuckets, id); }
TwoBodyConstraintNode* ConstraintTable_FindTwoBody(int32_t id) { return ConstraintFind(g_twoBodyBuckets, id); }

void ConstraintTable_DestroyOneBody(OneBodyConstraintNode* node) {
  if (!node) return;
  // Detaching comes first because the body still points into this node. The destructor is called
  // by hand since the node was built by placement new in heap memory.
  OneBodyConstraint_Detach(&node->constraint);
  ConstraintUnlinkNode(g_oneBodyBuckets, node);
  node->~OneBodyConstraintNode();
  Heap_Free(node);
  --g_oneBodyCount;
}

void ConstraintTable_DestroyTwoBody(TwoBodyConstraintNode* node) {
  if (!node) return;
  TwoBodyConstraint_Detach(&node->constraint);
  ConstraintUnlinkNode(g_twoBodyBuckets, node);
  node->~TwoBodyConstraintNode();
  Heap_Free(node);
  --g_twoBodyCount;
}

uint32_t ConstraintTable_OneBodyCount() { return g_oneBodyCount; }
uint32_t ConstraintTable_TwoBodyCount() { return g_twoBodyCount; }
OneBodyConstraintNode* ConstraintTable_OneBodyBucket(uint32_t bucket) {
  return bucket < kConstraintBuckets ? g_oneBodyBuckets[bucket] : nullptr;
}
TwoBodyConstraintNode* ConstraintTable_TwoBodyBucket(uint32_t bucket) {
  return bucket < kConstraintBuckets ? g_twoBodyBuckets[bucket] : nullptr;
}

// Only looks at the counter: without ConstraintIds_Raise in between, two calls give the same id,
// and a second insert under it fails.
int32_t ConstraintIds_Next() { return g_constraintNextId; }
void ConstraintIds_Raise() { ++g_constraintNextId; }

void OneBodyConstraints_Clear() {
  for (uint32_t i = 0; i < kConstraintBuckets; ++i)
    while (g_oneBodyBuckets[i]) ConstraintTable_DestroyOneBody(g_oneBodyBuckets[i]);
}

void TwoBodyConstraints_Clear() {
  for (uint32_t i = 0; i < kConstraintBuckets; ++i)
    while (g_twoBodyBuckets[i]) ConstraintTable_DestroyTwoBody(g_twoBodyBuckets[i]);
}

void Constraints_StepUpdate() {
  for (uint32_t i = 0; i < kConstraintBuckets; ++i) {
    OneBodyConstraintNode* n = g_oneBodyBuckets[i];
    while (n) {
      // Read before the node may be freed.
      OneBodyConstraintNode* next = n->next;
      if (n->constraint.state & kConstraintBroken) ConstraintTable_DestroyOneBody(n);
      n = next;
    }
    TwoBodyConstraintNode* t = g_twoBodyBuckets[i];
    while (t) {
      TwoBodyConstraintNode* next = t->next;
      if (t->constraint.state & kConstraintBroken) ConstraintTable_DestroyTwoBody(t);
      t = next;
    }
  }
  // Two-body constraints go first, so their islands are joined before the one-body constraints
  // look up the island of their body.
  for (uint32_t i = 0; i < kConstraintBuckets; ++i)
    for (TwoBodyConstraintNode* t = g_twoBodyBuckets[i]; t; t = t->next) TwoBodyConstraint_Update(&t->constraint);
  for (uint32_t i = 0; i < kConstraintBuckets; ++i)
    for (OneBodyConstraintNode* n = g_oneBodyBuckets[i]; n; n = n->next)
      OneBodyConstraint_Update(&n->constraint, uint32_t(n->id));
}

// The world's hooks: init and reset clear both tables and the id counter.
void ConstraintPools_Init() {
  OneBodyConstraints_Clear();
  TwoBodyConstraints_Clear();
  g_constraintNextId = 0;
}
void ConstraintPools_Reset() { ConstraintPools_Init(); }
void Constraints_Step() { Constraints_StepUpdate(); }
