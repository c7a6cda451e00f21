// Cutscene chunks on a ChunkBuilder.
#include "tools/cutscene_chunk_writer.h"

#include <cstring>

#include "foundation/text/name_hash.h"
#include "tools/chunk_builder.h"
#include "tools/message_script_writer.h"

namespace {
// A negative override means "store the real count". Zero and above replace only the stored number:
// an override of 5 on a list of two items writes 5 and then still just the two items.
uint32_t Count(int64_t override, size_t actual) { return override >= 0 ? uint32_t(override) : uint32_t(actual); }

// Stores the count, the hint and then index and text pairs. The indices are written as given,
// neither sorted nor checked for duplicates.
void List(ChunkBuilder& b, const CutsceneListDesc& l) {
  b.U32(Count(l.countOverride, l.items.size())).U32(l.hint);
  for (const auto& [index, text] : l.items) b.U32(index).String(text.c_str());
}

// Writes the actor's own chunk, then its tracks. Types 0 and 2 each add a block of fields; any
// other type stores the shared fields alone.
void Actor(ChunkBuilder& b, const CutsceneActorDesc& a) {
  b.Begin("CTAC", a.version, 0, {a.type, Count(a.trackCountOverride, a.tracks.size())});
  b.String(a.name.c_str());
  // The order of these fields is the layout's, not the order in which versions added them: version
  // 12 stores faceGuid and flags, and version 14 puts linkedGuid between the two. Sorting the
  // checks by version would shift every later field.
  if (a.version >= 5) b.U32(a.faceGuid);
  if (a.version >= 14) b.U32(a.linkedGuid);
  if (a.version >= 12) b.U32(a.flags);
  if (a.version >= 20) b.U32(0);
  if (a.type == 2) {
    if (a.version >= 19) {
      b.U32(uint32_t(a.models.size()));
      for (int32_t m : a.models) b.I32(m);
    } else {
      // Below version 19 there is room for one model only, so further entries are dropped and an
      // empty list is stored as -1.
      b.I32(a.models.empty() ? -1 : a.models[0]);
    }
    b.I32(a.baseAnim).U32(a.modelFlags).U32(0);
    // Only this block stores the number of bone tracks, so boneTracks belong on actors of type 2.
    b.U32(Count(a.boneTrackCountOverride, a.boneTracks.size())).U32(a.renderFlags);
    // This word exists in versions 11 to 24 only; the default actor version, 26, leaves it out
    // again.
    if (a.version >= 11 && a.version <= 24) b.U32(0);
    if (a.version >= 18) b.U32(a.bodySetHash);
    if (a.version >= 21) b.U32(a.faceSetHash);
  }
  if (a.type == 0) {
    if (a.version >= 12) b.String(a.lookAt.c_str());
    if (a.version >= 13) b.F32(a.fov);
    if (a.version >= 15) {
      b.U32(a.shakeWord);
      // The flags word depends on the value just written, while the six shake floats follow either
      // way.
      if (a.shakeWord > 1) b.U32(a.shakeFlags);
      for (float f : a.shake) b.F32(f);
    }
    // limitY is stored before limitX.
    if (a.version >= 17) b.U32(a.viewFlags).F32(a.limitY).F32(a.limitX);
    if (a.version >= 22) b.F32(a.nearClip).F32(a.farClip);
    if (a.version >= 27) b.F32(a.blendIn);
  }
  b.End();
  // The tracks are chunks of their own after the actor's chunk has ended, not nested in it.
  // Transform tracks come first, then bone tracks, in list order.
  for (const CutsceneTrackDesc& t : a.tracks) CutsceneWriter_Track(b, t);
  for (const CutsceneBoneTrackDesc& t : a.boneTracks) {
    b.Begin("CTAT", t.version, 0, {t.type});
    // The data() of an empty vector may be null, so an empty body skips the call and leaves a
    // chunk with its header word alone.
    if (!t.body.empty()) b.Bytes(t.body.data(), uint32_t(t.body.size()));
    b.End();
  }
}
}  // namespace

// Builds only the event's body; type, time and version are kept beside it and reach the chunk
// header in CutsceneWriter_Write. The leading word is passed by pointer so that a stored zero
// differs from no word at all.
CutsceneEventDesc CutsceneWriter_Event(uint32_t type, float time, uint32_t v, const CutsceneEventCommonDesc& c,
                                       const std::vector<uint8_t>& own, const uint32_t* leadingWord) {
  ChunkBuilder b;
  if (leadingWord) b.U32(*leadingWord);
  b.String(c.target.c_str());
  if (v >= 4) b.I32(-1);
  if (v >= 8) b.String(c.condition.c_str()).U32(c.mask);
  if (v >= 10) b.U32(c.flags);
  if (v >= 11) b.I32(c.option);
  // The counted bytes came with version 9 but sit behind the fields of versions 10 and 11, so this
  // check must stay last. Nothing in the common part changes above version 11: versions 14 and 17
  // write the same fields.
  if (v >= 9) {
    b.U32(Count(c.skippedCountOverride, c.skipped.size()));
    if (!c.skipped.empty()) b.Bytes(c.skipped.data(), uint32_t(c.skipped.size()));
  }
  if (!own.empty()) b.Bytes(own.data(), uint32_t(own.size()));
  CutsceneEventDesc e;
  e.type = type;
  e.time = time;
  e.version = v;
  e.body = b.Take();
  return e;
}

CutsceneEventDesc CutsceneWriter_PlaneProbeEvent(float time, uint32_t v, const CutsceneEventCommonDesc& c,
                                                 const CutscenePlaneProbeEventDesc& d) {
  ChunkBuilder b;
  // Heads the kind's own bytes, which places it directly after the common part;
  // CutsceneWriter_Event does not add this word itself.
  if (v >= 14) b.U32(0);
  b.F32(d.spreadTime).F32(d.scale).F32(d.growTime).U8(d.keep);
  if (d.layout == 1) b.U32(0).U32(0);
  if (d.layout >= 1) b.U32(d.boneA).U32(d.boneB);
  // The layout number travels as the leading word, ahead of the common part, so it comes before
  // the bones whose presence it decides.
  return CutsceneWriter_Event(1001, time, v, c, b.Take(), &d.layout);
}

CutsceneEventDesc CutsceneWriter_ProbeLinkEvent(float time, uint32_t v, const CutsceneEventCommonDesc& c,
                                                const std::string& source) {
  ChunkBuilder b;
  if (v >= 14) b.U32(0);
  b.String(source.c_str());
  const uint32_t lead = 0;
  return CutsceneWriter_Event(1002, time, v, c, b.Take(), &lead);
}

// There is nothing to store besides the reserved word, so below version 14 the own bytes are
// empty. The actor concerned is named by the common part's target.
CutsceneEventDesc CutsceneWriter_ProbeUnlinkEvent(float time, uint32_t v, const CutsceneEventCommonDesc& c) {
  ChunkBuilder b;
  if (v >= 14) b.U32(0);
  const uint32_t lead = 0;
  return CutsceneWriter_Event(1003, time, v, c, b.Take(), &lead);
}

// Version 0 stores the bone name alone, versions 1 and 2 add the second name, id and flags, and
// version 3 adds seven offset floats. The kind's own bytes come last, whatever the version.
CutsceneBoneTrackDesc CutsceneWriter_BoneTrack(uint32_t type, uint32_t v, const CutsceneBoneTrackBaseDesc& base,
                                               const std::vector<uint8_t>& own) {
  ChunkBuilder b;
  b.String(base.bone.c_str());
  if (v >= 1) b.String(base.secondName.c_str()).I32(base.id).U32(base.flags);
  if (v >= 3) {
    for (float f : base.offsetRotation) b.F32(f);
    for (float f : base.offsetPosition) b.F32(f);
  }
  if (!own.empty()) b.Bytes(own.data(), uint32_t(own.size()));
  CutsceneBoneTrackDesc t;
  t.type = type;
  t.version = v;
  t.body = b.Take();
  return t;
}

// Both pointers must give three floats. The keys keep their default rotation and zero hold, and t0
// and t1 are stored as passed, with no check of their order.
CutsceneTrackDesc CutsceneWriter_StraightTrack(const float* from3, const float* to3, float t0, float t1) {
  CutsceneTrackDesc t;
  CutsceneKeyDesc a, c;
  for (int i = 0; i < 3; ++i) {
    a.position[i] = from3[i];
    c.position[i] = to3[i];
  }
  a.time = t0;
  c.time = t1;
  // Only the first key is marked, as the one segment of the track starts there.
  a.segmentFlags = 1;
  t.keys = {a, c};
  return t;
}

void CutsceneWriter_Track(ChunkBuilder& b, const CutsceneTrackDesc& t) {
  const uint32_t k = Count(t.keyCountOverride, t.keys.size());
  b.Begin("CTTR", t.version, t.headerFlags, {k});
  // From version 7 the body repeats the version and the key count of the header. Both counts use
  // the same k, so an override changes them together.
  if (t.version >= 7) b.U32(t.version).U32(k);
  b.String(t.name.c_str());
  // Keys are stored field by field, not key by key: all positions, then all times, then all
  // segment flags, with the rotations at the end of the chunk.
  for (const CutsceneKeyDesc& key : t.keys) b.Vec3(key.position[0], key.position[1], key.position[2]);
  for (const CutsceneKeyDesc& key : t.keys) b.F32(key.time);
  for (const CutsceneKeyDesc& key : t.keys) b.U32(key.segmentFlags);
  if (t.version >= 7) {
    const uint32_t h = Count(t.holdCountOverride, t.withHolds ? t.keys.size() : 0);
    b.U32(h);
    // Bounded by both numbers: with four keys, an override of 100 stores 100 and four holds, and
    // an override of 2 stores just two. An override brings holds out even when withHolds is false.
    for (uint32_t i = 0; i < h && i < t.keys.size(); ++i) b.F32(t.keys[i].hold);
  } else if (t.headerFlags & 1u) {
    // Older versions have no hold count. Bit 0 of the header flags alone decides, withHolds is
    // ignored, and every key's hold is written.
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
    // An empty vector stands for a script with nothing in it, which still needs its own encoding
    // from version 23 on; older versions get a single zero word.
    const std::vector<uint8_t> s = c.script.empty() ? MessageScriptWriter_Script(MessageScriptWriterScript{}) : c.script;
    b.Bytes(s.data(), uint32_t(s.size()));
  } else {
    b.U32(0);
  }
  // Present in versions 10 to 15 only, so version 15 has both this word and the start offset
  // further down.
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
  // Events come after all actors and their tracks, in list order; they are not sorted by time.
  for (const CutsceneEventDesc& e : c.events) {
    uint32_t timeWord = 0;
    // The header takes whole words, so the time's bits are copied unchanged. A conversion would
    // cut the fraction off: 0.5 must be stored as 0x3F000000, not as 0.
    std::memcpy(&timeWord, &e.time, 4);
    b.Begin("CTEV", e.version, 0, {e.type, timeWord});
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
  // Each actor is filled in completely before the next emplace_back, which may move the vector's
  // storage and leave the earlier reference dangling.
  CutsceneActorDesc& crate = c.actors.emplace_back();
  crate.name = "Crate";
  const float from[3] = {0, 0, 0}, to[3] = {4, 0, 2};
  CutsceneTrackDesc t = CutsceneWriter_StraightTrack(from, to, 0.0f, 3.0f);
  t.flags = 0x04;
  crate.tracks.push_back(t);
  // A camera that looks at the crate, a guard carrying a list of ids at a
  // bone, and a few events: a cut, a fade in, a field-of-view change and a
  // subtitle.
  CutsceneActorDesc& cam = c.actors.emplace_back();
  cam.type = 0;
  // One above the default version, so that the blend-in is stored too, here with its default of 0.
  cam.version = 27;
  cam.name = "Camera";
  cam.lookAt = "Crate";
  cam.viewFlags = 0x6;
  cam.nearClip = 0.1f;
  cam.farClip = 500.0f;
  const float eye0[3] = {-6, 2, -6}, eye1[3] = {-4, 2, -8};
  cam.tracks.push_back(CutsceneWriter_StraightTrack(eye0, eye1, 0.0f, 3.0f));
  CutsceneActorDesc& guard = c.actors.emplace_back();
  guard.type = 2;
  guard.name = "Guard";
  CutsceneBoneTrackBaseDesc bone;
  bone.bone = "Bip01 R Hand";
  bone.id = 1;
  bone.flags = 1;
  ChunkBuilder ids;
  // The count of 2 must match the number of ids after it.
  ids.I32(0).U32(2).U32(0x1234).U32(0x5678);
  guard.boneTracks.push_back(CutsceneWriter_BoneTrack(7, 3, bone, ids.Take()));
  CutsceneEventCommonDesc atCamera;
  atCamera.target = "Camera";
  c.events.push_back(CutsceneWriter_Event(17, 0.0f, 11, atCamera, {}));
  ChunkBuilder fade, fov, line;
  fade.F32(0).F32(0).F32(0).F32(0.5f).U32(0);
  c.events.push_back(CutsceneWriter_Event(10, 0.0f, 11, CutsceneEventCommonDesc{}, fade.Take()));
  fov.F32(1.0f).F32(0.6f).F32(0.25f).F32(0.25f);
  c.events.push_back(CutsceneWriter_Event(2, 1.0f, 17, atCamera, fov.Take()));
  line.U32(0x51A7E001u).F32(2.0f);
  c.events.push_back(CutsceneWriter_Event(15, 0.5f, 11, CutsceneEventCommonDesc{}, line.Take()));
  // The game's X-ray events: the guard's probe spreads down its arm, a
  // second character's model feeds it for a second, then the link is undone.
  CutsceneActorDesc& medic = c.actors.emplace_back();
  medic.type = 2;
  medic.name = "Medic";
  CutsceneEventCommonDesc atGuard, atMedic;
  atGuard.target = "Guard";
  atMedic.target = "Medic";
  CutscenePlaneProbeEventDesc probe;
  probe.spreadTime = 1.0f;
  probe.growTime = 0.5f;
  // The probe stores bones as name hashes, whereas the bone track above stores its bone name as
  // text.
  probe.boneA = NameHash_Compute("Bip01 R UpperArm");
  probe.boneB = NameHash_Compute("Bip01 R Hand");
  c.events.push_back(CutsceneWriter_PlaneProbeEvent(0.5f, 14, atGuard, probe));
  c.events.push_back(CutsceneWriter_ProbeLinkEvent(1.0f, 14, atMedic, "Guard"));
  c.events.push_back(CutsceneWriter_ProbeUnlinkEvent(2.0f, 14, atMedic));
  return c;
}

namespace {
// One cutscene with a camera, a character with a bone track of every kind
// and an event of every kind, each body as its newest layout writes it.
CutsceneDesc EveryKind() {
  CutsceneDesc c;
  c.name = "kinds";
  c.length = 6.0f;
  c.animNames.items = {{0, "walk"}};
  CutsceneActorDesc& cam = c.actors.emplace_back();
  cam.type = 0;
  cam.version = 27;
  cam.name = "cam";
  // Any value above 1 makes the writer add shakeFlags.
  cam.shakeWord = 2;
  cam.shakeFlags = 1;
  cam.viewFlags = 7;
  cam.limitX = 10.0f;
  cam.limitY = 5.0f;
  cam.blendIn = 1.0f;
  const float a[3] = {0, 1, 0}, b[3] = {3, 1, 3};
  cam.tracks.push_back(CutsceneWriter_StraightTrack(a, b, 0.0f, 4.0f));
  CutsceneActorDesc& hero = c.actors.emplace_back();
  hero.type = 2;
  hero.name = "hero";
  hero.tracks.push_back(CutsceneWriter_StraightTrack(b, a, 0.0f, 4.0f));
  CutsceneBoneTrackBaseDesc base;
  base.bone = "head";
  base.flags = 3;
  ChunkBuilder link, sound, ids;
  link.String("cam");
  sound.U32(0x50D).F32(4.0f).U32(3);
  ids.I32(1).U32(12);
  for (uint32_t i = 0; i < 12; ++i) ids.U32(100 + i);
  // The same base serves every track, with only the id changed in between. That works because each
  // call writes the base into bytes at once.
  base.id = 2;
  hero.boneTracks.push_back(CutsceneWriter_BoneTrack(2, 3, base, link.Take()));
  base.id = 6;
  hero.boneTracks.push_back(CutsceneWriter_BoneTrack(6, 4, base, sound.Take()));
  base.id = 7;
  hero.boneTracks.push_back(CutsceneWriter_BoneTrack(7, 3, base, ids.Take()));
  ChunkBuilder effect;
  effect.U32(0xE1);
  base.id = 5;
  hero.boneTracks.push_back(CutsceneWriter_BoneTrack(5, 3, base, effect.Take()));
  ChunkBuilder model, entity, visibility;
  model.U32(4).I32(0).I32(-1).I32(-1).I32(3).I32(0);
  entity.U32(610);
  visibility.F32(0.5f).F32(0.5f).F32(0.5f).F32(0.25f).U32(1).I32(0);
  base.id = 0;
  hero.boneTracks.push_back(CutsceneWriter_BoneTrack(0, 3, base, model.Take()));
  base.id = 3;
  hero.boneTracks.push_back(CutsceneWriter_BoneTrack(3, 3, base, entity.Take()));
  base.id = 4;
  hero.boneTracks.push_back(CutsceneWriter_BoneTrack(4, 3, base, visibility.Take()));
  CutsceneEventCommonDesc toCam, toHero;
  toCam.target = "cam";
  toHero.target = "hero";
  toHero.skipped = {1, 2, 3};
  const uint32_t zero = 0;
  // With lead set, the body opens with a zero word. Every call gets its own builder, as its bytes
  // are taken here; kinds with nothing of their own, such as 13 and 17, pass an empty one.
  auto add = [&](uint32_t type, float time, uint32_t v, const CutsceneEventCommonDesc& common, ChunkBuilder& own,
                 bool lead) { c.events.push_back(CutsceneWriter_Event(type, time, v, common, own.Take(), lead ? &zero : nullptr)); };
  ChunkBuilder e1, e2, e4, e5, e6, e7, e10, e11, e13, e15, e16, e17, e18, e19, e20, e21, e22, e24, e26, e29, e1000;
  e1.F32(0.5f);
  add(1, 0.1f, 11, CutsceneEventCommonDesc{}, e1, false);
  e2.F32(2.0f).F32(0.5f).F32(0.25f).F32(0.25f);
  add(2, 0.2f, 17, toCam, e2, false);
  e4.U32(0);
  add(4, 0.3f, 11, CutsceneEventCommonDesc{}, e4, false);
  e5.F32(1.0f).I32(0);
  add(5, 5.0f, 11, toHero, e5, false);
  e6.I32(6);
  add(6, 0.4f, 11, toHero, e6, false);
  e7.I32(6);
  add(7, 0.5f, 11, toHero, e7, false);
  e10.F32(1).F32(0.5f).F32(0).F32(1).U32(3);
  add(10, 0.6f, 11, CutsceneEventCommonDesc{}, e10, false);
  e11.I32(2);
  add(11, 0.7f, 11, toHero, e11, false);
  add(13, 0.8f, 11, CutsceneEventCommonDesc{}, e13, false);
  e15.U32(0xABCD).F32(5.0f);
  add(15, 0.9f, 11, CutsceneEventCommonDesc{}, e15, false);
  e16.String("mark");
  add(16, 1.0f, 11, CutsceneEventCommonDesc{}, e16, false);
  add(17, 1.1f, 11, toCam, e17, false);
  e18.String("hero");
  add(18, 1.2f, 11, toCam, e18, false);
  e19.U32(2).I32(6).U32(1).I32(7).U32(3);
  add(19, 1.3f, 11, toHero, e19, false);
  add(20, 1.4f, 11, toHero, e20, false);
  add(21, 1.5f, 11, toHero, e21, false);
  e22.U32(2).U32(1).F32(6).F32(0.2f).F32(0.1f).F32(0.2f).F32(1).F32(0.1f).F32(0.5f);
  add(22, 1.6f, 11, toCam, e22, true);
  e24.F32(20).F32(10).F32(1.0f);
  add(24, 1.7f, 11, toCam, e24, true);
  ChunkBuilder e25;
  e25.U32(0x9A6E).F32(1.0f);
  add(25, 1.75f, 11, CutsceneEventCommonDesc{}, e25, true);
  e26.String("1").U32(0).String("Cutscene.Unknown");
  add(26, 1.8f, 11, CutsceneEventCommonDesc{}, e26, true);
  ChunkBuilder e27, e31;
  e27.F32(1.0f).U8(1);
  for (int i = 0; i < 7; ++i) e27.U32(0x3F000000u);
  e27.U8(1);
  for (int i = 0; i < 5; ++i) e27.F32(0.5f);
  const uint32_t envVersion = 2;
  // Called directly because its leading word is 2, and the helper can only write a zero or none.
  c.events.push_back(CutsceneWriter_Event(27, 1.85f, 11, CutsceneEventCommonDesc{}, e27.Take(), &envVersion));
  e31.U32(0xBEEF);
  add(31, 1.95f, 11, CutsceneEventCommonDesc{}, e31, true);
  ChunkBuilder e23, e30;
  e23.F32(1.0f).U32(10003).U32(1).U32(2).F32(0.5f).F32(1.5f);
  add(23, 1.96f, 11, toHero, e23, true);
  e30.U32(2).U32(0x1234).U32(999);
  add(30, 1.98f, 11, CutsceneEventCommonDesc{}, e30, false);
  ChunkBuilder e32;
  e32.U32(2).U32(1).U32(400).U32(1).U32(2);
  add(32, 1.97f, 11, toHero, e32, true);
  e29.U32(0x1234);
  add(29, 1.9f, 11, CutsceneEventCommonDesc{}, e29, false);
  // The character's animation kinds: a ranged play of "walk", a timed
  // layer of it, the look and a facial animation.
  ChunkBuilder e0, e3, e14, e28;
  e0.U32(0x80000002u).F32(0.2f).I32(0).F32(0.0f).F32(0.5f).F32(0.0f);
  add(0, 0.15f, 14, toHero, e0, false);
  e3.U32(0x2u).F32(0.2f).I32(0).F32(0.0f).F32(0.0f).F32(0.0f).F32(0.5f).F32(1.0f);
  add(3, 0.25f, 14, toHero, e3, false);
  e14.I32(2).F32(0.5f).U32(3);
  add(14, 0.35f, 14, toHero, e14, false);
  e28.U32(0xFACEu).U32(1);
  add(28, 0.45f, 14, toHero, e28, false);
  // A full-screen effect of presets A and B (each one word here).
  ChunkBuilder e33;
  e33.U32(1).F32(1.0f).F32(0.0f).U32(3).U32(0xA0).F32(1.0f).F32(0.25f).F32(0.25f).U32(0xB0);
  add(33, 0.55f, 11, CutsceneEventCommonDesc{}, e33, false);
  e1000.U8(0).U8(0).U8(0).U8(0);
  add(1000, 2.0f, 11, toHero, e1000, true);
  CutscenePlaneProbeEventDesc probe;
  probe.spreadTime = 1.0f;
  probe.growTime = 0.5f;
  probe.boneA = 0xA;
  probe.boneB = 0xB;
  c.events.push_back(CutsceneWriter_PlaneProbeEvent(2.1f, 14, toHero, probe));
  // The source and the target are the same actor, so this link points back at itself.
  c.events.push_back(CutsceneWriter_ProbeLinkEvent(2.2f, 14, toHero, "hero"));
  c.events.push_back(CutsceneWriter_ProbeUnlinkEvent(2.3f, 14, toHero));
  return c;
}
}  // namespace

std::vector<std::vector<uint8_t>> CutsceneWriter_FuzzSeeds() {
  std::vector<std::vector<uint8_t>> seeds;
  seeds.push_back(CutsceneWriter_File(CutsceneWriter_Sample()));
  seeds.push_back(CutsceneWriter_File(EveryKind()));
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
    // A list with a hint and no items: it is stored as a count of 0 followed by 9.
    c.animPaths.hint = 9;
    c.skippedWords = {1, 2};
    CutsceneActorDesc& a = c.actors.emplace_back();
    a.type = 2;
    // Version 10 stores faceGuid and a single model; version 26 stores a model count and the set
    // hashes as well.
    a.version = version >= 24 ? 26 : 10;
    a.models = {0};
    a.baseAnim = 0;
    CutsceneBoneTrackBaseDesc hand;
    hand.bone = "hand";
    ChunkBuilder entity;
    entity.U32(610);
    a.boneTracks.push_back(CutsceneWriter_BoneTrack(3, 1, hand, entity.Take()));
    CutsceneTrackDesc t;
    t.version = version >= 24 ? 7 : 5;
    // Both switches are set because each track version obeys a different one: version 5 looks at
    // the header bit, version 7 at withHolds.
    t.headerFlags = 1;
    t.withHolds = true;
    t.flags = 0x80 | 0x40 | 0x04 | 0x01;
    for (int i = 0; i < 4; ++i) {
      CutsceneKeyDesc k;
      // Gives a zigzag: x runs 0, 3, 6, 9 while z alternates 0, 2, 0, 2, one key per second, with
      // a hold on the second key only.
      k.position[0] = float(i * 3);
      k.position[2] = float((i % 2) * 2);
      k.time = float(i);
      k.hold = i == 1 ? 0.25f : 0.0f;
      t.keys.push_back(k);
    }
    a.tracks.push_back(t);
    // These two bypass CutsceneWriter_Event, so they keep version 1 and an empty body, without
    // even a target string.
    c.events.push_back({1, 0.5f, {}});
    c.events.push_back({8, 1.0f, {}});
    seeds.push_back(CutsceneWriter_File(c));
  }
  return seeds;
}
