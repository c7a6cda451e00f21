// The sample characters' idle set: one animation asset that the player's
// body plays once it has stood idle long enough. Its clip is picked by the
// body's animation tags: standing, the standing pose it already has (so the
// yard's pictures stay as they are); crouched, a kneeling pose, the body
// lowered.
#pragma once
#include <cstdint>

class ChunkBuilder;
struct AttribWriterSet;
struct SkinnedModelDesc;

// The asset's id, the value of the body's "IdleSet" integer.
constexpr int32_t kSampleIdleSet = 1;
// "META" (the tags the bodies fill: their awareness, stance and speed, ahead
// of the clips tagged with them) and "AXAT", the idle set's asset.
void SampleIdle_Assets(ChunkBuilder& b);
// The idle clips, tagged by the body's stance and speed tags: "sample idle
// stand" (Stand, Idle) and "sample idle kneel" (Kneel, Idle).
constexpr const char* kSampleIdleStandClip = "sample idle stand";
constexpr const char* kSampleIdleKneelClip = "sample idle kneel";
void SampleIdle_TaggedClips(ChunkBuilder& b, const SkinnedModelDesc& skeleton);
// The body's "IdleSet" entry naming it.
void SampleIdle_AddToBody(AttribWriterSet* set);
// A gesture the bodies play when asked for it by name (their message
// 32888): "sample lean", the whole body leaning to its side for two seconds.
constexpr const char* kSampleGestureClip = "sample lean";
void SampleIdle_GestureClip(ChunkBuilder& b, const SkinnedModelDesc& skeleton);
