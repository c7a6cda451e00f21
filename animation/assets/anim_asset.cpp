/*
 * Reads animation assets from "AXAT" chunks, keeps them in a registry keyed by id, and answers
 * timing, root motion and selection queries on them. AnimAssetList_Read creates each asset, lets
 * it read its own clips and rows, and hands it to the registry, which owns it until
 * AnimAsset_ClearAll. The timing queries resolve a clip to an animation through the tags, then
 * walk the clip list, subtracting each play time from t until the clip that holds it is found. The
 * registry is accessed under LoaderTablesScope, but a found pointer is used after that lock ends,
 * so it must not be kept across a clear.
 */
#include "animation/assets/anim_asset.h"

#include <cmath>
#include <cstring>
#include <new>

#include "animation/assets/anim_tag_query.h"
#include "animation/playback/anim_clip.h"
#include "app/console.h"
#include "foundation/containers/avl_map.h"
#include "foundation/containers/string.h"
#include "foundation/streams/chunk_stream.h"
#include "resources/async_loader.h"
#include "resources/chunk_dispatcher.h"

// ---- reading ------------------------------------------------------------------------------

namespace {
bool AxatU32(ChunkReader* r, uint32_t* out) { return ChunkReader_ReadChecked(r, out, 4); }
bool AxatF32(ChunkReader* r, float* out) { return ChunkReader_ReadChecked(r, out, 4); }
bool AxatU8(ChunkReader* r, uint8_t* out) { return ChunkReader_ReadChecked(r, out, 1); }

// A count of `elementBytes`-byte items bounded by the bytes left.
bool AxatCount(ChunkReader* r, uint32_t* out, uint32_t elementBytes) {
  if (!AxatU32(r, out)) return false;
  // The product is taken in 64 bits: 0x40000000 items of 4 bytes would wrap to 0 in 32 bits and
  // pass.
  return uint64_t(*out) * elementBytes <= ChunkReader_BytesAvailable(r);
}

bool AxatTags(ChunkReader* r, IntArray* tags) {
  uint32_t n = 0;
  if (!AxatCount(r, &n, 4)) return false;
  tags->count = 0;
  // Reserving first lets a lack of memory end the read here, before any tag is taken from the
  // stream.
  if (n && !Array_Reserve(*tags, n)) return false;
  for (uint32_t i = 0; i < n; ++i) {
    uint32_t tag = 0;
    if (!AxatU32(r, &tag)) return false;
    Array_Append(*tags, int32_t(tag));
  }
  return true;
}
}  // namespace

float AnimAssetClip::LoopSeconds() const {
  float f;
  // Copies the bits instead of converting the number: 0x3F800000 reads as 1.0 second.
  std::memcpy(&f, &loopValue, 4);
  return f;
}

bool AnimAssetClip::Read(ChunkReader* r, AnimAsset* /*asset*/, int32_t /*legacy*/) {
  uint32_t c = 0;
  // The record starts with its own version, 0 to 9, which decides the fields that follow. The
  // reads below must stay in stream order, because a skipped or extra word shifts everything after
  // it.
  if (!AxatU32(r, &c) || c >= 10) return false;
  if (!AxatU32(r, &flags)) return false;
  // Records before version 6 get the full root flag whatever they stored, and those before version
  // 9 lose flag 0x100.
  if (c < 6) flags |= 0x80;
  if (c < 9) flags &= ~0x100u;
  if (c > 2 && !AxatU32(r, &loopValue)) return false;
  // Versions 0 to 2 store no blend kind, so flag 2 decides it: set gives 1, which lengthens this
  // clip's play time, clear gives 2, which shortens that of the clip before it. They store no loop
  // value either, so a looping clip keeps 0 and plays for ever.
  if (c < 3) blendKind = (flags & 2) ? 1 : 2;
  else if (!AxatU32(r, &blendKind)) return false;
  if (c != 0 && !AxatF32(r, &blendTime)) return false;
  fadeInEase = 0;
  fadeOutTime = 0.0f;
  fadeOutEase = 0;
  weightMin = 0.0f;
  weightMax = 1.0f;
  if (c >= 8 && !AxatU32(r, &fadeInEase)) return false;
  if (c >= 5 && !AxatF32(r, &fadeOutTime)) return false;
  if (c >= 8 && !AxatU32(r, &fadeOutEase)) return false;
  if (c >= 5 && (!AxatF32(r, &weightMin) || !AxatF32(r, &weightMax))) return false;
  if (!AxatU32(r, &fixedAnimId) || !AxatU32(r, &extra)) return false;
  uint32_t dropped = 0;
  // Version 3 holds one unused word here and versions 0 and 1 hold two; they are consumed so that
  // the next field starts at the right place.
  if (c == 3 && !AxatU32(r, &dropped)) return false;
  if (c < 2 && (!AxatU32(r, &dropped) || !AxatU32(r, &dropped))) return false;
  if (c >= 7 && !AxatTags(r, &tags)) return false;
  // Versions 0 and 1 carry no tags to find an animation by, so the clip is marked to play
  // fixedAnimId.
  if (c < 2) flags |= kAssetClipFixed;
  return true;
}

bool AnimAssetWeightedClip::Read(ChunkReader* r, AnimAsset* asset, int32_t /*legacy*/) {
  uint32_t d = 0;
  if (!AxatU32(r, &d) || d > 2) return false;
  if (!AnimAssetClip::Read(r, asset, -1)) return false;
  if (!AxatF32(r, &weight)) return false;
  // Must follow the base read, which sets this flag for old clip versions and would otherwise
  // bring it back.
  if (d < 2) flags &= ~kAssetClipFullRoot;
  return true;
}

AnimAsset::~AnimAsset() {
  // Also runs for an asset whose read failed halfway, so it relies on the clip list, rows and
  // exitClip being valid or empty at every return of Read.
  for (AnimAssetClip* c : clips) delete c;
  clips.Release();
  delete[] rows;
  delete exitClip;
}

bool AnimAsset::Read(ChunkReader* r, int32_t legacy) {
  uint32_t dropped = 0;
  // A legacy value other than -1 means an old list, whose records have one more word before the
  // version.
  if (legacy != -1 && !AxatU32(r, &dropped)) return false;
  uint32_t v = 0;
  if (!AxatU32(r, &v) || v < 2 || v > 6) return false;
  if (!AxatU32(r, &id)) return false;
  String name;
  ChunkReader_ReadStringOwned(r, &name);
  // The string read gives no result here, so the stream state is tested instead. The name itself
  // is not kept.
  if (r->state == kChunkFailed) return false;
  if (v >= 4 && !AxatTags(r, &tags)) return false;
  uint32_t m = 0;
  if (!AxatCount(r, &m, 4)) return false;
  if (m && !Array_Reserve(clips, m)) return false;
  for (uint32_t i = 0; i < m; ++i) {
    AnimAssetClip* clip = CreateClip();
    if (!clip) return false;
    // Appended before it is read, so the asset's destructor frees the clip if the read fails.
    Array_Append(clips, clip);
    if (!clip->Read(r, this, -1)) return false;
  }
  uint32_t k = 0;
  // The bound uses the smallest possible row: a 4-byte id in version 2, a single flag byte later.
  if (!AxatCount(r, &k, v == 2 ? 4 : 1)) return false;
  if (k) {
    rows = new (std::nothrow) AnimAssetRow[k];
    if (!rows) return false;
  }
  for (uint32_t i = 0; i < k; ++i) {
    if (v == 2) {
      uint32_t rowId = 0;
      if (!AxatU32(r, &rowId)) return false;
      // Empty rows are skipped, so rowCount can end below k: ids 7, none, 9 fill two of the three
      // allocated rows.
      if (rowId == kAnimAssetNone) continue;
      rows[rowCount].isFixed = true;
      rows[rowCount].fixedAssetId = rowId;
      ++rowCount;
      continue;
    }
    AnimAssetRow& row = rows[rowCount++];
    uint8_t fixed = 0;
    if (!AxatU8(r, &fixed)) return false;
    row.isFixed = fixed != 0;
    if (row.isFixed) {
      if (!AxatU32(r, &row.fixedAssetId)) return false;
    } else if (!AxatTags(r, &row.tags)) {
      return false;
    }
  }
  if (v >= 5) {
    uint8_t hasExit = 0;
    if (!AxatU8(r, &hasExit)) return false;
    if (hasExit) {
      exitClip = CreateClip();
      if (!exitClip || !exitClip->Read(r, this, -1)) return false;
    }
  }
  if (v == 6 && !AxatU32(r, &propSetKey)) return false;
  return true;
}

bool AnimAssetVariationSet::Read(ChunkReader* r, int32_t legacy) {
  uint32_t w = 0;
  // The set's own version comes before the whole base record, and its other fields come after it.
  if (!AxatU32(r, &w) || w > 3) return false;
  if (!AnimAsset::Read(r, legacy)) return false;
  if (!AxatF32(r, &delayMax) || !AxatF32(r, &delayMin) || !AxatF32(r, &totalWeight)) return false;
  // Version 0 replaces the stored total by the sum of the clip weights, 3.5 for weights 1, 2 and
  // 0.5. The cast holds because this class's CreateClip makes only weighted clips.
  if (w == 0) {
    totalWeight = 0.0f;
    for (const AnimAssetClip* c : clips) totalWeight += static_cast<const AnimAssetWeightedClip*>(c)->weight;
  }
  if (w >= 2 && !AxatU32(r, &selectMode)) return false;
  if (w >= 3) {
    uint8_t has = 0;
    if (!AxatF32(r, &fadeStartDistance) || !AxatF32(r, &maxDistance) || !AxatU8(r, &has)) return false;
    hasMaxDistance = has != 0;
  }
  return true;
}

// ---- the registry -------------------------------------------------------------------------

namespace {
struct AnimAssetRegistry {
  AvlMap map;
  bool clearing = false;
  AnimAssetAuxiliary* auxiliary = nullptr;
};
AnimAssetRegistry g_animAssets;

void AnimAssetDestroyVisit(uint32_t /*key*/, void** value, void* /*context*/) {
  delete static_cast<AnimAsset*>(*value);
  *value = nullptr;
}
}  // namespace

AnimAsset* AnimAsset_FindById(uint32_t id) {
  if (id == kAnimAssetNone) return nullptr;
  LoaderTablesScope lock;
  void** slot = AvlMap_Find(&g_animAssets.map, id);
  return slot ? static_cast<AnimAsset*>(*slot) : nullptr;
}

bool AnimAsset_Register(AnimAsset* asset) {
  if (!asset) return false;
  LoaderTablesScope lock;
  AnimAssetRegistry& reg = g_animAssets;
  // Refused during a walk, since an insertion would change the tree under the iteration. On false
  // the asset still belongs to the caller.
  if (reg.clearing || AvlMap_IsIterated(&reg.map)) return false;
  if (!AvlMap_Insert(&reg.map, asset->id, asset)) return false;
  AnimAssetQuery_Add(asset);
  return true;
}

uint32_t AnimAsset_Count() {
  LoaderTablesScope lock;
  return uint32_t(g_animAssets.map.count);
}

void AnimAsset_SetAuxiliary(AnimAssetAuxiliary* object) {
  LoaderTablesScope lock;
  // Setting the same object again must not delete it, as it is stored again just below.
  if (g_animAssets.auxiliary != object) delete g_animAssets.auxiliary;
  g_animAssets.auxiliary = object;
}

void AnimAsset_ClearAll() {
  LoaderTablesScope lock;
  AnimAssetRegistry& reg = g_animAssets;
  reg.clearing = true;
  // The query table is emptied while the assets still exist; only then does the walk delete them
  // and null their slots.
  AnimAssetQuery_Clear();
  AvlMap_ForEachAll(&reg.map, &AnimAssetDestroyVisit);
  AvlMap_FlushRemovals(&reg.map);
  AvlMap_Destroy(&reg.map);
  delete reg.auxiliary;
  reg.auxiliary = nullptr;
  reg.clearing = false;
}

// ---- "AXAT" -------------------------------------------------------------------------------

bool AnimAssetList_Read(const ChunkHeader& header, ChunkReader* r) {
  const uint32_t v = header.Version();
  if (v > 3) {
    Console_PrintfNarrow("AXAT: chunk version %u unknown, nothing read", v);
    return false;
  }
  const bool newList = v >= 2;
  uint32_t count = 0;
  // Every asset record holds at least its kind word and version.
  if (!AxatCount(r, &count, 8)) {
    Console_PrintfNarrow("AXAT: asset count %u larger than the chunk", count);
    return false;
  }
  bool whole = true;
  for (uint32_t i = 0; i < count; ++i) {
    uint32_t kindWord = 0;
    if (!AxatU32(r, &kindWord)) {
      Console_PrintfNarrow("AXAT: asset %u of %u missing", i + 1, count);
      whole = false;
      break;
    }
    // In lists of version 0 and 1 the kind word 3 marks a variation set, and another value is
    // passed on as legacy, which makes the asset read its extra word. From version 2 on, any
    // nonzero word is a variation set.
    const bool variation = newList ? kindWord != 0 : kindWord == 3;
    const int32_t legacy = newList || kindWord == 3 ? -1 : int32_t(kindWord);
    AnimAsset* asset = variation ? new (std::nothrow) AnimAssetVariationSet() : new (std::nothrow) AnimAsset();
    if (!asset) return false;
    const bool read = asset->Read(r, legacy);
    if (!read) {
      // An unknown version ends the record and the rest of the chunk.
      Console_PrintfNarrow("AXAT: asset %u of %u not read to its end", i + 1, count);
      // Records carry no length, so the start of the next one is unknown after a failure. Assets
      // registered before this one stay registered.
      delete asset;
      whole = false;
      break;
    }
    // A refused asset, such as one with an id already present, does not fail the chunk: the first
    // holder of the id stays and reading goes on.
    if (!AnimAsset_Register(asset)) delete asset;
  }
  if (whole && (v == 1 || v == 2)) {
    uint32_t dropped = 0;
    // The result is ignored, so a missing trailing word does not turn a complete list into a
    // failure.
    AxatU32(r, &dropped);
  }
  return whole;
}

namespace {
class AnimAssetChunkHandler final : public ChunkHandler {
 public:
  bool HandleChunk(const ChunkHeader& h, ChunkReader* s) override { return AnimAssetList_Read(h, s); }
};
AnimAssetChunkHandler g_animAssetChunkHandler;
}  // namespace

void AnimAssetChunks_Install() { ChunkDispatcher_Install(ChunkTag("AXAT"), &g_animAssetChunkHandler); }

// ---- timing -------------------------------------------------------------------------------

const Animation* AnimClip_FindAnimation(const AnimAssetClip* clip, const AnimTagQuery& tags) {
  const uint32_t hash = AnimClip_ResolveAnimId(clip, tags);
  return hash ? Animations_FindById(hash) : nullptr;
}

// Gives the seconds a clip occupies in its list, blends included. Three loops of a 2 second
// animation with blend kind 1 and 0.2 seconds take 6.2; a next clip of kind 2 with 0.2 brings that
// back to 6.0. A loop count of 0 returns kAssetForever with no blend applied. The result can be
// zero or negative when the next blend is longer than the clip, so callers test for that.
float AnimClip_PlayTime(const AnimAssetClip* clip, const AnimAssetClip* next, const AnimTagQuery& tags,
                        const Animation* animation) {
  if (!clip) return 0.0f;
  if (!animation) animation = AnimClip_FindAnimation(clip, tags);
  if (!animation) return 0.0f;
  const float duration = animation->timeValue;
  float t;
  if (!(clip->flags & kAssetClipLoops)) t = duration;
  else if (clip->flags & kAssetClipSeconds) t = clip->LoopSeconds();
  else if (clip->loopValue == 0) return kAssetForever;
  else t = float(clip->loopValue) * duration;
  if (clip->blendKind == 1) t += clip->blendTime;
  if (next && next->blendKind == 2) t -= next->blendTime;
  return t;
}

float AnimClip_WrapStartPhase(float phase) {
  // 2.25 becomes 0.25, while 3.0 becomes 1.0 and not 0, so a clip at the end of a cycle stays at
  // its end.
  if (!(phase > 1.0f)) return phase;
  const float f = std::fmod(phase, 1.0f);
  return f > 0.0f ? f : 1.0f;
}

const AnimAssetClip* AnimAsset_ClipAt(const AnimAsset* asset, float t, const AnimTagQuery& tags,
                                      float* outTimeInClip) {
  *outTimeInClip = 0.0f;
  if (!asset) return nullptr;
  const uint32_t n = asset->clips.count;
  for (uint32_t i = 0; i < n; ++i) {
    const AnimAssetClip* clip = asset->clips[i];
    const AnimAssetClip* next = i + 1 < n ? asset->clips[i + 1] : nullptr;
    // Only a t that is zero or negative on entry gets here, and it returns the first clip even if
    // no animation is found for it.
    if (t <= 0.0f) return clip;
    const Animation* a = AnimClip_FindAnimation(clip, tags);
    if (!a || !(a->timeValue > 0.0f)) continue;
    const float play = AnimClip_PlayTime(clip, next, tags, a);
    if (!(play > 0.0f)) continue;
    if (t <= play) {
      // Play time includes the blend, but the animation's own time starts after it. With a 2
      // second clip followed by a 1 second clip of kind 1 and blend 0.5, t = 2.8 leaves 0.8 in the
      // second clip, and 0.3 is reported. During the blend the time goes negative and is reported
      // as 0.
      if (i > 0 && clip->blendKind == 1) t -= clip->blendTime;
      *outTimeInClip = (t > 0.0f && t < kAssetForever) ? std::fmod(t, a->timeValue) : 0.0f;
      return clip;
    }
    // Past the end the last clip is held, with its full play time reported, not wrapped to the
    // animation's length.
    if (!next) {
      *outTimeInClip = play;
      return clip;
    }
    t -= play;
  }
  return nullptr;
}

float AnimAsset_TotalDuration(const AnimAsset* asset, const AnimTagQuery& tags) {
  if (!asset) return 0.0f;
  float total = 0.0f;
  const uint32_t n = asset->clips.count;
  for (uint32_t i = 0; i < n; ++i) {
    const float play = AnimClip_PlayTime(asset->clips[i], i + 1 < n ? asset->clips[i + 1] : nullptr, tags, nullptr);
    // One endless clip makes the whole asset endless, so the clips after it do not count.
    if (play >= kAssetForever) return kAssetForever;
    if (play > 0.0f) total += play;
  }
  return total;
}

namespace {
bool AnimAssetRootDelta(const Animation* a, float phase, Vec3* t, Quat* q) {
  *t = Vec3{0, 0, 0};
  *q = Quat_Identity();
  return AnimClip_SampleRootTrack(a, nullptr, phase, t, q, false);
}

void AnimAssetAccumulate(Vec3* translation, Quat* rotation, const Vec3& t, const Quat& q) {
  Vec3 rotated;
  // The step is turned by the rotation gathered so far, so this must come before that rotation is
  // updated: after a quarter turn, a forward step moves sideways.
  Quat_RotateVec3(*rotation, &rotated, t);
  *translation = Vec3_Add(*translation, rotated);
  Quat out;
  Quat_Mul(*rotation, &out, q);
  *rotation = out;
}

float AnimAssetClamp01(float x) { return x < 0.0f ? 0.0f : (x > 1.0f ? 1.0f : x); }
}  // namespace

bool AnimAsset_RootMotion(const AnimAsset* asset, float t, const AnimTagQuery& tags, Vec3* outTranslation,
                          Quat* outRotation) {
  *outTranslation = Vec3{0, 0, 0};
  *outRotation = Quat_Identity();
  if (!asset) return false;
  const uint32_t n = asset->clips.count;
  for (uint32_t i = 0; i < n && t > 0.0f; ++i) {
    const AnimAssetClip* clip = asset->clips[i];
    const AnimAssetClip* next = i + 1 < n ? asset->clips[i + 1] : nullptr;
    const Animation* a = AnimClip_FindAnimation(clip, tags);
    if (!a || !(a->timeValue > 0.0f)) continue;
    const float play = AnimClip_PlayTime(clip, next, tags, a);
    if (!(play > 0.0f)) continue;
    // No finite motion exists for endless play at endless time. The outputs keep what earlier
    // clips added, so they mean nothing on false.
    if (play >= kAssetForever && t >= kAssetForever) return false;
    const float d = a->timeValue;
    // Inside the blend this is negative, and then neither branch below samples past phase 0.
    const float local = (i > 0 && clip->blendKind == 1) ? t - clip->blendTime : t;
    const float within = local < play ? local : play;
    Vec3 dt;
    Quat dq;
    if (!(clip->flags & kAssetClipLoops)) {
      if (AnimAssetRootDelta(a, AnimAssetClamp01(within / d), &dt, &dq))
        AnimAssetAccumulate(outTranslation, outRotation, dt, dq);
    } else {
      float left = within;
      Vec3 ct;
      Quat cq;
      // One full cycle is sampled once and added repeatedly. For a 2 second animation and 5
      // seconds within the clip, two cycles are added and the remaining second is sampled at phase
      // 0.5.
      const bool cycle = AnimAssetRootDelta(a, 1.0f, &ct, &cq);
      // Whole cycles, bounded so a long play time cannot spin for ever.
      for (uint32_t cycles = 0; left >= d && cycles < 100000; ++cycles) {
        if (cycle) AnimAssetAccumulate(outTranslation, outRotation, ct, cq);
        left -= d;
      }
      if (left > 0.0f && AnimAssetRootDelta(a, AnimAssetClamp01(left / d), &dt, &dq))
        AnimAssetAccumulate(outTranslation, outRotation, dt, dq);
    }
    t -= play;
  }
  return true;
}

// Gives the root position inside the current clip's cycle only; earlier clips and completed cycles
// are not added, unlike in AnimAsset_RootMotion. An animation without length succeeds with the
// zero point.
bool AnimAsset_RootPositionAt(const AnimAsset* asset, float t, const AnimTagQuery& tags, Vec3* outPoint) {
  *outPoint = Vec3{0, 0, 0};
  float within = 0.0f;
  const AnimAssetClip* clip = AnimAsset_ClipAt(asset, t, tags, &within);
  const Animation* a = clip ? AnimClip_FindAnimation(clip, tags) : nullptr;
  if (!a) return false;
  if (!(a->timeValue > 0.0f)) return true;
  Quat q = Quat_Identity();
  return AnimClip_SampleRootTrack(a, nullptr, AnimAssetClamp01(within / a->timeValue), outPoint, &q,
                                  (clip->flags & kAssetClipFlag20) != 0);
}

// Without a usable animation the vector stays at (0, -1, 0) while outValue stays 0, so outValue is
// not its length in that case.
bool AnimAsset_RootVelocityAt(const AnimAsset* asset, float t, const AnimTagQuery& tags, Vec3* outVelocity,
                              float* outValue) {
  *outVelocity = Vec3{0, -1, 0};
  *outValue = 0.0f;
  float within = 0.0f;
  const AnimAssetClip* clip = AnimAsset_ClipAt(asset, t, tags, &within);
  const Animation* a = clip ? AnimClip_FindAnimation(clip, tags) : nullptr;
  if (!a) return false;
  if (!(a->timeValue > 0.0f)) return true;
  const bool ok = AnimClip_RootVelocity(a, nullptr, AnimAssetClamp01(within / a->timeValue), a->timeValue,
                                        outVelocity, (clip->flags & kAssetClipFlag20) != 0,
                                        (clip->flags & kAssetClipFlag4) != 0);
  *outValue = Vec3_Length(*outVelocity);
  return ok;
}

// ---- selection ----------------------------------------------------------------------------

const AnimAssetClip* AnimAsset_SelectClip(const AnimAsset* asset, AnimClipSelection* selection) {
  if (!asset || asset->kind != kAnimAssetVariationSet || !selection) return nullptr;
  const auto* set = static_cast<const AnimAssetVariationSet*>(asset);
  const uint32_t n = set->clips.count;
  const AnimAssetClip* chosen = nullptr;
  if (set->selectMode == kVariationPermutation) {
    RandomSequence& seq = selection->sequence;
    // A new permutation starts on first use, when the number of clips has changed, or when every
    // index has been visited.
    if (!selection->hasSequence || seq.n != int32_t(n) || seq.visited >= seq.n) {
      seq.n = int32_t(n);
      RandomSequence_Begin(&seq);
      selection->hasSequence = true;
    }
    const int32_t index = RandomSequence_Next(&seq);
    if (index >= 0 && uint32_t(index) < n) chosen = set->clips[uint32_t(index)];
  } else if (set->selectMode == kVariationInOrder) {
    if (n == 0) return nullptr;
    uint32_t index = 0;
    // With clips A, B, C, a last of B gives C and a last of C wraps to A. A last that is not in
    // the set starts at the first clip.
    for (uint32_t i = 0; i < n; ++i)
      if (set->clips[i] == selection->last) index = i + 1 < n ? i + 1 : 0;
    chosen = set->clips[index];
  } else {
    if (!(set->totalWeight > 0.0f) || n == 0) return nullptr;
    // Draws again while the result repeats the last clip, and accepts a repeat on the eleventh
    // draw, so a dominant weight cannot loop for ever. With weights 1 and 3, r = 0.5 falls below
    // zero at the first clip and r = 2.5 at the second. If totalWeight exceeds the sum of the
    // weights, a draw can pass every clip and leave chosen null.
    for (int draw = 0; draw < 11; ++draw) {
      float r = Random_ToFloat01(Random_Next()) * set->totalWeight;
      chosen = nullptr;
      for (uint32_t i = 0; i < n; ++i) {
        r -= static_cast<const AnimAssetWeightedClip*>(set->clips[i])->weight;
        if (r < 0.0f) {
          chosen = set->clips[i];
          break;
        }
      }
      if (!(n > 1 && chosen == selection->last)) break;
    }
  }
  // A null choice is remembered too, so the in-order mode would begin again at the first clip.
  selection->last = chosen;
  return chosen;
}
