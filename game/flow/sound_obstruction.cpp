/*
 * Picks a hit's weight by whether it struck world geometry.
 */
#include "game/flow/sound_obstruction.h"

#include "physics/geometry/ray_query.h"

float Game_SoundObstructionWeight(const RayHit& hit) {
  return hit.worldHit ? kSoundObstructionWorld : kSoundObstructionObject;
}
