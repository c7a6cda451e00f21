// A standing body's turns on the spot (see sample_turns.h).
#include "tools/sample_data/sample_turns.h"

#include <cmath>

#include "foundation/text/name_hash.h"
#include "tools/anim_set_grid_writer.h"
#include "tools/chunk_builder.h"
#include "tools/model_chunk_writer.h"

namespace {
constexpr float kHalfCircle = 3.14159265f;
// The turn is quicker for the half turn than for the about turn, as a man
// steps round further.
constexpr SampleTurnClip kTurns[kSampleTurnCount] = {
    {"sample turn half left", 0.4f, -0.5f * kSampleStandYawRange},
    {"sample turn half right", 0.4f, 0.5f * kSampleStandYawRange},
    {"sample turn left", 0.6f, -kSampleStandYawRange},
    {"sample turn right", 0.6f, kSampleStandYawRange},
    {"sample turn about left", 1.0f, -kHalfCircle},
    {"sample turn about right", 1.0f, kHalfCircle},
};

// The bones at their bind places; the root track after them (flags 0x10)
// stays on the spot and turns by the clip's yaw about the up axis, in two
// even halves, so that no step between keys reaches half a circle (where
// its way round would be lost).
void TurnClip(ChunkBuilder& b, const SkinnedModelDesc& skeleton, const SampleTurnClip& t) {
  AnimationDesc d;
  d.name = t.name;
  d.timeValue = t.seconds;
  d.flags |= 0x10;
  const size_t bones = skeleton.locals.size();
  for (size_t i = 0; i <= bones; ++i) {
    d.tracks.push_back(AnimTrackDesc{});
    AnimKeyDesc k[3];
    for (int n = 0; n < 3; ++n) {
      k[n].time = 0.5f * float(n);
      if (i < bones)
        for (int c = 0; c < 3; ++c) k[n].position[c] = skeleton.locals[i].position[c];
      else {
        k[n].rotation[1] = std::sin(0.25f * float(n) * t.yaw);
        k[n].rotation[3] = std::cos(0.25f * float(n) * t.yaw);
      }
    }
    d.trackKeys.push_back({k[0], k[1], k[2]});
  }
  ModelWriter_Hanm(b, d);
}
}  // namespace

const SampleTurnClip* SampleTurns_List() { return kTurns; }

void SampleTurns_Clips(ChunkBuilder& b, const SkinnedModelDesc& skeleton) {
  for (const SampleTurnClip& t : kTurns) TurnClip(b, skeleton, t);
}

void SampleTurns_StillEntry(const PasdClipDesc& idle, PasdEntryDesc* entry) {
  entry->kind = kPasdCellEx;
  entry->clip = idle;
  for (int i = 0; i < kSampleTurnCount; ++i) entry->extraWords[i] = NameHash_Compute(kTurns[i].name);
}
