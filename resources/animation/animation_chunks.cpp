/*
 * Reads versioned binary chunks into animations and sound event tables. The version decides which
 * fields the stream holds, and flag bits decide which optional blocks follow. Both animation
 * loaders refuse an id that is already registered, construct an Animation, fill it through a body
 * reader and publish it last; until then the loader owns it and releases it on failure. The shared
 * block readers consume the same ChunkReader in turn, so their call order is the file order. The
 * sound loader attaches its table to an animation or skinned model that is already loaded.
 */
#include "resources/animation/animation_chunks.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "app/console.h"
#include "foundation/containers/resource_registry.h"
#include "foundation/streams/array_stream.h"
#include "resources/animation/animation.h"
#include "resources/chunk_dispatcher.h"
#include "resources/models/model_services.h"
#include "resources/models/skinned_model.h"

namespace {
constexpr uint32_t kAnimNameBytes = 256;

// The product is formed in 64 bits, so a 32-bit count from the file times a small record size
// cannot wrap round and pass the test.
bool AnimChunkFits(ChunkReader* r, uint64_t count, uint64_t size) { return count * size <= ChunkReader_BytesLeft(r); }

// The length is compared while still 64 bits wide; narrowing it first could turn a huge block into
// a short skip.
bool AnimChunkSkip(ChunkReader* r, uint64_t bytes) {
  if (bytes > ChunkReader_BytesLeft(r)) return false;
  return r->Skip(uint32_t(bytes)) == bytes;
}

bool AnimChunkFail(const char* tag, const char* name, const char* why) {
  Console_PrintfNarrow("%s \"%s\": %s, chunk refused", tag, name, why);
  return false;
}

// Events take 12 bytes, or 16 when the fourth word is stored, so 3 events need 36 or 48 bytes.
// Without a stored fourth word each event gets 6. A null array counts as failure only when the
// count is above zero.
bool AnimChunkReadEvents(ChunkReader* r, Animation* a, uint32_t count, bool fourthStored) {
  if (!AnimChunkFits(r, count, fourthStored ? 16 : 12)) return false;
  a->eventCount = count;
  a->events = ModelArray_Alloc<AnimEvent>(count);
  if (count > 0 && !a->events) return false;
  for (uint32_t i = 0; i < count; ++i) {
    AnimEvent& e = a->events[i];
    ChunkReader_ReadI32(r, &e.key);
    ChunkReader_ReadU32(r, &e.words[0]);
    ChunkReader_ReadU32(r, &e.words[1]);
    e.fourth = 6;
    if (fourthStored) ChunkReader_ReadU32(r, &e.fourth);
  }
  return true;
}

// Timed records: which words the version stores.
struct AnimTimedLayout {
  // word1, word3 and word4 each add 4 bytes to a record; or6 adds none and has an effect only
  // together with word3.
  bool word1, word3, word4, or6;
};

// Words 0 and 2 are in every record and come first in the stream, followed by words 1, 3 and 4 as
// far as the layout has them. The record size used for the bounds check must match these reads: 8
// bytes at least, 20 with all three.
bool AnimChunkReadTimed(ChunkReader* r, Animation* a, const AnimTimedLayout& lay) {
  uint32_t count = 0;
  ChunkReader_ReadU32(r, &count);
  const uint64_t size = 8 + (lay.word1 ? 4 : 0) + (lay.word3 ? 4 : 0) + (lay.word4 ? 4 : 0);
  if (!AnimChunkFits(r, count, size)) return false;
  a->timedCount = count;
  a->timed = ModelArray_Alloc<AnimTimedRecord>(count);
  if (count > 0 && !a->timed) return false;
  for (uint32_t i = 0; i < count; ++i) {
    uint32_t* w = a->timed[i].words;
    ChunkReader_ReadU32(r, &w[0]);
    ChunkReader_ReadU32(r, &w[2]);
    // Word 1 falls back to a copy of word 0 when the layout does not store it.
    w[1] = w[0];
    if (lay.word1) ChunkReader_ReadU32(r, &w[1]);
    if (lay.word3) {
      ChunkReader_ReadU32(r, &w[3]);
      // Sets the two bits of value 6 and keeps the others, so a stored 1 becomes 7.
      if (lay.or6) w[3] |= 6;
    }
    if (lay.word4) ChunkReader_ReadU32(r, &w[4]);
  }
  return true;
}

// Reads one float per track, not counting the extra root. The first reference is marked short when
// it is below 0.1 and also below the second: 0.05 and 0.4 set the mark, 0.05 and 0.02 do not, and
// a single track never does.
bool AnimChunkReadReferences(ChunkReader* r, Animation* a) {
  if (!AnimChunkFits(r, a->trackCount, 4)) return false;
  a->referenceLengths = ModelArray_Alloc<float>(a->trackCount);
  if (a->trackCount > 0 && !a->referenceLengths) return false;
  for (uint32_t i = 0; i < a->trackCount; ++i) ChunkReader_ReadF32(r, &a->referenceLengths[i]);
  const float* l = a->referenceLengths;
  a->shortFirstReference = a->trackCount >= 2 && l[0] < 0.1f && l[0] < l[1];
  return true;
}

// One word for the whole animation comes first, then one per track. The bounds check comes after
// that first word because it covers only the per-track words.
bool AnimChunkReadTrackWords(ChunkReader* r, Animation* a) {
  ChunkReader_ReadU32(r, &a->trackWord);
  if (!AnimChunkFits(r, a->trackCount, 4)) return false;
  a->trackWords = ModelArray_Alloc<uint32_t>(a->trackCount);
  if (a->trackCount > 0 && !a->trackWords) return false;
  for (uint32_t i = 0; i < a->trackCount; ++i) ChunkReader_ReadU32(r, &a->trackWords[i]);
  return true;
}

// The bounds are held by pointer, so a null pointer after setting them is reported as failure.
bool AnimChunkReadBox(ChunkReader* r, Animation* a) {
  Aabb box;
  ChunkReader_ReadWords6(r, &box);
  Animation_SetBounds(a, &box);
  return a->bounds != nullptr;
}

// Registers a fully read animation and indexes it; false (the caller frees
// it) when the registry refuses it.
bool AnimChunkPublish(Animation* a) {
  void* held = nullptr;
  // Success needs both the inserted status and our own pointer handed back. The tag index is
  // touched only afterwards, so a caller can free a refused animation without having to take it
  // out of the index. Having no index is accepted.
  if (ResourceRegistry_Insert(Animations_Registry(), a->id, a, &held) != kResourceInserted || held != a) return false;
  if (AnimationTagIndex* index = ModelServices_AnimationTagIndex()) index->AddAnimation(a);
  return true;
}

// Needs a->tracks to be set up by Animation_InitTracks, with room for the extra root. From version
// 3 a track holds all its rotations and then its positions; earlier versions interleave position,
// rotation and word for each key.
bool AnimChunkReadTracks(ChunkReader* r, Animation* a, uint32_t v) {
  const uint32_t n = a->trackCount + (a->extraRoot ? 1 : 0);
  for (uint32_t i = 0; i < n; ++i) {
    uint32_t k = 0;
    ChunkReader_ReadU32(r, &k);
    uint8_t constant = 0;
    if (v >= 3) ChunkReader_ReadU8(r, &constant);
    const bool fixed = v >= 3 && constant != 0;
    // From version 3 a key costs 20 bytes of rotation and word plus 12 of position, and a constant
    // track stores just one position. Ten keys take 200 + 120 = 320 bytes, or 212 when constant;
    // below version 3 they take 10 * 32 = 320. The size is checked before AnimTrack_Init allocates
    // from the key count.
    const uint64_t bytes = v >= 3 ? uint64_t(k) * 20 + (k > 0 ? (fixed ? 12 : uint64_t(k) * 12) : 0) : uint64_t(k) * 32;
    if (bytes > ChunkReader_BytesLeft(r)) return false;
    AnimTrack& t = a->tracks[i];
    if (!AnimTrack_Init(&t, k, fixed)) return false;
    if (v >= 3) {
      for (uint32_t j = 0; j < k; ++j) {
        ChunkReader_ReadVec4(r, &t.rotations[j].rotation.x);
        ChunkReader_ReadU32(r, &t.rotations[j].word);
      }
      // A track without keys has no position in the stream, even when it is marked constant.
      for (uint32_t j = 0; j < (k > 0 ? (fixed ? 1 : k) : 0); ++j) ChunkReader_ReadVec3(r, &t.positions[j].x);
    } else {
      for (uint32_t j = 0; j < k; ++j) {
        ChunkReader_ReadVec3(r, &t.positions[j].x);
        // Fills x, y and z, which lie next to each other in the quaternion; w follows as a
        // separate float.
        ChunkReader_ReadVec3(r, &t.rotations[j].rotation.x);
        ChunkReader_ReadF32(r, &t.rotations[j].rotation.w);
        ChunkReader_ReadU32(r, &t.rotations[j].word);
      }
    }
    if (r->state == kChunkFailed) return false;
  }
  return true;
}

// Translates file flags into engine flags. Bit 2 means the same in both chunk kinds, while the
// other three sit at different places and are passed in. File flags 0x202 give kAnimFlag1 and
// kAnimFlag4 for HANM, but kAnimFlag1 and kAnimFlag2 for HCAN. Other file bits are dropped.
uint32_t AnimChunkMapFlags(uint32_t f, uint32_t b2, uint32_t b4, uint32_t b8) {
  return ((f & 2) ? kAnimFlag1 : 0) | ((f & b2) ? kAnimFlag2 : 0) | ((f & b4) ? kAnimFlag4 : 0) |
         ((f & b8) ? kAnimFlag8 : 0);
}

// The blocks carry no markers of their own, so each one present must be consumed in exactly this
// order, or everything after it is read from the wrong place. Returning false leaves the animation
// partly filled for the caller to release.
bool AnimChunkReadHanmBody(const ChunkHeader& h, ChunkReader* r, Animation* a, const char* name) {
  const uint32_t v = h.Version(), flags = h.Flags();
  const uint32_t n = a->trackCount;
  if (!AnimChunkReadTracks(r, a, v)) return AnimChunkFail("HANM", name, "tracks beyond the chunk");
  if (v >= 2) {
    ChunkReader_ReadU32(r, &a->wordA);
    ChunkReader_ReadU32(r, &a->wordB);
  }
  if ((flags & 1) && !AnimChunkReadReferences(r, a)) return AnimChunkFail("HANM", name, "references beyond the chunk");
  if (v >= 5) {
    uint32_t e = 0;
    ChunkReader_ReadU32(r, &e);
    if (!AnimChunkReadEvents(r, a, e, v >= 18)) return AnimChunkFail("HANM", name, "events beyond the chunk");
  }
  if (v >= 7 && (flags & 8) && !AnimChunkReadBox(r, a)) return false;
  if (v >= 8) {
    ChunkReader_ReadF32(r, &a->clampedValue);
    // fmax picks the number when the other operand is NaN, so a NaN in the file ends up as 0.
    a->clampedValue = std::fmin(std::fmax(a->clampedValue, 0.0f), 1.0f);
  }
  // The layout grows with the version: 8 bytes at version 9, 12 at 15, 16 at 16 and 20 at 22.
  // Since word 3 starts at version 16, the OR with 6 matters only for versions 16 and 17.
  if (v >= 9 && !AnimChunkReadTimed(r, a, {v >= 15, v >= 16, v >= 22, v < 18}))
    return AnimChunkFail("HANM", name, "timed records beyond the chunk");
  if (v >= 11 && (flags & 0x40)) {
    // The bone name hash of each track, then the names themselves (dropped).
    if (!AnimChunkFits(r, n, 8)) return AnimChunkFail("HANM", name, "track names beyond the chunk");
    // The 8 bytes per track checked above are the hash and at least one word of the name.
    a->boneHashes = ModelArray_Alloc<uint32_t>(n);
    if (n > 0 && !a->boneHashes) return false;
    a->boneHashCount = n;
    for (uint32_t i = 0; i < n; ++i) ChunkReader_ReadU32(r, &a->boneHashes[i]);
    // Names vary in length, so they have to be walked one by one to reach the next block.
    for (uint32_t i = 0; i < n && r->state != kChunkFailed; ++i) ChunkReader_SkipString(r);
  }
  // This block and the next three are not kept, but must be stepped over so that the tag list and
  // the track words are read from the right position.
  if (v >= 12 && (flags & 0x80) && !AnimChunkSkip(r, uint64_t(n) * 16)) return AnimChunkFail("HANM", name, "truncated");
  if (v >= 13 && (flags & 0x400) && !AnimChunkSkip(r, uint64_t(n) * 28))
    return AnimChunkFail("HANM", name, "truncated");
  if (v >= 14 && (flags & 0x800) && !AnimChunkSkip(r, uint64_t(n) * 28))
    return AnimChunkFail("HANM", name, "truncated");
  if (v >= 17 && !AnimChunkSkip(r, 9)) return AnimChunkFail("HANM", name, "truncated");
  if (v >= 19 && !IntArray_Read(a->tags, r)) return AnimChunkFail("HANM", name, "bad tag list");
  if (v >= 20 && (flags & 0x2000) && !AnimChunkReadTrackWords(r, a))
    return AnimChunkFail("HANM", name, "track words beyond the chunk");
  // Most single reads above are not checked one by one. A read that failed shows in the reader's
  // state, and this test keeps such an animation from being published.
  if (r->state == kChunkFailed) return AnimChunkFail("HANM", name, "truncated chunk");
  a->flags = AnimChunkMapFlags(flags, 0x100, 0x200, 0x1000);
  return true;
}
}  // namespace

// Before version 6 the name is a fixed 256-byte field at the front; from version 6 the count and
// time value come first and the name is an ordinary string.
bool AnimationChunk_Load(const ChunkHeader& h, ChunkReader* r) {
  const uint32_t v = h.Version();
  char name[kAnimNameBytes + 4] = {};
  uint32_t count = 0;
  float timeValue = 0.0f;
  if (v < 6) {
    if (!ChunkReader_ReadChecked(r, name, kAnimNameBytes)) return false;
    // The fixed field may be filled to its last byte, so the terminator is forced before the name
    // is hashed or printed.
    name[kAnimNameBytes - 1] = 0;
    ChunkReader_ReadU32(r, &count);
    ChunkReader_ReadF32(r, &timeValue);
  } else {
    ChunkReader_ReadU32(r, &count);
    ChunkReader_ReadF32(r, &timeValue);
    ChunkReader_ReadString(r, name, kAnimNameBytes);
  }
  // Tested after the name is read so that the message can say which animation was refused.
  if (v > kAnimationMaxVersion) return AnimChunkFail("HANM", name, "unknown version");
  const uint32_t id = NameHash_Compute(name);
  // The animation already registered under this id stays; the new chunk is refused before anything
  // is allocated.
  if (Animations_FindById(id)) return false;
  const bool extraRoot = (h.Flags() & 0x10) != 0;
  // Each track starts with a 4-byte key count, so 100 bytes left allow at most 25 tracks, extra
  // root included. This bounds the allocation made by Animation_InitTracks.
  if (!AnimChunkFits(r, uint64_t(count) + (extraRoot ? 1 : 0), 4))
    return AnimChunkFail("HANM", name, "track count beyond the chunk");
  Animation* a = Animation_Construct();
  if (!a) return false;
  String_Assign(&a->name, name);
  a->id = id;
  // Evaluated left to right and stopped at the first failure: tracks must exist before the body
  // fills them, and publishing comes last because it passes ownership to the registry.
  if (!Animation_InitTracks(a, count, timeValue, extraRoot) || !AnimChunkReadHanmBody(h, r, a, name) ||
      !AnimChunkPublish(a)) {
    Animation_Release(a);
    return false;
  }
  return true;
}

// Bits 0 to 10 hold w in steps of 1/1024, bits 11 to 19 and 20 to 28 two angles in steps of
// pi/512, and bits 29, 30 and 31 the signs of z, y and x. The angles give a unit axis, which is
// scaled by sqrt(1 - w * w) to make a unit quaternion. The word 512 gives w = 0.5 with both angles
// 0, hence (0, 0, 0.866, 0.5).
Quat OldCompressedRotation_Decode(uint32_t word) {
  const float w = float(word & 0x7FF) / 1024.0f;
  // Eleven bits reach up to 2047/1024, so w can exceed 1. Leaving here with the identity keeps the
  // square root below from getting a negative argument.
  if (w >= 1.0f) return Quat{0.0f, 0.0f, 0.0f, 1.0f};
  // Nine bits reach almost pi, but the signs are stored apart, so the angle is held to a quarter
  // turn.
  const float a1 = std::fmin(float((word >> 11) & 0x1FF) * (kPi / 512.0f), 1.5708f);
  const float a2 = std::fmin(float((word >> 20) & 0x1FF) * (kPi / 512.0f), 1.5708f);
  float x = std::sin(a2) * std::cos(a1), y = std::sin(a1), z = std::cos(a2) * std::cos(a1);
  if (word & 0x80000000u) x = -x;
  if (word & 0x40000000u) y = -y;
  if (word & 0x20000000u) z = -z;
  const float s = std::sqrt(1.0f - w * w);
  return Quat{x * s, y * s, z * s, w};
}

namespace {
// The caller must already have set the track, rotation and position counts and extraRoot, since
// all array sizes come from them.
bool AnimChunkReadHcanBody(const ChunkHeader& h, ChunkReader* r, Animation* a, const char* name, uint32_t eventCount) {
  const uint32_t v = h.Version(), flags = h.Flags();
  const uint32_t n = a->trackCount + (a->extraRoot ? 1 : 0);
  const bool shortHeaders = (flags & 0x20) != 0;
  // A rotation costs 6 bytes, a 4-byte word plus a 2-byte index. Two short headers, 10 rotations
  // and 5 positions need 16 + 60 + 60 = 136 bytes.
  const uint64_t need = uint64_t(n) * (shortHeaders ? 8 : 16) + uint64_t(a->rotationCount) * 6 +
                        uint64_t(a->positionCount) * 12;
  if (need > ChunkReader_BytesLeft(r)) return AnimChunkFail("HCAN", name, "tracks beyond the chunk");
  // Asking for at least one header makes a null result mean a failed allocation even when there
  // are no tracks.
  a->trackHeaders = static_cast<uint16_t(*)[4]>(Heap_AllocArray(8, n ? n : 1));
  a->compressedRotations = ModelArray_Alloc<uint32_t>(a->rotationCount);
  a->rotationIndices = ModelArray_Alloc<uint16_t>(a->rotationCount);
  a->compressedPositions = ModelArray_Alloc<Vec3>(a->positionCount);
  if (!a->trackHeaders || (a->rotationCount && (!a->compressedRotations || !a->rotationIndices)) ||
      (a->positionCount && !a->compressedPositions))
    return false;
  for (uint32_t i = 0; i < n; ++i) {
    uint16_t* t = a->trackHeaders[i];
    if (shortHeaders) {
      for (int j = 0; j < 4; ++j) ChunkReader_ReadU16(r, &t[j]);
    } else {
      uint32_t w[4];
      for (uint32_t& x : w) ChunkReader_ReadU32(r, &x);
      // Long headers keep the low 16 bits of each word. A first word of 0 clears the whole header,
      // whatever the other three hold.
      for (int j = 0; j < 4; ++j) t[j] = w[0] == 0 ? 0 : uint16_t(w[j] & 0xFFFF);
    }
  }
  for (uint32_t i = 0; i < a->rotationCount; ++i) {
    ChunkReader_ReadU32(r, &a->compressedRotations[i]);
    // Words older than version 5 are decoded and packed again, so the stored array has one format
    // for all versions.
    if (v < 5) a->compressedRotations[i] = Quat_Compress32(OldCompressedRotation_Decode(a->compressedRotations[i]));
  }
  for (uint32_t i = 0; i < a->rotationCount; ++i) ChunkReader_ReadU16(r, &a->rotationIndices[i]);
  for (uint32_t i = 0; i < a->positionCount; ++i) ChunkReader_ReadVec3(r, &a->compressedPositions[i].x);
  if ((flags & 1) && !AnimChunkReadReferences(r, a)) return AnimChunkFail("HCAN", name, "references beyond the chunk");
  if (!AnimChunkReadEvents(r, a, eventCount, v >= 8)) return AnimChunkFail("HCAN", name, "events beyond the chunk");
  if (flags & 8) {
    if (v >= 1) {
      if (!AnimChunkReadBox(r, a)) return false;
    } else {
      // Version 0 can set the flag but stores no box, so nothing may be read from the stream here.
      const Aabb empty = Aabb_Empty();
      Animation_SetBounds(a, &empty);
    }
  }
  if (v >= 2) {
    ChunkReader_ReadF32(r, &a->clampedValue);
    a->clampedValue = std::fmin(std::fmax(a->clampedValue, 0.0f), 1.0f);
  }
  // Word 3 and the OR with 6 both begin at version 7, and version 8 already stores the word as it
  // is meant to be used.
  if (v >= 3 && !AnimChunkReadTimed(r, a, {v >= 6, v >= 7, v >= 11, v == 7}))
    return AnimChunkFail("HCAN", name, "timed records beyond the chunk");
  if ((flags & 0x1000) && v >= 9 && !AnimChunkReadTrackWords(r, a))
    return AnimChunkFail("HCAN", name, "track words beyond the chunk");
  if (v >= 10 && !IntArray_Read(a->tags, r)) return AnimChunkFail("HCAN", name, "bad tag list");
  if (r->state == kChunkFailed) return AnimChunkFail("HCAN", name, "truncated chunk");
  a->flags = AnimChunkMapFlags(flags, 0x200, 0x400, 0x800);
  return true;
}
}  // namespace

// The sizes of all arrays come first, ahead of the name, and wordB precedes wordA, the reverse of
// HANM.
bool CompressedAnimationChunk_Load(const ChunkHeader& h, ChunkReader* r) {
  if (h.Version() > kCompressedAnimationMaxVersion) return false;
  uint32_t count = 0, wordB = 0, wordA = 0, rotations = 0, positions = 0, events = 0;
  float timeValue = 0.0f;
  ChunkReader_ReadU32(r, &count);
  ChunkReader_ReadF32(r, &timeValue);
  ChunkReader_ReadU32(r, &wordB);
  ChunkReader_ReadU32(r, &wordA);
  ChunkReader_ReadU32(r, &rotations);
  ChunkReader_ReadU32(r, &positions);
  ChunkReader_ReadU32(r, &events);
  String name;
  ChunkReader_ReadStringOwned(r, &name);
  const char* text = String_Text(&name) ? String_Text(&name) : "";
  const uint32_t id = NameHash_Compute(text);
  if (r->state == kChunkFailed || Animations_FindById(id)) return false;
  Animation* a = Animation_Construct();
  if (!a) return false;
  a->name = static_cast<String&&>(name);
  a->id = id;
  // Set directly, not through Animation_InitTracks, because this kind has headers and shared key
  // arrays in place of keyframed tracks.
  a->trackCount = count;
  a->timeValue = timeValue;
  a->wordA = wordA;
  a->wordB = wordB;
  a->rotationCount = rotations;
  a->positionCount = positions;
  a->extraRoot = (h.Flags() & 0x10) != 0;
  // A header takes at least 8 bytes, so 80 bytes left allow 10 tracks. The result is kept in a
  // variable so that this failure shares the release path below.
  const bool tracksFit = uint64_t(count) + (a->extraRoot ? 1 : 0) <= ChunkReader_BytesLeft(r) / 8;
  if (!tracksFit) AnimChunkFail("HCAN", text, "track count beyond the chunk");
  if (!tracksFit || !AnimChunkReadHcanBody(h, r, a, text, events) || !AnimChunkPublish(a)) {
    a->trackCount = 0;  // no keyframed tracks to free
    Animation_Release(a);
    return false;
  }
  return true;
}

// Flag bit 1 selects an animation as the owner, otherwise a skinned model. The owner has to be
// loaded before this chunk, or the chunk is refused.
bool AnimSoundChunk_Load(const ChunkHeader& h, ChunkReader* r) {
  const uint32_t v = h.Version();
  if (v > kAnimSoundMaxVersion) return false;
  char name[kAnimNameBytes];
  ChunkReader_ReadString(r, name, sizeof name);
  AnimSoundEvent** events = nullptr;
  uint32_t* eventCount = nullptr;
  if (h.Flags() & 1) {
    Animation* a = Animations_FindByName(name);
    if (!a) return false;
    events = &a->soundEvents;
    eventCount = &a->soundEventCount;
  } else {
    SkinnedModel* m = SkinnedModels_FindByName(name);
    if (!m) return false;
    events = &m->soundEvents;
    eventCount = &m->soundEventCount;
  }
  // An owner keeps the first table it was given; a later chunk for it is refused.
  if (*events) return false;
  // The count is taken from the chunk header, not from the stream.
  const uint32_t n = h.Extra(0);
  // Word 0 and at least one word of name each.
  if (!AnimChunkFits(r, n, 8)) return AnimChunkFail("HSND", name, "event count beyond the chunk");
  AnimSoundEvent* list = ModelArray_Alloc<AnimSoundEvent>(n);
  if (n > 0 && !list) return false;
  char soundName[kAnimNameBytes];
  for (uint32_t i = 0; i < n; ++i) {
    uint32_t* w = list[i].words;
    // These values stand in for fields that older versions do not store; version 0 uses all four.
    float f2 = 1.0f, f3 = 1.0f, f4 = 10.0f, f5 = 1.0f;
    ChunkReader_ReadU32(r, &w[0]);
    if (v >= 1) ChunkReader_ReadF32(r, &f2);
    if (v >= 2) {
      ChunkReader_ReadF32(r, &f3);
      ChunkReader_ReadF32(r, &f4);
    }
    if (v >= 3) ChunkReader_ReadF32(r, &f5);
    // The record is an array of integer words, so the floats are stored by their bit patterns,
    // without conversion.
    std::memcpy(&w[2], &f2, 4);
    std::memcpy(&w[3], &f3, 4);
    std::memcpy(&w[4], &f4, 4);
    std::memcpy(&w[5], &f5, 4);
    if (v >= 4) ChunkReader_ReadU32(r, &w[6]);
    // Word 7 arrived in a later version than word 8 but comes before it in the stream.
    if (v >= 6) ChunkReader_ReadU32(r, &w[7]);
    if (v >= 5) ChunkReader_ReadU32(r, &w[8]);
    ChunkReader_ReadString(r, soundName, sizeof soundName);
    w[1] = NameHash_Compute(soundName);
  }
  // The list is still local here, so a truncated chunk leaves the owner without a table, as it
  // was.
  if (r->state == kChunkFailed) {
    Heap_Free(list);
    return AnimChunkFail("HSND", name, "truncated chunk");
  }
  // Lookups bisect the table by event id, so it must be in ascending id
  // order whatever order the file gives; definitions that share an id keep
  // their file order.
  std::stable_sort(list, list + n, [](const AnimSoundEvent& a, const AnimSoundEvent& b) {
    return a.words[0] < b.words[0];
  });
  *events = list;
  *eventCount = n;
  return true;
}
