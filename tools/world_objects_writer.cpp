/*
 * Serializes wind affector and ammunition marker records, builds wind settings as a property set,
 * and assembles fuzz inputs. Both records begin with a version word and the shared entity block,
 * followed by their own floats. WorldObjectsWriter_FuzzSeeds puts a selector byte ahead of each
 * body, reusing the marker writers where a full record is needed and appending raw words
 * elsewhere.
 */
#include "tools/world_objects_writer.h"

#include <cstring>

#include "tools/objective_writer.h"
#include "tools/volume_writer.h"

namespace {
// Copies the value's bytes as they lie in memory, so numbers come out in the byte order of the
// machine running the writer.
void WorldAppend(std::vector<uint8_t>* out, const void* p, size_t n) {
  const uint8_t* b = static_cast<const uint8_t*>(p);
  out->insert(out->end(), b, b + n);
}
void WorldAppendU32(std::vector<uint8_t>* out, uint32_t v) { WorldAppend(out, &v, 4); }
void WorldAppendF32(std::vector<uint8_t>* out, float v) { WorldAppend(out, &v, 4); }
}  // namespace

std::vector<uint8_t> WorldObjectsWriter_Wind(const WindAffectorWriterBody& w) {
  std::vector<uint8_t> out;
  WorldAppendU32(&out, w.version);
  const std::vector<uint8_t> block = EntityBaseWriter_Block(w.base);
  out.insert(out.end(), block.begin(), block.end());
  // Any version other than 2 ends after the entity block; version 2 adds 12 bytes.
  if (w.version == 2)
    for (float f : w.direction) WorldAppendF32(&out, f);
  return out;
}

std::vector<uint8_t> WorldObjectsWriter_AmmoMarker(const AmmoMarkerWriterBody& a) {
  std::vector<uint8_t> out;
  WorldAppendU32(&out, a.version);
  const std::vector<uint8_t> block = EntityBaseWriter_Block(a.base);
  out.insert(out.end(), block.begin(), block.end());
  // Unlike the wind direction, the position is written whatever the version.
  for (float f : a.position) WorldAppendF32(&out, f);
  return out;
}

BlueprintWriterProperty WorldObjectsWriter_WindSettings(uint32_t key, const WindSettingsWriter& s) {
  BlueprintWriterProperty p;
  // The property and the set inside it both take the key, so the two stay equal.
  p.key = p.set.key = key;
  const std::pair<uint32_t, float> entries[] = {{0x6F74298Eu, s.base},        {0x04429818u, s.variation},
                                                {0xE5121CF4u, s.gustMaximum}, {0x32FF3D94u, s.gustInterval},
                                                {0xB6135906u, s.gustChance},  {0xFCF461B5u, s.holdMin},
                                                {0x3F2455C7u, s.holdMax}};
  // All seven settings are emitted, including those left at zero, so the set has the same entries
  // in the same order for any input.
  for (const auto& e : entries) p.set.entries.push_back(AttribWriterEntry::Make(e.first, AttribWriterValue::Float(e.second)));
  return p;
}

std::vector<std::vector<uint8_t>> WorldObjectsWriter_FuzzSeeds() {
  std::vector<std::vector<uint8_t>> seeds;
  // Each body is copied behind its selector, so a buffer can be changed after the call without
  // touching the stored seed.
  auto add = [&](uint8_t selector, const std::vector<uint8_t>& body) {
    std::vector<uint8_t> seed{selector};
    seed.insert(seed.end(), body.begin(), body.end());
    seeds.push_back(seed);
  };
  // Wind: an update (0, 0, 10) and a state with gust 15 and key 1.
  std::vector<uint8_t> update, state;
  for (float f : {0.0f, 0.0f, 10.0f}) WorldAppendF32(&update, f);
  for (float f : {15.0f, 0.0f, 0.0f, 10.0f}) WorldAppendF32(&state, f);
  WorldAppendU32(&state, 1);
  add(0, state);
  add(1, state);
  // A visible ghost of character 6002 at (1, 0, 2).
  std::vector<uint8_t> ghost = {1, 0, 0, 0};
  WorldAppendU32(&ghost, 6002);
  // Four floats, 0, 0, 0, 1, come before the position, which is the last three.
  for (float f : {0.0f, 0.0f, 0.0f, 1.0f, 1.0f, 0.0f, 2.0f}) WorldAppendF32(&ghost, f);
  add(2, ghost);
  AmmoMarkerWriterBody ammo;
  // Only x is set; version 0 and the default entity block stay, so the seed is an otherwise plain
  // marker.
  ammo.position[0] = 3.0f;
  add(3, WorldObjectsWriter_AmmoMarker(ammo));
  add(4, update);
  // The objective marker with a sphere, its icon word and type 4.
  ObjectiveMarkerWriterBody marker;
  marker.hasVolume = 1;
  VolumeShapeRecord sphere;
  sphere.type = 2;
  sphere.fields = {0, 0, 0, 4};
  marker.volume.shapes.push_back(sphere);
  // The body writer's output lacks the two trailing words, which are appended by hand: first the
  // icon word, then the type.
  std::vector<uint8_t> record = ObjectiveMarkerWriter_Body(marker);
  WorldAppendU32(&record, 1);
  WorldAppendU32(&record, 4);
  add(5, record);
  const float at[3] = {1, 0, 0};
  // The state shares the record's sphere through a pointer, so marker must stay alive for this
  // call. Only the type word follows it, with no icon word.
  std::vector<uint8_t> markerState = ObjectiveMarkerWriter_State(at, 999, 0, &marker.volume);
  WorldAppendU32(&markerState, 4);
  add(6, markerState);
  return seeds;
}
