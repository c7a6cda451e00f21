// The wire form of path ids and the descriptors of the containers' state
// updates 152, 196 and 197, read back from the records a recording
// descriptor service keeps.
#include <gtest/gtest.h>

#include <vector>

#include "entity/containers/path_id.h"
#include "entity/containers/replication/container_descriptors.h"
#include "entity/core/entity_registry.h"
#include "entity/objects/services/net_msg_desc.h"
#include "foundation/streams/bit_stream.h"
#include "foundation/text/log_hook.h"

namespace {

// The expected widths are a 2-bit selector plus its payload. The value -1 needs the selector
// alone, 0 to 63 add 6 bits, and two path bytes that each fit 6 bits add 12. Other ids take a full
// 32-bit word, 34 bits in all. So 63 costs 8 bits but 64 costs 34, and 0x4005 costs 34 because its
// upper byte 0x40 exceeds 63.
TEST(PathIdCodecTest, IdsTakeTheWidthOfTheirSelectorAndComeBack) {
  const struct {
    int32_t id;
    uint32_t bits;
  } cases[] = {{-1, 2}, {0, 8}, {5, 8}, {63, 8}, {0x0305, 14}, {0x3F3F, 14}, {64, 34}, {0x4005, 34}, {0x010203, 34},
               {-2, 34}};
  for (const auto& c : cases) {
    uint8_t buffer[8] = {};
    BitWriter w;
    BitWriter_Init(&w, buffer, sizeof buffer, false);
    ASSERT_TRUE(PathId_Write(c.id, &w)) << c.id;
    EXPECT_EQ(w.bitPosition, c.bits) << c.id;
    BitReader r;
    // The reader gets exactly the bits written, so the zero bitsLeft below shows that the read
    // consumed the same width as the write.
    BitReader_Init(&r, buffer, w.bitPosition);
    EXPECT_EQ(PathId_Read(&r), c.id);
    EXPECT_EQ(r.bitsLeft, 0);
  }
}

TEST(PathIdCodecTest, ShortReadsGiveWhatWasReadAndExhaustTheReader) {
  const struct {
    int32_t id;
    int32_t cutLow;   // what a read cut inside the first part gives
    int32_t cutHigh;  // cut inside the second part (selector 2)
  } cases[] = {{5, 0, 0}, {0x0305, 0, 5}, {0x4005, 0, 0}};
  // Each id is written whole and then read back at every shorter length, from no bits up to one
  // bit less than its full width.
  for (const auto& c : cases) {
    uint8_t buffer[8] = {};
    BitWriter w;
    BitWriter_Init(&w, buffer, sizeof buffer, false);
    ASSERT_TRUE(PathId_Write(c.id, &w));
    for (uint32_t n = 0; n < w.bitPosition; ++n) {
      BitReader r;
      BitReader_Init(&r, buffer, n);
      // Without a whole selector the result is -1. For 0x0305, cuts at 2 to 7 bits give 0, while
      // cuts at 8 to 13 give 5, because the low path byte comes first and has already arrived. The
      // 32-bit form of 0x4005 gives 0 wherever its payload is cut.
      const int32_t want = n < 2 ? -1 : (n < 8 ? c.cutLow : c.cutHigh);
      EXPECT_EQ(PathId_Read(&r), want) << c.id << " cut at " << n;
      // A short read also uses up the remaining bits, so a caller cannot go on reading from the
      // middle of a broken id.
      EXPECT_EQ(r.bitsLeft, 0) << c.id << " cut at " << n;
    }
  }
  // A write that does not fit is refused whole.
  uint8_t small[4] = {};
  BitWriter w;
  BitWriter_Init(&w, small, sizeof small, false);
  // The 4-byte buffer has 32 bits. The id 5 takes 8 of them, which leaves 24, too few for the 34
  // bits of 0x4005. The position must therefore stay at 8 while the overflow mark is set.
  ASSERT_TRUE(PathId_Write(5, &w));
  EXPECT_FALSE(PathId_Write(0x4005, &w));
  EXPECT_TRUE(w.overflow);
  EXPECT_EQ(w.bitPosition, 8u);
}

// Keeps real descriptor records and what each was created with.
class ContainerRecordingDescriptors : public NetMsgDescService {
 public:
  // The service owns the records it hands out, so pointers taken from made stay good until the
  // fixture is destroyed.
  ~ContainerRecordingDescriptors() override {
    for (NetMsgDesc* d : made) NetMsgDesc_Delete(d);
  }
  NetMsgDesc* Create(uint32_t type, uint32_t id, uint32_t maxFields, uint32_t size) override {
    made.push_back(NetMsgDesc_New(type, id, maxFields, size));
    return made.back();
  }
  // The call is counted and then passed on to the base service, whose result is returned
  // unchanged.
  uint32_t Finalise(NetMsgDesc* d) override {
    ++finalised;
    return NetMsgDescService::Finalise(d);
  }
  std::vector<NetMsgDesc*> made;
  uint32_t finalised = 0;
};

// The tests fill this by position, so the order of the members matters. The offset is in bytes,
// while storage, wire and length are in bits.
struct ContainerDescWantField {
  uint8_t type;
  uint16_t offset;
  uint8_t storage, wire, flags, length;
  float precision;
};

void ExpectContainerDescFields(const NetMsgDesc* d, const std::vector<ContainerDescWantField>& want) {
  // This guards want[i] below against running past its end. A failed ASSERT leaves this helper
  // only, and the calling test carries on.
  ASSERT_EQ(d->fieldCount, want.size());
  for (uint32_t i = 0; i < d->fieldCount; ++i) {
    const NetMsgField& f = d->fields[i];
    const ContainerDescWantField& w = want[i];
    EXPECT_EQ(f.typeCode, w.type) << i;
    EXPECT_EQ(f.offset, w.offset) << i;
    EXPECT_EQ(f.storageBits, w.storage) << i;
    EXPECT_EQ(f.wireBits, w.wire) << i;
    EXPECT_EQ(f.flags, w.flags) << i;
    EXPECT_EQ(f.length, w.length) << i;
    EXPECT_FLOAT_EQ(f.precision, w.precision) << i;
    EXPECT_EQ(f.firstBit, 0) << i;
  }
}

std::vector<ContainerDescWantField> ContainerChannelDescFields() {
  std::vector<ContainerDescWantField> v;
  for (uint16_t k = 0; k < 8; ++k) v.push_back({1, k, 8, 8, 1, 8, 0.0f});
  return v;
}

class ContainerDescriptorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    NetMsgDescService_Install(&service);
    EntityRegistry_SetContainerDescriptorBuilder(&ContainerMessage_BuildDescriptor);
    // The log hook is a lambda without captures, so its counter has to be static. It outlives a
    // single test and is therefore set back to zero here.
    static uint32_t lines;
    lines = 0;
    count = &lines;
    LogHook_Install([](const char*) { ++lines; });
  }
  // The service is a member of the fixture, so it is uninstalled before it is destroyed.
  void TearDown() override {
    LogHook_Install(nullptr);
    NetMsgDescService_Install(nullptr);
    EntityRegistry_SetContainerDescriptorBuilder(nullptr);
  }
  ContainerRecordingDescriptors service;
  uint32_t* count = nullptr;
};

TEST_F(ContainerDescriptorTest, TheChannelUpdateIsEightBytes) {
  ASSERT_TRUE(EntityClass_BuildNetDescriptor(152, 83));
  ASSERT_EQ(service.made.size(), 1u);
  const NetMsgDesc* d = service.made[0];
  EXPECT_EQ(d->messageType, 152u);
  EXPECT_EQ(d->classId, 83u);
  EXPECT_EQ(d->maxFields, 8u);
  EXPECT_EQ(d->structSize, 8u);
  ExpectContainerDescFields(d, ContainerChannelDescFields());
  EXPECT_EQ(d->packedSize, 8u);
  EXPECT_EQ(ContainerMessage_DescribeChannels(152, 83), 8u);
  EXPECT_EQ(*count, 0u);
}

TEST_F(ContainerDescriptorTest, TheSingleUpdateCarriesOneSnapshot) {
  ASSERT_TRUE(EntityClass_BuildNetDescriptor(196, 83));
  ASSERT_EQ(service.made.size(), 1u);
  const NetMsgDesc* d = service.made[0];
  // Eight channel bytes plus three snapshot fields make 11. The snapshot starts at byte 8 and
  // takes 12, 16 and 4 bytes, which gives the offsets 8, 20 and 36 and the size 40.
  EXPECT_EQ(d->maxFields, 11u);
  EXPECT_EQ(d->structSize, 40u);
  std::vector<ContainerDescWantField> want = ContainerChannelDescFields();
  want.push_back({12, 8, 96, 96, 2, 96, 5.625e-5f});
  want.push_back({15, 20, 128, 128, 2, 128, 1e-4f});
  want.push_back({19, 36, 32, 32, 1, 32, 0.0f});
  ExpectContainerDescFields(d, want);
  EXPECT_EQ(*count, 0u) << "the fields fit the room exactly";
}

TEST_F(ContainerDescriptorTest, TheMultiUpdateCarriesACountAndFiveOptionalSnapshots) {
  ASSERT_TRUE(EntityClass_BuildNetDescriptor(197, 83));
  ASSERT_EQ(service.made.size(), 1u);
  const NetMsgDesc* d = service.made[0];
  // Eight channels, one count and five snapshots of three fields make 24. In bytes that is 8 + 4 +
  // 5 * 32 = 172.
  EXPECT_EQ(d->maxFields, 24u);
  EXPECT_EQ(d->structSize, 172u);
  std::vector<ContainerDescWantField> want = ContainerChannelDescFields();
  // The count is stored in 32 bits but sent in 3, which can hold 0 to 7 and so covers the five
  // snapshots.
  want.push_back({14, 8, 32, 3, 1, 32, 0.0f});
  // Snapshots lie 32 bytes apart from byte 12 on. The last one, i = 4, has its fields at 140, 152
  // and 168.
  for (uint16_t i = 0; i < 5; ++i) {
    want.push_back({20, uint16_t(12 + 32 * i), 96, 96, 2, 96, 5.625e-5f});
    want.push_back({21, uint16_t(24 + 32 * i), 128, 128, 2, 128, 1e-4f});
    want.push_back({19, uint16_t(40 + 32 * i), 32, 32, 1, 32, 0.0f});
  }
  ExpectContainerDescFields(d, want);
  EXPECT_EQ(d->fields[23].offset + d->fields[23].storageBits / 8, 172) << "the last path id ends the record";
  EXPECT_EQ(*count, 0u);
  EXPECT_EQ(service.finalised, 1u);
}

TEST_F(ContainerDescriptorTest, OtherMessagesAndAbsentDescriptorsBuildNothing) {
  EXPECT_FALSE(EntityClass_BuildNetDescriptor(153, 83));
  EXPECT_FALSE(ContainerMessage_BuildDescriptor(198, 83));
  EXPECT_TRUE(service.made.empty());
  // With no service installed, even the three types that were built above must be refused, and the
  // channel helper reports size 0.
  NetMsgDescService_Install(nullptr);
  for (uint32_t type : {152u, 196u, 197u}) EXPECT_FALSE(EntityClass_BuildNetDescriptor(type, 83)) << type;
  EXPECT_EQ(ContainerMessage_DescribeChannels(152, 83), 0u);
}

}  // namespace
