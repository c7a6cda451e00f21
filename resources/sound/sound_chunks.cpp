/*
 * Turns sound chunks into records for the audio data and the mixer: presets, samples, definitions,
 * the mix setup and placed emitters. Definitions look up samples, other definitions and
 * categories, and emitters look up definitions, so what they refer to has to be loaded first. The
 * chunk version decides which fields are present, and dropped fields are still read to keep the
 * stream in step. The mixer chunk is collected in a local record and moved over under the loader
 * lock once it has been read whole.
 */
#include "resources/sound/sound_chunks.h"

#include <cmath>
#include <cstring>

#include "foundation/streams/chunk_stream.h"
#include "foundation/streams/curve.h"
#include "foundation/text/name_hash.h"
#include "foundation/text/text_util.h"
#include "resources/async_loader.h"
#include "resources/chunk_body.h"
#include "resources/services/audio_service.h"
#include "resources/services/audio_mixer.h"
#include "resources/services/audio_sound_data.h"

namespace {

constexpr uint32_t kSoundStringBytes = 128;
constexpr uint32_t kSoundDefaultCategory = 0xBF8D2A62u;
constexpr uint32_t kSoundMixBase = 0x5C13D641u;
constexpr uint32_t kSoundDefFlags = 0x434u;  // a new definition's flags

bool SoundFlag(ChunkReader* r) { return ChunkBody_U8(r) != 0; }

// The buffer must hold kSoundStringBytes. It keeps the text, which the mixer loader tests after
// the hash is made.
uint32_t SoundNameHash(ChunkReader* r, char* name) {
  ChunkReader_ReadString(r, name, kSoundStringBytes);
  return NameHash_Compute(name);
}

float SoundFloatWord(ChunkReader* r) { return ChunkBody_F32(r); }

// The settings shared by categories and snapshot entries, from flag 4 on.
void SoundReadCategoryTail(ChunkReader* r, uint32_t v, SoundCategorySettings* s) {
  if (v >= 1) s->flags[3] = SoundFlag(r);
  // From version 13 the send is a stored level. Versions 3 to 12 store one byte that becomes 1.0
  // or 0.0, and before that nothing is stored and the initial value stays.
  if (v >= 13) {
    s->reverbSend = SoundFloatWord(r);
  } else if (v >= 3) {
    s->reverbSend = SoundFlag(r) ? 1.0f : 0.0f;
  }
  if (v >= 3) s->flags[4] = SoundFlag(r);
  if (v >= 4) {
    s->flags[5] = SoundFlag(r);
    s->flags[6] = SoundFlag(r);
  }
  // Four bytes that are present in version 5 alone.
  if (v == 5) ChunkBody_Skip(r, 4);
  if (v >= 13) {
    s->environmentSend = SoundFloatWord(r);
  } else if (v >= 7) {
    s->environmentSend = SoundFlag(r) ? 1.0f : 0.0f;
  }
}

// From the fourth flag on this follows the same version steps as SoundReadCategoryTail, with other
// target fields. A change to the stored layout has to be made in both.
void SoundReadMixEntry(ChunkReader* r, uint32_t v, SoundMixEntry* e) {
  ChunkReader_SkipString(r);
  e->categoryWord = ChunkBody_U32(r);
  e->word1 = ChunkBody_U32(r);
  e->value2 = ChunkBody_F32(r);
  e->word3 = ChunkBody_U32(r);
  for (int i = 0; i < 3; ++i) e->flags[i] = SoundFlag(r);
  if (v >= 1) e->flags[3] = SoundFlag(r);
  if (v >= 13) {
    e->value5 = SoundFloatWord(r);
  } else if (v >= 3) {
    e->value5 = SoundFlag(r) ? 1.0f : 0.0f;
  }
  if (v >= 3) e->flags[4] = SoundFlag(r);
  if (v >= 4) {
    e->flags[5] = SoundFlag(r);
    e->flags[6] = SoundFlag(r);
  }
  if (v == 5) ChunkBody_Skip(r, 4);
  if (v >= 13) {
    e->value6 = SoundFloatWord(r);
  } else if (v >= 7) {
    e->value6 = SoundFlag(r) ? 1.0f : 0.0f;
  }
}

bool SoundReadSnapshot(ChunkReader* r, uint32_t v, SoundMixSnapshot* s) {
  char name[kSoundStringBytes];
  s->nameHash = SoundNameHash(r, name);
  s->word = ChunkBody_U32(r);
  uint32_t count = 0;
  // The smallest entry takes 23 bytes: 4 for the string, 16 for the four values and 3 for the
  // flags of version 0.
  if (!ChunkBody_ReadCount(r, 23, &count, "mix entry count larger than the chunk; refused")) return false;
  if (count) {
    s->entries = new SoundMixEntry[count];
    s->entryCount = count;
    for (uint32_t i = 0; i < count; ++i) SoundReadMixEntry(r, v, &s->entries[i]);
  }
  // Fields a version lacks keep the initial values of the snapshot.
  if (v >= 2) {
    s->priority = ChunkBody_U8(r);
    s->fadeIn = ChunkBody_F32(r);
    s->fadeOut = ChunkBody_F32(r);
    s->duration = ChunkBody_F32(r);
  }
  if (v >= 6) s->environmentChain = ChunkBody_U32(r);
  if (v == 8) ChunkBody_Skip(r, 4);
  if (v >= 11) s->ducking = SoundFlag(r);
  return ChunkBody_Ok(r);
}

// The smallest emitter record of each version, to bound the emitter count.
uint32_t SoundPhononMinBytes(uint32_t v) { return v >= 2 ? 4 + 88 : 4 + 88 + 24; }

}  // namespace

// ---- reverb and DSP presets ----------------------------------------------------

bool ReverbPresetChunk_Load(const ChunkHeader& header, ChunkReader* r) {
  if (header.Version() != 0) return false;
  uint32_t count = 0;
  // 48 bytes are 4 for the shortest name and 44 for the eleven words.
  if (!ChunkBody_ReadCount(r, 48, &count, "preset count larger than the chunk; refused")) return false;
  AudioSoundData* audio = AudioSoundData_Get();
  for (uint32_t i = 0; i < count; ++i) {
    char name[kSoundStringBytes];
    ChunkReader_ReadString(r, name, sizeof name);
    uint32_t* words = audio->CreateReverbPreset(name);
    // When no preset is made for the name, its 44 bytes are passed over so that the next preset is
    // read from the right place.
    if (!words) {
      if (!ChunkBody_Skip(r, 44)) return false;
      continue;
    }
    for (uint32_t w = 0; w < 8; ++w) words[w] = ChunkBody_U32(r);
    // Word 8 is not stored in the chunk, so the index jumps from 7 to 9.
    for (uint32_t w = 9; w < 12; ++w) words[w] = ChunkBody_U32(r);
  }
  return ChunkBody_Ok(r);
}

bool DspPresetChunk_Load(const ChunkHeader& header, ChunkReader* r) {
  if (header.Version() != 1) return false;
  AudioSoundData* audio = AudioSoundData_Get();
  if (!audio->Present()) return false;
  uint32_t count = 0;
  if (!ChunkBody_ReadCount(r, 8, &count, "preset count larger than the chunk; refused")) return false;
  for (uint32_t i = 0; i < count; ++i) {
    char name[kSoundStringBytes];
    const uint32_t hash = SoundNameHash(r, name);
    uint32_t blocks = 0;
    if (!ChunkBody_ReadCount(r, 4, &blocks, "block count larger than the chunk; refused")) return false;
    // The service reads the blocks from the stream itself. After a failure the start of the next
    // preset is unknown, so the load ends.
    if (!audio->ReadDspPreset(hash, blocks, r)) return false;
  }
  return ChunkBody_Ok(r);
}

// ---- samples and definitions ------------------------------------------------------

bool SoundSampleChunk_Load(const ChunkHeader& header, ChunkReader* r) {
  // Reads one sample. The name is checked first, so a sample that is already loaded is refused
  // before a record is made.
  const uint32_t v = header.Version();
  if (v > 6) return false;
  AudioSoundData* audio = AudioSoundData_Get();
  char name[kSoundStringBytes];
  const uint32_t hash = SoundNameHash(r, name);
  if (audio->SoundSampleExists(hash)) return false;
  SoundSampleRecord* s = new SoundSampleRecord;
  s->nameHash = hash;
  // A stored zero leaves the initial value of the record in place.
  if (uint32_t a = ChunkBody_U32(r)) s->wordA = a;
  ChunkReader_SkipString(r);
  ChunkBody_F32(r);  // overwritten by the pitch factor when the sample was made
  s->pitchFactor = ChunkBody_F32(r);
  s->volumeFactor = ChunkBody_F32(r);
  s->flag1 = SoundFlag(r);
  ChunkReader_SkipString(r);
  ChunkReader_SkipString(r);
  if (v >= 1) {
    uint32_t n = 0;
    // The product is taken in 64 bits, so a large count cannot wrap to a small skip.
    if (!ChunkBody_ReadCount(r, 8, &n, "block count larger than the chunk; refused") ||
        !ChunkBody_Skip(r, uint64_t(n) * 8)) {
      delete s;
      return false;
    }
  }
  if (v >= 2) ChunkReader_SkipString(r);
  if (v == 3 || v == 4) ChunkBody_Skip(r, 1);
  if (v >= 4) s->wordB = ChunkBody_U32(r);
  if (v == 6) s->flag2 = SoundFlag(r);
  // The record is deleted here after a short read or a refusal; once accepted it belongs to the
  // audio data.
  if (!ChunkBody_Ok(r) || !audio->AddSoundSample(s)) {
    delete s;
    return false;
  }
  return true;
}

bool SoundDefChunk_Load(const ChunkHeader& header, ChunkReader* r) {
  // Reads one sound definition of versions 8 to 22. Versions before 20 store flags and play mode
  // in an older form, which is converted here to the form that later ones store directly.
  const uint32_t v = header.Version();
  if (v < 8 || v > 22) return false;
  AudioSoundData* audio = AudioSoundData_Get();
  char name[kSoundStringBytes];
  const uint32_t hash = SoundNameHash(r, name);
  // Before version 15 there is no stored id and the name hash serves as one.
  const uint32_t id = v >= 15 ? ChunkBody_U32(r) : hash;
  if (!ChunkBody_Ok(r) || audio->SoundDefExists(id)) return false;

  SoundDefRecord* d = new SoundDefRecord;
  struct Owner {
    // Deletes the record on each early return below. The pointer is cleared at the end, once the
    // audio data has accepted it.
    SoundDefRecord* d;
    ~Owner() { delete d; }
  } owner{d};
  d->id = id;
  d->nameHash = hash;
  for (uint32_t w = 1; w <= 8; ++w) d->words[w] = ChunkBody_U32(r);
  if (v < 19) ChunkBody_U32(r);
  const uint32_t kind = ChunkBody_U32(r);
  const uint32_t flags = ChunkBody_U32(r);
  bool oldA = false, oldB = false;
  if (v >= 20) {
    d->flags = flags;
  } else {
    // Stored bits 5 and 9 are taken out for the mode below, and the others close up: 0 to 4 stay,
    // 6 to 8 move to 5 to 7, 10 and 11 move to 8 and 9. For example 0x440 gives 0x20 and 0x100,
    // and with 0x400 from the defaults the result is 0x520.
    oldA = (flags & 0x20u) != 0;
    oldB = (flags & 0x200u) != 0;
    // Bits 10 and up come from the default flags.
    d->flags = (flags & 0x1Fu) | (((flags >> 6) & 7u) << 5) | (((flags >> 10) & 3u) << 8) | (kSoundDefFlags & ~0x3FFu);
  }
  d->looped = SoundFlag(r);
  if (v < 20) {
    // The old mode word is split up: 0 and 4 set flag 0x400, 1 clears it, and 2 and 3 choose mode
    // 1 with the other saved bit. Other values change nothing.
    switch (ChunkBody_U32(r)) {
      case 0:
      case 4:
        d->flags |= 0x400u;
        d->modeWord = 0;
        d->modeValue = oldA;
        break;
      case 1:
        d->flags &= ~0x400u;
        d->modeWord = 0;
        d->modeValue = oldA;
        break;
      case 2:
      case 3:
        d->modeWord = 1;
        d->secondModeValue = oldB;
        break;
      default:
        break;
    }
  }
  d->rangeStart = ChunkBody_F32(r);
  d->rangeEnd = ChunkBody_F32(r);
  // In older definitions of mode 1 the range is at most 0.5 long, measured from its end: 1 to 10
  // becomes 9.5 to 10, while 9.8 to 10 stays.
  if (v < 20 && d->modeWord == 1 && d->rangeEnd - 0.5f > d->rangeStart) d->rangeStart = d->rangeEnd - 0.5f;

  uint32_t members = 0;
  if (!ChunkBody_ReadCount(r, 8, &members, "member count larger than the chunk; refused")) return false;
  if (members) {
    d->members = new SoundDefMember[members];
    for (uint32_t i = 0; i < members; ++i) {
      // Braced values are evaluated from left to right, so the two words are read in stored order.
      SoundDefMember m{ChunkBody_U32(r), ChunkBody_U32(r)};
      const bool found = m.kind != 0 ? audio->SoundDefExists(m.id) : audio->SoundSampleExists(m.id);
      // Members that are not loaded are left out and the others move up: of five stored members
      // with two unknown, three remain. A definition must therefore come after its members.
      if (found) d->members[d->memberCount++] = m;
    }
    // With no member left the array is freed, so a count of zero goes with a null pointer.
    if (d->memberCount == 0) {
      delete[] d->members;
      d->members = nullptr;
    }
  }
  d->kind = kind;
  // Only kind 5 stores these extra words. The kind was read much earlier, but the words stand here
  // in the stream.
  if (d->kind == 5)
    for (uint32_t& w : d->kindWords) w = ChunkBody_U32(r);
  const uint32_t category = SoundNameHash(r, name);
  // The default category leaves the record's own value in place, and a category that is not known
  // becomes 0.
  if (category != kSoundDefaultCategory) d->categoryHash = audio->SoundCategoryExists(category) ? category : 0;
  ChunkReader_SkipString(r);
  ChunkReader_SkipString(r);
  ChunkBody_Skip(r, 2);
  ChunkReader_SkipString(r);
  d->maxDistance = ChunkBody_F32(r);
  d->maxVoices = ChunkBody_U32(r);
  if (v < 19) ChunkBody_U32(r);
  d->voiceGroupKey = ChunkBody_U32(r);
  // A zero key is replaced by the definition's id, so definitions stored without a key do not all
  // end up in one voice group.
  if (d->voiceGroupKey == 0) d->voiceGroupKey = id;
  ChunkReader_SkipString(r);
  d->byte1 = ChunkBody_U8(r);
  d->words[12] = ChunkBody_U32(r);
  d->words[13] = ChunkBody_U32(r);
  if (v >= 9) d->words[14] = ChunkBody_U32(r);
  if (v >= 10) d->words[15] = ChunkBody_U32(r);
  // Versions up to 10 always get flag 0x20, whatever the conversion above produced.
  if (v <= 10) d->flags |= 0x20u;
  if (v >= 12) {
    d->words[16] = ChunkBody_U32(r);
    d->words[17] = ChunkBody_U32(r);
  }
  if (v >= 13) d->stealPolicy = ChunkBody_U32(r);
  if (v >= 14) ChunkReader_SkipNamedBlock(r);
  if (v >= 16) {
    d->words[19] = ChunkBody_U32(r);
    d->words[20] = ChunkBody_U32(r);
  }
  if (v >= 17) {
    const uint32_t w = ChunkBody_U32(r);
    d->words[21] = w;
    d->words[22] = w ? ChunkBody_U32(r) : 0xBF800000u;  // -1.0: the snapshot's own fade
  }
  // This tests the converted flags: in versions 18 and 19 the bit 0x80 was stored as 0x100. Using
  // the raw word would misjudge whether a curve follows.
  if (v >= 18 && (d->flags & 0x80u)) {
    d->hasDistanceCurve = true;
    if (v >= 21) {
      if (!SoundCurve_Load(&d->distanceCurve, r)) return false;
    } else {
      Curve* c = Curve_New();
      if (!c) return false;
      const bool loaded = Curve_Load(c, r);
      // Versions 18 to 20 store a general curve, which is converted with the end of the range, so
      // rangeEnd must be read by now. The temporary curve is deleted whether or not it loaded.
      if (loaded) SoundCurve_FromCurve(&d->distanceCurve, c, d->rangeEnd);
      Curve_Delete(c);
      if (!loaded) return false;
    }
  }
  // From version 20 the mode is stored as it is and replaces the initial values.
  if (v >= 20) {
    d->modeWord = ChunkBody_U32(r);
    d->modeValue = ChunkBody_U32(r);
    d->secondModeValue = ChunkBody_U32(r);
  }
  if (v == 22) d->minRetrigger = ChunkBody_F32(r);
  if (!ChunkBody_Ok(r) || !audio->AddSoundDef(d)) return false;
  owner.d = nullptr;
  return true;
}

// ---- the mixer -----------------------------------------------------------------------

bool SoundMixerChunk_Load(const ChunkHeader& header, ChunkReader* r) {
  const uint32_t v = header.Version();
  if (v > 14) return false;
  AudioMixer* audio = AudioMixer_Get();
  SoundMixerRecord* m = audio->Mixer();
  // The setup is taken once: a mixer that already has categories refuses another chunk.
  if (!m || m->categoryCount != 0) return false;
  // Read whole before the mixer changes: a refused chunk leaves it as it was.
  const uint32_t word = ChunkBody_U32(r);
  float settings[4] = {};
  if (v >= 9 && !audio->ReadMasterEffect(r, settings)) return false;
  if (v >= 10 && !audio->ReadGlobalEffect(r)) return false;

  uint32_t count = 0;
  if (!ChunkBody_ReadCount(r, 23, &count, "category count larger than the chunk; refused")) return false;
  SoundMixerRecord read;
  read.categories = count ? new SoundCategoryRecord[count] : nullptr;
  read.categoryCount = count;
  for (uint32_t i = 0; i < count; ++i) {
    SoundCategoryRecord& c = read.categories[i];
    char name[kSoundStringBytes];
    c.nameHash = SoundNameHash(r, name);
    // This has to come before the parent is read, because the parent's name goes into the same
    // buffer.
    c.codeControlled = String_StartsWith(name, "code_", true);
    c.parentHash = SoundNameHash(r, name);
    // Only categories read earlier are searched, so a parent must be stored before its children.
    // Otherwise the parent hash is kept but the index stays at its initial value.
    for (uint32_t p = 0; p < i; ++p)
      if (read.categories[p].nameHash == c.parentHash) c.parent = int32_t(p);
    for (uint32_t& w : c.settings.words) w = ChunkBody_U32(r);
    for (int f = 0; f < 3; ++f) c.settings.flags[f] = SoundFlag(r);
    SoundReadCategoryTail(r, v, &c.settings);
  }
  uint32_t snapshots = 0;
  if (!ChunkBody_ReadCount(r, 12, &snapshots, "snapshot count larger than the chunk; refused")) return false;
  read.snapshots = snapshots ? new SoundMixSnapshot[snapshots] : nullptr;
  read.snapshotCount = snapshots;
  // The snapshots use the chunk's version for their own fields as well.
  for (uint32_t i = 0; i < snapshots; ++i)
    if (!SoundReadSnapshot(r, v, &read.snapshots[i])) return false;
  uint32_t globals[4] = {};
  if (v >= 12)
    for (int i = 0; i < 3; ++i) globals[i] = ChunkBody_U32(r);
  if (v == 14) globals[3] = ChunkBody_U32(r);
  if (!ChunkBody_Ok(r)) return false;

  // The main thread reads the record under the same lock when it builds it
  // into the mixer.
  LoaderTablesScope tables;
  m->word = word;
  // Before version 9 no master settings are stored; the zeros in the local array must not replace
  // those of the mixer.
  if (v >= 9) {
    std::memcpy(m->master, settings, sizeof m->master);
    m->masterRead = true;
  }
  // Deleting is harmless when there are no arrays yet, since delete[] accepts null.
  delete[] m->categories;
  delete[] m->snapshots;
  m->categories = read.categories;
  m->categoryCount = read.categoryCount;
  m->snapshots = read.snapshots;
  m->snapshotCount = read.snapshotCount;
  // The arrays now belong to the mixer, so the local record must not refer to them any longer.
  read.categories = nullptr;
  read.snapshots = nullptr;
  // Versions 12 and 13 store three of these words and version 14 a fourth; a word that is not
  // stored keeps its value in the mixer.
  if (v >= 12) std::memcpy(m->globalWords, globals, 3 * sizeof(uint32_t));
  if (v == 14) m->globalWords[3] = globals[3];
  audio->ResetMixBase(kSoundMixBase);
  return true;
}

// ---- placed emitters --------------------------------------------------------------------

bool Phonon_Read(PhononRecord* e, ChunkReader* r, uint32_t v, uint32_t headerFlags) {
  // Reads one emitter after its GUID. From version 4 the flags are one word; before that each is a
  // byte of its own, standing between the other fields, and is read where it occurs.
  e->soundId = ChunkBody_U32(r);
  if (e->soundId) e->hasSound = AudioSoundData_Get()->SoundDefExists(e->soundId);
  e->flags = v >= 4 ? ChunkBody_U32(r) : 0;
  for (float& f : e->position) f = ChunkBody_F32(r);
  // The version test comes first so that the byte is taken from the stream only where it is
  // stored.
  if (v < 4 && SoundFlag(r)) e->flags |= kPhononOriented;
  for (float& f : e->orientation) f = ChunkBody_F32(r);
  e->minDistance = ChunkBody_F32(r);
  e->maxDistance = ChunkBody_F32(r);
  for (float& f : e->innerExtents) f = ChunkBody_F32(r);
  for (float& f : e->outerExtents) f = ChunkBody_F32(r);
  if (v < 4) {
    static const uint32_t kOldBits[5] = {kPhononBox, kPhononActiveAtLoad, kPhononRepeat, kPhononZone,
                                         kPhononZoneInverted};
    // The order of the table is the order of the bytes in the stream.
    for (uint32_t bit : kOldBits)
      if (SoundFlag(r)) e->flags |= bit;
  }
  VolumeService* volumes = VolumeService_Get();
  if (v >= 2) {
    e->volume = volumes->Load(r);
    if (!e->volume) return false;
  } else {
    // These versions store a box for every emitter, so its 24 bytes are read even when the zone
    // flag is clear and no volume is made from them.
    float box[6];
    for (float& f : box) f = ChunkBody_F32(r);
    // The words hold the bits of floats; 0x3F800000 is 1.0. Version 0 stores no orientation and
    // uses this one.
    uint32_t orientation[4] = {0, 0, 0, 0x3F800000u};  // no rotation
    if (v == 1)
      for (uint32_t& w : orientation) w = ChunkBody_U32(r);
    if (e->flags & kPhononZone) e->volume = volumes->AddBox(e->volume, box, orientation);
  }
  if (v < 4 && SoundFlag(r)) e->flags |= kPhononTriggerSphere;
  e->triggerRadius = ChunkBody_F32(r);
  if (v < 4 && SoundFlag(r)) e->flags |= kPhononTriggerBox;
  for (float& f : e->triggerBox) f = ChunkBody_F32(r);
  e->keepRange = v >= 4 ? ChunkBody_F32(r) : 0.0f;
  // Bit 0 of the chunk's header flags says that extra data follows for each emitter, which is
  // dropped.
  if (headerFlags & 1u) {
    ChunkBody_Skip(r, 8);
    ChunkReader_SkipString(r);
    if (v >= 3) ChunkBody_Skip(r, 4);
  }
  if (v >= 5) ChunkReader_SkipNamedBlock(r);
  if (v >= 6) e->zoneFalloff = ChunkBody_F32(r);
  e->repeatInterval = v == 7 ? ChunkBody_F32(r) : 0.0f;
  e->loaded = 1;
  e->active = (e->flags & kPhononActiveAtLoad) != 0;
  const float* d = e->outerExtents;
  // For a box the radius is the length of the outer extents as a vector: 3, 4 and 12 give 13.
  // Otherwise it is the maximum distance. All flags must be complete by now.
  e->radius = (e->flags & kPhononBox) ? std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]) : e->maxDistance;
  return ChunkBody_Ok(r);
}

// Gives the volume back to its service. Clearing the pointer makes a second call harmless; the
// record itself is left to the caller.
void PhononTemp_Destruct(PhononRecord* e) {
  if (e->volume) VolumeService_Get()->Destroy(e->volume);
  e->volume = nullptr;
}

bool PhononChunk_Load(const ChunkHeader& header, ChunkReader* r) {
  const uint32_t v = header.Version();
  if (v > 7) return false;
  // Volumes of these versions are in the entity framework's format.
  if (v >= 2 && !VolumeService_Get()->Present()) return false;
  uint32_t count = 0;
  // An emitter takes at least 116 bytes in versions 0 and 1, which store the box, and 92 later. A
  // chunk of 100 emitters in version 2 therefore needs 9200 bytes.
  if (!ChunkBody_ReadCount(r, SoundPhononMinBytes(v), &count, "emitter count larger than the chunk; refused"))
    return false;
  AudioSoundData* audio = AudioSoundData_Get();
  for (uint32_t i = 0; i < count; ++i) {
    PhononRecord* e = new PhononRecord;
    // The GUID is read here because Phonon_Read starts at the sound id.
    e->guid = ChunkBody_U32(r);
    const bool read = Phonon_Read(e, r, v, header.Flags());
    if (!read || !audio->ApplyPhonon(e)) {
      // No placed emitter of that GUID: the record was read into a
      // temporary one, dropped with its volume.
      PhononTemp_Destruct(e);
      delete e;
      // An emitter that finds no match is skipped and the loop goes on, but a failed read ends the
      // load. Emitters applied before it stay applied.
      if (!read) return false;
    }
  }
  return ChunkBody_Ok(r);
}

void SoundChunks_InstallChunkHandlers() {
  // Static for the same reason as the addresses passed on below: the dispatcher uses the handlers
  // after this function has returned.
  static ChunkFunctionHandler reverb(&ReverbPresetChunk_Load);
  static ChunkFunctionHandler dsp(&DspPresetChunk_Load);
  static ChunkFunctionHandler sample(&SoundSampleChunk_Load);
  static ChunkFunctionHandler def(&SoundDefChunk_Load);
  static ChunkFunctionHandler mixer(&SoundMixerChunk_Load);
  static ChunkFunctionHandler phonon(&PhononChunk_Load);
  ChunkDispatcher_Install(ChunkTag("RVBP"), &reverb);
  ChunkDispatcher_Install(ChunkTag("ADSP"), &dsp);
  ChunkDispatcher_Install(ChunkTag("SDSM"), &sample);
  ChunkDispatcher_Install(ChunkTag("SDEV"), &def);
  ChunkDispatcher_Install(ChunkTag("SDMX"), &mixer);
  ChunkDispatcher_Install(ChunkTag("SDPH"), &phonon);
}
