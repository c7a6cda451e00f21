// Animation tree snapshots between two writer-made characters, and hostile
// streams that must change nothing.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "animation/character/anim_snapshot.h"
#include "animation/tests/char_extras_support.h"
#include "foundation/streams/bit_stream.h"

// Tests share bits, the exact bit length of the last stream written; readers are given this
// instead of the byte size, so padding in the last byte is never offered as data.
class AnimSnapshotTest : public CharRagdollTest {
 protected:
  // Writes into 4096 zeroed bytes, then trims the buffer to the bytes used. Each call overwrites
  // bits, so a test that needs an earlier length must copy it first.
  std::vector<uint8_t> WriteOf(const AnimSnapshot& s) {
    std::vector<uint8_t> buf(4096, 0);
    BitWriter w;
    BitWriter_Init(&w, buf.data(), uint32_t(buf.size()), false);
    EXPECT_TRUE(AnimSnapshot_Write(&s, &w));
    bits = w.bitPosition;
    buf.resize(BitWriter_BytesUsed(&w));
    return buf;
  }
  static uint32_t CountChildren(AnimBlendNode* n) { return n ? n->ChildCount() : 0; }
  uint32_t bits = 0;
};

TEST_F(AnimSnapshotTest, SortKeyTable) {
  // The stream stores an index into a key table, not the key itself, so a key can change on the
  // way: 512 (0x200) comes back as 0x300. Keys of 0x40000 and 0x20000000 both land on index 25.
  EXPECT_EQ(AnimSnapshot_SortKeyAt(AnimSnapshot_SortKeyIndex(512)), 0x300u);
  EXPECT_EQ(AnimSnapshot_SortKeyIndex(0x80), 0u);
  EXPECT_EQ(AnimSnapshot_SortKeyIndex(0x2C000), 22u);
  EXPECT_EQ(AnimSnapshot_SortKeyIndex(0x40000), 25u);
  EXPECT_EQ(AnimSnapshot_SortKeyIndex(0x20000000), 25u);
}

TEST_F(AnimSnapshotTest, CaptureWriteReadApplyOnASecondModel) {
  MakeCharacter(4);
  CharAnimCtrl* first = ctrl;
  // Key 512 is chosen because it is not preserved exactly: after the round trip this group is
  // looked for under 0x300.
  AnimBlendNode* flinch = AnimSet_AddBlendNode(&first->model->animSet, 0x71E5E92A, 5, 512, new BlendLink(), nullptr,
                                               first->model);
  ASSERT_NE(flinch, nullptr);
  Play(first->model, "ragidle", 0x100)->time = 0.25f;
  first->posture = 1;
  first->currentSpeed = 2;
  first->cellBlend = 0.5f;
  first->sides[0].region = 3;
  AnimSnapshot s;
  AnimSnapshot_Construct(&s);
  AnimSnapshot_Capture(&s, first);
  ASSERT_NE(s.root, nullptr);
  EXPECT_EQ(s.directionIndex[0], 3);
  // A leaf without a clip: it vanishes on rebuild.
  AnimSnapLeaf* empty = new AnimSnapLeaf();
  empty->sortKey = 0x100;
  // Walks to the end of the child list so that the empty leaf comes after every captured child.
  AnimSnapNode** tail = &s.root->firstChild;
  while (*tail) tail = &(*tail)->next;
  *tail = empty;
  // The count is held apart from the linked list, so linking a node by hand must raise it too. The
  // later check against childCount - 1 depends on this.
  ++s.root->childCount;
  const std::vector<uint8_t> buf = WriteOf(s);

  CharAnimCtrl* second = new CharAnimCtrl(reinterpret_cast<Actor*>(&actor));
  ASSERT_TRUE(second->Init());  // the fixture deletes the first; the second is deleted here
  AnimSnapshot r;
  AnimSnapshot_Construct(&r);
  BitReader reader;
  BitReader_Init(&reader, buf.data(), bits);
  ASSERT_TRUE(AnimSnapshot_Read(&r, &reader));
  EXPECT_EQ(r.posture, 1);
  EXPECT_EQ(r.currentSpeed, 2);
  EXPECT_NEAR(r.cellBlend, 0.5f, 1.0f / 64.0f);
  // The captured index 3 of side 0 is not expected back: after reading, every direction index is
  // -1.
  for (int32_t d : r.directionIndex) EXPECT_EQ(d, -1);
  AnimSnapshot_Apply(&r, second);
  EXPECT_TRUE(second->frozen);
  EXPECT_EQ(second->posture, 1);
  AnimBlendNode* root = second->model->animSet.root;
  // Every captured child but the clipless leaf is back, the flinch group with key 0x300.
  EXPECT_EQ(CountChildren(root), s.root->childCount - 1);
  bool foundGroup = false, foundLeaf = false;
  // Siblings are chained through each node's outgoing link, not through the nodes themselves; a
  // node without an outLink ends the walk.
  for (AnimNode* n = root->firstChild; n; n = n->outLink ? n->outLink->next : nullptr) {
    if (n->sortKey == 0x300 && !n->IsA(kAnimNodeInstance)) foundGroup = true;
    // The time is compared within 1/64 because the stream does not promise the exact 0.25.
    if (n->IsA(kAnimNodeInstance) && static_cast<AnimInstance*>(n)->clipHash == Hash("ragidle") &&
        std::fabs(static_cast<AnimInstance*>(n)->time - 0.25f) < 1.0f / 64.0f)
      foundLeaf = true;
  }
  EXPECT_TRUE(foundGroup);
  EXPECT_TRUE(foundLeaf);
  delete second;
}

TEST_F(AnimSnapshotTest, HostileStreamsChangeNothing) {
  MakeCharacter(4);
  AnimSnapshot good;
  AnimSnapshot_Construct(&good);
  AnimSnapshot_Capture(&good, ctrl);
  const std::vector<uint8_t> buf = WriteOf(good);
  // Bounds the truncation loop. Cuts advance by 7 bits, so they end at varying offsets within a
  // byte: 24, 31, 38 and so on.
  const uint32_t goodBits = bits;
  const uint32_t childrenBefore = CountChildren(ctrl->model->animSet.root);
  // Applies even the failed snapshot to the live controller, so the checks at the end of the test
  // cover every stream tried. A refused read must also leave no partial tree: root is null and
  // valid is false.
  auto refused = [&](const uint8_t* data, uint32_t n) {
    AnimSnapshot r;
    AnimSnapshot_Construct(&r);
    BitReader reader;
    BitReader_Init(&reader, data, n);
    const bool ok = AnimSnapshot_Read(&r, &reader);
    AnimSnapshot_Apply(&r, ctrl);
    return !ok && !r.root && !r.valid;
  };
  // Truncated anywhere inside the tree.
  for (uint32_t cut = 24; cut < goodBits; cut += 7) EXPECT_TRUE(refused(buf.data(), cut)) << cut;
  // A sort-key index of 26 to 31 on the root record .
  for (uint32_t index = 26; index < 32; ++index) {
    std::vector<uint8_t> bad(64, 0);
    BitWriter w;
    BitWriter_Init(&w, bad.data(), uint32_t(bad.size()), false);
    BitWriter_WriteBits(&w, 0, 21);       // header values
    BitWriter_WriteBits(&w, 0, 12);       // direction indices
    BitWriter_WriteBits(&w, 1, 1);        // tree present
    BitWriter_WriteBits(&w, 0, 4 + 3);    // flags
    // Five bits can carry 0 to 31 while the highest index for a key is 25, so 26 to 31 can be
    // encoded but name no key.
    BitWriter_WriteBits(&w, index, 5);
    BitWriter_WriteBits(&w, 0, 4);
    EXPECT_TRUE(refused(bad.data(), w.bitPosition)) << index;
  }
  // Groups nested past the depth bound.
  std::vector<uint8_t> deep(256, 0);
  BitWriter w;
  BitWriter_Init(&w, deep.data(), uint32_t(deep.size()), false);
  BitWriter_WriteBits(&w, 0, 21);
  BitWriter_WriteBits(&w, 0, 12);
  BitWriter_WriteBits(&w, 1, 1);
  // Each level takes 7 + 5 + 4 + 1 = 17 bits, so 40 levels after the 34 leading bits make 714
  // bits, well inside the 256-byte buffer.
  for (int i = 0; i < 40; ++i) {
    BitWriter_WriteBits(&w, 0, 7);   // flags
    BitWriter_WriteBits(&w, 3, 5);   // sort key
    BitWriter_WriteBits(&w, 1, 4);   // one child
    BitWriter_WriteBits(&w, 1, 1);   // a group
  }
  EXPECT_TRUE(refused(deep.data(), w.bitPosition));
  EXPECT_EQ(CountChildren(ctrl->model->animSet.root), childrenBefore);
  // A successful apply sets frozen, so false here shows that none of the refused snapshots took
  // effect.
  EXPECT_FALSE(ctrl->frozen);
}

TEST_F(AnimSnapshotTest, LargeGroupsWriteTheirFirstFifteen) {
  AnimSnapshot s;
  AnimSnapshot_Construct(&s);
  s.root = new AnimSnapGroup();
  AnimSnapNode** tail = &s.root->firstChild;
  // Twenty children exceed what the four-bit child count can express, which is 15.
  for (int i = 0; i < 20; ++i) {
    AnimSnapLeaf* l = new AnimSnapLeaf();
    l->clipHash = 100u + uint32_t(i);
    *tail = l;
    tail = &l->next;
  }
  s.root->childCount = 20;
  const std::vector<uint8_t> buf = WriteOf(s);
  AnimSnapshot r;
  AnimSnapshot_Construct(&r);
  BitReader reader;
  BitReader_Init(&reader, buf.data(), bits);
  ASSERT_TRUE(AnimSnapshot_Read(&r, &reader));
  EXPECT_EQ(r.root->childCount, 15u);
  // No bits may remain: had the writer stored a count of 15 but still emitted all 20 leaves, five
  // records would be left over here.
  EXPECT_EQ(reader.bitsLeft, 0);
}
