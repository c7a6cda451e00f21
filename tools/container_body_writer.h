// Writer of the stored body of a container entity (class 83, the "ENTI"
// body after the entity header) in each of its versions 0 to 11, for
// tests, fuzz seeds and the sample level. Counts can be stored apart from
// the lists (hostile input).
//
//   ContainerBodyWriterBody body;             // version 11, defaults
//   body.definitionId = 7000;
//   body.states = {3551};
//   std::vector<uint8_t> bytes = ContainerBodyWriter_Body(body);
#pragma once
#include <cstdint>
#include <vector>

#include "tools/entity_base_writer.h"

struct ContainerBodyWriterNavLink {
  uint32_t pathId;
  uint16_t waypoint;
  uint16_t link;
};

struct ContainerBodyWriterBody {
  uint32_t version = 11;
  EntityBaseWriterBlock base;
  uint32_t definitionId = 0;
  float position[3] = {0, 0, 0};
  float rotation[4] = {0, 0, 0, 1};
  // Version 6 on: the count and every value; 1..5: the first value only.
  std::vector<uint32_t> states = {0};
  int64_t stateCountOverride = -1;
  // Versions 2 and 3: that many legacy records of 28 zero bytes.
  uint32_t legacyRecords = 0;
  int64_t legacyCountOverride = -1;
  // Version 10 on: the navigation-block record.
  uint32_t navVersion = 1;
  std::vector<ContainerBodyWriterNavLink> navLinks;
  int64_t navCountOverride = -1;
  // Version 3 on: the component-state block as stored (presence 0: none).
  std::vector<uint8_t> componentState = {0, 0, 0, 0};
  // Version 5 on: u16 pairs.
  std::vector<uint16_t> pairWords;  // two per pair
  int64_t pairCountOverride = -1;
  // Version 7 on.
  float moveDirection[3] = {0, -1, 0};
  float moveVelocity[3] = {0, 0, 0};
  // Version 8 on: the byte, then the behaviour tree's own state bytes.
  uint8_t behaviour = 0;
  std::vector<uint8_t> behaviourState;
  uint8_t held = 0;    // version 9 on
  uint8_t flag9 = 0;   // version 11
  uint8_t flag10 = 0;  // version 11
};

std::vector<uint8_t> ContainerBodyWriter_Body(const ContainerBodyWriterBody& body);

// The sample level's container: definition 7000 switched on at the origin
// of its placement.
std::vector<uint8_t> ContainerBodyWriter_Sample(float x, float z);

// Seeds of the stored-body fuzz target: every version, cut and oversized
// counts.
std::vector<std::vector<uint8_t>> ContainerBodyWriter_FuzzSeeds();
