#include "tools/cona_writer.h"

ChunkBuilder& ConaWriter_Begin(ChunkBuilder& b, uint16_t revision, uint32_t type, uint16_t formatVersion) {
  return b.Begin("CONA", (uint32_t(revision) << 16) | formatVersion, 0).U32(type);
}

ChunkBuilder& ConaWriter_Base(ChunkBuilder& b, uint32_t id, uint32_t settingsKey) {
  return b.U32(1).U32(id).U32(settingsKey);
}

ChunkBuilder& ConaWriter_Ids(ChunkBuilder& b, std::initializer_list<uint32_t> ids) {
  b.U32(1).U32(uint32_t(ids.size()));
  for (uint32_t id : ids) b.U32(id);
  return b;
}

ChunkBuilder& ConaWriter_NoBindings(ChunkBuilder& b) { return b.U32(1).U32(0); }

ChunkBuilder& ConaWriter_StateTable(ChunkBuilder& b, uint32_t channelCount,
                                    std::initializer_list<ConaStateRecord> records) {
  b.U32(1).U32(uint32_t(records.size())).U32(channelCount);
  for (const ConaStateRecord& r : records) {
    b.U32(2).U32(r.state);
    if (r.childId != 0) {
      b.U32(1).U32(r.childId).U32(r.childState).U32(r.childChannel);
    } else {
      b.U32(0);
    }
    if (r.thresholdTarget != 0) {
      b.U32(1).U32(r.thresholdTarget).F32(r.thresholdPercent);
    } else {
      b.U32(0);
    }
  }
  return b;
}

ChunkBuilder& ConaWriter_Body(ChunkBuilder& b, uint16_t revision, uint32_t id, uint32_t modelKey,
                              uint32_t bodyFlags) {
  ConaWriter_Begin(b, revision, 1).U32(6).U32(modelKey).U32(0).U32(13).U32(0x60000000u).U32(bodyFlags);
  b.U8(1).U8(0).F32(1.0f).F32(1.0f).U32(0).I32(-1).I32(-1).F32(0.0f).F32(1.0f);
  return ConaWriter_Base(b, id, 0).End();
}

ChunkBuilder& ConaWriter_Group(ChunkBuilder& b, uint16_t revision, uint32_t id,
                               std::initializer_list<uint32_t> children) {
  ConaWriter_Begin(b, revision, 3).U32(4).U32(0);
  ConaWriter_Ids(b, children);
  ConaWriter_NoBindings(b);
  ConaWriter_Ids(b, {});
  ConaWriter_StateTable(b, 1, {});
  return ConaWriter_Base(b, id, 0).End();
}

ChunkBuilder& ConaWriter_Health(ChunkBuilder& b, uint16_t revision, uint32_t id, float initial, float maximum) {
  ConaWriter_Begin(b, revision, 12).U32(1).F32(initial).F32(maximum).F32(1.0f);
  return ConaWriter_Base(b, id, 0).End();
}
