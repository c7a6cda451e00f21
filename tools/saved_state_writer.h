// An independent writer of checkpoints (the saved game state) for tests and
// fuzz seeds. The records of other subsystems' formats are stood in for by
// simple ones that the tests' service doubles read and write alike:
//   a delayed message: one u32;  a dialogue record: u32 version 0, u32 value;
//   "cpnf", "inpt", "rwrd": version 0 with one u32;  "ENTI": a 24-byte
//   header and one u32;  "ATIG": the words as given;  "DYMG": the bytes.
#pragma once
#include <cstdint>
#include <vector>

struct SavedStateWriterInput {
  bool progress = true;
  uint32_t progressWord = 0x11;
  std::vector<uint32_t> messages;  // in written order: lower list, then upper
  std::vector<uint32_t> entities;
  std::vector<uint8_t> music;
  bool hasZones = false;
  std::vector<uint32_t> zones;
  std::vector<uint32_t> lines;      // line records in slot order
  std::vector<uint32_t> dialogues;  // dialogue records in slot order
  uint32_t mix[10] = {};
  bool hasRegion = false;
  std::vector<uint32_t> region;
  bool input = true;
  uint32_t inputWord = 0x22;
  bool rewards = true;
  uint32_t rewardWord = 0x33;
};

std::vector<uint8_t> SavedStateWriter_Build(const SavedStateWriterInput& in);
std::vector<std::vector<uint8_t>> SavedStateWriter_FuzzSeeds();
