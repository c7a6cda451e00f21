// The texture requests of drawn model instances: texture streaming asks
// each instance drawn in the last frame (by its index) to raise the
// streaming priority of its materials' textures; the instance requests the
// first and second material of every render part of its first three model
// slots' models, through the material-remap switch of the instance.
//
//   SceneDrawnInstance inst;
//   if (SceneService_Get()->DrawnInstance_Get(i, &inst))
//     ModelInstance_RequestMaterialTextures(inst, priority);
// Main thread (the streaming requests of a frame).
#pragma once
#include <cstdint>

struct SceneDrawnInstance;

void ModelInstance_RequestMaterialTextures(const SceneDrawnInstance& instance, uint32_t priority);
// The same for drawn instance `index` of the scene renderer; nothing for an
// index it does not know.
void ModelInstance_RequestMaterialTexturesAt(uint32_t index, uint32_t priority);
