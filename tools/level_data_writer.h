// Writers of the game's level-data chunks on a ChunkBuilder: level
// descriptors ("dlcl", enciphered under a key the caller gives), level
// header entries ("mhdr"), navigation blocks ("navn") and object-information
// records ("oinf"). Test fixtures, fuzz seeds and sample data.
//
//   LevelDescWriterRecord r;
//   r.textKey = 7; r.blueprintKey = bp; r.levelKey = NameHash_Compute("Village");
//   ChunkBuilder b;
//   b.FileHeader();
//   LevelDescWriter_Chunk(b, LevelDescWriter_Payload(r), key);
//   b.EndMarker();
#pragma once
#include <cstdint>
#include <string>
#include <vector>

class ChunkBuilder;
struct TeaKey;

struct LevelDescWriterRecord {
  uint32_t version = 1;  // the flag byte is written from version 2 on
  uint32_t textKey = 0;
  uint32_t textTable = 0;
  uint32_t blueprintKey = 0;
  uint32_t levelKey = 0;
  bool flagged = false;
};

// The deciphered payload: the ignored leading word, then the record.
std::vector<uint8_t> LevelDescWriter_Payload(const LevelDescWriterRecord& record);

struct LevelDescWriterOptions {
  int32_t check = -1;             // stored check; -1: the true one
  int64_t storedLength = -1;      // length word to store instead (hostile data)
  uint32_t chunkVersion = 1;
};
// A "dlcl" chunk: the check of the payload, its length and the payload
// enciphered under the key (lengths that are no multiple of 8 stay plain).
void LevelDescWriter_Chunk(ChunkBuilder& b, const std::vector<uint8_t>& payload, const TeaKey& key,
                           const LevelDescWriterOptions& options = {});

struct LevelHeaderWriterText {
  std::u16string text;  // written with its terminator
  uint32_t language = 0;
  int64_t storedLength = -1;  // byte length to store instead (hostile data)
};

struct LevelHeaderWriterEntry {
  uint32_t id = 0;
  std::string name;
  std::vector<LevelHeaderWriterText> displayTexts;  // as many descriptions are written
  std::vector<LevelHeaderWriterText> descriptions;
  int64_t storedTextCount = -1;  // versions 2 and 3: count to store instead
  bool hasDetails = true;
  uint32_t detailWords[8] = {};  // detailWord1 .. detailWord8
  bool detailFlag = false;
  uint32_t packNumber = 0;
  std::string environment, mission, extraName;
  uint32_t gameMode = 0;
  bool hasMapSettings = false;
  bool mapFlagA = false, mapFlagB = false;
  uint32_t mapWords[7] = {};
};

// The entry's bytes for a chunk version (below 2 exactly 7 display texts
// and 7 descriptions are written: missing ones are empty, extra ones left
// out).
std::vector<uint8_t> LevelHeaderWriter_Entry(const LevelHeaderWriterEntry& entry, uint32_t version);
// An "mhdr" chunk: u32 length, the entry.
void LevelHeaderWriter_Chunk(ChunkBuilder& b, const LevelHeaderWriterEntry& entry, uint32_t version,
                             int64_t storedLength = -1);

struct LevelNavWriterGroup {
  std::vector<std::vector<uint8_t>> items;
};
// A "navn" chunk of the version (1 and 2 carry groups, 2 also pairs).
void LevelNavWriter_Chunk(ChunkBuilder& b, uint32_t version, const std::vector<LevelNavWriterGroup>& groups,
                          uint32_t pairCount = 0, int64_t storedGroupCount = -1);

// An "oinf" chunk (objective information of the loading-screen map):
// versions 0 to 2, or any other version word with the version-2 layout.
struct ObjectInfoWriterObjective {
  uint32_t number = 0, table = 0, key = 0, target = 0;
  std::vector<float> positions;  // x, y, z triples (versions 1 and 2)
  int64_t storedPositionCount = -1;  // written in place of the true count
};
struct ObjectInfoWriterIcon {
  float position[3] = {};
  float direction[3] = {};
  uint32_t flag = 0;
};
struct ObjectInfoWriterSpec {
  uint32_t version = 2;
  uint32_t current = 1;
  std::vector<ObjectInfoWriterObjective> objectives;
  std::vector<ObjectInfoWriterIcon> icons;  // version 2 and up
  int64_t storedCount = -1, storedIconCount = -1;  // written in place of the true counts
};
void ObjectInfoWriter_Chunk(ChunkBuilder& b, const ObjectInfoWriterSpec& spec);
// The chunk body alone (the reader's tests and fuzz seeds).
std::vector<uint8_t> ObjectInfoWriter_Body(const ObjectInfoWriterSpec& spec);
// Seeds of the "oinf" fuzz target: the version byte, then a body (each
// version, long position lists, counts past the body).
std::vector<std::vector<uint8_t>> ObjectInfoWriter_FuzzSeeds();
