// The sample characters' idle set: one animation asset that the player's
// body plays once it has stood idle long enough, its standing clip held (the
// pose it already has, so the yard's pictures stay as they are).
#pragma once
#include <cstdint>

class ChunkBuilder;
struct AttribWriterSet;
struct SkinnedModelDesc;

// The asset's id, the value of the body's "IdleSet" integer.
constexpr int32_t kSampleIdleSet = 1;
// "AXAT": the idle set's asset.
void SampleIdle_Assets(ChunkBuilder& b);
// The body's "IdleSet" entry naming it.
void SampleIdle_AddToBody(AttribWriterSet* set);
// A gesture the bodies play when asked for it by name (their message
// 32888): "sample lean", the whole body leaning to its side for two seconds.
constexpr const char* kSampleGestureClip = "sample lean";
void SampleIdle_GestureClip(ChunkBuilder& b, const SkinnedModelDesc& skeleton);
