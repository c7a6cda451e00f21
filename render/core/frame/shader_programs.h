// The renderer's programs for the render stand-in's software rasteriser:
// one C++ function per compiled blob, registered under the blob's number.
// The renderer's start-up registers them; the rasteriser runs them only
// while it is on (shot runs and tests).
#pragma once

void RenderShaders_RegisterPrograms();
