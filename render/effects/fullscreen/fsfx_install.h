// The full-screen effects' installation: their engine steps (the shared
// objects and the engine mix at the second initialisation, their release
// and the preset table's clearing at shutdown, the reset between levels).
#pragma once

void RenderEffectsFullscreen_Install();

// The steps themselves (tests run them without the engine).
void FSFX_InitStep();
void FSFX_ShutdownEngineMixStep();
void FSFX_ReleaseStep();
void FSFX_ClearPresetTableStep();
