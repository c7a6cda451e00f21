/*
 * Builds the bodies of the two constraints and the conveyor, and the blocked-link set, as runs of
 * little-endian words. Both constraints write their own header first and then share the joint
 * parameter record, after which their frames differ. Versions and the joint's flags decide where a
 * body ends, and count overrides let a stored count disagree with the data behind it. The seed
 * function pairs bodies with their class ids.
 */
#include "tools/physical_support_writer.h"

#include <cstring>
#include <initializer_list>

namespace {
void PhysSupportWriterU32(std::vector<uint8_t>& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(uint8_t(v >> (8 * i)));
}
void PhysSupportWriterF32(std::vector<uint8_t>& out, float f) {
  uint32_t v;
  std::memcpy(&v, &f, 4);
  PhysSupportWriterU32(out, v);
}
// Writes 48 bytes: nine floats of an identity rotation, then the position.
void PhysSupportWriterIdentityAt(std::vector<uint8_t>& out, const float at[3]) {
  const float rows[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  for (float f : rows) PhysSupportWriterF32(out, f);
  for (int i = 0; i < 3; ++i) PhysSupportWriterF32(out, at[i]);
}
// The record is ten words, 40 bytes. breakSpeed is stored twice, on either side of health, and the
// order of this list is the stored order.
void PhysSupportWriterParameters(std::vector<uint8_t>& out, const PhysicalSupportWriterJoint& j) {
  PhysSupportWriterU32(out, 0);
  for (float f : {j.breakSpeed, j.health, j.breakSpeed, 0.0f, j.tolerance, j.swing1, j.swing2, j.twist})
    PhysSupportWriterF32(out, f);
  PhysSupportWriterU32(out, j.options);
}
}  // namespace

std::vector<uint8_t> PhysicalSupportWriter_OneBody(const PhysicalSupportWriterOneBody& c) {
  std::vector<uint8_t> out;
  PhysSupportWriterU32(out, c.version);
  PhysSupportWriterU32(out, c.body);
  if (c.version >= 1) PhysSupportWriterU32(out, c.key);
  // Without a joint the body stops after its header, which is 12 bytes in version 1 and 8 in
  // version 0.
  if (!c.joint.present) return out;
  PhysSupportWriterParameters(out, c.joint);
  // The word after the parameters tells the two forms apart: 1 ends the body here, 0 means that
  // frames follow.
  if (c.joint.parametersOnly) {
    PhysSupportWriterU32(out, 1);
    return out;
  }
  PhysSupportWriterU32(out, 0);
  PhysSupportWriterU32(out, 0);
  // The one-body form has one attachment, then the world point and an identity rotation. With the
  // parameters and the two zero words the joint takes 144 bytes.
  PhysSupportWriterIdentityAt(out, c.joint.anchor);
  for (float f : c.joint.point) PhysSupportWriterF32(out, f);
  const float frame[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  for (float f : frame) PhysSupportWriterF32(out, f);
  return out;
}

std::vector<uint8_t> PhysicalSupportWriter_TwoBody(const PhysicalSupportWriterTwoBody& c) {
  std::vector<uint8_t> out;
  PhysSupportWriterU32(out, c.version);
  PhysSupportWriterU32(out, c.bodyA);
  PhysSupportWriterU32(out, c.bodyB);
  if (c.version >= 1) {
    PhysSupportWriterU32(out, c.keyA);
    PhysSupportWriterU32(out, c.keyB);
  }
  if (!c.joint.present) return out;
  PhysSupportWriterParameters(out, c.joint);
  if (c.joint.parametersOnly) {
    PhysSupportWriterU32(out, 1);
    return out;
  }
  PhysSupportWriterU32(out, 0);
  PhysSupportWriterU32(out, 0);
  // Both bodies get the same anchor, with a zero word between the two attachments. The joint takes
  // 148 bytes here.
  PhysSupportWriterIdentityAt(out, c.joint.anchor);
  PhysSupportWriterU32(out, 0);
  PhysSupportWriterIdentityAt(out, c.joint.anchor);
  return out;
}

std::vector<uint8_t> PhysicalSupportWriter_Conveyor(const PhysicalSupportWriterConveyor& c) {
  std::vector<uint8_t> out;
  PhysSupportWriterU32(out, c.version);
  EngineClassWriter_OrientedVolumeBlock(out, c.volume);
  // Above version 1 the body ends after the volume block. Versions 0 and 1 share one layout, so
  // the angles are written for both.
  if (c.version > 1) return out;
  for (float f : c.velocity) PhysSupportWriterF32(out, f);
  for (float f : c.angles) PhysSupportWriterF32(out, f);
  // Any override from 0 up replaces the count, so 0 can hide boxes that are still written.
  PhysSupportWriterU32(out, c.countOverride >= 0 ? uint32_t(c.countOverride) : uint32_t(c.boxes.size()));
  for (const PhysicalSupportWriterBox& b : c.boxes) {
    for (float f : b.bounds) PhysSupportWriterF32(out, f);
    for (float f : b.rotation) PhysSupportWriterF32(out, f);
  }
  return out;
}

std::vector<uint8_t> PhysicalSupportWriter_BlockedLinks(const std::vector<std::pair<uint32_t, uint32_t>>& links,
                                                        uint32_t version, int64_t countOverride) {
  std::vector<uint8_t> out;
  PhysSupportWriterU32(out, version);
  PhysSupportWriterU32(out, countOverride >= 0 ? uint32_t(countOverride) : uint32_t(links.size()));
  // Each pair: the block key, then the waypoint in the low and the link in
  // the high half of the second word.
  for (const auto& l : links) {
    PhysSupportWriterU32(out, l.first);
    // Waypoint 5 and link 2 are passed as 0x00020005, which gives the bytes 05 00 02 00: two u16
    // values in that order.
    PhysSupportWriterU32(out, l.second);
  }
  return out;
}

std::vector<std::pair<uint16_t, std::vector<uint8_t>>> PhysicalSupportWriter_Seeds() {
  std::vector<std::pair<uint16_t, std::vector<uint8_t>>> seeds;
  for (uint32_t v : {0u, 1u}) {
    PhysicalSupportWriterOneBody one;
    one.version = v;
    one.body = 7852;
    one.key = 3;
    seeds.push_back({94, PhysicalSupportWriter_OneBody(one)});
    PhysicalSupportWriterTwoBody two;
    two.version = v;
    two.bodyA = 7852;
    two.bodyB = 7853;
    seeds.push_back({95, PhysicalSupportWriter_TwoBody(two)});
    PhysicalSupportWriterConveyor conveyor;
    conveyor.version = v;
    conveyor.velocity[0] = 2.0f;
    // Two default boxes, 40 bytes each, so that the seed runs through the box list.
    conveyor.boxes.resize(2);
    seeds.push_back({72, PhysicalSupportWriter_Conveyor(conveyor)});
  }
  // A body cut off before its joint block, in the default version 1.
  PhysicalSupportWriterOneBody bare;
  bare.joint.present = false;
  seeds.push_back({94, PhysicalSupportWriter_OneBody(bare)});
  PhysicalSupportWriterConveyor hostile;
  // The count claims 0x7FFFFFFF boxes while none follow.
  hostile.countOverride = 0x7FFFFFFF;
  seeds.push_back({72, PhysicalSupportWriter_Conveyor(hostile)});
  return seeds;
}
