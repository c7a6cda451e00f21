// The tracer's embers: green sparks that the round's tracer effect throws
// back from the muzzle, carried instead along the bullet's path (the
// effect's spline) from the shooter towards what the bullet struck.
#pragma once

class ChunkBuilder;
struct EffectTemplateWriter;

// How fast the embers ride the path (m/s) and for how long they are born
// (the tracer's duration).
constexpr float kSampleTracerEmberSpeed = 30.0f;

// Writes the embers' particle and emitter definitions and adds their
// emitter to the tracer's template (level data, before the template).
void SampleTracerEmbers_AddTo(ChunkBuilder& b, EffectTemplateWriter* tracer);
