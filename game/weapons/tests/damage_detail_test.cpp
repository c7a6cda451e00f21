// The bullet hit detail's entries: deep copies, clearing and the packed
// list; and the damage family's senders over a running network game.
#include <gtest/gtest.h>

#include "foundation/streams/bit_stream.h"
#include "game/flow/game_message_kinds.h"
#include "game/flow/levels/delayed_messages.h"
#include "game/flow/levels/game_type.h"
#include "game/weapons/damage/bullet_hit_detail.h"
#include "game/weapons/damage/damage_records.h"
#include "network/base/net_game.h"
#include "network/base/net_message.h"

namespace {

// Builds hit detail entries, runs them through append, copy, pack and read, and then posts damage
// records and looks at the delayed message queue they land in. The entries come from this helper,
// which varies the hit part, the normal's x and the surface key. The marked flag follows the key,
// so a key of 0 gives an unmarked entry. Position and depth stay fixed, which lets the tests
// compare them against known values after a round trip.
BulletHitEntry DetailEntry(int32_t part, float nx, uint32_t key) {
  BulletHitEntry e;
  e.position[0] = 4.5f, e.position[1] = -1.0f, e.position[2] = 20.0f;
  e.normal[0] = nx;
  e.surfaceKey = key;
  e.hitPart = part;
  e.depth = 0.25f;
  e.marked = key ? 1 : 0;
  return e;
}

TEST(BulletHitDetail, EntriesRoundTripWithEdgeParts) {
  BulletHitDetail d;
  ASSERT_TRUE(BulletHitDetail_Append(&d, DetailEntry(-1, 0.0f, 0)));      // zero normal: one bit
  ASSERT_TRUE(BulletHitDetail_Append(&d, DetailEntry(65534, 2.0f, 77)));  // largest part that survives
  uint8_t buffer[64] = {};
  BitWriter w;
  BitWriter_Init(&w, buffer, sizeof buffer, false);
  BulletHitDetail_WriteEntries(d, &w);
  BulletHitDetail back;
  ASSERT_TRUE(BulletHitDetail_Append(&back, DetailEntry(3, 0.0f, 0)));  // cleared by the read
  BitReader r;
  // The reader is limited to the bits the writer reports, not the 64 bytes of the buffer, so the
  // read has to follow the written layout and can't lean on the zeroed rest.
  BitReader_Init(&r, buffer, w.bitPosition);
  BulletHitDetail_ReadEntries(&back, &r);
  ASSERT_EQ(back.count, 2u);
  EXPECT_EQ(back.first->hitPart, -1);
  EXPECT_EQ(back.first->normal[0], 0.0f);
  EXPECT_EQ(back.last->hitPart, 65534);
  EXPECT_NEAR(back.last->normal[0], 1.0f, 0.02f);  // read back as a unit vector
  EXPECT_EQ(back.last->surfaceKey, 77u);
  EXPECT_EQ(back.last->marked, 1);
  EXPECT_NEAR(back.first->position[2], 20.0f, 0.05f);
}

TEST(BulletHitDetail, CountBeyondTheBitsLeftStopsTheRead) {
  uint8_t buffer[8] = {0xFF, 0xFF};  // 65535 entries claimed in 64 bits
  BitReader r;
  BitReader_Init(&r, buffer, 64);
  BulletHitDetail d;
  BulletHitDetail_ReadEntries(&d, &r);
  EXPECT_EQ(d.count, 0u);
  // Giving up on the count also drains the reader, so whatever reads next finds no bits instead of
  // taking list bytes for its own fields.
  EXPECT_EQ(r.bitsLeft, 0);
  BitReader_Init(&r, buffer, 8);  // fewer than 16 bits: no count
  BulletHitDetail_ReadEntries(&d, &r);
  EXPECT_EQ(d.count, 0u);
}

TEST(BulletHitDetail, CopyOwnsItsEntries) {
  BulletHitDetail src;
  src.hitKey = 9;
  src.subPart = 4;
  for (int i = 0; i < 3; ++i) BulletHitDetail_Append(&src, DetailEntry(i, 0.0f, 0));
  BulletHitDetail copy;
  BulletHitDetail_Copy(&copy, src);
  ASSERT_EQ(copy.count, 3u);
  EXPECT_NE(copy.first, src.first);
  EXPECT_EQ(copy.hitKey, 9u);
  EXPECT_EQ(copy.subPart, 4);
  EXPECT_EQ(copy.last->hitPart, 2);
  BulletHitDetail_Clear(&copy);
  EXPECT_EQ(copy.count, 0u);
  // The source keeps its three linked entries after the copy is cleared, which would fail if the
  // two lists shared nodes.
  ASSERT_EQ(src.count, 3u);
  EXPECT_EQ(src.first->next->hitPart, 1);
}

TEST(BulletHitDetail, AddEntriesAppendsTheRecordsEntriesInOrder) {
  BulletHitDetail detail;
  BulletHitDetail_Append(&detail, DetailEntry(7, 0.0f, 0));
  // A null record adds nothing and keeps the entry already there.
  BulletHitDetail_AddEntries(&detail, nullptr);
  EXPECT_EQ(detail.count, 1u);
  // These entries are locals that die before the detail does, so linking them in directly would
  // leave its list pointing at dead storage.
  BulletHitEntry second = DetailEntry(2, 0.0f, 0), first = DetailEntry(1, 0.0f, 0);
  first.next = &second;
  HitPartRecord record;
  record.firstEntry = &first;
  BulletHitDetail_AddEntries(&detail, &record);
  ASSERT_EQ(detail.count, 3u);
  EXPECT_EQ(detail.first->next->hitPart, 1);
  EXPECT_EQ(detail.last->hitPart, 2);
  EXPECT_NE(detail.last, &second);  // copies, owned by the detail
  EXPECT_EQ(detail.last->next, nullptr);
}

bool AcceptAll(NetMessage*) { return true; }

TEST(DamageSend, RecordsArePostedInTheGameKindsForm) {
  // The queue is shared state, and the counts and indices below hold only if it starts out empty.
  DelayedMessages_Reset();
  DamageRecord r;
  DamageRecord_Clear(&r);
  DamageRecord_Post(r, 5, 4000, 0.5f, 2, true);  // no game, no pool: nothing
  EXPECT_EQ(DelayedMessages_Count(), 0u);
  ASSERT_TRUE(NetGame_Begin(AcceptAll));
  DamageRecord_SetTarget(&r, 4000);
  DamageRecord_Post(r, 5, 4000, 0.5f, 2, true);
  AreaDamageRequest a;
  AreaDamage_Send(a, 5, 0.25f, 0);
  ImpactRecord impact;
  ImpactRecord_Send(impact, 5, kNetDestEveryone, 0.25f, 3);
  ASSERT_EQ(DelayedMessages_Count(), 3u);
  // The message kind depends on the game type: raw in single player, packed otherwise. Every
  // expectation below is chosen by this one flag, so the test holds in either.
  const bool single = GameType_IsSinglePlayer();
  NetMessage* m = DelayedMessages_At(0);
  EXPECT_EQ(m->type, single ? kGameMsgDamageRaw : kGameMsgDamagePacked);
  EXPECT_EQ(m->target, 5u);
  EXPECT_EQ(m->destination, 4000u);
  EXPECT_EQ(m->flags & 1u, 1u);
  if (single) {
    // Only the raw form has a fixed size to compare with; a packed length depends on the values.
    EXPECT_EQ(m->payloadLength, 120u);
  }
  DamageRecord back;
  ASSERT_TRUE(DamageFamily_Decode(kDamageFamilyDamage, &back, !single, m->payload, m->payloadLength));
  EXPECT_EQ(DamageRecord_Target(back), 4000u);
  // The area sender takes no destination argument, and its message is posted with destination 0.
  EXPECT_EQ(DelayedMessages_At(1)->destination, 0u);
  EXPECT_EQ(DelayedMessages_At(1)->type, single ? kGameMsgAreaDamageRaw : kGameMsgAreaDamagePacked);
  EXPECT_EQ(DelayedMessages_At(2)->type, single ? kGameMsgImpactRaw : kGameMsgImpactPacked);
  EXPECT_EQ(DelayedMessages_At(2)->destination, uint32_t(kNetDestEveryone));
  DelayedMessages_Reset();
  NetGame_End();
}

}  // namespace
