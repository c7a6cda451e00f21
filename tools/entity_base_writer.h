// Writer of the entity base block (the first part of every "ENTI" body) in
// each of its stored versions, for tests and fuzz seeds.
//
//   EntityBaseWriterBlock blk; blk.version = 4; blk.links = {{0, 7}};
//   std::vector<uint8_t> body = EntityBaseWriter_Block(blk);
#pragma once
#include <cstdint>
#include <utility>
#include <vector>

struct EntityBaseWriterBlock {
  uint32_t version = 6;
  uint32_t blueprintEntry = 0;
  uint32_t blueprintKey = 0;
  uint8_t ownState = 1;        // versions 5, 6 as is; 2..4 as an active flag
  uint8_t inheritedState = 1;  // versions 3..6
  uint8_t freezable = 1;       // version 6 (and above)
  std::vector<std::pair<uint16_t, uint16_t>> links;  // {event key, script index}
  // A stored link count other than links.size() (hostile input); -1: none.
  int64_t countOverride = -1;
};

std::vector<uint8_t> EntityBaseWriter_Block(const EntityBaseWriterBlock& block);

// Seeds of the entity fuzz target: a selector byte (0 base block, 1
// message-script entries) followed by the bytes.
std::vector<std::vector<uint8_t>> EntityBaseWriter_FuzzSeeds();
