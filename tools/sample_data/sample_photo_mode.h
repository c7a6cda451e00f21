// The sample level's photo-mode looks: the blueprints of class 0xE3810363
// that name the full-screen presets photo mode switches into the game mix
// (contrast, saturation and exposure, film grain, three filters and a
// frame), and those presets.
#pragma once

class ChunkBuilder;

void SamplePhotoMode_Looks(ChunkBuilder& b);
