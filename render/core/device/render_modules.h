// The renderer core's module initialisers that Render_Init runs after the
// device, in its order.
#pragma once
#include "render/core/draw2d/line_renderer.h"
#include "render/core/draw2d/quad_renderer.h"
