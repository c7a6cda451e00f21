/*
 * Writes attribute sets, curve records and whole blueprint bodies in each of their stored layouts.
 * Control runs from the chunk to the body, then through blueprints and properties to sets, entries
 * and value payloads, with curves after the properties. Two versions act independently: the body
 * version shapes a blueprint, while each set's own version shapes its entries. Name strings depend
 * on a flag that the body derives once and hands down, so all levels agree on it. The seed
 * functions feed the same writers with small fixed data.
 */
#include "tools/blueprint_writer.h"

#include "tools/chunk_builder.h"

// Each factory sets the type tag and the member that belongs to it; the other members keep their
// defaults.
AttribWriterValue AttribWriterValue::Int(int32_t v) {
  AttribWriterValue r;
  r.type = 0;
  r.i = v;
  return r;
}
AttribWriterValue AttribWriterValue::Float(float v) {
  AttribWriterValue r;
  r.type = 1;
  r.f = v;
  return r;
}
AttribWriterValue AttribWriterValue::Bool(bool v) {
  AttribWriterValue r;
  r.type = 2;
  r.b = v;
  return r;
}
AttribWriterValue AttribWriterValue::Hash(uint32_t v) {
  AttribWriterValue r;
  r.type = 3;
  r.hash = v;
  return r;
}
AttribWriterValue AttribWriterValue::Str(const std::string& v) {
  AttribWriterValue r;
  r.type = 4;
  r.text = v;
  return r;
}

AttribWriterEntry AttribWriterEntry::Make(uint32_t key, const AttribWriterValue& value, uint32_t mode) {
  AttribWriterEntry e;
  e.key = key;
  e.mode = mode;
  e.value = value;
  return e;
}

namespace {

// Value layouts by entry version: kA for 10, kB for 8 and 9, kC for 5 to 7.
enum Payload { kA, kB, kC };

void WriteOptionalName(ChunkBuilder& b, const std::string& name) {
  b.U32(name.empty() ? 0 : 1);
  if (!name.empty()) b.String(name.c_str());
}

// Type 4: length, the bytes, zero padding to a multiple of 4 bytes of the
// chunk being written.
void WriteStringValue(ChunkBuilder& b, const std::string& text) {
  // A 5-byte text started on a multiple of 4 takes 4 + 5 + 3 = 12 bytes.
  b.U32(uint32_t(text.size()));
  if (!text.empty()) b.Bytes(text.data(), uint32_t(text.size()));
  b.PadTo4();
}

void WritePayload(ChunkBuilder& b, Payload kind, const AttribWriterValue& v, bool withNames) {
  b.U32(v.type);
  switch (v.type) {
    case 1: b.F32(v.f); break;
    case 2: b.U8(v.b ? 1 : 0); break;
    case 3:
      b.U32(v.hash);
      // Outside kA a hash has its name flag whatever withNames says; under kA the flag is written
      // at the end instead, and only with names.
      if (kind != kA) WriteOptionalName(b, v.name);
      break;
    case 4:
      if (kind != kC) {
        WriteStringValue(b, v.text);
        // Returning here keeps the name flag off strings, even under kA with names.
        return;
      }
      // kC has no text form, so the integer member is stored; for a value made by Str that is 0.
      b.I32(v.i);
      break;
    default: b.I32(v.i); break;
  }
  if (kind == kA && withNames) WriteOptionalName(b, v.name);
}

}  // namespace

void AttribWriter_WriteEntry(ChunkBuilder& b, uint32_t version, const AttribWriterEntry& e, bool withNames) {
  if (version < 5 || version > 10) return;  // such entries store nothing
  b.U32(e.key);
  // Versions 5 to 9 have both strings in any case; only version 10 can go without them.
  if (version != 10 || withNames) {
    b.String(e.name.c_str());
    b.String(e.description.c_str());
  }
  b.U32(e.mode);
  b.U32(e.extra);
  // Version 5 reads the values list and ignores value, so an entry built by Make alone stores a
  // count of 0.
  if (version == 5) {
    b.U32(uint32_t(e.values.size()));
    for (const AttribWriterValue& v : e.values) WritePayload(b, kC, v, withNames);
    return;
  }
  if (version >= 9) b.U32(0);
  WritePayload(b, version == 10 ? kA : version >= 8 ? kB : kC, e.value, withNames);
}

void AttribWriter_WriteSet(ChunkBuilder& b, const AttribWriterSet& set, bool withNames) {
  b.U32(set.version);
  b.U32(set.key);
  b.U32(set.parentKey);
  if (withNames) b.String(set.name.c_str());
  // Any override from 0 up replaces the count word only; the entries given are still written in
  // full.
  b.U32(set.storedCount >= 0 ? uint32_t(set.storedCount) : uint32_t(set.entries.size()));
  for (const AttribWriterEntry& e : set.entries) AttribWriter_WriteEntry(b, set.version, e, withNames);
}

void CurveWriter_Write(ChunkBuilder& b, const CurveWriterRecord& r) {
  // One key is its component values and a time. components must be at least 1, because the sample
  // count below divides by it.
  const size_t keyFloats = r.components + 1;
  b.U32(r.header);
  if (r.header < 10002) {
    // The keys given are written as they are: a legacy header that claims
    // more keys than given makes a record that lies about its length.
    if (r.header >= 10000) b.U32(uint32_t(r.keys.size() / keyFloats));
    for (float k : r.keys) b.F32(k);
    if (r.header == 10001) b.U32(0xB10C0001u).U32(0xB10C0002u).U32(0xB10C0003u);
  } else {
    b.U32(1);
  }
  // Rounds down, and the loop below stops at whole samples: 7 floats with 3 components store 2
  // samples and leave out the last float.
  const uint32_t m = uint32_t(r.samples.size() / r.components);
  b.U32(r.storedSampleCount >= 0 ? uint32_t(r.storedSampleCount) : m);
  for (size_t i = 0; i < size_t(m) * r.components; ++i) b.F32(r.samples[i]);
}

void BlueprintWriter_WriteBody(ChunkBuilder& b, uint32_t bodyVersion, bool withNames,
                               const std::vector<BlueprintWriterBlueprint>& blueprints) {
  b.U32(bodyVersion);
  // An unknown body version is the version word alone, without a blueprint count.
  if (bodyVersion > 3) return;
  b.U32(uint32_t(blueprints.size()));
  const bool setNames = bodyVersion < 3 || withNames;
  for (const BlueprintWriterBlueprint& bp : blueprints) {
    b.U32(bp.key);
    // Version 0 puts the property count before the name and stores no property keys; later
    // versions put the name, if there is one, before the count.
    if (bodyVersion == 0) {
      b.U32(uint32_t(bp.properties.size()));
      b.String(bp.name.c_str());
    } else {
      if (setNames) b.String(bp.name.c_str());
      b.U32(uint32_t(bp.properties.size()));
    }
    for (const BlueprintWriterProperty& p : bp.properties) {
      if (bodyVersion >= 1) b.U32(p.key);
      // Passes setNames, not withNames: in body versions 0 to 2 the sets and their version 10
      // entries carry names even if the caller asked for none.
      AttribWriter_WriteSet(b, p.set, setNames);
    }
    if (bodyVersion >= 2) {
      b.U32(uint32_t(bp.curves.size()));
      for (const BlueprintWriterCurve& c : bp.curves) {
        b.U32(c.key);
        b.U32(c.kind);
        // Entries of an unknown kind carry no curve record.
        if (c.kind >= 1 && c.kind <= 4) CurveWriter_Write(b, c.record);
      }
    }
  }
}

void BlueprintWriter_WriteChunk(ChunkBuilder& b, uint32_t bodyVersion, bool withNames,
                                const std::vector<BlueprintWriterBlueprint>& blueprints, uint32_t headerVersion) {
  b.Begin("BLUE", headerVersion, withNames ? 1 : 0);
  BlueprintWriter_WriteBody(b, bodyVersion, withNames, blueprints);
  b.End();
}

namespace {

std::vector<BlueprintWriterBlueprint> SeedBlueprints() {
  std::vector<BlueprintWriterBlueprint> bps(2);
  bps[0].key = 0x1234567;
  bps[0].name = "seed";
  for (uint32_t version : {10u, 9u, 8u, 7u, 5u}) {
    // This reference is valid only until the next emplace_back, so the property is filled in
    // completely within one pass.
    BlueprintWriterProperty& p = bps[0].properties.emplace_back();
    p.key = p.set.key = 0x100 + version;
    p.set.version = version;
    // 0x10A is 0x100 + 10, the key of the version 10 set, which makes that set the parent of the
    // four others.
    p.set.parentKey = version == 10 ? 0 : 0x10A;
    p.set.name = "set";
    AttribWriterEntry e = AttribWriterEntry::Make(1, AttribWriterValue::Str("text"), 0);
    // Used by the version 5 set only; the others store the text, or 0 in version 7.
    e.values = {AttribWriterValue::Int(1), AttribWriterValue::Float(2.0f)};
    p.set.entries = {AttribWriterEntry::Make(2, AttribWriterValue::Bool(true)), e,
                     AttribWriterEntry::Make(3, AttribWriterValue::Float(1.5f), 1)};
  }
  BlueprintWriterCurve c;
  c.key = 7;
  c.record.keys = {0, 0, 1, 1};
  c.record.samples = {0, 0.5f, 1};
  bps[0].curves.push_back(c);
  // The same object is changed and pushed again, so whatever should differ from the first curve
  // must be set anew.
  c.key = 8;
  c.kind = 4;
  c.record.components = 4;
  c.record.header = 10003;
  c.record.keys.clear();
  c.record.samples = {1, 0, 0, 1};
  bps[0].curves.push_back(c);
  bps[1].key = 0x89;
  return bps;
}

}  // namespace

std::vector<std::vector<uint8_t>> BlueprintWriter_FuzzSeeds() {
  std::vector<std::vector<uint8_t>> seeds;
  for (uint32_t version = 0; version <= 3; ++version) {
    for (bool names : {false, true}) {
      // Below version 3 the flag does not alter the body, so one seed per version is enough: five
      // seeds in all.
      if (version < 3 && !names) continue;
      // The body on its own, so string padding counts from the body's start.
      ChunkBuilder b;
      BlueprintWriter_WriteBody(b, version, names, SeedBlueprints());
      std::vector<uint8_t> seed{uint8_t(names ? 1 : 0)};
      seed.insert(seed.end(), b.Bytes().begin(), b.Bytes().end());
      seeds.push_back(std::move(seed));
    }
  }
  return seeds;
}

std::vector<std::vector<uint8_t>> CurveWriter_FuzzSeeds() {
  std::vector<std::vector<uint8_t>> seeds;
  for (uint32_t components = 1; components <= 4; ++components) {
    for (uint32_t header : {2u, 10000u, 10001u, 10002u}) {
      CurveWriterRecord r;
      r.components = components;
      r.header = header;
      // The header 2 is itself the key count, so it must match the 2 keys given here.
      const uint32_t keys = header == 10002 ? 0 : 2;
      for (uint32_t i = 0; i < keys * (components + 1); ++i) r.keys.push_back(float(i));
      for (uint32_t i = 0; i < 3 * components; ++i) r.samples.push_back(float(i) * 0.25f);
      ChunkBuilder b;
      CurveWriter_Write(b, r);
      std::vector<uint8_t> seed{uint8_t(components - 1)};
      seed.insert(seed.end(), b.Bytes().begin(), b.Bytes().end());
      seeds.push_back(std::move(seed));
    }
  }
  return seeds;
}
