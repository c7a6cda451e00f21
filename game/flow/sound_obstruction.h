// The game's weight of a ray hit between the listener and a sound: how much
// of the sound a surface on the way takes (1 all of it). The sound core
// multiplies what passes every counted surface.
#pragma once

struct RayHit;

// The level's static geometry (walls, floors, rocks) takes three quarters;
// a surface of an object less.
constexpr float kSoundObstructionWorld = 0.75f;
constexpr float kSoundObstructionObject = 0.35f;
float Game_SoundObstructionWeight(const RayHit& hit);
