/*
 * Appends saved-state streams field by field to a caller's ChunkBuilder, then reuses the same
 * writers to build fuzz seeds. The version word goes out first and gates the fields after it, so
 * the order of the tests below is the stream layout itself. A known-target record has no such
 * gates, and sensor streams are a short header followed by those records.
 */
#include "tools/ai_brain_writer.h"

#include "tools/chunk_builder.h"

void AIBrainWriter_Stream(ChunkBuilder& b, const AIBrainStreamSpec& s) {
  const uint32_t v = s.version;
  b.U32(v);
  if (v == 0 || v > 12) return;
  BTTreeWriter_State(b, s.base);
  if (v <= 2) b.U32(s.treeId);
  if (v >= 2) {
    // Version 2 passes both this test and the one above, so it stores the tree id and then this
    // flag.
    b.U8(s.values ? 1 : 0);
    // An empty set: version 7, key, three empty strings, no entries.
    if (s.values) b.U32(7).U32(0x1234u).U32(0).U32(0).U32(0).U32(0);
  }
  // Version 6 writes this word, the profile state, the alerted byte and one zero byte; version 7
  // keeps only the middle two.
  if (v >= 4 && v <= 6) b.U32(s.skipped);
  if (v >= 4) b.U32(s.profileState);
  if (v >= 5) b.U8(s.wasAlerted);
  if (v == 6) b.U8(0);
  if (v >= 8) b.U32(s.sniperPointId).U32(s.warningShots).U32(s.burstIndex).U32(s.pendingTreeId);
  if (v >= 9) b.U32(s.scriptedGuid).U32(s.scriptedWord);
  if (v >= 10) b.U32(s.scriptedTreeId);
  if (v >= 11) {
    b.U32(s.alertState).U8(s.justAlerted).U8(s.orderModeChanged);
    b.U32(s.engageTargetId).U32(s.engageValue).U32(s.engageHash);
    for (float f : s.engagePosition) b.F32(f);
    b.U32(s.turretId).U8(s.turretInUse).U8(s.turretValid);
    b.U32(s.runningTreeId);
    b.U8(s.targeting);
  }
  if (v >= 12) {
    // A negative override stores the true size. Any other value replaces only the count: two nodes
    // with an override of 5 store 5 and still just two ids.
    b.U32(s.claimedCountOverride >= 0 ? uint32_t(s.claimedCountOverride) : uint32_t(s.claimedNodes.size()));
    for (uint32_t id : s.claimedNodes) b.U32(id);
  }
}

void AIBrainWriter_KnownTarget(ChunkBuilder& b, const AIKnownTargetSpec& t) {
  // No field is optional, so each record is 25 words and one byte; a sense of -1 is stored as
  // 0xFFFFFFFF.
  b.U32(9).U32(t.serial).U32(t.entityId).U32(t.entityClass).U32(uint32_t(t.sense)).U32(t.kind);
  b.F32(t.age).F32(t.score);
  for (float f : t.knownPos) b.F32(f);
  for (float f : t.direction) b.F32(f);
  b.F32(t.distance).F32(t.timer).U32(t.state).U8(t.preferred).F32(t.sinceNoticed).U32(t.reporterId);
  for (float f : t.sourcePos) b.F32(f);
  b.U32(t.sequence).U32(t.originId).F32(t.sinceShared);
}

void AIBrainWriter_SensorStream(ChunkBuilder& b, float gainA, float gainB, const std::vector<AIKnownTargetSpec>& records,
                                int64_t sensorWord) {
  // Negative means no leading word at all, while 0 is a real word and is written.
  if (sensorWord >= 0) b.U32(uint32_t(sensorWord));
  b.U32(1).F32(gainA).F32(gainB).U32(uint32_t(records.size()));
  for (const AIKnownTargetSpec& t : records) AIBrainWriter_KnownTarget(b, t);
}

std::vector<std::vector<uint8_t>> AIBrainWriter_FuzzSeeds() {
  std::vector<std::vector<uint8_t>> seeds;
  for (uint32_t version : {1u, 2u, 5u, 6u, 7u, 9u, 11u, 12u, 13u}) {
    AIBrainStreamSpec s;
    s.version = version;
    s.base.version = version >= 11 ? 16 : 0;
    s.values = version >= 2;
    s.claimedNodes = {7001, 7002};
    ChunkBuilder b;
    b.U8(0);
    AIBrainWriter_Stream(b, s);
    seeds.push_back(b.Take());
  }
  AIKnownTargetSpec touch;
  touch.serial = 40;
  touch.entityId = 600;
  touch.entityClass = 32769;
  touch.sense = 2;
  touch.kind = 1;
  // The copy keeps serial 40 and entity 600, so the selector 1 seed holds two records that share
  // both.
  AIKnownTargetSpec heard = touch;
  heard.sense = 1;
  heard.kind = 0x10002u;
  for (uint8_t selector : {1, 2}) {
    ChunkBuilder b;
    b.U8(selector);
    AIBrainWriter_SensorStream(b, 1.0f, 1.0f, {selector == 1 ? heard : touch, touch}, 0);
    seeds.push_back(b.Take());
  }
  ChunkBuilder record;
  record.U8(3);
  AIBrainWriter_KnownTarget(record, touch);
  seeds.push_back(record.Take());
  // ---- the vehicle brain's stream (selector 7) in versions 2 and 3.
  for (uint32_t version : {2u, 3u}) {
    AIVehicleBrainStreamSpec v;
    v.version = version;
    v.base.version = 16;
    v.savedTargetId = 610;
    v.markerIdA = 620;
    ChunkBuilder b;
    b.U8(7);
    AIBrainWriter_VehicleStream(b, v);
    seeds.push_back(b.Take());
  }
  return seeds;
}

// ---- the vehicle brain's stream
void AIBrainWriter_VehicleStream(ChunkBuilder& b, const AIVehicleBrainStreamSpec& s) {
  b.U32(s.version);
  BTTreeWriter_State(b, s.base);
  // The base record is already out here, so an unknown version still carries it, unlike in the
  // actor brain's stream.
  if (s.version != 2 && s.version != 3) return;
  b.U32(s.savedTargetId);
  if (s.version == 3) b.U32(s.markerIdA);
}
