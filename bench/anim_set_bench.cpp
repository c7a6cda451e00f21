// Animation-set evaluation over 64 and 128 bones with 1, 4 and 8 layers
// (the first a full pose, the rest blended over it at weight 0.5), and the
// key cursor's stepping against a fresh search per sample.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include <benchmark/benchmark.h>

#include "animation/model/model_instance.h"
#include "animation/playback/blend_link.h"
#include "foundation/containers/resource_registry.h"
#include "foundation/text/name_hash.h"
#include "resources/animation/animation.h"
#include "resources/models/skinned_model.h"

namespace {
// With 32 keys a track has 31 intervals: key k sits at k / 31, so the first is at 0 and the last
// at exactly 1.
constexpr int kAnimBenchKeys = 32;

// Registers the skeleton on the first call for a bone count and returns its name hash. The
// benchmark library may run a set-up several times, and later calls find the registered model by
// that hash.
uint32_t AnimBenchSkeleton(int bones) {
  char name[32];
  std::snprintf(name, sizeof(name), "bench_skel_%d", bones);
  const uint32_t hash = NameHash_Compute(name);
  if (SkinnedModels_FindByHash(hash)) return hash;
  SkinnedModel* m = SkinnedModel_Create();
  String_Assign(&m->name, name);
  m->nameHash = hash;
  SkinnedModel_AllocBones(m, 0, bones);
  for (int b = 0; b < bones; ++b) {
    // Bone 0 gets parent -1 and every other bone hangs off the one before it, so the skeleton is
    // one unbranched chain, each parent listed ahead of its child.
    m->parents[b] = b - 1;
    m->local[b] = BoneTransform{Vec3{0, b ? 1.0f : 0.0f, 0}, Quat_Identity()};
  }
  SkinnedModels_Register(m);
  return hash;
}

// Track count and index both go into the name, so each layer gets a clip of its own.
uint32_t AnimBenchClip(int tracks, int index) {
  char name[32];
  std::snprintf(name, sizeof(name), "bench_clip_%d_%d", tracks, index);
  const uint32_t hash = NameHash_Compute(name);
  if (Animations_FindById(hash)) return hash;
  Animation* a = Animation_Construct();
  String_Assign(&a->name, name);
  a->id = hash;
  Animation_InitTracks(a, uint32_t(tracks), 1.0f, false);
  for (int t = 0; t < tracks; ++t) {
    AnimTrack_Init(&a->tracks[t], kAnimBenchKeys, false);
    for (int k = 0; k < kAnimBenchKeys; ++k) {
      const float time = float(k) / float(kAnimBenchKeys - 1);
      Quat q;
      // The angle grows with the index: at the last key clip 0 has reached 1 and clip 7 has
      // reached 8, so blended layers hold different poses.
      Quat_FromAxisAngle(&q, Vec3{0, 0, 1}, time * (index + 1));
      // The key's time is stored as the float's bit pattern, hence a byte copy and not a
      // converting assignment.
      std::memcpy(&a->tracks[t].rotations[k].word, &time, 4);
      a->tracks[t].rotations[k].rotation = q;
      a->tracks[t].positions[k] = Vec3{0, 1, time};
    }
  }
  void* held = nullptr;
  ResourceRegistry_Insert(Animations_Registry(), hash, a, &held);
  return hash;
}

void BM_AnimSetEvaluate(benchmark::State& state) {
  const int bones = int(state.range(0)), layers = int(state.range(1));
  ModelInstance* m = ModelInstance_Construct(AnimBenchSkeleton(bones));
  for (int i = 0; i < layers; ++i) {
    BlendLink* link = new BlendLink();
    link->fadeWeight = 0.5f;
    const uint32_t clip = AnimBenchClip(bones, i);
    AnimInstance* a = AnimSet_PlayAnim(&m->animSet, clip, kNodeFirstFreeId | kNodeEnabled | kNodeLoop, 100 - i, clip,
                                       link, nullptr, m);
    a->HandleCommand(kAnimCmdPlay, nullptr);
  }
  for (auto _ : state) {
    ModelInstance_Update(m, 1.0f / 60.0f);
    AnimSet_Evaluate(&m->animSet, m, 1);
    benchmark::DoNotOptimize(ModelInstance_Pose(m)->bones[bones - 1]);
  }
  delete m;
}
BENCHMARK(BM_AnimSetEvaluate)->ArgsProduct({{64, 128}, {1, 4, 8}});

void BM_KeyCursor(benchmark::State& state) {
  const bool cursor = state.range(0) != 0;
  const Animation* a = Animations_FindById(AnimBenchClip(1, 0));
  KeyCursor c;
  float t = 0.0f;
  Vec3 p;
  Quat q;
  for (auto _ : state) {
    // Keys are 1/31 apart, so about 19 samples in a row fall between the same two keys.
    t += 1.0f / 600.0f;
    if (t > 1.0f) {
      t = 0.0f;
      // Time has jumped back to the start, so the cursor restarts with it.
      c = KeyCursor{};
    }
    AnimClip_EvaluateTrack(a, 0, t, &p, &q, cursor ? &c : nullptr);
    benchmark::DoNotOptimize(q);
  }
}
BENCHMARK(BM_KeyCursor)->Arg(0)->Arg(1);
}  // namespace
