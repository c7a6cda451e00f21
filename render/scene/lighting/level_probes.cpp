/*
 * Swaps the level's probes under the render mutex: the old tree is withdrawn, the table copied
 * into storage held here, and a tree over that copy published if its set-up succeeds.
 */
#include "render/scene/lighting/level_probes.h"

#include <cstring>
#include <vector>

#include "physics/lighting/ambient_probes.h"
#include "render/core/frame/render_frame.h"
#include "resources/effects/fog_chunks.h"

namespace {
static_assert(sizeof(LightSampleNode) == sizeof(AmbientProbe), "a light sample is a probe");

struct LevelProbesState {
  std::vector<AmbientProbe> nodes;
  AmbientProbeTree tree;
};
LevelProbesState g_probes;
}  // namespace

void LevelProbes_Set(const LightSampleNode* nodes, uint32_t count) {
  RenderMutex_Lock();
  // Withdrawn first, so that the sampler holds no tree while its nodes are cleared and resized
  // below.
  AmbientProbes_SetLevelTree(nullptr);
  g_probes.tree = AmbientProbeTree{};
  g_probes.nodes.clear();
  if (nodes && count > 0) {
    g_probes.nodes.resize(count);
    std::memcpy(g_probes.nodes.data(), nodes, sizeof(AmbientProbe) * count);
    // A table whose split axes are no axes is refused: no probes then.
    if (AmbientProbeTree_Set(&g_probes.tree, g_probes.nodes.data(), count))
      AmbientProbes_SetLevelTree(&g_probes.tree);
    else
      g_probes.nodes.clear();
  }
  RenderMutex_Unlock();
}

// A refused table counts as 0.
uint32_t LevelProbes_Count() { return g_probes.tree.nodes ? g_probes.tree.count : 0; }

void LevelProbes_Install() { LightSamples_SetListener(&LevelProbes_Set); }
