// The particle effects' part of the post-effects installation: the effect
// service answers the level flow's calls for the effect limit groups (built
// when a level is set up, released when it is torn down).
#pragma once

class EffectService;

void RenderEffectsParticles_Install();
// The installed service (the start-up test checks it is the one in use).
EffectService* RenderEffectsParticles_Service();
