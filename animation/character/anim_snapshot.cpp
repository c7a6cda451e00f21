// Capturing, writing, reading and rebuilding animation tree snapshots.
#include "animation/character/anim_snapshot.h"

#include "animation/character/char_anim_ctrl.h"
#include "animation/model/model_instance.h"
#include "animation/playback/anim_node.h"
#include "animation/playback/anim_set.h"
#include "animation/playback/blend_link.h"
#include "app/console.h"
#include "foundation/streams/bit_stream.h"

namespace {
// Must stay in ascending order, because the index search takes the first key that is not below the
// wanted one. Streams carry the position in 5 bits, so the table can hold at most 32 keys, and
// moving a key changes what already written snapshots mean.
const uint32_t kSnapSortKeys[kAnimSnapshotSortKeys] = {
    0x80,   0x100,  0x180,  0x300,  0x400,   0x2000,  0x2800,  0x3000,  0x3200,  0x3300,   0x3400,  0x3800,  0x5000,
    0x6000, 0x7000, 0x8000, 0xC000, 0xD000, 0x10000, 0x14000, 0x20000, 0x28000, 0x2C000, 0x30000, 0x30001, 0x10000000};

// Writes a fraction in 8 bits; SnapReadFixed has to use the same 1 and 6 split.
bool SnapFixed(BitWriter* w, float x) {
  uint32_t word = 0;
  FixedPoint_Pack(x, &word, 1, 6);
  return BitWriter_WriteBits(w, word, 8);
}

// Reads n bits; ok turns false when the stream has fewer.
uint32_t SnapBits(BitReader* r, uint32_t n, bool* ok) {
  // A short stream consumes nothing and yields 0. The flag is never set back to true, so callers
  // can chain several reads and test it once at the end.
  if (r->bitsLeft < int32_t(n)) {
    *ok = false;
    return 0;
  }
  return BitReader_ReadBits(r, n);
}

float SnapReadFixed(BitReader* r, bool* ok) {
  if (r->bitsLeft < 8) {
    *ok = false;
    return 0.0f;
  }
  float f = 0.0f;
  BitReader_ReadFixedFloat(r, &f, 1, 6);
  return f;
}

// Walks siblings in a loop and reads next before the delete. Children of a group are freed by that
// group's destructor, so recursion grows with depth and not with the number of siblings.
void SnapFreeChain(AnimSnapNode* n) {
  while (n) {
    AnimSnapNode* next = n->next;
    delete n;
    n = next;
  }
}

// Copies the children of a live blend node into a snapshot list in their order, recursing into
// nested groups. Nodes that are neither a group within the depth limit nor a clip instance are
// left out and do not count towards the 15.
void SnapCaptureGroup(AnimSnapGroup* g, AnimBlendNode* node, AnimSet* set, int32_t depth) {
  g->sortKey = node->sortKey;
  // Only bits 0-3 and 16-31 of the flags are kept. Flags 0x00120035 become low 5 and high 0x12;
  // the 0x30 is lost, and rebuilding adds kNodeFirstFreeId.
  g->lowFlags = node->flags & 0xF;
  g->highFlags = node->flags >> 16;
  AnimSnapNode** tail = &g->firstChild;
  uint32_t count = 0;
  for (AnimNode* n = node->firstChild; n; n = n->outLink ? n->outLink->next : nullptr) {
    // The stream holds at most 15 children a group: the first 15 are kept.
    if (count == kAnimSnapshotMaxChildren) break;
    AnimSnapNode* s = nullptr;
    AnimBlendNode* b = AnimSet_FindBlendNode(set, n->id);
    // The lookup by id must return this very node for it to be treated as a group. The root has
    // depth 0, so this limit matches the one in AnimSnapGroup::Read and a captured tree is never
    // too deep to read back.
    if (b == n && depth + 1 < kAnimSnapshotMaxDepth) {
      AnimSnapGroup* child = new AnimSnapGroup();
      SnapCaptureGroup(child, b, set, depth + 1);
      s = child;
    } else if (n->IsA(kAnimNodeInstance)) {
      const AnimInstance* a = static_cast<const AnimInstance*>(n);
      AnimSnapLeaf* leaf = new AnimSnapLeaf();
      leaf->clipHash = a->clipHash;
      leaf->duration = a->duration;
      leaf->windowStart = a->windowStart;
      leaf->windowEnd = a->windowEnd;
      leaf->time = a->time;
      leaf->playing = a->PlayState() == kPlayPlaying;
      leaf->paused = a->PlayState() == kPlayPaused;
      leaf->finished = a->IsFinished();
      leaf->sortKey = n->sortKey;
      leaf->lowFlags = n->flags & 0xF;
      leaf->highFlags = n->flags >> 16;
      s = leaf;
    } else {
      continue;
    }
    // The first kept child stores no link values, as the stream has no place for them. The test is
    // on the kept count, so if the live first child was skipped, the next one loses its link
    // values instead.
    if (count > 0 && n->inLink) {
      s->inLink.weight = n->inLink->fadeWeight;
      s->inLink.bit0 = n->inLink->flags & 1;
      s->inLink.bit1 = (n->inLink->flags >> 1) & 1;
      s->inLink.bit2 = (n->inLink->flags >> 2) & 1;
    }
    *tail = s;
    tail = &s->next;
    ++count;
  }
  g->childCount = count;
}

// The first child gets a default link. For the others the three bits are packed again: bit0 and
// bit2 set give flags 5.
BlendLink* SnapMakeLink(const AnimSnapNode* n, bool first) {
  BlendLink* l = new BlendLink();
  if (!first) {
    l->fadeWeight = n->inLink.weight;
    l->flags = (n->inLink.bit0 ? 1u : 0u) | (n->inLink.bit1 ? 2u : 0u) | (n->inLink.bit2 ? 4u : 0u);
  }
  return l;
}

void SnapRebuild(const AnimSnapNode* n, AnimSet* set, BlendLink* link, AnimBlendNode* parent, ModelInstance* m);

// Recreates a group and then its children in captured order. Only the root call from
// AnimSnapshot_Apply passes an existing node, which keeps its own flags and sort key; nested
// groups are added to the set as new nodes.
void SnapRebuildGroup(const AnimSnapGroup* g, AnimSet* set, BlendLink* link, AnimBlendNode* parent,
                      AnimBlendNode* existing, ModelInstance* m) {
  AnimBlendNode* node = existing;
  if (!node) {
    node = AnimSet_AddBlendNode(set, 0, (g->highFlags << 16) | g->lowFlags | kNodeFirstFreeId, g->sortKey, link,
                                parent, m);
    if (!node) return;
  } else {
    delete link;
  }
  bool first = true;
  for (const AnimSnapNode* c = g->firstChild; c; c = c->next) {
    SnapRebuild(c, set, SnapMakeLink(c, first), node, m);
    first = false;
  }
}

void SnapRebuild(const AnimSnapNode* n, AnimSet* set, BlendLink* link, AnimBlendNode* parent, ModelInstance* m) {
  if (n->IsGroup()) {
    SnapRebuildGroup(static_cast<const AnimSnapGroup*>(n), set, link, parent, nullptr, m);
    return;
  }
  const AnimSnapLeaf* leaf = static_cast<const AnimSnapLeaf*>(n);
  // No clip means nothing is played, so the link made for this child is freed here.
  if (!leaf->clipHash) {
    delete link;
    return;
  }
  AnimInstance* a = AnimSet_PlayAnim(set, leaf->clipHash, (leaf->highFlags << 16) | leaf->lowFlags | kNodeFirstFreeId,
                                     leaf->sortKey, leaf->clipHash, link, parent, m);
  if (!a) return;
  // Rate is kept as the reciprocal of duration, so 2.0 gives 0.5. A stored duration of 0 means
  // none was saved, and the values from AnimSet_PlayAnim stay.
  if (leaf->duration > 0.0f) {
    a->duration = leaf->duration;
    a->rate = 1.0f / leaf->duration;
  }
  // Each bound is taken only if it does not cross the other, and the end is tested against the
  // possibly new start. For a clip at 0..1, a stored 0.5..0.25 gives 0.5..1.
  if (leaf->windowStart <= a->windowEnd) a->windowStart = leaf->windowStart;
  if (leaf->windowEnd >= a->windowStart) a->windowEnd = leaf->windowEnd;
  if (leaf->time >= 0.0f && leaf->time <= 1.0f) {
    a->time = leaf->time;
    AnimInstance_UpdatePhase(a, false);
  }
  // At most one state is applied, with playing ahead of paused and paused ahead of finished.
  if (leaf->playing) AnimInstance_Play(a);
  else if (leaf->paused) AnimInstance_Pause(a);
  else if (leaf->finished) a->SetPending(kPlayFinished);
}
}  // namespace

// Keys missing from the table round up to the next one: 0x200 gives index 3 and reads back as
// 0x300. Keys above the last entry are given the last index.
uint32_t AnimSnapshot_SortKeyIndex(uint32_t key) {
  for (uint32_t i = 0; i < kAnimSnapshotSortKeys; ++i)
    if (kSnapSortKeys[i] >= key) return i;
  return kAnimSnapshotSortKeys - 1;
}

uint32_t AnimSnapshot_SortKeyAt(uint32_t index) {
  return index < kAnimSnapshotSortKeys ? kSnapSortKeys[index] : kSnapSortKeys[kAnimSnapshotSortKeys - 1];
}

// ---- Nodes ------------------------------------------------------------------------

AnimSnapNode::~AnimSnapNode() = default;

// The width of the high flags comes from HighFlagBits(), so the reader must know the kind of node
// before it reads this part. AnimSnapGroup::Write therefore puts the group bit ahead of each
// child.
bool AnimSnapNode::Write(BitWriter* w) const {
  return BitWriter_WriteBits(w, lowFlags & 0xF, 4) && BitWriter_WriteBits(w, highFlags, HighFlagBits()) &&
         BitWriter_WriteBits(w, AnimSnapshot_SortKeyIndex(sortKey), 5);
}

bool AnimSnapNode::Read(BitReader* r, int32_t) {
  bool ok = true;
  lowFlags = SnapBits(r, 4, &ok);
  highFlags = SnapBits(r, HighFlagBits(), &ok);
  const uint32_t index = SnapBits(r, 5, &ok);
  // Five bits can name 32 positions, so an index past the table is refused before it is used.
  if (!ok || index >= kAnimSnapshotSortKeys) return false;
  sortKey = kSnapSortKeys[index];
  return true;
}

// Clip and duration each follow a presence bit, so a leaf without either spends 2 bits on them.
// The rest is a fixed 27 bits: three 8-bit fractions and three state bits. The order must match
// AnimSnapLeaf::Read.
bool AnimSnapLeaf::Write(BitWriter* w) const {
  if (!AnimSnapNode::Write(w)) return false;
  if (!BitWriter_WriteBits(w, clipHash ? 1 : 0, 1)) return false;
  if (clipHash && !BitWriter_WriteBits(w, clipHash, 32)) return false;
  if (!BitWriter_WriteBits(w, duration > 0.0f ? 1 : 0, 1)) return false;
  if (duration > 0.0f && !BitWriter_WritePackedFloat(w, duration)) return false;
  return SnapFixed(w, windowStart) && SnapFixed(w, windowEnd) && SnapFixed(w, time) &&
         BitWriter_WriteBits(w, playing, 1) && BitWriter_WriteBits(w, paused, 1) && BitWriter_WriteBits(w, finished, 1);
}

bool AnimSnapLeaf::Read(BitReader* r, int32_t depth) {
  if (!AnimSnapNode::Read(r, depth)) return false;
  bool ok = true;
  clipHash = SnapBits(r, 1, &ok) ? SnapBits(r, 32, &ok) : 0;
  if (SnapBits(r, 1, &ok)) {
    if (r->bitsLeft < 2) return false;
    BitReader_ReadPackedFloat(r, &duration);
  } else {
    duration = 0.0f;
  }
  windowStart = SnapReadFixed(r, &ok);
  windowEnd = SnapReadFixed(r, &ok);
  time = SnapReadFixed(r, &ok);
  playing = SnapBits(r, 1, &ok);
  paused = SnapBits(r, 1, &ok);
  finished = SnapBits(r, 1, &ok);
  return ok;
}

// Each group owns its child list, so deleting the root frees the whole tree.
AnimSnapGroup::~AnimSnapGroup() { SnapFreeChain(firstChild); }

bool AnimSnapGroup::Write(BitWriter* w) const {
  if (!AnimSnapNode::Write(w)) return false;
  uint32_t count = 0;
  // Counts the list itself, not childCount, and stops at the maximum so the number fits its 4
  // bits.
  for (const AnimSnapNode* c = firstChild; c && count < kAnimSnapshotMaxChildren; c = c->next) ++count;
  if (!BitWriter_WriteBits(w, count, 4)) return false;
  uint32_t i = 0;
  for (const AnimSnapNode* c = firstChild; c && i < count; c = c->next, ++i) {
    if (i > 0) {
      if (!SnapFixed(w, c->inLink.weight) || !BitWriter_WriteBits(w, c->inLink.bit0, 1) ||
          !BitWriter_WriteBits(w, c->inLink.bit1, 1) || !BitWriter_WriteBits(w, c->inLink.bit2, 1))
        return false;
    }
    if (!BitWriter_WriteBits(w, c->IsGroup() ? 1 : 0, 1) || !c->Write(w)) return false;
  }
  return true;
}

bool AnimSnapGroup::Read(BitReader* r, int32_t depth) {
  // The depth test bounds the recursion that nested groups in a stream can cause.
  if (depth >= kAnimSnapshotMaxDepth || !AnimSnapNode::Read(r, depth)) return false;
  bool ok = true;
  const uint32_t count = SnapBits(r, 4, &ok);
  if (!ok) return false;
  AnimSnapNode** tail = &firstChild;
  for (uint32_t i = 0; i < count; ++i) {
    AnimSnapLink link;
    if (i > 0) {
      link.weight = SnapReadFixed(r, &ok);
      link.bit0 = SnapBits(r, 1, &ok);
      link.bit1 = SnapBits(r, 1, &ok);
      link.bit2 = SnapBits(r, 1, &ok);
    }
    const bool group = SnapBits(r, 1, &ok);
    if (!ok) return false;
    AnimSnapNode* c = group ? static_cast<AnimSnapNode*>(new AnimSnapGroup()) : new AnimSnapLeaf();
    c->inLink = link;
    *tail = c;
    // The child is linked in before its own Read, so when that fails the partial tree still hangs
    // from the root and is freed with it.
    tail = &c->next;
    ++childCount;
    if (!c->Read(r, depth + 1)) return false;
  }
  return true;
}

// ---- Snapshot ------------------------------------------------------------------------

AnimSnapshot::~AnimSnapshot() { AnimSnapshot_Free(this); }

// Frees the present tree first, so root must be null or an owned tree when this is called.
void AnimSnapshot_Construct(AnimSnapshot* s) {
  AnimSnapshot_Free(s);
  s->posture = s->upperBodyState = s->currentSpeed = s->nextSpeed = 0;
  s->cellBlend = 0.0f;
  for (int32_t& d : s->directionIndex) d = -1;
  s->valid = true;
}

void AnimSnapshot_Free(AnimSnapshot* s) {
  delete s->root;
  s->root = nullptr;
}

void AnimSnapshot_Capture(AnimSnapshot* s, CharAnimCtrl* c) {
  AnimSnapshot_Free(s);
  s->valid = true;
  s->posture = c->posture;
  s->upperBodyState = c->upperBodyState;
  s->currentSpeed = c->currentSpeed;
  s->nextSpeed = c->nextSpeed;
  s->cellBlend = c->cellBlend;
  s->directionIndex[0] = c->sides[0].region;
  s->directionIndex[1] = c->sides[0].subInterval;
  s->directionIndex[2] = c->sides[1].region;
  s->directionIndex[3] = c->sides[1].subInterval;
  // Without a model or a root the scalar fields are still captured and the snapshot is valid, just
  // without a tree.
  if (!c->model || !c->model->animSet.root) return;
  s->root = new AnimSnapGroup();
  SnapCaptureGroup(s->root, c->model->animSet.root, &c->model->animSet, 0);
}

// Does nothing without a model or with a snapshot whose read failed. Otherwise it restores the
// controller's fields, replaces what is below the live root and leaves the controller frozen.
void AnimSnapshot_Apply(AnimSnapshot* s, CharAnimCtrl* c) {
  if (!c->model || !s->valid) return;
  c->posture = s->posture;
  c->upperBodyState = s->upperBodyState;
  c->currentSpeed = s->currentSpeed;
  c->nextSpeed = s->nextSpeed;
  c->cellBlend = s->cellBlend;
  c->sides[0].region = s->directionIndex[0];
  c->sides[0].subInterval = s->directionIndex[1];
  c->sides[1].region = s->directionIndex[2];
  c->sides[1].subInterval = s->directionIndex[3];
  AnimSet* set = &c->model->animSet;
  if (AnimBlendNode* root = set->root) {
    // The old children must go before the rebuild, or the captured ones would be added beside
    // them. A snapshot without a tree leaves the root empty.
    AnimBlendNode_ClearChildren(root);
    root->nodeBits &= ~(0xFFFFu | kBlendAllComplete);
    if (s->root) SnapRebuildGroup(s->root, set, nullptr, nullptr, root, c->model);
  }
  c->frozen = true;
}

bool AnimSnapshot_Write(const AnimSnapshot* s, BitWriter* w) {
  // Keeps a value inside its bit field: -1 becomes 0, and 9 in a 3-bit field becomes 7.
  auto clampBits = [](int32_t v, uint32_t max) { return v < 0 ? 0u : (uint32_t(v) > max ? max : uint32_t(v)); };
  if (!BitWriter_WriteBits(w, clampBits(s->posture, 15), 4) || !BitWriter_WriteBits(w, clampBits(s->upperBodyState, 7), 3) ||
      !BitWriter_WriteBits(w, clampBits(s->currentSpeed, 7), 3) || !BitWriter_WriteBits(w, clampBits(s->nextSpeed, 7), 3) ||
      !SnapFixed(w, s->cellBlend))
    return false;
  for (int i = 0; i < 4; ++i) {
    const int32_t d = s->directionIndex[i];
    // A negative index is written as 4 in the first two slots and 5 in the last two.
    const uint32_t v = d < 0 ? (i < 2 ? 4u : 5u) : clampBits(d, 7);
    if (!BitWriter_WriteBits(w, v, 3)) return false;
  }
  if (!BitWriter_WriteBits(w, s->root ? 1 : 0, 1)) return false;
  return !s->root || s->root->Write(w);
}

bool AnimSnapshot_Read(AnimSnapshot* s, BitReader* r) {
  AnimSnapshot_Construct(s);
  bool ok = true;
  s->posture = int32_t(SnapBits(r, 4, &ok));
  s->upperBodyState = int32_t(SnapBits(r, 3, &ok));
  s->currentSpeed = int32_t(SnapBits(r, 3, &ok));
  s->nextSpeed = int32_t(SnapBits(r, 3, &ok));
  s->cellBlend = SnapReadFixed(r, &ok);
  // These 12 bits still have to be consumed, or the tree bit would be read from the wrong place.
  // The indices stay at the -1 set by AnimSnapshot_Construct, and Apply copies that to the
  // controller.
  for (int i = 0; i < 4; ++i) SnapBits(r, 3, &ok);  // the direction indices are not taken over
  const bool tree = SnapBits(r, 1, &ok);
  if (ok && tree) {
    s->root = new AnimSnapGroup();
    ok = s->root->Read(r, 0);
  }
  if (!ok) {
    Console_PrintfNarrow("animation snapshot: a stream that ends early, nests groups deeper than %d or names a sort "
                         "key past the table is refused\n",
                         kAnimSnapshotMaxDepth);
    // Drops the partial tree and the fields read so far. Construct sets valid to true, so it must
    // be cleared afterwards for Apply to refuse this snapshot.
    AnimSnapshot_Construct(s);
    s->valid = false;
  }
  return ok;
}
