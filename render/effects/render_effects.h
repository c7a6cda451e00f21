// The post-effects subsystem's installation: particle effects, full-screen
// effect presets, glows, decals and photo mode, with the services the earlier
// subsystems declared for them. Called by the program's start-up right after
// the scene renderer's.
#pragma once

void RenderEffects_Install();

// True once RenderEffects_Install has run (the program's start-up test).
bool RenderEffects_Installed();
