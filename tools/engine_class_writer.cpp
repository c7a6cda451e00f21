/*
 * Serialises trigger, node, spline, spawner and relay bodies in their several stored versions, and
 * collects them into seeds for fuzz targets. The public writers build on shared blocks: a trigger
 * block sits inside a polled block, a node block inside an oriented node block, and larger bodies
 * append these before their own fields. Version numbers choose the fields, and an unsupported
 * version generally ends the body early. The seed functions fill in the writer structs, pair each
 * body with a class id and put that id in front as two bytes.
 */
#include "tools/engine_class_writer.h"

#include <cstring>

#include "foundation/spatial/oriented_spline.h"
#include "foundation/streams/memory_stream.h"

#include "tools/chunk_builder.h"
#include "tools/dynamic_light_writer.h"
#include "tools/effect_entity_writer.h"
#include "tools/presentation_class_writer.h"
#include "tools/volume_writer.h"
// objectives
#include "tools/objective_writer.h"
// physical support
#include "tools/physical_support_writer.h"

namespace {
// Writes the low byte first regardless of the host, so the bodies are the same on every platform.
void EngineClassWriterU32(std::vector<uint8_t>& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(uint8_t(v >> (8 * i)));
}
void EngineClassWriterF32(std::vector<uint8_t>& out, float f) {
  uint32_t v;
  std::memcpy(&v, &f, 4);
  EngineClassWriterU32(out, v);
}
void EngineClassWriterAppend(std::vector<uint8_t>& out, const std::vector<uint8_t>& bytes) {
  out.insert(out.end(), bytes.begin(), bytes.end());
}
}  // namespace

// Version 3 is the one version with both parts: the base block starts at 3 and the active word
// ends there. Version 2 is therefore just two words, and version 4 is the version and the base
// block.
void EngineClassWriter_TriggerBlock(std::vector<uint8_t>& out, const EngineClassWriterTrigger& t) {
  EngineClassWriterU32(out, t.version);
  if (t.version >= 3) EngineClassWriterAppend(out, EntityBaseWriter_Block(t.base));
  if (t.version < 4) EngineClassWriterU32(out, t.active);
}

// Below version 6 ten zero bytes follow the version, and the result is then padded to a multiple
// of four. With a version 2 trigger in an empty vector that is 8 + 4 + 10 = 22 bytes, padded to
// 24. The padding counts from the start of the vector, so it also depends on what the caller wrote
// before.
void EngineClassWriter_PolledBlock(std::vector<uint8_t>& out, const EngineClassWriterPolled& p) {
  EngineClassWriter_TriggerBlock(out, p.trigger);
  EngineClassWriterU32(out, p.version);
  if (p.version < 6) out.resize(out.size() + 10, 0);
  while (out.size() % 4) out.push_back(0);
}

// The type's own version follows the polled block here. Below version 4 the body ends with that
// word, and the times and flags of the struct are not stored.
std::vector<uint8_t> EngineClassWriter_TimeTrigger(const EngineClassWriterTimeTrigger& t) {
  std::vector<uint8_t> out;
  EngineClassWriter_PolledBlock(out, t.polled);
  EngineClassWriterU32(out, t.version);
  if (t.version >= 4) {
    EngineClassWriterF32(out, t.duration);
    EngineClassWriterF32(out, t.remaining);
    EngineClassWriterU32(out, t.flags);
  }
  return out;
}

// Unlike the time trigger, the version comes first, before the polled block. Any version other
// than 0 gives a body of that one word.
std::vector<uint8_t> EngineClassWriter_ActionTrigger(const EngineClassWriterActionTrigger& a) {
  std::vector<uint8_t> out;
  EngineClassWriterU32(out, a.version);
  if (a.version != 0) return out;
  EngineClassWriter_PolledBlock(out, a.polled);
  EngineClassWriterU32(out, a.key);
  out.push_back(a.once);
  return out;
}

std::vector<std::vector<uint8_t>> EngineClassWriter_FuzzSeeds() {
  // The two vectors run in parallel: the loop at the end joins bodies[i] with classes[i]. Each
  // push to one needs a push to the other, or the later bodies get the wrong class id.
  std::vector<std::vector<uint8_t>> bodies;
  std::vector<uint16_t> classes;
  // Three trigger versions times two polled versions, each with a time and an action trigger, make
  // twelve bodies. They cover both sides of the version checks in the trigger and polled blocks.
  for (uint32_t tv : {2u, 3u, 4u}) {
    for (uint32_t pv : {5u, 6u}) {
      EngineClassWriterTimeTrigger t;
      t.polled.trigger.version = tv;
      t.polled.trigger.base.links = {{2, 0}, {4, 0xFFFF}};
      t.polled.version = pv;
      t.duration = 2.0f;
      t.remaining = 1.0f;
      t.flags = 1;
      bodies.push_back(EngineClassWriter_TimeTrigger(t));
      classes.push_back(1);
      EngineClassWriterActionTrigger a;
      a.polled = t.polled;
      a.key = 0x1234u;
      bodies.push_back(EngineClassWriter_ActionTrigger(a));
      classes.push_back(97);
    }
  }
  EngineClassWriterTimeTrigger hostile;
  hostile.polled.trigger.base.countOverride = 0x40000000;
  bodies.push_back(EngineClassWriter_TimeTrigger(hostile));
  classes.push_back(1);
  // The level logic classes, in their stored versions and with counts the
  // data cannot hold.
  const float box[6] = {-1, 1, -1, 1, -1, 1};
  for (uint32_t vv : {0u, 3u, 5u}) {
    EngineClassWriterVolumeTrigger v;
    v.version = vv;
    v.volume = EngineClassWriter_BoxVolume(box);
    bodies.push_back(EngineClassWriter_VolumeTrigger(v));
    classes.push_back(78);
  }
  // A counted trigger of version 1 ends after its version word, so the thresholds and the extra
  // bytes show up in versions 2 and 3 only. For the logic trigger the same numbers step through no
  // flags word, a flags word, and stored scripts.
  for (uint32_t cv : {1u, 2u, 3u}) {
    EngineClassWriterCountedTrigger c;
    c.version = cv;
    c.thresholds = {{1, 3, 0, 1}, {2, 5, 1, 3}};
    c.extraSize = 4;
    bodies.push_back(EngineClassWriter_CountedTrigger(c));
    classes.push_back(13);
    EngineClassWriterLogicTrigger l;
    l.version = cv;
    l.inputs = {{1, 1}, {2, 0}};
    bodies.push_back(EngineClassWriter_LogicTrigger(l));
    classes.push_back(38);
  }
  // Flags of 4 turn on the per-output pending time, so each output record here is 12 bytes.
  // Version 7 adds the script index and the fields that trail the outputs.
  for (uint32_t sv : {1u, 2u, 7u}) {
    EngineClassWriterSplitterBlock sb;
    sb.version = sv;
    sb.flags = 4;
    sb.outputs = {{0, 1, 1, 0.5f}, {1, 3, 2, 0.0f}};
    bodies.push_back(EngineClassWriter_SplitterBlock(sb));
    classes.push_back(11);
  }
  // These versions straddle the layout change at 1000, where the version word moves from behind
  // the trigger block to the front.
  for (uint32_t tv : {0u, 1u, 1000u, 1001u}) {
    EngineClassWriterTimelineTrigger tl;
    tl.version = tv;
    tl.keys = {{1, 0.0f, 0, 1}, {2, 1.5f, 1, 1}};
    bodies.push_back(EngineClassWriter_TimelineTrigger(tl));
    classes.push_back(42);
  }
  for (uint32_t kv : {0u, 1u, 2u}) {
    EngineClassWriterClockTrigger ck;
    ck.version = kv;
    ck.flags = 0x1F;
    ck.chimeEnabled = 1;
    bodies.push_back(EngineClassWriter_ClockTrigger(ck));
    classes.push_back(36);
  }
  // An override changes the stored number and not the records, so the body announces far more
  // entries than it holds. 0x40000000 times four is 2^32, which wraps to 0 in 32-bit arithmetic.
  EngineClassWriterCountedTrigger hostileCount;
  hostileCount.countOverride = 0x40000000;
  bodies.push_back(EngineClassWriter_CountedTrigger(hostileCount));
  classes.push_back(13);
  EngineClassWriterTimelineTrigger hostileKeys;
  hostileKeys.countOverride = 0x40000000;
  bodies.push_back(EngineClassWriter_TimelineTrigger(hostileKeys));
  classes.push_back(42);
  // This helper and those below return pairs of class id and body, which are split over the two
  // vectors to keep them in step.
  for (const auto& seed : EngineClassWriter_NodeSeeds()) {
    bodies.push_back(seed.second);
    classes.push_back(seed.first);
  }
  for (const auto& relay : EngineClassWriter_RelaySeeds()) {
    bodies.push_back(relay.second);
    classes.push_back(relay.first);
  }
  for (const auto& spawner : EngineClassWriter_SpawnerSeeds()) {
    bodies.push_back(spawner.second);
    classes.push_back(spawner.first);
  }
  for (const auto& dev : EngineClassWriter_DevClassSeeds()) {
    bodies.push_back(dev.second);
    classes.push_back(dev.first);
  }
  // The dynamic light in its stored versions.
  for (const auto& light : DynamicLightWriter_FuzzSeeds()) {
    bodies.push_back(light.second);
    classes.push_back(light.first);
  }
  // The sound, music and movie classes.
  for (const auto& presentation : PresentationWriter_BodySeeds()) {
    bodies.push_back(presentation.second);
    classes.push_back(presentation.first);
  }
  // The physics constraints and the conveyor.
  for (const auto& support : PhysicalSupportWriter_Seeds()) {
    bodies.push_back(support.second);
    classes.push_back(support.first);
  }
  std::vector<std::vector<uint8_t>> seeds;
  for (size_t i = 0; i < bodies.size(); ++i) {
    // The class id goes in front, low byte first: class 78 becomes 4E 00.
    std::vector<uint8_t> seed = {uint8_t(classes[i]), uint8_t(classes[i] >> 8)};
    EngineClassWriterAppend(seed, bodies[i]);
    seeds.push_back(seed);
  }
  return seeds;
}

// ---- the node family ------------------------------------------------------
void EngineClassWriter_NodeBlock(std::vector<uint8_t>& out, const EngineClassWriterNode& n) {
  // The version decides on the base block: version 0 has none, so its flags word follows directly.
  EngineClassWriterU32(out, n.version);
  if (n.version > 0) EngineClassWriterAppend(out, EntityBaseWriter_Block(n.base));
  const uint32_t count = n.linkCountOverride >= 0 ? uint32_t(n.linkCountOverride) : uint32_t(n.links.size());
  // The link count shares the flags word, in bits 4 to 11; whatever the caller set there is
  // cleared first. Flags 1 with two links give 0x21. Eight bits hold at most 255, and a larger
  // count keeps its low byte. An override alters this count alone, as the loop below still writes
  // the real links.
  EngineClassWriterU32(out, (n.flags & ~0xFF0u) | ((count & 0xFFu) << 4));
  for (float f : n.position) EngineClassWriterF32(out, f);
  for (uint32_t l : n.links) EngineClassWriterU32(out, l);
  if (n.version == 3) EngineClassWriterU32(out, 0);
}

// Both the outer and the nested node version are stored, and they are independent. Version 1 holds
// the rotation as one packed word, version 0 as Euler floats, and any other version holds none.
void EngineClassWriter_OrientedNodeBlock(std::vector<uint8_t>& out, const EngineClassWriterOrientedNode& n) {
  EngineClassWriterU32(out, n.version);
  EngineClassWriter_NodeBlock(out, n.node);
  if (n.version == 1) EngineClassWriterU32(out, n.orientation);
  if (n.version == 0)
    for (float f : n.euler) EngineClassWriterF32(out, f);
}

std::vector<uint8_t> EngineClassWriter_Node(const EngineClassWriterNode& n) {
  std::vector<uint8_t> out;
  EngineClassWriter_NodeBlock(out, n);
  return out;
}

std::vector<uint8_t> EngineClassWriter_OrientedNode(const EngineClassWriterOrientedNode& n) {
  std::vector<uint8_t> out;
  EngineClassWriter_OrientedNodeBlock(out, n);
  return out;
}

std::vector<uint8_t> EngineClassWriter_GuardZone(const EngineClassWriterGuardZone& z) {
  std::vector<uint8_t> out;
  EngineClassWriterU32(out, z.version);
  EngineClassWriter_NodeBlock(out, z.node);
  EngineClassWriterU32(out, uint32_t(z.zoneNodes.size()));
  for (uint32_t g : z.zoneNodes) EngineClassWriterU32(out, g);
  EngineClassWriterF32(out, z.radius);
  if (z.version == 0) return out;
  // The flag is a full word in version 2 and a single byte in version 1, which shifts everything
  // after it. It does not control the boxes: their count and contents are written even when it is
  // false.
  if (z.version == 2) EngineClassWriterU32(out, z.hasBoxes ? 1 : 0);
  else out.push_back(z.hasBoxes ? 1 : 0);
  EngineClassWriterU32(out, uint32_t(z.boxes.size()));
  // Each box takes exactly ten words: missing ones are 0 and those past the tenth are dropped.
  for (const std::vector<uint32_t>& b : z.boxes)
    for (size_t i = 0; i < 10; ++i) EngineClassWriterU32(out, i < b.size() ? b[i] : 0);
  return out;
}

std::vector<uint8_t> EngineClassWriter_LiftNode(const EngineClassWriterLiftNode& l) {
  std::vector<uint8_t> out;
  EngineClassWriterU32(out, l.version);
  // The version is compared as a signed number, so 0xFFFFFFFF counts as -1 and still gets the full
  // body, while 1 ends after the version word.
  if (int32_t(l.version) > 0) return out;
  EngineClassWriter_OrientedNodeBlock(out, l.oriented);
  EngineClassWriterU32(out, l.liftFlags);
  return out;
}

namespace {
void EngineClassWriterCoverGrid(std::vector<uint8_t>& out, uint32_t version, uint32_t rows, uint32_t cols,
                                const std::vector<float>& clear) {
  // The product is taken in 64 bits, since 65536 x 65536 would wrap to 0 in 32. A cell without a
  // value in `clear` gets 0, so a short list still fills the whole grid.
  for (uint64_t i = 0; i < uint64_t(rows) * cols; ++i) {
    const float v = i < clear.size() ? clear[i] : 0.0f;
    // Version 12 stores a cell as two bytes, earlier ones as two floats, so a 4 x 8 grid is 64
    // bytes against 256. The byte form truncates the fraction, and its values must fit 0 to 255
    // because the conversion is undefined outside that range.
    if (version == 12) {
      out.push_back(uint8_t(v));
      out.push_back(250);
    } else {
      EngineClassWriterF32(out, v);
      EngineClassWriterF32(out, 250.0f);
    }
  }
}
}  // namespace

std::vector<uint8_t> EngineClassWriter_Coverpoint(const EngineClassWriterCoverpoint& c) {
  std::vector<uint8_t> out;
  EngineClassWriterU32(out, c.version);
  EngineClassWriter_OrientedNodeBlock(out, c.oriented);
  // Outside versions 7 to 12 the body is just the version and the oriented node.
  if (c.version < 7 || c.version > 12) return out;
  // At most three sides are written, since the number has two bits in the flags word. Bits 1 and 2
  // of the caller's flags are replaced by it: flags 0x9 with two sides become 0xD.
  const uint32_t n = uint32_t(c.sides.size() > 3 ? 3 : c.sides.size());
  const uint32_t flags = (c.coverFlags & ~0x6u) | (n << 1);
  EngineClassWriterF32(out, c.hAngle);
  EngineClassWriterF32(out, c.minRange);
  EngineClassWriterF32(out, c.coverRange);
  EngineClassWriterU32(out, flags);
  for (uint32_t s = 0; s < n; ++s) out.push_back(c.sides[s].sideByte);
  // Up to version 9 the side bytes are filled to a whole word: two sides get two zeros, three get
  // one, none get none. From version 10 the side records follow at once and may start off a word
  // boundary.
  if (c.version <= 9) out.resize(out.size() + (4 - n) % 4, 0);
  for (uint32_t s = 0; s < n; ++s) {
    const EngineClassWriterCoverSide& d = c.sides[s];
    for (float f : d.offset) EngineClassWriterF32(out, f);
    for (float f : d.euler) EngineClassWriterF32(out, f);
    // From version 11 a side carries its own angles and grid size. The allocated sizes are stored
    // too, but the grids below are sized by rows and cols.
    if (c.version >= 11) {
      EngineClassWriterF32(out, d.hAngle);
      EngineClassWriterF32(out, d.vAngle);
      for (uint32_t v : {d.rows, d.cols, d.allocRows, d.allocCols}) EngineClassWriterU32(out, v);
    }
  }
  // The grids are absent in version 7, present in version 8 whatever the flags, and from version 9
  // present only with flag 0x8. Without them the body ends here, so the trailing words are missing
  // as well.
  if (c.version == 7 || (c.version != 8 && !(flags & 0x8u))) return out;
  EngineClassWriterU32(out, c.rows);
  EngineClassWriterU32(out, c.cols);
  EngineClassWriterCoverGrid(out, c.version, c.rows, c.cols, c.grid);
  for (uint32_t s = 0; s < n; ++s) {
    const EngineClassWriterCoverSide& d = c.sides[s];
    // Side grids take the main grid's size in version 8, a fixed 4 x 8 in versions 9 and 10, and
    // the size stored with the side from 11 on.
    const bool mainDims = c.version == 8;
    // Version 10 and below store side grids of the side's default size.
    const uint32_t rows = mainDims ? c.rows : c.version >= 11 ? d.rows : 4;
    const uint32_t cols = mainDims ? c.cols : c.version >= 11 ? d.cols : 8;
    EngineClassWriterCoverGrid(out, c.version, rows, cols, d.grid);
  }
  // The main size is repeated from version 10, version 8 ends with a zero word, and version 9 ends
  // with the last grid.
  if (c.version >= 10) {
    EngineClassWriterU32(out, c.rows);
    EngineClassWriterU32(out, c.cols);
  } else if (c.version == 8) {
    EngineClassWriterU32(out, 0);
  }
  return out;
}

std::vector<uint8_t> EngineClassWriter_Spline(const EngineClassWriterSpline& s) {
  std::vector<uint8_t> out;
  EngineClassWriterU32(out, s.version);
  EngineClassWriter_NodeBlock(out, s.node);
  // Versions outside 3 to 7 end after the node block, before the end nodes and the curve.
  if (s.version < 3 || s.version > 7) return out;
  EngineClassWriterU32(out, s.startNode);
  EngineClassWriterU32(out, s.endNode);
  OrientedSpline curve;
  // Three floats make a point, so nine give three points and a remainder is ignored.
  const uint32_t k = uint32_t(s.points.size() / 3);
  std::vector<Vec3> pts;
  for (uint32_t i = 0; i < k; ++i) pts.push_back(Vec3{s.points[3 * i], s.points[3 * i + 1], s.points[3 * i + 2]});
  // The order matters: the points go in first because the flag loop is bounded by the curve's own
  // flag count, and the update runs once the flags are set. With no points both calls are skipped.
  if (k) Spline_SetPoints(&curve, k, pts.data());
  for (uint32_t i = 0; i < k && i < s.straight.size() && i < curve.flags.count; ++i) curve.flags[i] = s.straight[i];
  if (k) Spline_Update(&curve);
  // The curve gets one key per point. A point without a full set of four orientation values gets
  // the identity: three points with four values use them for the first and the identity for the
  // other two.
  Array_Reserve(curve.keys, k);
  for (uint32_t i = 0; i < k; ++i) {
    Quat q = Quat_Identity();
    if (4 * i + 3 < s.orientations.size())
      q = Quat{s.orientations[4 * i], s.orientations[4 * i + 1], s.orientations[4 * i + 2], s.orientations[4 * i + 3]};
    Array_Append(curve.keys, q);
  }
  // The curve is written by the spline's own serialiser into a growing memory stream. Its position
  // afterwards is the number of bytes to take, and they are copied out before the stream is
  // deleted.
  MemReadStream* w = MemReadStream_Create(256, true);
  OrientedSpline_Write(&curve, w);
  out.insert(out.end(), w->data, w->data + w->position);
  delete w;
  // Only version 4 is padded at this point. Version 3 ends unpadded, and from version 5 the events
  // follow directly and the padding comes after them.
  if (s.version == 4)
    while (out.size() % 4) out.push_back(0);
  if (s.version < 5) return out;
  // An event takes 10 bytes in version 5 and 14 from version 6, which adds the flags word. Neither
  // is a multiple of four, so the list can end inside a word, and the padding at the end fills it
  // up.
  EngineClassWriterU32(out, uint32_t(s.events.size()));
  for (const EngineClassWriterSplineEvent& e : s.events) {
    EngineClassWriterF32(out, e.distance);
    out.push_back(uint8_t(e.script));
    out.push_back(uint8_t(e.script >> 8));
    if (s.version >= 6) EngineClassWriterU32(out, e.eventFlags);
    EngineClassWriterU32(out, 0x00FFFF00u);
  }
  while (out.size() % 4) out.push_back(0);
  return out;
}

// The trigger block leads, so its version decides how far into the body the position starts.
void EngineClassWriter_OrientedVolumeBlock(std::vector<uint8_t>& out, const EngineClassWriterOrientedVolume& v) {
  EngineClassWriter_TriggerBlock(out, v.trigger);
  EngineClassWriterU32(out, 0);
  for (float f : v.position) EngineClassWriterF32(out, f);
  for (float f : v.rotation) EngineClassWriterF32(out, f);
}

std::vector<uint8_t> EngineClassWriter_WaypointBlocker(const EngineClassWriterBlocker& b) {
  std::vector<uint8_t> out;
  EngineClassWriter_OrientedVolumeBlock(out, b.volume);
  // The type's own version stands behind the volume block, not at the start of the body. Above
  // version 2 nothing follows it.
  EngineClassWriterU32(out, b.version);
  if (b.version > 2) return out;
  EngineClassWriterF32(out, b.size);
  EngineClassWriterU32(out, uint32_t(b.boxes.size()));
  for (const std::vector<float>& box : b.boxes)
    for (size_t i = 0; i < 10; ++i) EngineClassWriterF32(out, i < box.size() ? box[i] : 0.0f);
  // The link count is a word in version 2 and one byte in versions 0 and 1, where only its low
  // eight bits are kept. The caller must keep the list within 255 links there for the count to
  // match the records.
  if (b.version == 2) EngineClassWriterU32(out, uint32_t(b.links.size()));
  else out.push_back(uint8_t(b.links.size()));
  for (const auto& l : b.links) {
    out.push_back(uint8_t(l.first));
    out.push_back(uint8_t(l.first >> 8));
    out.push_back(uint8_t(l.second));
    out.push_back(uint8_t(l.second >> 8));
  }
  // Versions 0 and 1 close with a zero word, and versions 1 and 2 are then padded. From an aligned
  // start, three links in version 1 take 1 + 12 + 4 = 17 bytes, padded to 20; version 0 stays at
  // 17.
  if (b.version < 2) EngineClassWriterU32(out, 0);
  if (b.version >= 1)
    while (out.size() % 4) out.push_back(0);
  return out;
}

std::vector<std::pair<uint16_t, std::vector<uint8_t>>> EngineClassWriter_NodeSeeds() {
  std::vector<std::pair<uint16_t, std::vector<uint8_t>>> seeds;
  // Covers each version the node block treats differently: no base block in 0, a base block from
  // 1, and the extra zero word in 3.
  for (uint32_t v : {0u, 1u, 2u, 3u}) {
    EngineClassWriterNode n;
    n.version = v;
    n.links = {70, 71};
    n.position[0] = 3.0f;
    seeds.push_back({53, EngineClassWriter_Node(n)});
  }
  for (uint32_t v : {0u, 1u}) {
    EngineClassWriterOrientedNode o;
    o.version = v;
    o.euler[1] = 0.5f;
    seeds.push_back({54, EngineClassWriter_OrientedNode(o)});
  }
  for (uint32_t v : {0u, 1u, 2u}) {
    EngineClassWriterGuardZone z;
    z.version = v;
    z.zoneNodes = {70, 71, 72};
    z.hasBoxes = true;
    z.boxes = {{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}};
    seeds.push_back({57, EngineClassWriter_GuardZone(z)});
  }
  // Each supported spline version is built from the same three points. One straight flag is given
  // for them, so the others keep what the spline code set, and the events are stored from version
  // 5.
  for (uint32_t v : {3u, 4u, 5u, 6u, 7u}) {
    EngineClassWriterSpline sp;
    sp.version = v;
    sp.points = {0, 0, 0, 4, 0, 0, 4, 0, 6};
    sp.straight = {1};
    sp.events = {{1.5f, 0, 1}, {3.0f, 7, 0}};
    seeds.push_back({59, EngineClassWriter_Spline(sp)});
  }
  for (uint32_t v : {0u, 1u, 2u}) {
    EngineClassWriterBlocker b;
    b.version = v;
    b.boxes = {{-1, 1, -1, 1, -1, 1, 0, 0, 0, 1}};
    b.links = {{0, 0}, {1, 0}, {7, 3}};
    seeds.push_back({77, EngineClassWriter_WaypointBlocker(b)});
  }
  EngineClassWriterLiftNode l;
  l.liftFlags = 5;
  seeds.push_back({63, EngineClassWriter_LiftNode(l)});
  for (uint32_t v = 7; v <= 12; ++v) {
    EngineClassWriterCoverpoint c;
    c.version = v;
    // Flag 0x8 is what makes versions 9 to 12 store their grids; without it those seeds would stop
    // before them.
    c.coverFlags |= 0x9u;
    // Version 12 gets the maximum of three sides, the others two, so the side byte padding is
    // tried with two bytes of fill. The grids are given just a few values and the writer fills the
    // rest with 0.
    c.sides.resize(v == 12 ? 3 : 2);
    c.grid = {12.0f, 40.0f, 3.0f};
    c.sides[0].grid = {30.0f};
    seeds.push_back({56, EngineClassWriter_Coverpoint(c)});
  }
  return seeds;
}

// ---- relays and markers --------------------------------------------------------

namespace {
// Writes the count, whereas the overload of the same name further down returns it. A negative
// override means the real size; 0 is a valid override and stores an empty count in front of real
// records.
void EngineClassWriterCount(std::vector<uint8_t>& out, size_t real, int64_t override) {
  EngineClassWriterU32(out, override >= 0 ? uint32_t(override) : uint32_t(real));
}
void EngineClassWriterWords(std::vector<uint8_t>& out, const std::vector<uint32_t>& words, int64_t override) {
  EngineClassWriterCount(out, words.size(), override);
  for (uint32_t w : words) EngineClassWriterU32(out, w);
}
void EngineClassWriterU16(std::vector<uint8_t>& out, uint16_t v) {
  out.push_back(uint8_t(v));
  out.push_back(uint8_t(v >> 8));
}
// Below version 9 a port has 16 zero bits after the script index, which makes it 8 bytes long;
// from version 9 it is 6, so an odd number of ports leaves the next field off a word boundary.
void EngineClassWriterPorts(std::vector<uint8_t>& out, const std::vector<EngineClassWriterTemplatePort>& ports,
                            uint32_t version, int64_t override) {
  EngineClassWriterCount(out, ports.size(), override);
  for (const EngineClassWriterTemplatePort& p : ports) {
    EngineClassWriterU32(out, p.key);
    EngineClassWriterU16(out, p.scriptIndex);
    if (version < 9) EngineClassWriterU16(out, 0);
  }
}
}  // namespace

// The override affects the target count alone: the targets themselves are all written after it,
// duplicates included.
std::vector<uint8_t> EngineClassWriter_ProxyTrigger(const EngineClassWriterProxyTrigger& p) {
  std::vector<uint8_t> out;
  EngineClassWriterU32(out, p.version);
  if (p.version > 0) EngineClassWriterAppend(out, EntityBaseWriter_Block(p.base));
  EngineClassWriterU32(out, p.flags);
  EngineClassWriterU32(out, p.classFilter);
  EngineClassWriterWords(out, p.targets, p.countOverride);
  return out;
}

std::vector<uint8_t> EngineClassWriter_ProxyVolume(const EngineClassWriterProxyVolume& p) {
  std::vector<uint8_t> out;
  EngineClassWriterU32(out, p.version);
  // Only versions 1 and 2 have contents. Version 1 ends after the volume, and version 2 adds the
  // class set and the mode.
  if (p.version == 0 || p.version > 2) return out;
  EngineClassWriterAppend(out, EntityBaseWriter_Block(p.base));
  EngineClassWriterAppend(out, p.volume);
  if (p.version < 2) return out;
  EngineClassWriterU32(out, p.setVersion);
  // The class list exists for set version 1 only, while the mode is written for any set version. A
  // reader that gets this wrong would take the list's count for the mode.
  if (p.setVersion == 1) {
    EngineClassWriterCount(out, p.classes.size(), p.countOverride);
    for (uint16_t c : p.classes) EngineClassWriterU16(out, c);
  }
  EngineClassWriterU32(out, p.mode);
  return out;
}

// The fields follow stream order, so the version checks are not ascending: children need 8, flags
// 9, the placement 14, start inputs 9 again. The base block needs version 6 and comes last here,
// unlike in the other bodies, where it is near the front.
std::vector<uint8_t> EngineClassWriter_Template(const EngineClassWriterTemplate& t) {
  std::vector<uint8_t> out;
  EngineClassWriterU32(out, t.version);
  if (t.version > 15) return out;
  EngineClassWriterU32(out, t.startFlag);
  EngineClassWriterPorts(out, t.inputs, t.version, t.inputCountOverride);
  EngineClassWriterPorts(out, t.outputs, t.version, -1);
  if (t.version >= 8) EngineClassWriterWords(out, t.children, -1);
  if (t.version >= 9) EngineClassWriterU32(out, t.flags);
  EngineClassWriterU32(out, 0);
  if (t.version >= 14) {
    for (float f : t.position) EngineClassWriterF32(out, f);
    for (float f : t.rotation) EngineClassWriterF32(out, f);
  }
  if (t.version >= 9) EngineClassWriterWords(out, t.startInputs, -1);
  if (t.version >= 6) EngineClassWriterAppend(out, EntityBaseWriter_Block(t.base));
  return out;
}

// A version above 2 still gets its base block before the body stops. The start flag is a word of
// its own in versions 0 and 1 and is gone in 2.
std::vector<uint8_t> EngineClassWriter_StartPoint(const EngineClassWriterStartPoint& s) {
  std::vector<uint8_t> out;
  EngineClassWriterU32(out, s.version);
  if (s.version > 0) EngineClassWriterAppend(out, EntityBaseWriter_Block(s.base));
  if (s.version > 2) return out;
  for (float f : s.position) EngineClassWriterF32(out, f);
  for (float f : s.rotation) EngineClassWriterF32(out, f);
  if (s.version < 2) EngineClassWriterU32(out, s.startActive);
  return out;
}

std::vector<uint8_t> EngineClassWriter_TeleportDestination(const EngineClassWriterTeleportDestination& d) {
  std::vector<uint8_t> out;
  EngineClassWriterU32(out, d.version);
  // An unknown version stops before the base block here, whereas the start point above writes it
  // first. Version 0 has the position and rotation without a base block.
  if (d.version > 1) return out;
  if (d.version != 0) EngineClassWriterAppend(out, EntityBaseWriter_Block(d.base));
  for (float f : d.position) EngineClassWriterF32(out, f);
  for (float f : d.rotation) EngineClassWriterF32(out, f);
  return out;
}

// Versions 0 and 1 differ by the base block alone. The destination count comes after the fade
// settings, and the override can make it disagree with the list.
std::vector<uint8_t> EngineClassWriter_Teleporter(const EngineClassWriterTeleporter& t) {
  std::vector<uint8_t> out;
  EngineClassWriterU32(out, t.version);
  if (t.version > 1) return out;
  if (t.version == 1) EngineClassWriterAppend(out, EntityBaseWriter_Block(t.base));
  EngineClassWriterU32(out, t.flags);
  EngineClassWriterF32(out, t.extraFadeTime);
  EngineClassWriterF32(out, t.fadeTime);
  EngineClassWriterU32(out, t.fadeColour);
  EngineClassWriterWords(out, t.destinations, t.countOverride);
  return out;
}

std::vector<std::pair<uint16_t, std::vector<uint8_t>>> EngineClassWriter_RelaySeeds() {
  std::vector<std::pair<uint16_t, std::vector<uint8_t>>> seeds;
  for (uint32_t v : {1u, 2u}) {
    EngineClassWriterProxyTrigger p;
    p.version = v;
    p.flags = 1;
    // The repeated 7000 puts a duplicate target in the list.
    p.targets = {7000, 7001, 7000};
    seeds.push_back({52, EngineClassWriter_ProxyTrigger(p)});
    EngineClassWriterProxyVolume pv;
    pv.version = v;
    pv.classes = {9, 3, 52};
    pv.mode = 1;
    seeds.push_back({96, EngineClassWriter_ProxyVolume(pv)});
    EngineClassWriterStartPoint s;
    s.version = v;
    s.position[1] = -2.0f;
    seeds.push_back({41, EngineClassWriter_StartPoint(s)});
  }
  // The versions lie on both sides of the template's checks: 5 has no base block or children, 8
  // has both, 12 and 13 add the flags and start inputs and use the short ports, and 15 adds the
  // placement.
  for (uint32_t v : {5u, 8u, 12u, 13u, 15u}) {
    EngineClassWriterTemplate t;
    t.version = v;
    t.inputs = {{0x11, 0}, {0x22, 0xFFFF}};
    t.outputs = {{0x33, 1}};
    t.children = {7000, 7001};
    t.startInputs = {0x11};
    seeds.push_back({34, EngineClassWriter_Template(t)});
  }
  EngineClassWriterTeleportDestination d;
  d.rotation[0] = 0.5f;
  seeds.push_back({69, EngineClassWriter_TeleportDestination(d)});
  EngineClassWriterTeleporter tp;
  tp.destinations = {7000, 7001, 7002};
  seeds.push_back({68, EngineClassWriter_Teleporter(tp)});
  // Three bodies whose stored count exceeds their records by far, one for each kind of list:
  // targets, template inputs and destinations.
  EngineClassWriterProxyTrigger hostile;
  hostile.countOverride = 0x40000000;
  seeds.push_back({52, EngineClassWriter_ProxyTrigger(hostile)});
  EngineClassWriterTemplate hostileTemplate;
  hostileTemplate.inputCountOverride = 0x40000000;
  seeds.push_back({34, EngineClassWriter_Template(hostileTemplate)});
  EngineClassWriterTeleporter hostileTeleporter;
  hostileTeleporter.countOverride = 0x40000000;
  seeds.push_back({68, EngineClassWriter_Teleporter(hostileTeleporter)});
  return seeds;
}

// ---- The level logic: volume, counted, logic, splitter, timeline, clock ----

namespace {
// Returns the count to store, for writers that have other fields between the count and the
// records. The override must be negative to get the real size.
uint32_t EngineClassWriterCount(int64_t countOverride, size_t records) {
  return countOverride >= 0 ? uint32_t(countOverride) : uint32_t(records);
}
}  // namespace

// The parameter is in effect a plain pointer, so the caller must pass at least six floats. They
// are stored in the order given as the one shape of the volume.
std::vector<uint8_t> EngineClassWriter_BoxVolume(const float box[6]) {
  VolumeRecord v;
  VolumeShapeRecord s;
  s.type = 1;
  s.fields.assign(box, box + 6);
  v.shapes.push_back(s);
  ChunkBuilder b;
  VolumeWriter_Write(b, v);
  return b.Bytes();
}

// The version stands before the polled block, unlike in the counted and clock triggers, and the
// volume closes the body. Since the version fields in between are cumulative up to the byte that
// disappears at version 4, the volume's start moves with the version.
std::vector<uint8_t> EngineClassWriter_VolumeTrigger(const EngineClassWriterVolumeTrigger& v) {
  std::vector<uint8_t> out;
  EngineClassWriterU32(out, v.version);
  EngineClassWriter_PolledBlock(out, v.polled);
  EngineClassWriterU32(out, v.flags);
  EngineClassWriterU32(out, v.referenceGuid);
  if (v.version >= 1) EngineClassWriterU32(out, v.attachedGuid);
  if (v.version >= 2) {
    for (float f : v.attachedPosition) EngineClassWriterF32(out, f);
    for (float f : v.attachedRotation) EngineClassWriterF32(out, f);
  }
  if (v.version >= 3) EngineClassWriterU32(out, v.triggeringGuid);
  // This single byte exists up to version 3 and is not padded, so the volume behind it starts off
  // a word boundary in those versions.
  if (v.version < 4) out.push_back(0);
  if (v.version >= 5) {
    EngineClassWriterF32(out, v.delay);
    EngineClassWriterF32(out, v.deadlineLeft);
  }
  // A body has to end in a volume, so an empty one is replaced by a box with all six values 0.
  if (v.volume.empty()) {
    const float none[6] = {0, 0, 0, 0, 0, 0};
    EngineClassWriterAppend(out, EngineClassWriter_BoxVolume(none));
  } else {
    EngineClassWriterAppend(out, v.volume);
  }
  return out;
}

// The state form has no version or base block. Two links give 4 + 8 bytes, and the flags,
// reference and delay add 12, so the volume starts at byte 24. An empty volume is not replaced
// here, unlike in the body writer.
std::vector<uint8_t> EngineClassWriter_VolumeTriggerState(const std::vector<std::pair<uint16_t, uint16_t>>& links,
                                                          uint32_t flags, uint32_t referenceGuid, float delay,
                                                          const std::vector<uint8_t>& volume) {
  std::vector<uint8_t> out;
  EngineClassWriterU32(out, uint32_t(links.size()));
  for (const auto& l : links) {
    EngineClassWriterU16(out, l.first);
    EngineClassWriterU16(out, l.second);
  }
  EngineClassWriterU32(out, flags);
  EngineClassWriterU32(out, referenceGuid);
  EngineClassWriterF32(out, delay);
  EngineClassWriterAppend(out, volume);
  return out;
}

std::vector<uint8_t> EngineClassWriter_CountedTrigger(const EngineClassWriterCountedTrigger& c) {
  std::vector<uint8_t> out;
  EngineClassWriter_PolledBlock(out, c.polled);
  EngineClassWriterU32(out, c.version);
  // Versions 0 and 1 end here, before the count and the thresholds.
  if (c.version <= 1) return out;
  EngineClassWriterU32(out, uint32_t(c.count));
  EngineClassWriterU32(out, EngineClassWriterCount(c.countOverride, c.thresholds.size()));
  for (const EngineClassWriterThreshold& t : c.thresholds) {
    EngineClassWriterU32(out, t.id);
    EngineClassWriterU32(out, uint32_t(t.value));
    // The script slot is kept in version 2 but holds 0, so a threshold is 12 bytes in versions 2
    // and 3 alike.
    EngineClassWriterU16(out, c.version > 2 ? t.script : 0);
    EngineClassWriterU16(out, t.flags);
  }
  // The size is stored in front of that many zero bytes, so the two agree. A size that is not a
  // multiple of four leaves the end of the body unaligned.
  EngineClassWriterU32(out, c.extraSize);
  out.resize(out.size() + c.extraSize, 0);
  return out;
}

std::vector<uint8_t> EngineClassWriter_LogicTrigger(const EngineClassWriterLogicTrigger& l) {
  std::vector<uint8_t> out;
  EngineClassWriter_TriggerBlock(out, l.trigger);
  EngineClassWriterU32(out, l.version);
  EngineClassWriterU32(out, l.op);
  // The count stands apart from its records: both script slots and, from version 2, the flags word
  // lie between them. The slots hold 0 below version 3.
  EngineClassWriterU32(out, EngineClassWriterCount(l.countOverride, l.inputs.size()));
  EngineClassWriterU16(out, l.version > 2 ? l.scriptOnTrue : 0);
  EngineClassWriterU16(out, l.version > 2 ? l.scriptOnFalse : 0);
  if (l.version > 1) EngineClassWriterU32(out, l.flags);
  for (const auto& i : l.inputs) {
    EngineClassWriterU32(out, i.first);
    EngineClassWriterU32(out, i.second);
  }
  EngineClassWriterU32(out, 0);
  return out;
}

std::vector<uint8_t> EngineClassWriter_SplitterBlock(const EngineClassWriterSplitterBlock& s) {
  std::vector<uint8_t> out;
  EngineClassWriter_TriggerBlock(out, s.trigger);
  EngineClassWriterU32(out, s.version);
  EngineClassWriterU32(out, s.flags);
  EngineClassWriterU32(out, EngineClassWriterCount(s.countOverride, s.outputs.size()));
  const uint32_t flags = s.version <= 2 ? s.flags & ~3u : s.flags;
  // The pending time is stored when bit 2 is set and bit 8 is clear: flags 4 have it, flags 0x104
  // do not. It adds four bytes to each output record, so a reader must apply the same test to find
  // the end of the list.
  const bool delays = !s.outputs.empty() && (flags & 0x104u) == 4u;
  for (const EngineClassWriterSplitterOutput& o : s.outputs) {
    EngineClassWriterU16(out, s.version >= 7 ? o.script : 0);
    EngineClassWriterU16(out, o.flags);
    EngineClassWriterU32(out, o.weight);
    if (delays) EngineClassWriterF32(out, o.pending);
  }
  // The trailing fields build up by version: the delay range from 3, the next output from 4, and a
  // zero word from 5. Version 7 differs from 5 just in the script slots above.
  if (s.version >= 3) {
    EngineClassWriterF32(out, s.minDelay);
    EngineClassWriterF32(out, s.maxDelay);
  }
  if (s.version >= 4) EngineClassWriterU32(out, s.nextOutput);
  if (s.version >= 5) EngineClassWriterU32(out, 0);
  return out;
}

std::vector<uint8_t> EngineClassWriter_TimelineTrigger(const EngineClassWriterTimelineTrigger& t) {
  std::vector<uint8_t> out;
  // From version 1000 the version word leads the body; lower versions have it after the trigger
  // block. The first word is then either a number of at least 1000 or the trigger block's version.
  if (t.version >= 1000) EngineClassWriterU32(out, t.version);
  EngineClassWriter_TriggerBlock(out, t.trigger);
  if (t.version < 1000) EngineClassWriterU32(out, t.version);
  EngineClassWriterF32(out, t.currentTime);
  EngineClassWriterU32(out, EngineClassWriterCount(t.countOverride, t.keys.size()));
  for (const EngineClassWriterTimelineKey& k : t.keys) {
    EngineClassWriterU32(out, k.id);
    EngineClassWriterF32(out, k.time);
    // The slot is stored in each version but carries the script only above 1000; version 1000
    // itself still writes 0.
    EngineClassWriterU16(out, t.version > 1000 ? k.script : 0);
    EngineClassWriterU16(out, k.flags);
  }
  if (t.version >= 1) EngineClassWriterU32(out, t.flags);
  EngineClassWriterU32(out, 0);
  return out;
}

std::vector<uint8_t> EngineClassWriter_ClockTrigger(const EngineClassWriterClockTrigger& c) {
  std::vector<uint8_t> out;
  EngineClassWriter_PolledBlock(out, c.polled);
  EngineClassWriterU32(out, c.version);
  if (c.version > 2) return out;
  EngineClassWriterU32(out, c.flags);
  out.push_back(c.chimeEnabled);
  // From version 1 the chime byte is filled to a whole word. In version 0 the interval follows
  // directly after that byte, and the rest of the body stays one byte off.
  if (c.version >= 1) out.resize(out.size() + 3, 0);
  EngineClassWriterF32(out, c.chimeInterval);
  EngineClassWriterU32(out, 0);
  for (uint32_t a : c.alarm) EngineClassWriterU32(out, a);
  if (c.version >= 1) {
    EngineClassWriterU32(out, c.hourHand);
    EngineClassWriterU32(out, c.minuteHand);
  }
  // Version 2 is the one that stores the scripts. Versions 0 and 1 have the same slots with 0, so
  // the length does not change.
  for (uint16_t s : c.scripts) EngineClassWriterU16(out, c.version == 2 ? s : 0);
  return out;
}

std::vector<std::vector<uint8_t>> EngineClassWriter_StateFuzzSeeds() {
  const float box[6] = {-1, 1, -1, 1, -1, 1};
  const std::vector<uint8_t> payload =
      EngineClassWriter_VolumeTriggerState({{2, 0}, {4, 1}}, 0x8u, 999, 0.5f, EngineClassWriter_BoxVolume(box));
  std::vector<uint8_t> seed = {78, 0};
  EngineClassWriterAppend(seed, payload);
  // After the class id comes the link count 0x3FFFFFFF with no data behind it. At four bytes a
  // link that is 0xFFFFFFFC bytes, which just fits in 32 bits, so the product does not wrap.
  std::vector<uint8_t> hostile = {78, 0, 0xFF, 0xFF, 0xFF, 0x3F};
  // The console variable binding's creation payload (also read as an 88).
  std::vector<uint8_t> consoleVar = {74, 0};
  EngineClassWriterAppend(consoleVar, EngineClassWriter_ConsoleVarCreation(1, 0, "Fuzz.State"));
  // The dynamic light: a short bit block, its two curves and a switch state.
  std::vector<uint8_t> light = {71, 0};
  EngineClassWriterU32(light, 4);
  EngineClassWriterU32(light, 0x12345678u);
  for (int c = 0; c < 2; ++c) {
    // The same three words that EngineClassWriter_CurveTable writes for an empty sample list: two
    // fixed words and a count of 0.
    EngineClassWriterU32(light, 10003);
    EngineClassWriterU32(light, 1);
    EngineClassWriterU32(light, 0);
  }
  for (int i = 0; i < 21; ++i) EngineClassWriterF32(light, i == 1 ? 1.0f : 0.5f);
  // The first word after the class id, where the seed above has 4, is 65535 here, and the payload
  // ends with it.
  std::vector<uint8_t> lightHostile = {71, 0, 0xFF, 0xFF, 0x00, 0x00};
  std::vector<std::vector<uint8_t>> seeds = {seed, hostile, consoleVar, light, lightHostile};
  // The sound controller's state.
  for (const auto& presentation : PresentationWriter_StateSeeds()) {
    // These seeds come as pairs, so the class id is added here. The objective and effect seeds
    // below are appended as they are and must bring their own.
    std::vector<uint8_t> s = {uint8_t(presentation.first), uint8_t(presentation.first >> 8)};
    EngineClassWriterAppend(s, presentation.second);
    seeds.push_back(s);
  }
  // Objectives, markers and look-at triggers.
  for (const auto& s : ObjectiveWriter_StateSeeds()) seeds.push_back(s);
  // Placed effects, light shafts, effect volumes and cutscene starts.
  for (const auto& s : EffectEntityWriter_StateSeeds()) seeds.push_back(s);
  return seeds;
}

// ---- spawners and GS2 places ------------------------------------------------

void EngineClassWriter_SpawnEntry(std::vector<uint8_t>& out, const EngineClassWriterSpawnEntry& e) {
  // An entry has its own version, independent of the spawner that holds it. Version 1 has the
  // flags word and takes 20 bytes, any other version 16.
  EngineClassWriterU32(out, e.version);
  EngineClassWriterU32(out, e.propertyKey);
  EngineClassWriterU32(out, e.blueprintKey);
  EngineClassWriterF32(out, e.weight);
  if (e.version == 1) EngineClassWriterU32(out, e.entryFlags);
}

// The count comes from the vector, so an empty table is valid and takes 12 bytes.
void EngineClassWriter_CurveTable(std::vector<uint8_t>& out, const std::vector<float>& samples) {
  EngineClassWriterU32(out, 10003);
  EngineClassWriterU32(out, 1);
  EngineClassWriterU32(out, uint32_t(samples.size()));
  for (float f : samples) EngineClassWriterF32(out, f);
}

namespace {
// The counted entries: entry blocks, or bare key pairs (with the weight when
// asked) in the older forms.
void EngineClassWriterEntries(std::vector<uint8_t>& out, const std::vector<EngineClassWriterSpawnEntry>& entries,
                              int64_t countOverride, bool blocks, bool bareWeight) {
  // An entry takes 8 bytes in the bare form, 12 with the weight, and 16 or 20 as a block. The bare
  // forms drop the entry's version and flags, and the override changes only the count in front.
  EngineClassWriterCount(out, entries.size(), countOverride);
  for (const EngineClassWriterSpawnEntry& e : entries) {
    if (blocks) {
      EngineClassWriter_SpawnEntry(out, e);
      continue;
    }
    EngineClassWriterU32(out, e.propertyKey);
    EngineClassWriterU32(out, e.blueprintKey);
    if (bareWeight) EngineClassWriterF32(out, e.weight);
  }
}
}  // namespace

std::vector<uint8_t> EngineClassWriter_SpawnPoint(const EngineClassWriterSpawnPoint& p) {
  std::vector<uint8_t> out;
  EngineClassWriterU32(out, p.version);
  EngineClassWriter_OrientedNodeBlock(out, p.oriented);
  if (p.version > 4) return out;
  EngineClassWriterU32(out, p.spFlags);
  EngineClassWriterU32(out, uint32_t(p.maxToSpawn));
  EngineClassWriterU32(out, uint32_t(p.maxInPlay));
  EngineClassWriterF32(out, p.interval);
  EngineClassWriterF32(out, p.sinceLastSpawn);
  // Entries are blocks from version 2. Before that they are bare key pairs, and the weight is left
  // out here because version 1 stores the weights further down.
  EngineClassWriterEntries(out, p.entries, p.entryCountOverride, p.version >= 2, false);
  EngineClassWriterU32(out, p.gs2Node);
  if (p.version <= 2) EngineClassWriterU32(out, 0);
  EngineClassWriterU32(out, uint32_t(p.totalSpawned));
  EngineClassWriterWords(out, p.inPlay, -1);
  // Version 1 keeps the weights as a list behind the spawned entities. It has no count of its own,
  // so it must match the entries above in number and order. Version 0 stores no weights at all.
  if (p.version == 1)
    for (const EngineClassWriterSpawnEntry& e : p.entries) EngineClassWriterF32(out, e.weight);
  if (p.version >= 1) EngineClassWriterU32(out, p.pickerType);
  return out;
}

std::vector<uint8_t> EngineClassWriter_SpawnController(const EngineClassWriterSpawnController& c) {
  std::vector<uint8_t> out;
  EngineClassWriterU32(out, c.version);
  EngineClassWriter_NodeBlock(out, c.node);
  // Versions above 6 end after the node block.
  if (c.version > 6) return out;
  for (int32_t v : {c.maxInPlay, c.maxToSpawn, c.batchSize}) EngineClassWriterU32(out, uint32_t(v));
  EngineClassWriterF32(out, c.minDelay);
  EngineClassWriterF32(out, c.maxDelay);
  // The change to entry blocks comes at version 3 here, one later than for the spawn point, and
  // the older form keeps the weight beside the keys.
  EngineClassWriterEntries(out, c.entries, c.entryCountOverride, c.version >= 3, true);
  EngineClassWriterU32(out, c.entryPickerType);
  EngineClassWriterU32(out, c.pointCountOverride >= 0 ? uint32_t(c.pointCountOverride) : uint32_t(c.points.size()));
  for (const EngineClassWriterSpawnPointRecord& p : c.points) {
    EngineClassWriterU32(out, p.guid);
    EngineClassWriterF32(out, p.weight);
    EngineClassWriterF32(out, p.currentWeight);
  }
  EngineClassWriterU32(out, c.pointPickerType);
  EngineClassWriterF32(out, c.maxDistance);
  EngineClassWriterF32(out, c.minDistance);
  EngineClassWriterU32(out, c.scFlags);
  EngineClassWriterF32(out, c.cooldown);
  // The number of spawned entities and their ids are stored apart, with the totals between them.
  // Version 1 has the number without the ids, version 0 has neither, and versions 2 and 3 put a
  // zero word before the ids.
  if (c.version >= 1) {
    EngineClassWriterU32(out, uint32_t(c.inPlay.size()));
    EngineClassWriterU32(out, uint32_t(c.totalSpawned));
  }
  if (c.version >= 6) EngineClassWriterU32(out, uint32_t(c.totalRemoved));
  if (c.version >= 2) {
    if (c.version <= 3) EngineClassWriterU32(out, 0);
    for (uint32_t g : c.inPlay) EngineClassWriterU32(out, g);
  }
  return out;
}

namespace {
void EngineClassWriterGS2NodeBlock(std::vector<uint8_t>& out, const EngineClassWriterGS2Node& n) {
  EngineClassWriterU32(out, n.version);
  EngineClassWriter_OrientedNodeBlock(out, n.oriented);
  // Outside versions 7 to 10 the block ends after the oriented node, and the attractor that embeds
  // it carries on directly with its own fields.
  if (n.version < 7 || n.version > 10) return;
  EngineClassWriterU32(out, n.gs2Flags);
  EngineClassWriterWords(out, n.attached, n.attachedCountOverride);
  if (n.version <= 8) EngineClassWriterU32(out, n.oldBlueprintEntry);
  // The tree comes in one of three forms. Version 7 has a zero word and the nested tree; later
  // versions nest it when flag 0x2000 is set and otherwise store just its id. The flag and the
  // tree bytes must be set together, as an empty tree adds nothing.
  if (n.version == 7) {
    EngineClassWriterU32(out, 0);
    EngineClassWriterAppend(out, n.tree);
  } else if (n.gs2Flags & 0x2000u) {
    EngineClassWriterAppend(out, n.tree);
  } else {
    EngineClassWriterU32(out, n.treeId);
  }
  // One weight per link, without a count, so a reader depends on the link count in the node block.
  // The loop follows the real links and ignores an override of that count; missing weights are 0.
  for (size_t i = 0; i < n.oriented.node.links.size(); ++i)
    EngineClassWriterF32(out, i < n.weights.size() ? n.weights[i] : 0.0f);
  // The script index is the second half of this word, behind 16 zero bits.
  EngineClassWriterU16(out, 0);
  EngineClassWriterU16(out, n.scriptIndex);
  if (n.version == 10) EngineClassWriterU32(out, n.extra);
}
}  // namespace

std::vector<uint8_t> EngineClassWriter_GS2Node(const EngineClassWriterGS2Node& n) {
  std::vector<uint8_t> out;
  EngineClassWriterGS2NodeBlock(out, n);
  return out;
}

std::vector<uint8_t> EngineClassWriter_GS2Attractor(const EngineClassWriterGS2Attractor& a) {
  std::vector<uint8_t> out;
  EngineClassWriterU32(out, a.version);
  EngineClassWriterGS2NodeBlock(out, a.node);
  // Versions other than 4 and 5 stop after the node. Version 5 adds the sort mode and the two
  // keys, which lie at different places in the body, so it is not version 4 with a longer tail.
  if (a.version != 4 && a.version != 5) return out;
  EngineClassWriterF32(out, a.radius);
  if (a.version == 5) EngineClassWriterU32(out, a.sortMode);
  EngineClassWriterU32(out, a.filterMode);
  EngineClassWriterU32(out, a.targetGuid);
  if (a.version == 5) {
    EngineClassWriterU32(out, a.keyA);
    EngineClassWriterU32(out, a.keyB);
  }
  EngineClassWriterU32(out, a.currentTarget);
  // This byte tells which form follows: the nested tree when it is not 0, else a tree id. It is
  // not padded, so what follows starts one byte further on.
  out.push_back(a.hasRouteTree);
  if (a.hasRouteTree) EngineClassWriterAppend(out, a.routeTree);
  else EngineClassWriterU32(out, a.routeTreeId);
  return out;
}

std::vector<uint8_t> EngineClassWriter_GS2Spline(const EngineClassWriterGS2Spline& s) {
  std::vector<uint8_t> out;
  EngineClassWriterU32(out, s.version);
  // The spline is built in a vector of its own, so its padding counts from its own start. The one
  // word in front of it keeps that alignment.
  EngineClassWriterAppend(out, EngineClassWriter_Spline(s.spline));
  if (s.version != 4 && s.version != 5) return out;
  EngineClassWriterU32(out, s.timingFlags);
  EngineClassWriter_CurveTable(out, s.timing);
  EngineClassWriterF32(out, s.scale);
  EngineClassWriterF32(out, s.duration);
  EngineClassWriterWords(out, s.attached, -1);
  // The same choice as in the node block, but the flag is 0x200 of the timing flags, and version 4
  // is the one with the zero word and a tree that is there regardless of the flag.
  if (s.version == 4) {
    EngineClassWriterU32(out, 0);
    EngineClassWriterAppend(out, s.tree);
  } else if (s.timingFlags & 0x200u) {
    EngineClassWriterAppend(out, s.tree);
  } else {
    EngineClassWriterU32(out, s.treeId);
  }
  EngineClassWriterU16(out, 0);
  return out;
}

std::vector<uint8_t> EngineClassWriter_LiftSpline(const EngineClassWriterLiftSpline& s) {
  std::vector<uint8_t> out;
  EngineClassWriterU32(out, s.version);
  EngineClassWriterAppend(out, EngineClassWriter_Spline(s.spline));
  if (s.version > 2) return out;
  EngineClassWriterU32(out, s.timingFlags);
  EngineClassWriter_CurveTable(out, s.timing);
  EngineClassWriterF32(out, s.scale);
  // From version 1 the duration ends the body. Version 0 has no duration and instead a list of
  // pairs, filled with running numbers: two pairs give 0, 1, 2, 3.
  if (s.version >= 1) {
    EngineClassWriterF32(out, s.duration);
    return out;
  }
  EngineClassWriterU32(out, s.pairs);
  for (uint32_t i = 0; i < 2 * s.pairs; ++i) EngineClassWriterU32(out, i);
  return out;
}

std::vector<std::pair<uint16_t, std::vector<uint8_t>>> EngineClassWriter_SpawnerSeeds() {
  std::vector<std::pair<uint16_t, std::vector<uint8_t>>> seeds;
  for (uint32_t v : {0u, 1u, 2u, 3u, 4u}) {
    EngineClassWriterSpawnPoint p;
    p.version = v;
    // Two entries of versions 1 and 0 put a 20-byte and a 16-byte block in one list, so a reader
    // has to go by each entry's version to find the next.
    p.entries = {{1, 11, 12, 2.0f, 4}, {0, 13, 14, 1.0f, 0}};
    p.inPlay = {10000001, 10000002};
    p.maxToSpawn = 5;
    seeds.push_back({90, EngineClassWriter_SpawnPoint(p)});
  }
  EngineClassWriterSpawnPoint hostilePoint;
  hostilePoint.entryCountOverride = 0x40000000;
  seeds.push_back({90, EngineClassWriter_SpawnPoint(hostilePoint)});
  // Covers each version the controller writes, and with it the checks at 1, 2, 3, 4 and 6. The
  // count override after the loop is applied to the spawn points, not the entries.
  for (uint32_t v : {0u, 1u, 2u, 3u, 4u, 5u, 6u}) {
    EngineClassWriterSpawnController c;
    c.version = v;
    c.entries = {{1, 11, 12, 1.0f, 0}};
    c.points = {{90, 1.0f, 0.0f}, {91, 2.0f, 2.0f}};
    c.entryPickerType = 2;
    c.pointPickerType = 1;
    c.inPlay = {10000003};
    c.totalSpawned = 1;
    c.cooldown = 0.5f;
    seeds.push_back({89, EngineClassWriter_SpawnController(c)});
  }
  EngineClassWriterSpawnController hostileCtl;
  hostileCtl.pointCountOverride = 0x40000000;
  seeds.push_back({89, EngineClassWriter_SpawnController(hostileCtl)});
  for (uint32_t v : {7u, 8u, 9u, 10u}) {
    EngineClassWriterGS2Node n;
    n.version = v;
    n.oriented.node.links = {81, 82};
    // One weight for each of the two links, as the weight list has no count of its own.
    n.weights = {0.5f, 2.0f};
    n.attached = {5, 6};
    n.tree = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};  // the empty frame of the nested form
    seeds.push_back({80, EngineClassWriter_GS2Node(n)});
  }
  EngineClassWriterGS2Node hostileNode;
  hostileNode.attachedCountOverride = 0x40000000;
  seeds.push_back({80, EngineClassWriter_GS2Node(hostileNode)});
  for (uint32_t v : {4u, 5u}) {
    EngineClassWriterGS2Attractor a;
    a.version = v;
    a.radius = 4.0f;
    a.sortMode = 1;
    seeds.push_back({82, EngineClassWriter_GS2Attractor(a)});
  }
  EngineClassWriterGS2Spline gs;
  gs.spline.points = {0, 0, 0, 10, 0, 0};
  gs.attached = {7};
  seeds.push_back({81, EngineClassWriter_GS2Spline(gs)});
  for (uint32_t v : {0u, 1u, 2u}) {
    EngineClassWriterLiftSpline ls;
    ls.version = v;
    // Two points five units apart along y. The pair count set below is used by version 0 alone,
    // and the duration by versions 1 and 2.
    ls.spline.points = {0, 0, 0, 0, -5, 0};
    ls.timingFlags = 0x14;
    ls.duration = 3.0f;
    ls.pairs = 2;
    seeds.push_back({64, EngineClassWriter_LiftSpline(ls)});
  }
  return seeds;
}

std::vector<std::vector<uint8_t>> EngineClassWriter_MessageFuzzSeeds() {
  std::vector<std::vector<uint8_t>> seeds;
  // Builds a seed from the class id, a second 16-bit selector and the words, then cuts `trim`
  // bytes off the end. The trim must not exceed the size, or the subtraction wraps to a huge
  // resize.
  auto seed = [&](uint16_t cls, uint16_t pick, const std::vector<uint32_t>& words, size_t trim) {
    std::vector<uint8_t> s = {uint8_t(cls), uint8_t(cls >> 8), uint8_t(pick), uint8_t(pick >> 8)};
    for (uint32_t w : words) EngineClassWriterU32(s, w);
    s.resize(s.size() - trim);
    seeds.push_back(s);
  };
  for (uint16_t cls : {89, 90}) {
    // Five words are 20 bytes; cutting two leaves 18. The low half of the last word remains, which
    // is the two bytes 01 01.
    seed(cls, 0, {11, 12, 0, 999, 0x0101}, 2);  // a request with force and even-when-inactive
    seed(cls, 0, {11, 12}, 0);                  // too short
    // The negative value is stored as its 32-bit pattern, 0xFFFFFFFB. Together with 0x7FFFFFFF on
    // the next line this tries both ends of the signed range.
    seed(cls, 1, {1, uint32_t(-5)}, 0);
    seed(cls, 2, {1, 0x7FFFFFFF}, 0);
    seed(cls, 2, {0}, 0);
  }
  // The words are integers, so the float goes in by its bits: 3.0 is 0x40400000. The copy avoids
  // reading a float through an integer pointer.
  float w = 3.0f;
  uint32_t bits;
  std::memcpy(&bits, &w, 4);
  // The first word is 2 and two groups of three words follow, starting with 81 and 70. The next
  // seed says 0x40000000 with a single group behind it.
  seed(80, 3, {2, 81, 1, bits, 70, 1, bits}, 0);
  seed(80, 3, {0x40000000, 81, 1, bits}, 0);
  return seeds;
}
