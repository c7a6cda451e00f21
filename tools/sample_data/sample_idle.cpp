#include "tools/sample_data/sample_idle.h"

#include "foundation/text/name_hash.h"
#include "tools/anim_asset_writer.h"
#include "tools/blueprint_writer.h"
#include "tools/chunk_builder.h"
#include "tools/model_chunk_writer.h"
#include "tools/tag_writer.h"
#include <cmath>

void SampleIdle_Assets(ChunkBuilder& b) {
  // The tag table, before the clips tagged with it are read.
  TagWriter_Meta(b, {{"stance", "", 0},
                     {"Stand", "stance", 1},
                     {"Kneel", "stance", 2},
                     {"Prone", "stance", 2},
                     {"Idle", "", 4},
                     {"Walk", "", 4},
                     {"Run", "", 4},
                     {"Passive", "", 5},
                     {"Suspicious", "", 5},
                     {"Aggressive", "", 5}});
  AxatAssetSpec idle;
  idle.id = uint32_t(kSampleIdleSet);
  idle.name = "sample idle set";
  // One clip, its animation picked by the body's tags, played twice
  // through, fading in and out over a fifth of a second.
  AxatClipSpec clip;
  clip.flags = 0x80;  // the whole root
  clip.loopValue = 2;
  clip.blendKind = 2;
  clip.blendTime = 0.2f;
  idle.clips.push_back(clip);
  AnimAssetWriter_Chunk(b, {idle});
}

void SampleIdle_AddToBody(AttribWriterSet* set) {
  set->entries.push_back(AttribWriterEntry::Make(NameHash_Compute("IdleSet"), AttribWriterValue::Int(kSampleIdleSet)));
}

void SampleIdle_GestureClip(ChunkBuilder& b, const SkinnedModelDesc& skeleton) {
  // The whole body leans to its left about its feet: the root bone turned
  // 30 degrees about the body's forward axis for the clip's two seconds, the
  // other bones at their bind places, no travel.
  const float half = 0.5f * 20.0f * 3.14159265f / 180.0f;
  AnimationDesc d;
  d.name = kSampleGestureClip;
  d.timeValue = 2.0f;
  d.flags |= 0x10;  // the extra root track after the bones'
  const size_t bones = skeleton.locals.size();
  for (size_t t = 0; t <= bones; ++t) {
    d.tracks.push_back(AnimTrackDesc{});
    AnimKeyDesc k0, k1;
    k1.time = 1.0f;
    if (t < bones)
      for (int i = 0; i < 3; ++i) k0.position[i] = k1.position[i] = skeleton.locals[t].position[i];
    if (t == 0) {
      k0.rotation[2] = k1.rotation[2] = std::sin(half);
      k0.rotation[3] = k1.rotation[3] = std::cos(half);
    }
    d.trackKeys.push_back({k0, k1});
  }
  ModelWriter_Hanm(b, d);
}

void SampleIdle_TaggedClips(ChunkBuilder& b, const SkinnedModelDesc& skeleton) {
  // Still poses of one second: the bones at their bind places; kneeling,
  // the whole body 0.45 m lower about its root (the model's y points down).
  for (const bool kneel : {false, true}) {
    AnimationDesc d;
    d.name = kneel ? kSampleIdleKneelClip : kSampleIdleStandClip;
    d.timeValue = 1.0f;
    d.flags |= 0x10;  // the extra root track after the bones'
    d.tags = {NameHash_Compute(kneel ? "Kneel" : "Stand"), NameHash_Compute("Idle")};
    const size_t bones = skeleton.locals.size();
    for (size_t t = 0; t <= bones; ++t) {
      d.tracks.push_back(AnimTrackDesc{});
      AnimKeyDesc k0, k1;
      k1.time = 1.0f;
      if (t < bones)
        for (int i = 0; i < 3; ++i) k0.position[i] = k1.position[i] = skeleton.locals[t].position[i];
      if (kneel && t == 0) k0.position[1] = k1.position[1] = skeleton.locals[t].position[1] + 0.45f;
      d.trackKeys.push_back({k0, k1});
    }
    ModelWriter_Hanm(b, d);
  }
}
