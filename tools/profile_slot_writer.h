// Independent writers of the profile's save-slot contents for tests and fuzz
// seeds: profile records of any stored version (slot 0, before the image's
// check word is set) and checkpoint chunk streams with a "cpnf" and an
// "rwrd" chunk (slot 1). The blocks of other formats (statistics blocks,
// player start records, the achievement state, the quick-match filters) are
// passed in as bytes.
//
//   ProfileRecordSpec spec;
//   spec.recordVersion = 100005;
//   std::vector<uint8_t> record = ProfileRecordWriter_Build(spec);
//   // copy into a 4096-byte image, then set its check word
#pragma once
#include <cstdint>
#include <vector>

// The values the writer stores; each field goes in only when the versions
// carry it.
struct ProfileRecordSpec {
  uint32_t recordVersion = 100009;
  uint32_t progressVersion = 48;
  uint32_t volumesVersion = 2;
  uint32_t displayVersion = 5;
  uint32_t optionsVersion = 15;
  uint32_t photoVersion = 2;
  uint32_t bindingsVersion = 8;
  uint8_t promptShown = 1, promptArmed = 1;
  uint32_t tutorialFlagCount = 9;  // flags written: value i & 1 for flag i
  uint8_t flagByte = 1;            // the progress block's single-byte flags
  uint32_t levelBase = 0x1000;     // currentLevel; the other levels follow
  uint32_t difficulty = 0x002F6402;
  uint32_t coopDifficulty = 0x002F6402;
  uint32_t altDifficulty = 0x002F6402;
  uint32_t settingsPreset = 5;
  uint8_t bulletCamByte = 0;        // adversarial bullet cam and keep scope zoom (48)
  uint32_t bulletCamFrequency = 1;  // stored as it is (48)
  uint8_t hasCustomLoadout = 0;
  std::vector<uint32_t> loadoutItems;  // n pairs {id, count = index + 1}
  uint32_t loadoutCountOverride = 0;   // non-zero: stored n instead of the list size
  std::vector<uint8_t> filterBlock = {0, 0, 0, 0};  // the quick-match filters, as stored
  uint32_t volumeCount = 4;
  float volume = 0.25f;
  float brightness = 0.75f;
  std::vector<std::vector<uint8_t>> statsBlocks;  // in stored order
  std::vector<uint32_t> bindings = std::vector<uint32_t>(45, 7);
  std::vector<uint32_t> photoBindings = std::vector<uint32_t>(6, 9);
  uint32_t photoWord = 0x3F000000;
};

std::vector<uint8_t> ProfileRecordWriter_Build(const ProfileRecordSpec& spec);

// A checkpoint chunk stream: "Orvex   " (or the given magic), "cpnf", "rwrd"
// and the end marker, zero-padded to `size` bytes (the last 4 left for the
// check word). `stats` and `startRecords` are the bodies the chunk carries.
struct CheckpointSlotSpec {
  char magic[9] = "Orvex   ";
  uint32_t version = 5;
  uint32_t reservedLow = 0;
  uint32_t levelId = 0x2000;
  uint32_t wordA = 0xA, wordB = 0xB;
  std::vector<uint8_t> stats;
  std::vector<uint8_t> startRecords = {0, 0, 0, 0};
  std::vector<uint8_t> rewards = {1, 2, 3, 4};
  uint32_t size = 4096;
};

std::vector<uint8_t> CheckpointSlotWriter_Build(const CheckpointSlotSpec& spec);

// Seeds for the fuzz targets: slot-0 records of several versions (4096-byte
// images whose check word the target sets) and slot-1 chunk streams.
std::vector<std::vector<uint8_t>> ProfileRecordWriter_FuzzSeeds();
std::vector<std::vector<uint8_t>> CheckpointSlotWriter_FuzzSeeds();
