// The bodies' replication descriptor lists, built into real descriptor
// records by the descriptor service's own adders.
#include <gtest/gtest.h>

#include "entity/objects/services/net_msg_desc.h"
#include "game/entities/base/game_entity_body.h"

namespace {

// Makes real records (the default service makes none).
class BodyReplicationDescriptors : public NetMsgDescService {
 public:
  NetMsgDesc* Create(uint32_t category, uint32_t id, uint32_t maxFields, uint32_t size) override {
    return NetMsgDesc_New(category, id, maxFields, size);
  }
};

struct BodyReplicationList {
  const char* name;
  void (*add)(NetMsgDesc*);
  uint32_t recordBytes;
  uint32_t fieldCount;
};

}  // namespace

// Every list covers its record from byte 0 to its end, field after field
// without gap or overlap, so that each filled byte is sent and none twice.
TEST(BodyReplicationFields, EachListTilesItsRecord) {
  const BodyReplicationList lists[] = {
      {"A", &GameEntityBody_AddReplicationFields, 64, 11},
      {"B", &GameEntityBody_AddReplicationFieldsB, 52, 8},
      {"C", &GameEntityBody_AddReplicationFieldsC, 52, 8},
  };
  BodyReplicationDescriptors service;
  NetMsgDescService_Install(&service);
  for (const BodyReplicationList& list : lists) {
    NetMsgDesc* d = service.Create(152, 2, 32, list.recordBytes);
    ASSERT_NE(d, nullptr);
    list.add(d);
    ASSERT_EQ(d->fieldCount, list.fieldCount) << list.name;
    uint32_t end = 0;
    for (uint32_t i = 0; i < d->fieldCount; ++i) {
      EXPECT_EQ(d->fields[i].offset, end) << list.name << " field " << i;
      end = d->fields[i].offset + d->fields[i].storageBits / 8u;
    }
    EXPECT_EQ(end, list.recordBytes) << list.name;
    EXPECT_EQ(d->fields[0].typeCode, 16) << list.name << ": the flag group leads";
    NetMsgDesc_Delete(d);
  }
  NetMsgDescService_Install(nullptr);
}

// C is B with a finer rotation and position; everything else is the same.
TEST(BodyReplicationFields, VehicleListSendsRotationAndPositionFiner) {
  BodyReplicationDescriptors service;
  NetMsgDescService_Install(&service);
  NetMsgDesc* b = service.Create(152, 32769, 8, 52);
  NetMsgDesc* c = service.Create(152, 32790, 8, 52);
  ASSERT_TRUE(b && c);
  GameEntityBody_AddReplicationFieldsB(b);
  GameEntityBody_AddReplicationFieldsC(c);
  NetMsgDescService_Install(nullptr);
  ASSERT_EQ(b->fieldCount, c->fieldCount);
  for (uint32_t i = 0; i < b->fieldCount; ++i) {
    const NetMsgField& fb = b->fields[i];
    const NetMsgField& fc = c->fields[i];
    EXPECT_EQ(fb.typeCode, fc.typeCode) << i;
    EXPECT_EQ(fb.offset, fc.offset) << i;
    EXPECT_EQ(fb.flags, fc.flags) << i;
    if (fb.typeCode == kNetFieldQuaternion) {
      EXPECT_FLOAT_EQ(fb.precision, 0.01f);
      EXPECT_FLOAT_EQ(fc.precision, 0.00001f);
    } else if (fb.typeCode == kNetFieldPosition) {
      EXPECT_FLOAT_EQ(fb.precision, 0.0001f * 0.0001f);  // kept squared
      EXPECT_FLOAT_EQ(fc.precision, 0.000001f * 0.000001f);
    } else {
      EXPECT_FLOAT_EQ(fb.precision, fc.precision) << i;
    }
  }
  NetMsgDesc_Delete(b);
  NetMsgDesc_Delete(c);
}
