#include "render/core/device/render_modules.h"

// Nothing to make yet: the blend-state table and the quad and line
// renderers come with their modules.
void BlendStates_Create() {}
void QuadRenderer_Init() {}
void LineRenderer_Init() {}
