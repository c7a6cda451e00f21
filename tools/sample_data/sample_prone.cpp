// The player lying down (see sample_prone.h).
#include "tools/sample_data/sample_prone.h"

#include <cmath>

#include "foundation/text/name_hash.h"
#include "tools/anim_set_grid_writer.h"
#include "tools/blueprint_writer.h"
#include "tools/chunk_builder.h"
#include "tools/model_chunk_writer.h"

namespace {

constexpr uint32_t kProneBox = 0xF159DCE1u;
constexpr uint32_t kBoxMinX = 0x47E96FB3u, kBoxMaxX = 0x47E96EC5u, kBoxMinY = 0x47E9E412u, kBoxMaxY = 0x47E9E324u,
                   kBoxMinZ = 0x47EA5871u, kBoxMaxZ = 0x47EA5783u;
constexpr const char kDown[] = "sample prone down", kLie[] = "sample prone idle", kUp[] = "sample prone up",
                     kCrawl[] = "sample prone crawl", kTurnLeft[] = "sample prone turn left",
                     kTurnRight[] = "sample prone turn right";
// The stance moves' keys: down to prone from standing (still, walking,
// running) and from crouching; up to standing and to crouching.
constexpr uint32_t kDownKeys[] = {0x209AEBDDu, 0x4ADB6550u, 0x23F47B12u, 0x772AE7C1u, 0x62CE588Fu};
constexpr uint32_t kUpKeys[] = {0x995C50B9u, 0x87B1AEE4u, 0x28896177u, 0x2247575Eu};
// The yaw range of the lying body's look, and so its turn step: 60 degrees.
constexpr float kProneYawRange = 1.0471976f;
// A quarter turn forward about the body's across axis lays it down, its
// head ahead.
constexpr float kLying = -1.5707964f;
constexpr float kRestHeight = -0.15f, kFeetBehind = -1.0f;

// A clip whose root bone turns about the body's across axis from `from`
// to `to` (radians: a quarter turn lays the body down along its forward
// axis), the other bones at their bind places, the root travelling `z`
// metres a second forward and turning by `yaw` radians about the up axis
// over the clip.
void LyingClip(ChunkBuilder& b, const SkinnedModelDesc& skeleton, const char* name, float seconds, float from,
               float to, float z, float yaw = 0.0f) {
  AnimationDesc d;
  d.name = name;
  d.timeValue = seconds;
  d.flags |= 0x10;  // the extra root track after the bones'
  const size_t bones = skeleton.locals.size();
  for (size_t t = 0; t <= bones; ++t) {
    d.tracks.push_back(AnimTrackDesc{});
    AnimKeyDesc k0, k1;
    k1.time = 1.0f;
    if (t < bones)
      for (int i = 0; i < 3; ++i) k0.position[i] = k1.position[i] = skeleton.locals[t].position[i];
    if (t == 0) {
      k0.rotation[0] = std::sin(0.5f * from);
      k0.rotation[3] = std::cos(0.5f * from);
      k1.rotation[0] = std::sin(0.5f * to);
      k1.rotation[3] = std::cos(0.5f * to);
      // Lying, the feet lie a metre behind the ground point and the body
      // rests on the ground (y grows downwards).
      const float f0 = from / kLying, f1 = to / kLying;
      k0.position[1] = kRestHeight * f0;
      k0.position[2] = kFeetBehind * f0;
      k1.position[1] = kRestHeight * f1;
      k1.position[2] = kFeetBehind * f1;
    }
    if (t == bones) {
      k1.position[2] = z * seconds;
      k1.rotation[1] = std::sin(0.5f * yaw);
      k1.rotation[3] = std::cos(0.5f * yaw);
    }
    d.trackKeys.push_back({k0, k1});
  }
  ModelWriter_Hanm(b, d);
}

void Box(BlueprintWriterProperty& p, uint32_t key, float value) {
  p.set.entries.push_back(AttribWriterEntry::Make(key, AttribWriterValue::Float(value)));
}

}  // namespace

void SampleProne_Box(BlueprintWriterBlueprint& boxes) {
  // y grows downwards: the lying body 0.4 m high (below the camera's pivot), 0.6 m wide, from 1 m
  // behind the ground point (its feet) to 0.8 m ahead of it (its head).
  BlueprintWriterProperty& p = boxes.properties.emplace_back();
  p.key = p.set.key = kProneBox;
  Box(p, kBoxMinX, -0.3f);
  Box(p, kBoxMaxX, 0.3f);
  Box(p, kBoxMinY, -0.4f);
  Box(p, kBoxMaxY, 0.0f);
  Box(p, kBoxMinZ, -1.0f);
  Box(p, kBoxMaxZ, 0.8f);
}

void SampleProne_MoveKeys(AttribWriterSet& table) {
  for (uint32_t key : kDownKeys) table.entries.push_back(AttribWriterEntry::Make(key, AttribWriterValue::Hash(NameHash_Compute(kDown))));
  for (uint32_t key : kUpKeys) table.entries.push_back(AttribWriterEntry::Make(key, AttribWriterValue::Hash(NameHash_Compute(kUp))));
}

void SampleProne_NoIdleSet(AttribWriterSet* set) {
  set->entries.push_back(AttribWriterEntry::Make(NameHash_Compute("IdleSet.Prone"), AttribWriterValue::Int(-1)));
}

void SampleProne_Clips(ChunkBuilder& b, const SkinnedModelDesc& skeleton) {
  const float lying = kLying;
  LyingClip(b, skeleton, kDown, 0.6f, 0.0f, lying, 0.0f);
  LyingClip(b, skeleton, kUp, 0.6f, lying, 0.0f, 0.0f);
  LyingClip(b, skeleton, kLie, 1.0f, lying, lying, 0.0f);
  LyingClip(b, skeleton, kCrawl, 1.0f, lying, lying, 0.5f);
  // The turns: half the look's yaw range each way.
  LyingClip(b, skeleton, kTurnLeft, 0.8f, lying, lying, 0.0f, -0.5f * kProneYawRange);
  LyingClip(b, skeleton, kTurnRight, 0.8f, lying, lying, 0.0f, 0.5f * kProneYawRange);
}

void SampleProne_GridEntry(uint32_t speed, uint32_t table, PasdEntryDesc* entry) {
  entry->clip.animation = NameHash_Compute(speed == 0 ? kLie : kCrawl);
  entry->clip.word1 = entry->clip.word2 = table;
  entry->clip.angleA = kProneYawRange;
  if (speed != 0) return;
  // Lying still: the half and the whole turns to the left and the right.
  entry->kind = kPasdCellEx;
  const uint32_t left = NameHash_Compute(kTurnLeft), right = NameHash_Compute(kTurnRight);
  const uint32_t turns[6] = {left, right, left, right, 0, 0};
  for (int i = 0; i < 6; ++i) entry->extraWords[i] = turns[i];
}
