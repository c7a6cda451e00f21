// Writer of the physical objects' saved blocks in each of their stored
// versions (16 to 30 and beyond, for refusal tests), and of the physics
// object's own block (versions 0 to 5), for tests and fuzz seeds.
//
//   PhysicalObjectWriterBlock b; b.version = 26; b.netFlags = 0x401;
//   std::vector<uint8_t> bytes = PhysicalObjectWriter_Block(b);
#pragma once
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "tools/entity_base_writer.h"

struct PhysicalObjectWriterBlock {
  uint32_t version = 30;
  EntityBaseWriterBlock entity;
  float position[3] = {0, 0, 0};
  float rotation[4] = {0, 0, 0, 1};
  float velocity[3] = {0, 0, 0};  // from version 18
  float spin[3] = {0, 0, 0};
  uint8_t asleep = 1;
  float health = 1.0f;
  float maxHealth = 1.0f;  // from version 17
  std::vector<uint32_t> models = {0, 0, 0};  // one before version 21
  uint32_t animId = 0;
  uint32_t animFlags = 0x10000;
  uint32_t shapeKey = 0xFFFFFFFFu;
  uint32_t localFlags = 0;
  uint32_t netFlags = 0;
  float animElapsed = 0.0f;
  uint16_t texAnimSpeed = 100;
  uint8_t texAnimIndex = 0;
  std::vector<std::pair<uint16_t, uint16_t>> links;  // {node, link}
  int64_t linkCountOverride = -1;                    // hostile count; -1: none
  float animEnd = 1.0f;
  // The behaviour instance's own block (written as it stands when
  // localFlags 0x8 is set, from version 19).
  std::vector<uint8_t> behaviourBlock;
  std::vector<std::pair<uint32_t, uint16_t>> namedLinks;  // from version 23
  int64_t namedCountOverride = -1;
  std::vector<std::string> legacyRecords;
  uint8_t randomiseAnim = 0;  // from version 28
  // Where the block starts in the stream (the padding before the link pairs
  // runs to a multiple of 4 of the stream position).
  uint32_t streamOffset = 0;
};

std::vector<uint8_t> PhysicalObjectWriter_Block(const PhysicalObjectWriterBlock& block);

struct PhysicsObjectWriterBlock {
  uint32_t version = 5;
  uint32_t typeWord = 2;  // versions 2..4: 0 dynamic, else static; 5: the type
  uint32_t shapeKind = 0;
  float gravityScale = 1.0f;
  float restitution = 1.0f;
  float friction = 0.2f;
  float linearDamping = 0.001f;
  float inverseMass = 1.0f;
  float angularDamping = 0.01f;
};

std::vector<uint8_t> PhysicsObjectWriter_Block(const PhysicsObjectWriterBlock& block);

// Seeds of the physical-object fuzz target: a selector byte (0 the
// physical-object block, 1 a physics-object block after one) and the bytes.
std::vector<std::vector<uint8_t>> PhysicalObjectWriter_FuzzSeeds();
