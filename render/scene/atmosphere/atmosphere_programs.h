// The sky's and the fog's programs for the software rasteriser, under the
// atmosphere blobs' program numbers (kAtmosphereProgramBase + the shader id).
#pragma once

void AtmospherePrograms_Register();
