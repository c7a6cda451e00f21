/*
 * Writes sound, mixer, dialogue and music records as chunks whose field layout follows a version
 * number. A writer takes a filled description, opens its chunk, puts the fields out in order with
 * version tests adding, dropping or resizing some of them, and closes the chunk. Places in the
 * layout that the description has no value for get fixed fillers, so that the fields after them
 * stay where a reader expects them. The seed builder at the end runs the writers at four steps of
 * versions and returns one complete file per step.
 */
#include "tools/sound_chunk_writer.h"

#include <cstring>

#include "foundation/text/name_hash.h"
#include "tools/blueprint_writer.h"
#include "tools/chunk_builder.h"
#include "tools/effect_chunk_writer.h"
#include "tools/level_chunk_writer.h"

namespace {
// A count of zero or more is stored as given while the elements written stay the same, so a chunk
// can claim 100 entries and hold 2.
uint32_t SoundWriterCount(int64_t stored, size_t real) { return stored >= 0 ? uint32_t(stored) : uint32_t(real); }

// Shared by the mixer's categories and the listed snapshot entries, which keeps their layouts
// alike. The caller has already written flags 0 to 2; this goes on from flag 3.
void SoundWriterCategoryTail(ChunkBuilder& b, uint32_t v, const uint8_t* flags, float reverbSend,
                             float environmentSend) {
  if (v >= 1) b.U8(flags[3]);
  // Before version 13 a send is only a byte for on or off, so 0.25 is stored as 1. The reverb send
  // starts at version 3, the environment send at version 7.
  if (v >= 13) {
    b.F32(reverbSend);
  } else if (v >= 3) {
    b.U8(reverbSend != 0.0f ? 1 : 0);
  }
  if (v >= 3) b.U8(flags[4]);
  if (v >= 4) b.U8(flags[5]).U8(flags[6]);
  if (v == 5) b.U32(0);
  if (v >= 13) {
    b.F32(environmentSend);
  } else if (v >= 7) {
    b.U8(environmentSend != 0.0f ? 1 : 0);
  }
}
}  // namespace

void ReverbPresetWriter_Write(ChunkBuilder& b, const std::vector<ReverbWriterPreset>& presets, int64_t storedCount) {
  b.Begin("RVBP", 0).U32(SoundWriterCount(storedCount, presets.size()));
  for (const ReverbWriterPreset& p : presets) {
    b.String(p.name.c_str());
    for (uint32_t w : p.words) b.U32(w);
  }
  b.End();
}

void SoundSampleWriter_Write(ChunkBuilder& b, const SoundSampleWriter& s) {
  const uint32_t v = s.version;
  b.Begin("SDSM", v).String(s.name.c_str()).U32(s.wordA).String("dropped");
  b.F32(s.factors[0]).F32(s.factors[1]).F32(s.factors[2]).Bool(s.flag1).String("a").String("b");
  if (v >= 1) {
    // The count is followed by two zero words per pair: 2 pairs take 20 bytes with the count.
    b.U32(s.skippedPairs);
    for (uint32_t i = 0; i < s.skippedPairs; ++i) b.U32(0).U32(0);
  }
  if (v >= 2) b.String("c");
  // This byte and the word after it overlap in version 4 alone: version 3 has just the byte,
  // version 5 just the word.
  if (v == 3 || v == 4) b.U8(1);
  if (v >= 4) b.U32(s.wordB);
  if (v == 6) b.Bool(s.flag2);
  b.End();
}

void SoundDefWriter_Write(ChunkBuilder& b, const SoundDefWriter& d) {
  const uint32_t v = d.version;
  b.Begin("SDEV", v).String(d.name.c_str());
  if (v >= 15) b.U32(d.id);
  // The words are numbered from 1, with gaps: 1 to 8 go here, 12 to 17 and 19 to 20 further down,
  // from word 14 on only in newer versions.
  for (uint32_t i = 1; i <= 8; ++i) b.U32(d.words[i]);
  if (v < 19) b.U32(0);
  b.U32(d.kind).U32(d.flags).Bool(d.looped);
  // Version 20 drops this word and has the three mode words near the end of the record instead.
  if (v < 20) b.U32(d.mode);
  b.F32(d.rangeStart).F32(d.rangeEnd);
  b.U32(SoundWriterCount(d.storedMemberCount, d.members.size()));
  for (const auto& m : d.members) b.U32(m.first).U32(m.second);
  // No count marks these words; the kind written earlier is what tells that they follow.
  if (d.kind == 5)
    for (uint32_t w : d.kindWords) b.U32(w);
  b.String(d.category.c_str()).String("x").String("y").U8(0).U8(0).String("z");
  b.F32(d.maxDistance).U32(d.maxVoices);
  if (v < 19) b.U32(0);
  b.U32(d.voiceGroup).String("w").U8(d.byte1).U32(d.words[12]).U32(d.words[13]);
  if (v >= 9) b.U32(d.words[14]);
  if (v >= 10) b.U32(d.words[15]);
  if (v >= 12) b.U32(d.words[16]).U32(d.words[17]);
  if (v >= 13) b.U32(d.stealPolicy);
  if (v >= 14) b.U32(1).String("p").String("q").Zeros(16);
  if (v >= 16) b.U32(d.words[19]).U32(d.words[20]);
  if (v >= 17) {
    b.U32(d.w21);
    // The second word is there only when the first is not zero.
    if (d.w21) b.U32(d.w22);
  }
  // Flags bit 7 in the layout of the version (old bit 8 moves to bit 7).
  const bool curve = v >= 20 ? (d.flags & 0x80u) != 0 : (d.flags & 0x100u) != 0;
  // Flags of 0x100 bring a curve in versions 18 and 19 but none from version 20 on, where 0x80 is
  // needed. Below 18 neither bit adds anything.
  if (v >= 18 && curve) {
    if (v >= 21) {
      // Without points of its own the definition falls back on its eight curve values, placed at 0
      // to 7.
      std::vector<std::pair<float, float>> points = d.curvePoints;
      if (points.empty())
        for (uint32_t i = 0; i < 8; ++i) points.push_back({float(i), d.curve[i]});
      b.U32(0).U32(uint32_t(points.size()));
      for (const auto& p : points) b.U32(0).F32(p.first).F32(p.second).U8(0);
    } else if (!d.curveKeys.empty()) {
      CurveWriterRecord c;
      c.keys = d.curveKeys;
      // Every second key, from the first, becomes a sample: keys 0, 1, 10, 0.5 give the samples 0
      // and 10. The bound on i + 1 skips a last key that has no partner.
      for (size_t i = 0; i + 1 < d.curveKeys.size(); i += 2) c.samples.push_back(d.curveKeys[i]);
      CurveWriter_Write(b, c);
    } else {
      // Here only the first curve value counts, given twice; the rest are used from version 21 on.
      CurveWriter_Write(b, CurveWriter_Table(1, {d.curve[0], d.curve[0]}));
    }
  }
  if (v >= 20) b.U32(d.modeWords[0]).U32(d.modeWords[1]).U32(d.modeWords[2]);
  if (v == 22) b.F32(d.minRetrigger);
  b.End();
}

void SoundMixerWriter_Write(ChunkBuilder& b, const SoundMixerWriter& m) {
  const uint32_t v = m.version;
  b.Begin("SDMX", v).U32(m.word);
  // The same master values go out in a different order in the two branches: 1, 2, 3, 4 becomes 0,
  // 1, 4, 2, 3 with effect blocks, the 0 being the block's version, and stays 1, 2, 3, 4 without
  // them. Below version 9 neither branch writes anything.
  if (m.effectBlocks) {
    // Type 7 (version 0): threshold, output gain, look-ahead, release.
    if (v >= 9) b.U32(0).F32(m.master[0]).F32(m.master[3]).F32(m.master[1]).F32(m.master[2]);
    // Type 4 (version 2): the flag as a byte, then the five floats.
    if (v >= 10) {
      b.U32(2).U8(m.ducking[0] != 0.0f ? 1 : 0);
      for (int i = 1; i < 6; ++i) b.F32(m.ducking[i]);
    }
  } else {
    if (v >= 9)
      for (float f : m.master) b.F32(f);
    if (v >= 10) b.U32(0x676C6F62u);  // the global effect block of the test double: one word
  }
  b.U32(uint32_t(m.categories.size()));
  for (const SoundMixerWriterCategory& c : m.categories) {
    b.String(c.name.c_str()).String(c.parent.c_str());
    for (uint32_t w : c.words) b.U32(w);
    b.U8(c.flags[0]).U8(c.flags[1]).U8(c.flags[2]);
    SoundWriterCategoryTail(b, v, c.flags, c.reverbSend, c.environmentSend);
  }
  b.U32(uint32_t(m.snapshots.size()));
  for (const SoundMixerWriterSnapshot& s : m.snapshots) {
    // A filled list takes precedence and sets the count; the number in entries matters only when
    // the list is empty, and then that many fillers follow.
    b.String(s.name.c_str()).U32(s.word).U32(s.list.empty() ? s.entries : uint32_t(s.list.size()));
    for (uint32_t e = 0; s.list.empty() && e < s.entries; ++e) {
      // The filler repeats, field by field, the layout of a listed entry and its category tail, so
      // a change to either has to be made here as well. The two sends of version 13 are written as
      // raw bits, 0x3F000000 for 0.5 and 0x3E800000 for 0.25.
      b.String("entry").U32(7).U32(8).F32(0.25f).U32(9).U8(1).U8(0).U8(1);
      if (v >= 1) b.U8(1);
      if (v >= 13) {
        b.U32(0x3F000000u);
      } else if (v >= 3) {
        b.U8(0);
      }
      if (v >= 3) b.U8(0);
      if (v >= 4) b.U8(0).U8(1);
      if (v == 5) b.U32(0);
      if (v >= 13) {
        b.U32(0x3E800000u);
      } else if (v >= 7) {
        b.U8(1);
      }
    }
    for (const SoundMixerWriterEntry& e : s.list) {
      // The pause flag sits at index 3, which the tail writes, so it is lost in version 0.
      const uint8_t flags[7] = {0, e.mute, e.solo, e.ignoresPause, 1, 1, 1};
      b.String(e.category.c_str()).U32(NameHash_Compute(e.category.c_str())).F32(e.volume).F32(0.0f).F32(0.0f);
      b.U8(flags[0]).U8(flags[1]).U8(flags[2]);
      SoundWriterCategoryTail(b, v, flags, e.reverbSend, e.environmentSend);
    }
    if (v >= 2) b.U8(s.priority).F32(s.fadeIn).F32(s.fadeOut).F32(s.duration);
    if (v >= 6) b.U32(s.environmentChain);
    if (v == 8) b.U32(0);
    if (v >= 11) b.U8(s.ducking);
  }
  if (v >= 12) b.U32(m.globals[0]).U32(m.globals[1]).U32(m.globals[2]);
  if (v == 14) b.U32(m.globals[3]);
  b.End();
}

void PhononWriter_Write(ChunkBuilder& b, uint32_t v, uint32_t headerFlags, const std::vector<PhononWriter>& list,
                        int64_t storedCount) {
  b.Begin("SDPH", v, headerFlags).U32(SoundWriterCount(storedCount, list.size()));
  for (const PhononWriter& e : list) {
    b.U32(e.guid).U32(e.soundId);
    // From version 4 the flags are one word. Older versions spread them over the record as single
    // bytes: 0x1F gives 1 after the position, then 1, 1, 0, 1, 1 after the extents, and 0 on
    // either side of the trigger radius. Bits 6 and 7 have no byte there.
    if (v >= 4) b.U32(e.flags);
    for (float f : e.position) b.F32(f);
    if (v < 4) b.U8((e.flags >> 4) & 1);
    for (float f : e.orientation) b.F32(f);
    b.F32(e.minDistance).F32(e.maxDistance);
    for (float f : e.innerExtents) b.F32(f);
    for (float f : e.outerExtents) b.F32(f);
    if (v < 4)
      for (uint32_t bit : {0u, 1u, 5u, 2u, 3u}) b.U8((e.flags >> bit) & 1);
    if (v >= 2) {
      b.U32(e.volumeWord);
    } else {
      // Versions 0 and 1 have six floats in place of the volume word, and version 1 adds four
      // words, the last of them the bits of 1.0.
      for (int i = 0; i < 6; ++i) b.F32(float(i));
      if (v == 1) b.U32(0).U32(0).U32(0).U32(0x3F800000u);
    }
    if (v < 4) b.U8((e.flags >> 8) & 1);
    b.F32(e.triggerRadius);
    if (v < 4) b.U8((e.flags >> 9) & 1);
    for (float f : e.triggerBox) b.F32(f);
    if (v >= 4) b.F32(e.keepRange);
    // The bit stands in the chunk header, so the editor fields are added to all entries or to
    // none.
    if (headerFlags & 1u) {
      b.Zeros(8).String("editor");
      if (v >= 3) b.U32(0);
    }
    if (v >= 5) b.U32(0);
    if (v >= 6) b.F32(e.zoneFalloff);
    if (v == 7) b.F32(e.repeatInterval);
  }
  b.End();
}

// ---- dialogue and music ----------------------------------------------------------

void DialogueEventWriter_Write(ChunkBuilder& b, const DialogueEventWriter& e) {
  const uint32_t v = e.version;
  b.Begin("DLEV", v).String(e.name.c_str()).U32(e.kind).U32(e.word2).U8(e.byte1).U8(e.byte2).Bool(e.flag);
  if (v >= 1 && v <= 6) {
    b.U32(e.scripts);
    for (uint32_t i = 0; i < e.scripts; ++i) b.U32(i).String("script").U32(0x73637269u);
    b.U32(0);
    if (v >= 4) b.U32(0);
  }
  b.U32(SoundWriterCount(e.storedLineCount, e.lines.size()));
  for (uint32_t id : e.lines) {
    b.U32(id);
    // The zero words around a line depend on the version: one in version 0, two in version 1,
    // three in versions 2 to 6, one in version 7 and none from 8 on.
    if (v < 8) b.U32(0);
    b.F32(0.5f).U8(3);
    if (v >= 1 && v <= 6) b.U32(0);
    if (v >= 2 && v <= 6) b.U32(0);
    if (v >= 3) b.String("ref");
  }
  b.String("dropped");
  if (v >= 6) b.U32(e.soundId);
  if (v == 9) b.U32(e.word3).U32(e.word4);
  b.End();
}

void DialogueSettingsWriter_Write(ChunkBuilder& b, const DialogueSettingsWriter& s) {
  b.Begin("DLET", s.version).String(s.name.c_str()).String(s.second.c_str());
  // Version 2 has ten words and the others seven, starting at index 1.
  for (uint32_t w = 1; w <= (s.version == 2 ? 10u : 7u); ++w) b.U32(s.words[w]);
  b.End();
}

void DialogueSettingsLegacyWriter_Write(ChunkBuilder& b, const DialogueSettingsWriter& s) {
  const uint32_t v = s.version;
  b.Begin("DLLT", v).String(s.name.c_str());
  // Three layouts share this tag. Version 8 and up keeps neither the second string nor the words,
  // version 7 has a fixed layout, and the older ones grow field by field.
  if (v >= 8) {
    b.Bool(s.first).U16(0).U16(0).U16(0);
    if (v == 9) b.Bool(s.secondFlag);
  } else if (v == 7) {
    b.String(s.second.c_str());
    for (uint32_t w = 1; w <= 6; ++w) b.U32(s.words[w]);
    b.U16(0).U16(0).Bool(s.first).U16(0).U16(0).U32(s.words[7]).U16(0);
  } else {
    b.String(s.second.c_str());
    for (uint32_t w = 1; w <= 4; ++w) b.U32(s.words[w]);
    b.U8(s.bits[0]).U8(s.bits[1]);
    if (v >= 1) b.U8(s.bits[2]);
    if (v >= 3) b.U32(s.words[6]);
    b.U16(0).U16(0);
    if (v >= 2) b.Bool(s.first);
    if (v >= 4) b.U16(0).U16(0);
    if (v >= 5) b.U32(s.words[7]);
    if (v == 6) b.U16(0);
  }
  b.End();
}

void DialogueLineWriter_Write(ChunkBuilder& b, const DialogueLineWriter& l) {
  const uint32_t v = l.version;
  b.Begin("DLLN", v).String(l.name.c_str()).U32(l.word1).U32(l.soundId).U32(l.waveId);
  // Newer fields come before older ones here: the flag of version 4, then the words added in
  // versions 3, 1 and 2.
  if (v == 4) b.Bool(l.flag);
  if (v >= 3) b.U32(l.word3);
  if (v >= 1) b.U32(l.word4);
  if (v >= 2) b.U32(l.word5);
  // The length counts 16-bit units, and no terminator follows: "abc" is stored as 3 and six bytes.
  b.U32(SoundWriterCount(l.storedLength, l.subtitle.size()));
  for (char16_t c : l.subtitle) b.U16(uint16_t(c));
  b.End();
}

void MusicStateWriter_Write(ChunkBuilder& b, const MusicStateWriter& s) {
  const uint32_t a = s.version;
  // This opens no chunk: the state is a record inside the music chunk, with a version of its own
  // that need not match the chunk's.
  b.U32(a).String(s.name.c_str()).U32(uint32_t(s.layers.size()));
  for (const std::string& l : s.layers) b.String(l.c_str());
  b.U32(s.words[1]).U32(s.words[2]).U32(s.words[5]);
  // Up to version 8 the place is kept but the word's value is not written.
  b.U32(a <= 8 ? 0 : s.words[6]);
  b.U32(s.words[7]);
  if (a >= 2 && a <= 7) b.U8(0);
  if (a >= 3 && a <= 5) b.U8(0);
  if (a >= 4) b.U32(1).String("a").String("b").Zeros(16);
  if (a >= 5) b.U32(s.words[3]).U32(s.words[4]);
  if (a == 5) b.U8(0);
  if (a >= 6)
    for (uint32_t m : s.modes) b.U32(m);
  if (a >= 7) b.Bool(s.flag);
  if (a >= 10) b.U32(s.nameHashWord);
  // One volume per layer with no count before them: three layers with the single volume 0.5 give
  // 0.5, 0, 0, and volumes beyond the layers are dropped.
  if (a >= 11)
    for (size_t i = 0; i < s.layers.size(); ++i) b.F32(i < s.volumes.size() ? s.volumes[i] : 0.0f);
}

void MusicWriter_Write(ChunkBuilder& b, const char* tag4, const MusicWriter& m) {
  const bool graphs = std::strcmp(tag4, "DYMC") == 0;
  b.Begin(tag4, m.version);
  // From version 2 on only DYMC still carries the name list.
  if (graphs || m.version <= 1) {
    b.U32(uint32_t(m.names.size()));
    for (const std::string& n : m.names) b.String(n.c_str());
  }
  b.U32(uint32_t(m.states.size()));
  for (const MusicStateWriter& s : m.states) MusicStateWriter_Write(b, s);
  // Ready-made cue records replace the plain cue count; without them each cue is one filler word.
  if (!m.cueRecords.empty()) {
    b.U32(uint32_t(m.cueRecords.size()));
    for (const std::vector<uint8_t>& c : m.cueRecords) b.Bytes(c.data(), uint32_t(c.size()));
  } else {
    b.U32(m.cues);
    for (uint32_t i = 0; i < m.cues; ++i) b.U32(0x63756531u);
  }
  if (graphs && m.version >= 2 && !m.graphRecords.empty()) {
    b.U32(uint32_t(m.graphRecords.size()));
    // The zero after the id has the same meaning as in the plain graphs below: a body and a name
    // follow.
    for (const auto& g : m.graphRecords) b.U32(g.first).U32(0).Bytes(g.second.data(), uint32_t(g.second.size())).String("graph");
  } else if (graphs && m.version >= 2) {
    b.U32(uint32_t(m.graphs.size()));
    for (const auto& g : m.graphs) {
      b.U32(g.first).U32(g.second);
      // A graph with a second word other than zero ends there. Of {1, 0} and {2, 1} only the first
      // has a body.
      if (g.second == 0) b.U32(0x67726170u).String("graph");
    }
  }
  b.End();
}

std::vector<std::vector<uint8_t>> SoundChunkWriter_FuzzSeeds() {
  std::vector<std::vector<uint8_t>> seeds;
  for (uint32_t step = 0; step < 4; ++step) {
    ChunkBuilder b;
    b.FileHeader();
    ReverbPresetWriter_Write(b, {{"hall", {1, 2, 3}}, {"room", {}}});
    SoundSampleWriter s;
    s.version = step * 2;
    s.skippedPairs = step;
    SoundSampleWriter_Write(b, s);
    SoundDefWriter d;
    // The steps give versions 8, 12, 16 and 22. None of them writes a curve: the even steps have
    // the flag bits but are older than 18, and the odd ones have neither bit. The definition after
    // this one brings the curve.
    d.version = 8 + step * 4 + (step == 3 ? 2 : 0);
    d.id = 77;
    d.flags = step & 1 ? 0x0645 : 0x1C0;
    d.members = {{1, 0}, {2, 1}};
    d.kind = step == 2 ? 5 : 1;
    SoundDefWriter_Write(b, d);
    // A sound curve (version 21) of more points than a curve keeps.
    SoundDefWriter curved;
    curved.version = 21;
    curved.id = 78 + step;
    curved.flags = 0x80;
    // The steps give 6, 10, 14 and 18 points.
    for (uint32_t i = 0; i < 6 + step * 4; ++i) curved.curvePoints.push_back({float(i), 1.0f / float(i + 1)});
    SoundDefWriter_Write(b, curved);
    // Effect chains: every block type in its written version, then a
    // duplicate name and (in the last seed) an unknown type.
    b.Begin("ADSP", 1).U32(step == 3 ? 3 : 2);
    b.String("chain").U32(8);
    const uint32_t versions[8] = {3, 1, 2, 1, 2, 1, 0, 0};
    const uint32_t floats[8] = {6, 2, 4, 5, 5, 4, 26, 4};
    for (uint32_t t = 0; t < 8; ++t) {
      b.U32(t).U32(t == 0 ? step : versions[t]);
      // Type 0 takes its version from the step, not from the table, and in versions 0 and 1 its
      // body is 21 zero bytes and two words in place of the floats.
      if (t == 0 && step <= 1) {
        for (int i = 0; i < 21; ++i) b.U8(0);
        b.U32(1).U32(0);
        continue;
      }
      if (t == 1) b.U32(1);
      if (t == 4) b.U8(1);
      for (uint32_t f = 0; f < floats[t]; ++f) b.F32(0.5f);
    }
    b.String("chain").U32(1).U32(7).U32(0).F32(1).F32(2).F32(3).F32(4);
    // The unknown type has no body, and it closes the chunk, so nothing after it in the chunk
    // depends on its size.
    if (step == 3) b.String("broken").U32(1).U32(9);
    b.End();
    SoundMixerWriter m;
    // Versions 0, 4, 8 and 14, the last being the one with a fourth global word.
    m.version = step * 4 + (step == 3 ? 2 : 0);
    m.categories = {{"code_master", "", {1, 2, 3}, {}, 0, 0}, {"music", "code_master", {}, {}, 0, 0}};
    SoundMixerWriterSnapshot snap;
    snap.word = 1;
    snap.entries = 2;
    m.snapshots = {snap};
    SoundMixerWriter_Write(b, m);
    PhononWriter e;
    e.guid = 5;
    e.flags = 0x1F;
    // Versions 1, 3, 5 and 7; the editor fields come with versions 3 and 7.
    PhononWriter_Write(b, step * 2 + 1, step & 1, {e, e});
    DialogueEventWriter ev;
    ev.version = step * 3;
    ev.kind = 3;
    ev.lines = {1, 2};
    DialogueEventWriter_Write(b, ev);
    DialogueSettingsWriter st;
    st.version = step % 3;
    DialogueSettingsWriter_Write(b, st);
    st.version = step * 3;
    DialogueSettingsLegacyWriter_Write(b, st);
    DialogueLineWriter l;
    l.version = step;
    l.subtitle = u"abc";
    DialogueLineWriter_Write(b, l);
    MusicWriter mu;
    mu.version = step;
    mu.names = {"a", "b", "c", "d"};
    MusicStateWriter ms;
    ms.version = 1 + step * 3;
    ms.layers = {"l1", "l2"};
    mu.states = {ms};
    mu.cues = 1;
    mu.graphs = {{1, 0}, {2, 1}};
    // The same description goes out under both tags; only the second gets the graphs, and only
    // from step 2 on.
    MusicWriter_Write(b, "DYMU", mu);
    MusicWriter_Write(b, "DYMC", mu);
    SoundZonesWriter z;
    z.version = step * 4 + 2;
    z.zones.resize(2);
    z.zones[0].flags = 4;
    SoundZonesWriter_Write(b, z);
    SoundStreamsWriter_Write(b, step % 3, step == 2, {{"s", true, 8, 0}, {"t", false, 0, 8}});
    TextureAnimWriter_Write(b, step, "anim", {{1.0f, 0, {{1, 2, 3, 4, 5}}}});
    WpsgWriter_Write(b, step, 7);
    WeatherWriter w;
    w.version = 5 + step * 4;
    w.oldWords[0] = 1;
    w.list10 = {1};
    w.list11 = {2, 3};
    w.zones = {WeatherWriterZone()};
    WeatherWriter_Write(b, w);
    b.EndMarker();
    seeds.push_back(b.Take());
  }
  return seeds;
}
