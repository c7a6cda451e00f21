// Writers of attribute blocks, curve records and "BLUE" chunks (every body
// version), on a ChunkBuilder: the test fixtures, fuzz seeds and sample data
// of the blueprint readers.
//
//   BlueprintWriterBlueprint bp;
//   bp.key = NameHash_Compute("weapons");
//   BlueprintWriterProperty& p = bp.properties.emplace_back();
//   p.key = p.set.key = NameHash_Compute("rifle");
//   p.set.entries.push_back(AttribWriterEntry::Make(NameHash_Compute("range"), AttribWriterValue::Float(300.f)));
//   ChunkBuilder b;
//   b.FileHeader();
//   BlueprintWriter_WriteChunk(b, 3, false, {bp});
//   b.EndMarker();
#pragma once
#include <cstdint>
#include <string>
#include <vector>

class ChunkBuilder;

struct AttribWriterValue {
  uint32_t type = 0;  // 0 int, 1 float, 2 bool, 3 hash, 4 string; others are written as an int
  int32_t i = 0;
  float f = 0.0f;
  bool b = false;
  uint32_t hash = 0;
  std::string text;
  // The value's name where the layout has one (version 10 with names, hashes
  // of versions 8 and 9): empty writes the flag 0.
  std::string name;

  static AttribWriterValue Int(int32_t v);
  static AttribWriterValue Float(float v);
  static AttribWriterValue Bool(bool v);
  static AttribWriterValue Hash(uint32_t v);
  static AttribWriterValue Str(const std::string& v);
};

struct AttribWriterEntry {
  uint32_t key = 0;
  uint32_t mode = 0;
  uint32_t extra = 0;
  AttribWriterValue value;
  // Version 5 only: every stored value in order (the reader keeps the last).
  std::vector<AttribWriterValue> values;
  std::string name, description;  // the two strings the reader discards

  static AttribWriterEntry Make(uint32_t key, const AttribWriterValue& value, uint32_t mode = 0);
};

struct AttribWriterSet {
  uint32_t version = 10;  // layout of the entries: 5 to 10
  uint32_t key = 0;
  uint32_t parentKey = 0;
  std::string name;
  std::vector<AttribWriterEntry> entries;
  // Count word to store instead of the number of entries (hostile data).
  int64_t storedCount = -1;
};

void AttribWriter_WriteEntry(ChunkBuilder& b, uint32_t version, const AttribWriterEntry& e, bool withNames);
void AttribWriter_WriteSet(ChunkBuilder& b, const AttribWriterSet& set, bool withNames);

struct CurveWriterRecord {
  uint32_t components = 1;  // 1 to 4
  // Below 10000: the number of keys stored (keys are written as given, so
  // a header above their number makes a hostile record);
  // 10000 key count and keys; 10001 the same and a 12-byte block; 10002 and
  // up: one word and no keys.
  uint32_t header = 10000;
  std::vector<float> keys;     // components + 1 floats per key (values, time)
  std::vector<float> samples;  // components floats per sample
  int64_t storedSampleCount = -1;  // count word to store instead (hostile data)
};

void CurveWriter_Write(ChunkBuilder& b, const CurveWriterRecord& record);

struct BlueprintWriterCurve {
  uint32_t key = 0;
  uint32_t kind = 1;  // 1 Curve, 2 Vec2Curve, 3 Vec3Curve, 4 Vec4Curve; others: no record written
  CurveWriterRecord record;
};

struct BlueprintWriterProperty {
  uint32_t key = 0;  // body version 0 files the set under set.key instead
  AttribWriterSet set;
};

struct BlueprintWriterBlueprint {
  uint32_t key = 0;
  std::string name;
  std::vector<BlueprintWriterProperty> properties;
  std::vector<BlueprintWriterCurve> curves;  // body versions 2 and 3
};

// The body: version word, count, blueprints in the layout of the version.
// withNames matters for version 3 only (0 to 2 always carry names).
void BlueprintWriter_WriteBody(ChunkBuilder& b, uint32_t bodyVersion, bool withNames,
                               const std::vector<BlueprintWriterBlueprint>& blueprints);
// A whole "BLUE" chunk: header version (0 is the one readers take), flags bit
// 0 = withNames, and the body.
void BlueprintWriter_WriteChunk(ChunkBuilder& b, uint32_t bodyVersion, bool withNames,
                                const std::vector<BlueprintWriterBlueprint>& blueprints, uint32_t headerVersion = 0);

// Seed inputs of the fuzz targets: for fuzz_blueprint_fuzz a flags byte (bit
// 0 = names) and a "BLUE" body of each version; for fuzz_curve_fuzz a
// component byte (0 to 3 for 1 to 4 components) and a curve record of each
// header kind.
std::vector<std::vector<uint8_t>> BlueprintWriter_FuzzSeeds();
std::vector<std::vector<uint8_t>> CurveWriter_FuzzSeeds();
