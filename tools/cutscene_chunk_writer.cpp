// Cutscene chunks on a ChunkBuilder.
#include "tools/cutscene_chunk_writer.h"

#include <cstring>

#include "tools/chunk_builder.h"
#include "tools/message_script_writer.h"

namespace {
uint32_t Count(int64_t override, size_t actual) { return override >= 0 ? uint32_t(override) : uint32_t(actual); }

void List(ChunkBuilder& b, const CutsceneListDesc& l) {
  b.U32(Count(l.countOverride, l.items.size())).U32(l.hint);
  for (const auto& [index, text] : l.items) b.U32(index).String(text.c_str());
}

void Actor(ChunkBuilder& b, const CutsceneActorDesc& a) {
  b.Begin("CTAC", a.version, 0, {a.type, Count(a.trackCountOverride, a.tracks.size())});
  b.String(a.name.c_str());
  if (a.version >= 5) b.U32(a.faceGuid);
  if (a.version >= 14) b.U32(a.linkedGuid);
  if (a.version >= 12) b.U32(a.flags);
  if (a.version >= 20) b.U32(0);
  if (a.type == 2) {
    if (a.version >= 19) {
      b.U32(uint32_t(a.models.size()));
      for (int32_t m : a.models) b.I32(m);
    } else {
      b.I32(a.models.empty() ? -1 : a.models[0]);
    }
    b.I32(a.baseAnim).U32(a.modelFlags).U32(0);
    b.U32(Count(a.boneTrackCountOverride, a.boneTracks.size())).U32(a.renderFlags);
    if (a.version >= 11 && a.version <= 24) b.U32(0);
    if (a.version >= 18) b.U32(a.bodySetHash);
    if (a.version >= 21) b.U32(a.faceSetHash);
  }
  b.End();
  for (const CutsceneTrackDesc& t : a.tracks) CutsceneWriter_Track(b, t);
  for (const CutsceneBoneTrackDesc& t : a.boneTracks) {
    b.Begin("CTAT", 1, 0, {t.type});
    if (!t.body.empty()) b.Bytes(t.body.data(), uint32_t(t.body.size()));
    b.End();
  }
}
}  // namespace

CutsceneTrackDesc CutsceneWriter_StraightTrack(const float* from3, const float* to3, float t0, float t1) {
  CutsceneTrackDesc t;
  CutsceneKeyDesc a, c;
  for (int i = 0; i < 3; ++i) {
    a.position[i] = from3[i];
    c.position[i] = to3[i];
  }
  a.time = t0;
  c.time = t1;
  a.segmentFlags = 1;
  t.keys = {a, c};
  return t;
}

void CutsceneWriter_Track(ChunkBuilder& b, const CutsceneTrackDesc& t) {
  const uint32_t k = Count(t.keyCountOverride, t.keys.size());
  b.Begin("CTTR", t.version, t.headerFlags, {k});
  if (t.version >= 7) b.U32(t.version).U32(k);
  b.String(t.name.c_str());
  for (const CutsceneKeyDesc& key : t.keys) b.Vec3(key.position[0], key.position[1], key.position[2]);
  for (const CutsceneKeyDesc& key : t.keys) b.F32(key.time);
  for (const CutsceneKeyDesc& key : t.keys) b.U32(key.segmentFlags);
  if (t.version >= 7) {
    const uint32_t h = Count(t.holdCountOverride, t.withHolds ? t.keys.size() : 0);
    b.U32(h);
    for (uint32_t i = 0; i < h && i < t.keys.size(); ++i) b.F32(t.keys[i].hold);
  } else if (t.headerFlags & 1u) {
    for (const CutsceneKeyDesc& key : t.keys) b.F32(key.hold);
  }
  b.U32(t.flags);
  for (const CutsceneKeyDesc& key : t.keys) b.Vec4(key.rotation[0], key.rotation[1], key.rotation[2], key.rotation[3]);
  b.End();
}

void CutsceneWriter_Write(ChunkBuilder& b, const CutsceneDesc& c) {
  b.Begin("CUTS", c.version, 0,
          {Count(c.actorCountOverride, c.actors.size()), Count(c.eventCountOverride, c.events.size()), 0, 0, 0});
  b.String(c.name.c_str());
  if (c.version >= 5) b.U32(c.kind);
  if (c.version >= 6) b.U32(0);
  b.String(c.folder.c_str()).String(c.audio.c_str()).F32(c.length);
  List(b, c.modelNames);
  List(b, c.modelPaths);
  List(b, c.animNames);
  List(b, c.animPaths);
  b.U32(c.flags);
  if (c.version >= 23) {
    const std::vector<uint8_t> s = c.script.empty() ? MessageScriptWriter_Script(MessageScriptWriterScript{}) : c.script;
    b.Bytes(s.data(), uint32_t(s.size()));
  } else {
    b.U32(0);
  }
  if (c.version >= 10 && c.version <= 15) b.U32(0);
  b.U32(Count(c.skippedCountOverride, c.skippedWords.size()));
  for (uint32_t w : c.skippedWords) b.U32(w);
  b.F32(c.volume);
  if (c.version >= 15) b.F32(c.startOffset);
  if (c.version >= 19) b.I32(c.keptWord);
  if (c.version >= 20) b.U32(c.mixSnapshot);
  if (c.version >= 21) b.U32(c.extra);
  if (c.version >= 22) b.U32(0);
  if (c.version >= 24) b.U32(c.subject).U32(0).U32(0);
  b.End();
  for (const CutsceneActorDesc& a : c.actors) Actor(b, a);
  for (const CutsceneEventDesc& e : c.events) {
    uint32_t timeWord = 0;
    std::memcpy(&timeWord, &e.time, 4);
    b.Begin("CTEV", 1, 0, {e.type, timeWord});
    if (!e.body.empty()) b.Bytes(e.body.data(), uint32_t(e.body.size()));
    b.End();
  }
}

std::vector<uint8_t> CutsceneWriter_File(const CutsceneDesc& c) {
  ChunkBuilder b;
  b.FileHeader();
  CutsceneWriter_Write(b, c);
  b.EndMarker();
  return b.Take();
}

CutsceneDesc CutsceneWriter_Sample() {
  CutsceneDesc c;
  c.name = "Sample_Intro";
  c.folder = "Cutscenes\\Sample";
  c.length = 3.0f;
  c.flags = 0x1;  // the length comes from the tracks
  CutsceneActorDesc& crate = c.actors.emplace_back();
  crate.name = "Crate";
  const float from[3] = {0, 0, 0}, to[3] = {4, 0, 2};
  CutsceneTrackDesc t = CutsceneWriter_StraightTrack(from, to, 0.0f, 3.0f);
  t.flags = 0x04;
  crate.tracks.push_back(t);
  return c;
}

std::vector<std::vector<uint8_t>> CutsceneWriter_FuzzSeeds() {
  std::vector<std::vector<uint8_t>> seeds;
  seeds.push_back(CutsceneWriter_File(CutsceneWriter_Sample()));
  // A curved eased track with holds, a character with a bone track, events,
  // names and paths, in an old and the newest layout.
  for (uint32_t version : {4u, 24u}) {
    CutsceneDesc c;
    c.version = version;
    c.name = version == 4 ? "old" : "new";
    c.length = 5.0f;
    c.flags = 0x2 | 0x8000;
    c.modelNames.items = {{0, "soldier"}};
    c.modelPaths.items = {{0, ".//Characters//soldier.ovx"}};
    c.animNames.items = {{0, "walk"}};
    c.animPaths.hint = 9;
    c.skippedWords = {1, 2};
    CutsceneActorDesc& a = c.actors.emplace_back();
    a.type = 2;
    a.version = version >= 24 ? 26 : 10;
    a.models = {0};
    a.baseAnim = 0;
    a.boneTracks.push_back({3, {}});
    CutsceneTrackDesc t;
    t.version = version >= 24 ? 7 : 5;
    t.headerFlags = 1;
    t.withHolds = true;
    t.flags = 0x80 | 0x40 | 0x04 | 0x01;
    for (int i = 0; i < 4; ++i) {
      CutsceneKeyDesc k;
      k.position[0] = float(i * 3);
      k.position[2] = float((i % 2) * 2);
      k.time = float(i);
      k.hold = i == 1 ? 0.25f : 0.0f;
      t.keys.push_back(k);
    }
    a.tracks.push_back(t);
    c.events.push_back({1, 0.5f, {}});
    c.events.push_back({8, 1.0f, {}});
    seeds.push_back(CutsceneWriter_File(c));
  }
  return seeds;
}
