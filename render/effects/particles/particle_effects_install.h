// The particle effects' part of the post-effects installation: the effects'
// trace switch ("Render.Effects.Trace"), and what the effect service does
// for them when a level is set up.
#pragma once

void RenderEffectsParticles_Install();
// The in-game set-up's part: the level's effect limit groups built from the
// effect-groups blueprint (with the trace on, a line counting the loaded
// effect records and the groups).
void ParticleEffects_LevelSetup();
