// The footsteps' dust in the sample: each foot-fall of a body's walk clips
// (their footstep markers, event bits 0 and 1) kicks up a puff of the yard's
// sand at the foot that comes down, through the body's footstep keys of
// every stance and pace and the animation-event table.
#pragma once

class ChunkBuilder;
struct AttribWriterSet;
struct BlueprintWriterBlueprint;

constexpr const char* kSampleFootstepDust = "sample footstep dust";

// The dust's particle, emitter and effect template (level data).
void SampleFootsteps_Effects(ChunkBuilder& b);
// The animation-event table's entries of the dust, one at each foot.
void SampleFootsteps_AddEvents(BlueprintWriterBlueprint* events);
// A body's footstep keys (both feet, every intensity) naming that entry.
void SampleFootsteps_AddToBody(AttribWriterSet* body);
