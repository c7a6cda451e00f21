// Writer of the "ENTI" bodies of the physical support classes: the one- and
// two-body physics constraints (94, 95) with their joint block, and the
// conveyor force field (72); and of a saved blocked-link set. For tests, the
// sample level and fuzz seeds.
//
//   PhysicalSupportWriterOneBody c;
//   c.body = 7852; c.key = 3;
//   TableChunkWriter_Entity(b, 0, 7850, 94, PhysicalSupportWriter_OneBody(c));
#pragma once
#include <cstdint>
#include <utility>
#include <vector>

#include "tools/engine_class_writer.h"

// A joint block: the parameter record (version 0) and, unless `parametersOnly`,
// the frames (identity attachments at `anchor`, the world frame at `point`).
struct PhysicalSupportWriterJoint {
  float breakSpeed = 20.0f;
  float health = 0.0f;
  float tolerance = 0.001f;
  float swing1 = 3.1415927f, swing2 = 3.1415927f, twist = 3.1415927f;
  uint32_t options = 0;
  float anchor[3] = {0, 0, 0};
  float point[3] = {0, 0, 0};
  bool parametersOnly = false;
  bool present = true;  // false: the body ends before the joint block
};
struct PhysicalSupportWriterOneBody {
  uint32_t version = 1;  // 0: no key
  uint32_t body = 999;
  uint32_t key = 0;
  PhysicalSupportWriterJoint joint;
};
struct PhysicalSupportWriterTwoBody {
  uint32_t version = 1;  // 0: no keys
  uint32_t bodyA = 999, bodyB = 999;
  uint32_t keyA = 0, keyB = 0;
  PhysicalSupportWriterJoint joint;
};
struct PhysicalSupportWriterBox {
  float bounds[6] = {-1, 1, -1, 1, -1, 1};  // min x, max x, min y, max y, min z, max z
  float rotation[4] = {0, 0, 0, 1};
};
struct PhysicalSupportWriterConveyor {
  uint32_t version = 1;  // 0: angles derived from the velocity
  EngineClassWriterOrientedVolume volume;
  float velocity[3] = {0, 0, 0};
  float angles[3] = {0, 0, 0};
  std::vector<PhysicalSupportWriterBox> boxes;
  int64_t countOverride = -1;  // written over the real count (hostile input)
};

std::vector<uint8_t> PhysicalSupportWriter_OneBody(const PhysicalSupportWriterOneBody& c);
std::vector<uint8_t> PhysicalSupportWriter_TwoBody(const PhysicalSupportWriterTwoBody& c);
std::vector<uint8_t> PhysicalSupportWriter_Conveyor(const PhysicalSupportWriterConveyor& c);
// A saved blocked-link set: u32 version, u32 count, {u32 block key, u16
// waypoint, u16 link} each.
std::vector<uint8_t> PhysicalSupportWriter_BlockedLinks(const std::vector<std::pair<uint32_t, uint32_t>>& links,
                                                        uint32_t version = 1, int64_t countOverride = -1);
// {class id, body} seeds of the three classes.
std::vector<std::pair<uint16_t, std::vector<uint8_t>>> PhysicalSupportWriter_Seeds();
