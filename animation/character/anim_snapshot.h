// A character's animation state captured for the kill and bullet cameras:
// the locomotion values of its controller and the whole tree of its
// animation set (blend groups, playing clips with times and play states, the
// links between siblings), written to and read from a bit stream and rebuilt
// on the same or another character's model, which then stays frozen.
//
//   AnimSnapshot s;  AnimSnapshot_Construct(&s);
//   AnimSnapshot_Capture(&s, ctrl);
//   AnimSnapshot_Write(&s, &writer);
//   AnimSnapshot r;  AnimSnapshot_Construct(&r);
//   if (AnimSnapshot_Read(&r, &reader)) AnimSnapshot_Apply(&r, other);
//
// Snapshots come from other machines: a read refuses the whole snapshot on a
// sort-key index past the table, nesting deeper than kAnimSnapshotMaxDepth
// or a stream that ends early. The caller decides who may send one (the
// host or the machine that owns the character).
#pragma once
#include <cstdint>

class CharAnimCtrl;
struct BitReader;
struct BitWriter;

constexpr uint32_t kAnimSnapshotSortKeys = 26;
constexpr uint32_t kAnimSnapshotMaxChildren = 15;
constexpr int32_t kAnimSnapshotMaxDepth = 8;

struct AnimSnapNode;
struct AnimSnapGroup;

// The link before a child: weight and flag bits 0 to 2.
struct AnimSnapLink {
  float weight = 1.0f;
  bool bit0 = false, bit1 = false, bit2 = false;
};

struct AnimSnapNode {
  virtual ~AnimSnapNode();
  virtual bool Write(BitWriter* w) const;
  virtual bool Read(BitReader* r, int32_t depth);
  virtual bool IsGroup() const { return false; }
  virtual uint32_t HighFlagBits() const = 0;
  uint32_t sortKey = 0;
  AnimSnapLink inLink;  // before this node (not used for a first child)
  uint32_t lowFlags = 0, highFlags = 0;
  AnimSnapNode* next = nullptr;  // next sibling (owned)
};

struct AnimSnapLeaf : AnimSnapNode {
  bool Write(BitWriter* w) const override;
  bool Read(BitReader* r, int32_t depth) override;
  uint32_t HighFlagBits() const override { return 13; }
  uint32_t clipHash = 0;
  float duration = 1.0f;
  float windowStart = 0.0f, windowEnd = 1.0f;
  float time = 0.0f;
  bool playing = false, paused = false, finished = false;
};

struct AnimSnapGroup : AnimSnapNode {
  ~AnimSnapGroup() override;
  bool Write(BitWriter* w) const override;
  bool Read(BitReader* r, int32_t depth) override;
  bool IsGroup() const override { return true; }
  uint32_t HighFlagBits() const override { return 3; }
  uint32_t childCount = 0;
  AnimSnapNode* firstChild = nullptr;  // owned chain
};

struct AnimSnapshot {
  AnimSnapGroup* root = nullptr;  // owned
  int32_t posture = 0;
  int32_t upperBodyState = 0;
  int32_t currentSpeed = 0, nextSpeed = 0;
  float cellBlend = 0.0f;
  int32_t directionIndex[4] = {-1, -1, -1, -1};
  bool valid = true;  // false once a read refused the stream
  AnimSnapshot() = default;
  ~AnimSnapshot();
  AnimSnapshot(const AnimSnapshot&) = delete;
  AnimSnapshot& operator=(const AnimSnapshot&) = delete;
};

void AnimSnapshot_Construct(AnimSnapshot* s);
void AnimSnapshot_Free(AnimSnapshot* s);
void AnimSnapshot_Capture(AnimSnapshot* s, CharAnimCtrl* c);
void AnimSnapshot_Apply(AnimSnapshot* s, CharAnimCtrl* c);
// False when the writer ran out of room.
bool AnimSnapshot_Write(const AnimSnapshot* s, BitWriter* w);
// False (snapshot empty and invalid) for a refused stream.
bool AnimSnapshot_Read(AnimSnapshot* s, BitReader* r);
// The table index a sort key is written as, and the key it reads back as.
uint32_t AnimSnapshot_SortKeyIndex(uint32_t sortKey);
uint32_t AnimSnapshot_SortKeyAt(uint32_t index);
