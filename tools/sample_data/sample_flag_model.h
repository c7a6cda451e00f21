// The flag of the flag games in the sample's flag level: a pole on a flat
// stand with a white cloth at its top, the model its pickup definition
// names, so a
// flag set out on its base or dropped where its carrier fell stands where
// the players see it.
#pragma once

#include "tools/blueprint_writer.h"

class ChunkBuilder;

inline constexpr const char* kSampleFlagModel = "sample flag";
// The pole's height and the cloth's size (metres).
inline constexpr float kSampleFlagPole = 2.0f, kSampleFlagClothWidth = 0.8f, kSampleFlagClothHeight = 0.5f;

// The model (one bone), its mesh and its materials' table record.
void SampleFlag_Model(ChunkBuilder& b);
// The pickup definition's entry naming that model.
AttribWriterEntry SampleFlag_ModelEntry();
