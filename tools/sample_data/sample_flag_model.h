// The flag of the flag games in the sample's flag level: a pole on a flat
// stand with a cloth at its top, the model its pickup definition names, so a
// flag set out on its base or dropped where its carrier fell stands where
// the players see it. The definition names a look for each side besides:
// a green cloth on the flag of the viewer's own side, a red one on the
// other side's, and, while a flag stands unowned on its base, a yellow glow
// at the top of its pole.
#pragma once

#include <vector>

#include "tools/blueprint_writer.h"

class ChunkBuilder;

inline constexpr const char* kSampleFlagModel = "sample flag";
inline constexpr const char* kSampleFlagFriendlyModel = "sample flag friendly";
inline constexpr const char* kSampleFlagEnemyModel = "sample flag enemy";
inline constexpr const char* kSampleFlagHomeEffect = "sample flag home";
// The pole's height and the cloth's size (metres).
inline constexpr float kSampleFlagPole = 2.0f, kSampleFlagClothWidth = 0.8f, kSampleFlagClothHeight = 0.5f;

// The models (one bone each: white, green and red cloths), their meshes,
// their materials' table record and the home glow's effect records.
void SampleFlag_Model(ChunkBuilder& b);
// The pickup definition's entries naming the model, the sides' models and
// the sides' home effects.
std::vector<AttribWriterEntry> SampleFlag_ModelEntries();
