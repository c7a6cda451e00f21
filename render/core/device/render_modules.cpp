#include "render/core/device/render_modules.h"

// Nothing to make yet: the line renderer comes with its module.
void LineRenderer_Init() {}
