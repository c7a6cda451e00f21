// Writers of the message-script chunk "SMSG" (level files) and of the
// delayed-message chunk "SMGM" (saved game state), for tests and fuzz seeds.
// Counts can be overridden to make hostile chunks.
//
//   MessageScriptWriterScript s; s.entryVersion = 11;
//   s.entries.push_back({.type = 3, .destination = 2});
//   std::vector<uint8_t> file = MessageScriptWriter_File(9, {s});
#pragma once
#include <cstdint>
#include <vector>

struct MessageScriptWriterEntry {
  uint16_t type = 0;
  uint16_t length = 0;  // the stated payload length
  uint32_t destination = 0;
  float delay = 0.0f;
  float probability = 1.0f;
  uint32_t extra = 0;                // written from entry version 6
  std::vector<uint8_t> stored;      // the stored payload (padded to 4 below version 11)
};

struct MessageScriptWriterScript {
  uint32_t trailerCount = 0;
  uint32_t entryVersion = 11;
  uint32_t flags = 0;  // bit 0: padded entries
  std::vector<MessageScriptWriterEntry> entries;
  int64_t countOverride = -1;  // a stored entry count other than entries.size()
};

// One script as it stands in the body.
std::vector<uint8_t> MessageScriptWriter_Script(const MessageScriptWriterScript& script);
// A chunk file ("Orvex   ", one "SMSG" chunk of the version, the end marker).
std::vector<uint8_t> MessageScriptWriter_File(uint32_t version, const std::vector<MessageScriptWriterScript>& scripts,
                                              int64_t scriptCountOverride = -1);

struct DelayedMessageWriterEntry {
  uint16_t type = 0;
  uint32_t destination = 0;
  float delay = 0.0f;
  float probability = 1.0f;
  uint32_t extra = 0;
  std::vector<uint8_t> payload;  // its size is the stored length
  float remaining = 0.0f;
  uint32_t subject = 0;
  int32_t lengthOverride = -1;  // a stored length other than payload.size()
};

// The body of one "SMGM" chunk: the count, then the entries.
std::vector<uint8_t> DelayedMessageWriter_Body(const std::vector<DelayedMessageWriterEntry>& entries,
                                               int64_t countOverride = -1);
// A chunk file with one "SMGM" chunk (version 2) of that body.
std::vector<uint8_t> DelayedMessageWriter_File(const std::vector<DelayedMessageWriterEntry>& entries,
                                               int64_t countOverride = -1);

// Seeds of the message-script fuzz target: a selector byte (even: an "SMSG"
// chunk file, odd: an "SMGM" body) followed by the bytes.
std::vector<std::vector<uint8_t>> MessageScriptWriter_FuzzSeeds();

// ---- the game's message parameter blocks ----
// Seeds of the game-block fuzz target: {u16 selector, stored block}; the
// selector modulo 53 picks the type (0..51: 32769 + n, 52: 121).
std::vector<std::vector<uint8_t>> GameMessageBlocks_FuzzSeeds();
