// The level's light probes as the renderer and the lit objects sample them:
// each light-sample table a level loads becomes the level's probe tree (a
// copy, so the table may go at any time), and a cleared table leaves no
// tree.
//
//   LevelProbes_Install();                  // start-up: follows the table
//   AmbientProbes_Sample(&sh, position);    // anyone, inside the render mutex
#pragma once
#include <cstdint>

struct LightSampleNode;

void LevelProbes_Install();
// Takes a table (null or 0: no probes). Under the render mutex.
void LevelProbes_Set(const LightSampleNode* nodes, uint32_t count);
// The probes of the level's tree (0: none).
uint32_t LevelProbes_Count();
