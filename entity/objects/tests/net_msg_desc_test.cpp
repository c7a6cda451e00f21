// Descriptor records: the adder's field records and base offset, records
// added as they are, the room a descriptor was made with, and the packed
// size.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "entity/objects/services/net_msg_desc.h"
#include "foundation/text/log_hook.h"

namespace {

// The log hook is given a lambda without captures, which cannot hold the fixture, so it reaches
// the lines through this pointer; SetUp aims it at the vector of the running test.
std::vector<std::string>* g_descLines = nullptr;

class NetMsgDescTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_descLines = &lines;
    LogHook_Install([](const char* l) { g_descLines->push_back(l); });
    // Message 196, class 83, with room for 6 fields; the refusal line checked below prints these
    // three numbers.
    desc = NetMsgDesc_New(196, 83, 6, 40);
    ASSERT_NE(desc, nullptr);
  }
  void TearDown() override {
    LogHook_Install(nullptr);
    // The base outlives the descriptor, so it is put back to 0 here or the 52 set by one test
    // would shift the offsets of the next.
    NetMsgDesc_SetFieldBase(0);
    NetMsgDesc_Delete(desc);
  }
  std::vector<std::string> lines;
  NetMsgDesc* desc = nullptr;
};

TEST_F(NetMsgDescTest, TheAdderSpacesItsRecordsAndAddsTheBase) {
  NetMsgDesc_SetFieldBase(52);
  // A count of 2 makes two records, the second 32 bits (4 bytes) further on: 52 + 4 = 56, then 60.
  ASSERT_TRUE(NetMsgDesc_AddField(desc, 5, 4, 32, 2, 1, 0.5f));
  ASSERT_TRUE(NetMsgDesc_AddField(desc, 12, 8, 96, 1, 1, 0.01f));
  ASSERT_TRUE(NetMsgDesc_AddField(desc, 15, 20, 128, 1, 2, 0.01f));
  ASSERT_EQ(desc->fieldCount, 4u);
  const struct {
    uint8_t type;
    uint16_t offset;
    uint8_t bits;
    // Type 12 is expected with its precision squared, while type 15 keeps the 0.01 it was given.
    float precision;
  } want[] = {{5, 56, 32, 0.5f}, {5, 60, 32, 0.5f}, {12, 60, 96, 0.01f * 0.01f}, {15, 72, 128, 0.01f}};
  for (uint32_t i = 0; i < 4; ++i) {
    const NetMsgField& f = desc->fields[i];
    EXPECT_EQ(f.typeCode, want[i].type) << i;
    EXPECT_EQ(f.offset, want[i].offset) << i;
    EXPECT_EQ(f.storageBits, want[i].bits) << i;
    EXPECT_EQ(f.wireBits, want[i].bits) << i;
    EXPECT_EQ(f.length, want[i].bits) << i;
    EXPECT_EQ(f.precision, want[i].precision) << i;
    EXPECT_EQ(f.minimum, 0.0f);
    EXPECT_EQ(f.maximum, 0.0f);
  }
  EXPECT_TRUE(lines.empty());
}

TEST_F(NetMsgDescTest, FieldsPastTheRoomAreRefusedWholeWithALine) {
  ASSERT_TRUE(NetMsgDesc_AddField(desc, 1, 0, 8, 4, 1, 0.0f));
  // Four of six places are taken, so three more do not fit; the two that would fit are not added
  // either.
  EXPECT_FALSE(NetMsgDesc_AddField(desc, 1, 4, 8, 3, 1, 0.0f));
  EXPECT_EQ(desc->fieldCount, 4u) << "nothing of a refused call is appended";
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find("message 196, class 83 holds at most 6 fields; 3 more refused"), std::string::npos)
      << lines[0];
  NetMsgField f;
  f.typeCode = 16;
  f.offset = 88;
  ASSERT_TRUE(NetMsgDesc_AddRecord(desc, f));
  ASSERT_TRUE(NetMsgDesc_AddField(desc, 19, 36, 32, 1, 1, 0.0f));
  EXPECT_FALSE(NetMsgDesc_AddRecord(desc, f));
  EXPECT_FALSE(NetMsgDesc_AddField(desc, 1, 0, 8, 1, 1, 0.0f));
  EXPECT_EQ(desc->fieldCount, 6u);
  EXPECT_EQ(desc->fields[4].offset, 88u);
  // One line for each refused call, whatever its count: the first one and the two just above.
  EXPECT_EQ(lines.size(), 3u);
  // Through the service's own adders, the same.
  NetMsgDescService service;
  service.AddField(desc, 1, 0, 8, 1, 1, 0.0f, 0.0f);
  service.AddRecord(desc, f);
  // A null descriptor is ignored without a line, so only the two refusals before it raise the
  // total from 3 to 5.
  service.AddField(nullptr, 1, 0, 8, 1, 1, 0.0f, 0.0f);
  EXPECT_EQ(desc->fieldCount, 6u);
  EXPECT_EQ(lines.size(), 5u);
}

TEST_F(NetMsgDescTest, FinaliseStoresThePackedSizeAndClearsTheBase) {
  NetMsgDescService service;
  service.SetFieldBase(8);
  EXPECT_EQ(NetMsgDesc_FieldBase(), 8u);
  NetMsgDesc_AddField(desc, 1, 0, 8, 2, 1, 0.0f);
  NetMsgDesc_AddField(desc, 19, 8, 32, 1, 1, 0.0f);
  NetMsgField group;
  group.typeCode = 16;
  group.wireBits = 3;
  NetMsgDesc_AddRecord(desc, group);
  EXPECT_EQ(desc->fields[0].offset, 8u);
  // Two 8-bit fields give 16 bits, the 32-bit type 19 field takes 34 and the group 3; adding 7
  // rounds up, so 60 / 8 gives 7 bytes.
  EXPECT_EQ(service.Finalise(desc), (16u + 34u + 3u + 7u) / 8u);
  EXPECT_EQ(desc->packedSize, 7u);
  EXPECT_EQ(NetMsgDesc_FieldBase(), 0u);
  EXPECT_EQ(NetMsgDesc_New(1, 1, 256, 8), nullptr);
}

}  // namespace
