// The renderer core's module initialisers that Render_Init runs after the
// device, in its order. Each module fills its own when it is built; until
// then a module has nothing to make.
#pragma once
#include "render/core/draw2d/quad_renderer.h"

void LineRenderer_Init();
