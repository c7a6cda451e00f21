/*
 * Builds the bodies of the sound, music and movie classes and one state payload, each function
 * returning a fresh byte buffer. Shared trigger, polled and entity blocks come from other writers
 * and are joined to the class's own fields. Where the version word stands differs by class: some
 * put it ahead of the shared block and some behind it, so the order of the calls must be kept. The
 * seed functions pair bodies with class ids across versions, and add some whose counts or length
 * do not fit their contents.
 */
#include "tools/presentation_class_writer.h"

#include <cstring>

#include "tools/dialogue_controller_writer.h"

namespace {
void PresentationU32(std::vector<uint8_t>& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(uint8_t(v >> (8 * i)));
}
// Copies the bit pattern, so the stored float is exact.
void PresentationF32(std::vector<uint8_t>& out, float f) {
  uint32_t v;
  std::memcpy(&v, &f, 4);
  PresentationU32(out, v);
}
// The stream's string form: the characters, a NUL, zeros to a multiple of 4.
void PresentationString(std::vector<uint8_t>& out, const std::string& s) {
  // The padding counts from the start of the string, not of the buffer. "abc" takes 4 bytes and
  // "abcd" takes 8, since the NUL needs room; an empty string takes 4.
  out.insert(out.end(), s.begin(), s.end());
  out.resize(out.size() + ((s.size() + 4) & ~size_t(3)) - s.size(), 0);
}
}  // namespace

std::vector<uint8_t> PresentationWriter_SoundController(const PresentationWriterSoundController& s) {
  std::vector<uint8_t> out;
  // The trigger block comes before the version here, unlike in the movie controller and speaker.
  EngineClassWriter_TriggerBlock(out, s.trigger);
  PresentationU32(out, s.version);
  PresentationU32(out, s.phononGuid);
  if (s.version >= 1)
    for (float f : s.position) PresentationF32(out, f);
  return out;
}

std::vector<uint8_t> PresentationWriter_SoundControllerState(uint8_t own, uint8_t inherited, uint32_t phononGuid,
                                                             const float position[3]) {
  // The GUID follows the two bytes with no padding, at offset 2, and the position starts at offset
  // 6.
  std::vector<uint8_t> out = {own, inherited};
  PresentationU32(out, phononGuid);
  for (int k = 0; k < 3; ++k) PresentationF32(out, position[k]);
  return out;
}

std::vector<uint8_t> PresentationWriter_MusicTrigger(const PresentationWriterMusicTrigger& m) {
  std::vector<uint8_t> out;
  EngineClassWriter_PolledBlock(out, m.polled);
  PresentationU32(out, m.version);
  PresentationU32(out, m.musicId);
  if (m.version > 2) PresentationU32(out, m.mode);
  return out;
}

std::vector<uint8_t> PresentationWriter_FmvTrigger(const PresentationWriterFmvTrigger& f) {
  std::vector<uint8_t> out;
  EngineClassWriter_PolledBlock(out, f.polled);
  PresentationU32(out, f.version);
  // Version 0 has its flag word before the name and ends after it; scaling, skip, loop and the
  // later fields are not stored. With autoPlay set the word is 0x100.
  if (f.version == 0) {
    PresentationU32(out, f.autoPlay ? 0x100u : 0u);
    PresentationString(out, f.name);
    return out;
  }
  PresentationString(out, f.name);
  PresentationU32(out, f.scaling);
  out.push_back(f.skip);
  out.push_back(f.autoPlay);
  // played sits between autoPlay and loop, so loop is the third byte in version 1 and the fourth
  // from version 2 on.
  if (f.version >= 2) out.push_back(f.played);
  out.push_back(f.loop);
  if (f.version >= 3) {
    PresentationU32(out, f.playerOption);
    PresentationU32(out, f.mixSnapshot);
  }
  return out;
}

std::vector<uint8_t> PresentationWriter_BackgroundSound(const PresentationWriterBackgroundSound& b) {
  std::vector<uint8_t> out;
  PresentationU32(out, 0);
  const std::vector<uint8_t> base = EntityBaseWriter_Block(b.base);
  out.insert(out.end(), base.begin(), base.end());
  PresentationU32(out, b.soundId);
  return out;
}

std::vector<uint8_t> PresentationWriter_FmvController(const PresentationWriterFmvController& c) {
  std::vector<uint8_t> out;
  // The version is signed: -1 is stored as 0xFFFFFFFF, and the body then ends after the trigger
  // block.
  PresentationU32(out, uint32_t(c.version));
  EngineClassWriter_TriggerBlock(out, c.trigger);
  if (c.version < 0) return out;
  PresentationU32(out, c.playMode);
  PresentationString(out, c.name);
  if (c.version >= 1) {
    // An override replaces the count alone; the GUIDs written are still those in the list.
    PresentationU32(out, c.countOverride >= 0 ? uint32_t(c.countOverride) : uint32_t(c.speakers.size()));
    for (uint32_t g : c.speakers) PresentationU32(out, g);
  }
  if (c.version >= 2) PresentationF32(out, c.startValue);
  if (c.version >= 3) {
    PresentationU32(out, c.soundCategory);
    PresentationU32(out, c.mixSnapshot);
  }
  return out;
}

std::vector<uint8_t> PresentationWriter_FmvSpeaker(const PresentationWriterFmvSpeaker& s) {
  std::vector<uint8_t> out;
  PresentationU32(out, uint32_t(s.version));
  EngineClassWriter_TriggerBlock(out, s.trigger);
  PresentationU32(out, 0);
  for (float f : s.position) PresentationF32(out, f);
  for (float f : s.rotation) PresentationF32(out, f);
  // A negative version ends the body after the position and rotation, before the two values.
  if (s.version < 0) return out;
  PresentationF32(out, s.valueA);
  PresentationF32(out, s.valueB);
  if (s.version >= 1) {
    PresentationU32(out, uint32_t(s.controllers.size()));
    for (uint32_t g : s.controllers) PresentationU32(out, g);
  }
  return out;
}

std::vector<std::pair<uint16_t, std::vector<uint8_t>>> PresentationWriter_BodySeeds() {
  std::vector<std::pair<uint16_t, std::vector<uint8_t>>> seeds;
  // Covers the short form at -1 and each step at which a field is added.
  for (int32_t v : {-1, 0, 1, 2, 3}) {
    PresentationWriterFmvController c;
    c.version = v;
    c.name = "screens\\news";
    c.speakers = {7100, 999, 7101};
    c.startValue = 2.0f;
    seeds.push_back({86, PresentationWriter_FmvController(c)});
  }
  PresentationWriterFmvController hostile;
  // No speakers follow this count. At 4 bytes each it would need 2^32 bytes, a size that wraps to
  // 0 in 32 bits.
  hostile.countOverride = 0x40000000;
  seeds.push_back({86, PresentationWriter_FmvController(hostile)});
  for (int32_t v : {0, 1}) {
    PresentationWriterFmvSpeaker s;
    s.version = v;
    s.controllers = {7000, 999};
    seeds.push_back({88, PresentationWriter_FmvSpeaker(s)});
  }
  for (uint32_t v : {0u, 1u}) {
    PresentationWriterSoundController s;
    s.version = v;
    s.phononGuid = 4100;
    s.position[0] = 2.0f;
    seeds.push_back({14, PresentationWriter_SoundController(s)});
  }
  // The two versions on either side of the mode field: version 2 drops the mode set below, version
  // 3 stores it.
  for (uint32_t v : {2u, 3u}) {
    PresentationWriterMusicTrigger m;
    m.version = v;
    m.musicId = 77;
    m.mode = 1;
    seeds.push_back({84, PresentationWriter_MusicTrigger(m)});
  }
  for (uint32_t v : {0u, 1u, 2u, 3u}) {
    PresentationWriterFmvTrigger f;
    f.version = v;
    f.name = "movies\\intro";
    f.autoPlay = 1;
    f.mixSnapshot = 0x1234u;
    seeds.push_back({28, PresentationWriter_FmvTrigger(f)});
  }
  for (uint32_t v : {1u, 2u}) {
    DialogueWriterController d;
    d.version = v;
    d.dialogueId = 70;
    DialogueWriterLine line;
    line.lineId = 501;
    d.lines = {line, line};
    // The two lines differ in their version, so one body mixes both.
    d.lines[1].version = 1;
    d.cast = {{1, 9001}};
    d.lastPlayTime = -2.0f;
    seeds.push_back({85, DialogueWriter_Controller(d)});
  }
  // An oversized line count again, this time with an empty line list.
  DialogueWriterController hostileLines;
  hostileLines.lineCountOverride = 0x40000000;
  seeds.push_back({85, DialogueWriter_Controller(hostileLines)});
  PresentationWriterBackgroundSound b;
  b.soundId = 12;
  seeds.push_back({76, PresentationWriter_BackgroundSound(b)});
  return seeds;
}

std::vector<std::pair<uint16_t, std::vector<uint8_t>>> PresentationWriter_StateSeeds() {
  const float at[3] = {1.0f, 2.0f, 3.0f};
  std::vector<std::pair<uint16_t, std::vector<uint8_t>>> seeds;
  seeds.push_back({14, PresentationWriter_SoundControllerState(1, 1, 4100, at)});
  // The last two bytes are the low half of GUID 4100 (4 + 16 * 256), so the payload breaks off
  // inside that field.
  seeds.push_back({14, {1, 1, 4, 16}});  // shorter than the state
  return seeds;
}
