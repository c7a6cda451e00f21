/*
 * Serialises objectives, their markers and look-at triggers in two forms: bodies, which carry a
 * version word and an entity or polled block, and states, which have neither. Bodies collect their
 * own fields in a ChunkBuilder and append them after that shared block. The seeds at the end put a
 * two-byte class id before state and update payloads.
 */
#include "tools/objective_writer.h"

#include <cstring>
#include <initializer_list>

#include "tools/chunk_builder.h"

namespace {
void ObjectiveWriterAppend(std::vector<uint8_t>& out, const std::vector<uint8_t>& more) { out.insert(out.end(), more.begin(), more.end()); }

// The leading 1 is written even for an empty array, which takes 8 bytes; two words take 16.
void ObjectiveWriterIntArray(ChunkBuilder& b, const std::vector<uint32_t>& words) {
  b.U32(1).U32(uint32_t(words.size()));
  for (uint32_t w : words) b.U32(w);
}
}  // namespace

std::vector<uint8_t> ObjectiveWriter_Body(const ObjectiveWriterBody& o) {
  std::vector<uint8_t> out;
  Bytes_PutU32(out, o.version);
  ObjectiveWriterAppend(out, EntityBaseWriter_Block(o.base));
  ChunkBuilder b;
  b.U32(o.state).U32(o.textKey);
  // The version tests follow the order of the fields in the stream, not of the versions: the
  // markers of version 1 come after the byte of version 6. Moving a test to sort them would shift
  // later fields. Version 0 leaves just state, textKey and number.
  if (o.version >= 2) b.U32(o.textTable);
  b.U32(o.number);
  if (o.version >= 3) b.U32(o.counter).U32(o.target);
  if (o.version >= 4) b.F32(o.total).U8(o.countsUp);
  if (o.version >= 6) b.U8(o.completeOnTimeout);
  if (o.version >= 1) ObjectiveWriterIntArray(b, o.markers);
  if (o.version >= 5) b.U8(o.flagA).U8(o.flagB);
  if (o.version >= 8) b.U8(o.hidden);
  if (o.version >= 6) b.F32(o.speed);
  if (o.version >= 7) {
    // The override replaces the count alone; the loop still writes the real events, 12 bytes each,
    // and the zero byte follows even when there are none.
    b.U32(o.eventCountOverride >= 0 ? uint32_t(o.eventCountOverride) : uint32_t(o.events.size()));
    for (const ObjectiveWriterEvent& e : o.events) b.U32(e.stored).F32(e.time).U16(e.script).U16(e.flags);
    b.U8(0);
  }
  ObjectiveWriterAppend(out, b.Take());
  return out;
}

std::vector<uint8_t> ObjectiveWriter_State(const ObjectiveWriterState& s) {
  ChunkBuilder b;
  // No field here depends on a version. The markers start at byte 34 and four single bytes close
  // the record, so two markers give 34 + 16 + 4 = 54 bytes.
  b.U32(s.blueprint[0]).U32(s.blueprint[1]).U8(s.state).U32(s.textKey).U32(s.textTable).U32(s.number);
  b.U32(s.current).U32(s.target).F32(s.limit).U8(s.countsUp);
  ObjectiveWriterIntArray(b, s.markers);
  b.U8(s.flagA).U8(s.flagB).U8(s.hidden).U8(s.area);
  return b.Take();
}

std::vector<uint8_t> ObjectiveWriter_Update(uint8_t state, uint32_t counter, uint8_t running, float end, float rate,
                                            float total) {
  ChunkBuilder b;
  // The zero bytes after each single byte keep the words on multiples of four: counter at 4,
  // running at 8, end at 12, and 24 bytes in total.
  b.U8(state).Zeros(3).U32(counter).U8(running).Zeros(3).F32(end).F32(rate).F32(total);
  return b.Take();
}

std::vector<uint8_t> ObjectiveMarkerWriter_Body(const ObjectiveMarkerWriterBody& m) {
  std::vector<uint8_t> out;
  Bytes_PutU32(out, m.version);
  ObjectiveWriterAppend(out, EntityBaseWriter_Block(m.base));
  ChunkBuilder b;
  b.Vec3(m.position[0], m.position[1], m.position[2]).U32(m.target).U32(m.data);
  if (m.version >= 2) b.U8(m.hasVolume);
  // From version 1 the volume is written whatever hasVolume says, unlike in the state below, where
  // a null volume ends the record after a 0 byte.
  if (m.version >= 1) VolumeWriter_Write(b, m.volume);
  ObjectiveWriterAppend(out, b.Take());
  return out;
}

std::vector<uint8_t> ObjectiveMarkerWriter_State(const float position[3], uint32_t target, uint32_t data,
                                                 const VolumeRecord* volume) {
  ChunkBuilder b;
  b.Vec3(position[0], position[1], position[2]).U32(target).U32(data).U8(volume ? 1 : 0);
  if (volume) VolumeWriter_Write(b, *volume);
  return b.Take();
}

std::vector<uint8_t> LookAtTriggerWriter_Body(const LookAtTriggerWriterBody& t) {
  std::vector<uint8_t> out;
  // Here the polled block comes first and the version word after it, the reverse of the two bodies
  // above.
  EngineClassWriter_PolledBlock(out, t.polled);
  ChunkBuilder b;
  b.U32(t.version);
  for (float f : {t.maxDistance, t.minDistance, t.viewLow, t.viewHigh, t.screenMargin, t.screenCentre, t.holdTime,
                  t.facingLimit})
    b.F32(f);
  b.U32(t.playerMode).U32(t.playerIndex).U32(t.requiredLookers);
  b.Vec3(t.point[0], t.point[1], t.point[2]).Vec3(t.facing[0], t.facing[1], t.facing[2]).U32(t.flags);
  ObjectiveWriterAppend(out, b.Take());
  return out;
}

std::vector<uint8_t> LookAtTriggerWriter_State(const LookAtStateWriter& s) {
  ChunkBuilder b;
  b.F32(s.maxDistance).F32(s.minDistance).F32(s.margin).F32(s.centre).F32(s.facing).U32(s.mode).U32(s.playerIndex);
  b.Vec3(s.point[0], s.point[1], s.point[2]).Vec3(s.facingDirection[0], s.facingDirection[1], s.facingDirection[2]);
  b.U32(s.flags);
  return b.Take();
}

std::vector<std::vector<uint8_t>> ObjectiveWriter_StateSeeds() {
  std::vector<std::vector<uint8_t>> seeds;
  auto row = [&](uint16_t classId, const std::vector<uint8_t>& bytes) {
    // The class id goes low byte first, so 79 becomes 79, 0. Classes 79 and 35 each get two
    // payloads of different lengths.
    std::vector<uint8_t> s{uint8_t(classId), uint8_t(classId >> 8)};
    ObjectiveWriterAppend(s, bytes);
    seeds.push_back(s);
  };
  ObjectiveWriterState st;
  st.markers = {900, 901};
  row(79, ObjectiveWriter_State(st));
  row(79, ObjectiveWriter_Update(1, 2, 1, 5.0f, 1.0f, 10.0f));
  const float p[3] = {1, 2, 3};
  VolumeRecord v;
  VolumeShapeRecord box;
  box.fields = {-1, 1, -1, 1, -1, 1};
  v.shapes = {box};
  row(9, ObjectiveMarkerWriter_State(p, 999, 0, &v));
  row(35, LookAtTriggerWriter_State(LookAtStateWriter{}));
  row(35, {0, 0, 0, 0, 1, 0, 0, 0});
  return seeds;
}
