// The HUD's awareness model in the sample levels: a flat yellow square ring
// (with a tab on its forward edge) that the HUD draws around the player, in
// the GUI's pass, round the player's hips.
#pragma once
#include <cstdint>

class ChunkBuilder;

// The name the HUD asks the model registry for by its hash (0x081EFD14).
inline constexpr const char* kSampleAwarenessModel = "hud awareness model aaoanovl";
// The ring's material and its albedo (linear).
inline constexpr const char* kSampleAwarenessMaterial = "hud awareness yellow";
inline constexpr float kSampleAwarenessAlbedo[3] = {0.95f, 0.78f, 0.02f};
// The ring's half size and the width of its bars (metres).
inline constexpr float kSampleAwarenessHalfSize = 0.9f, kSampleAwarenessBar = 0.14f;

// The model (one bone), its mesh and its material's table record.
void SampleHudAwareness_Model(ChunkBuilder& b);
