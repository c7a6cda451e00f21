/*
 * Builds definition chunks by appending to the caller's ChunkBuilder, which each helper returns so
 * calls can be chained. A chunk opens with ConaWriter_Begin, takes its type's own fields, includes
 * a base record and closes with End; the helpers check nothing, so the order of the calls is the
 * stored layout. Body, Group and Health put out whole chunks, and the sample function strings
 * several of them into one builder. The seed functions instead give every seed a fresh builder and
 * collect the finished byte vectors.
 */
#include "tools/cona_writer.h"

#include "foundation/text/name_hash.h"

ChunkBuilder& ConaWriter_Begin(ChunkBuilder& b, uint16_t revision, uint32_t type, uint16_t formatVersion) {
  // The revision fills the upper half and the format version the lower: revision 2 with format
  // version 3 gives 0x00020003. Widening before the shift keeps revisions from 0x8000 up out of
  // signed overflow.
  return b.Begin("CONA", (uint32_t(revision) << 16) | formatVersion, 0).U32(type);
}

ChunkBuilder& ConaWriter_Base(ChunkBuilder& b, uint32_t id, uint32_t settingsKey) {
  return b.U32(1).U32(id).U32(settingsKey);
}

ChunkBuilder& ConaWriter_Ids(ChunkBuilder& b, std::initializer_list<uint32_t> ids) {
  // An empty list still stores its version and a zero count, so the record is never absent.
  b.U32(1).U32(uint32_t(ids.size()));
  for (uint32_t id : ids) b.U32(id);
  return b;
}

ChunkBuilder& ConaWriter_NoBindings(ChunkBuilder& b) { return b.U32(1).U32(0); }

ChunkBuilder& ConaWriter_StateTable(ChunkBuilder& b, uint32_t channelCount,
                                    std::initializer_list<ConaStateRecord> records) {
  b.U32(1).U32(uint32_t(records.size())).U32(channelCount);
  for (const ConaStateRecord& r : records) {
    // Records vary in length: {5, 9, 6, 1, 7, 40.0f} is stored as 2, 5, 1, 9, 6, 1, 1, 7, 40.0f
    // (nine words), while {7, 0, 0, 0, 0, 0} shrinks to 2, 7, 0, 0.
    b.U32(2).U32(r.state);
    // The 1 or 0 is the list's count. With a zero childId the other two child fields are dropped,
    // whatever they hold.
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
                              uint32_t bodyFlags, uint32_t displayFlags) {
  // Display flags are stored before body flags, the reverse of the parameter order.
  ConaWriter_Begin(b, revision, 1).U32(6).U32(modelKey).U32(0).U32(13).U32(displayFlags).U32(bodyFlags);
  b.U8(1).U8(0).F32(1.0f).F32(1.0f).U32(0).I32(-1).I32(-1).F32(0.0f).F32(1.0f);
  return ConaWriter_Base(b, id, 0).End();
}

ChunkBuilder& ConaWriter_Group(ChunkBuilder& b, uint16_t revision, uint32_t id,
                               std::initializer_list<uint32_t> children) {
  ConaWriter_Begin(b, revision, 3).U32(4).U32(0);
  // Helpers run as separate statements because each takes the builder as its first argument; their
  // sequence fixes the order children, bindings, a second and empty id list, then the table.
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

void ConaWriter_SampleChunks(ChunkBuilder& b) {
  ConaWriter_Body(b, 1, 7001, NameHash_Compute("sample crate"), 0x8040);
  ConaWriter_Body(b, 1, 7002, NameHash_Compute("sample lid"), 0x8040);
  ConaWriter_Health(b, 1, 7003, 100, 100);
  // A sound of the crate: version 1, sound key, sound flags (none).
  ConaWriter_Begin(b, 1, 2).U32(1).U32(NameHash_Compute("sample crate creak")).U32(0);
  ConaWriter_Base(b, 7004, 0).End();
  // Written after the four chunks whose ids it lists; the gate's group below follows its body in
  // the same way.
  ConaWriter_Group(b, 1, 7000, {7001, 7002, 7003, 7004});
  // A gate: one static body that stands across waypoint links (options A
  // and B: it blocks them and counts on the links directly; option C: it
  // collects the links it covers when it is switched on).
  ConaWriter_Body(b, 1, 7011, NameHash_Compute("sample gate"), 0x08010000u);
  ConaWriter_Group(b, 1, 7010, {7011});
}

namespace {

// Takes a plain function pointer, so the lambdas passed in must not capture anything.
std::vector<uint8_t> One(void (*f)(ChunkBuilder&)) {
  ChunkBuilder b;
  f(b);
  return b.Take();
}

}  // namespace

std::vector<std::vector<uint8_t>> ConaWriter_FuzzSeeds() {
  std::vector<std::vector<uint8_t>> seeds;
  seeds.push_back(One([](ChunkBuilder& b) { ConaWriter_Body(b, 1, 1, 2, 0x8000); }));
  seeds.push_back(One([](ChunkBuilder& b) { ConaWriter_Group(b, 2, 3, {1, 2}); }));
  seeds.push_back(One([](ChunkBuilder& b) { ConaWriter_Health(b, 1, 4, 50, 100); }));
  seeds.push_back(One([](ChunkBuilder& b) {
    // Type 3 again, but with 1 as its first word where ConaWriter_Group writes 4, and with a table
    // record that has both of its lists filled.
    ConaWriter_Begin(b, 1, 3).U32(1).U32(1).U32(9);
    ConaWriter_StateTable(b, 2, {{5, 9, 6, 1, 7, 40.0f}});
    ConaWriter_Base(b, 8, 0).End();
  }));
  seeds.push_back(One([](ChunkBuilder& b) {
    ConaWriter_Begin(b, 1, 4).U32(3).U32(1).Vec3(1, 0, 0).Vec4(0, 0, 0, 1).U32(0).U8(1).U8(1).Zeros(2);
    ConaWriter_Base(b, 9, 0).End();
  }));
  seeds.push_back(One([](ChunkBuilder& b) {
    ConaWriter_Begin(b, 1, 8).U32(1).U32(2).Zeros(4 * 22).U32(0).F32(1).F32(0).F32(1);
    ConaWriter_Base(b, 10, 0).End();
  }));
  seeds.push_back(One([](ChunkBuilder& b) {
    ConaWriter_Begin(b, 1, 11).U32(0).U32(0).U32(3).F32(1);
    b.U32(10003).U32(1).U32(1).Vec4(1, 1, 1, 1).U32(10003).U32(1).U32(2).F32(0).F32(1);
    ConaWriter_Base(b, 11, 0).End();
  }));
  seeds.push_back(One([](ChunkBuilder& b) {
    // Here the base record comes before the last four words, so it does not close the chunk as in
    // the seeds above; the type 17 seed does the same.
    ConaWriter_Base(ConaWriter_Begin(b, 1, 19).U32(0), 12, 0).U32(2).U32(1).U32(0).U32(0);
    b.End();
  }));
  seeds.push_back(One([](ChunkBuilder& b) {
    ConaWriter_Base(ConaWriter_Begin(b, 1, 17).U32(0), 13, 0).U32(1).U32(2);
    b.U32(0).U32(0).F32(20).F32(0.001f).F32(3).F32(3).F32(3).U32(0).End();
  }));
  return seeds;
}

std::vector<std::vector<uint8_t>> ConaWriter_StateFuzzSeeds() {
  std::vector<std::vector<uint8_t>> seeds;
  seeds.push_back(One([](ChunkBuilder& b) {
    // The selector byte is appended while the argument is evaluated, so it lands ahead of the
    // table. These seeds are bare streams without Begin or End.
    ConaWriter_StateTable(b.U8(0), 2, {{5, 9, 6, 1, 7, 40.0f}, {7, 0, 0, 0, 0, 0}});
  }));
  // The first word after the selector is 0 where ConaWriter_StateTable writes 1, so this stream is
  // spelled out by hand.
  seeds.push_back(One([](ChunkBuilder& b) { b.U8(0).U32(0).U32(1).U32(0).U32(5).U32(0); }));
  seeds.push_back(One([](ChunkBuilder& b) { b.U8(1).U32(3).U32(1).U32(2).U32(3); }));
  // Ten elements announced and 40 zero bytes to match, four for each.
  seeds.push_back(One([](ChunkBuilder& b) { b.U8(1).U32(10).Zeros(40); }));
  return seeds;
}
