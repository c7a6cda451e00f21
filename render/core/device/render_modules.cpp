#include "render/core/device/render_modules.h"

// Nothing to make yet: the graphics options, the full-screen pass, the
// blend-state table, the quad and line renderers and FXAA come with their
// modules.
void Render_RegisterGraphicsOptions() {}
void Render_InitFullscreenPass() {}
void BlendStates_Create() {}
void QuadRenderer_Init() {}
void LineRenderer_Init() {}
void Fxaa_Init() {}
