/*
 * Walks the registry of characters and writes one shared value, 1 or 0, into the perception flag
 * of its members.
 */
#include "game/characters/character/character_perception.h"

#include "entity/core/entity_set.h"
#include "game/characters/character/character.h"

void Character_SetAllPerceivable(bool perceivable) {
  EntitySetBucketWalk walk(CharacterRegistry(), true);
  while (void* member = walk.Next())
    static_cast<Character*>(static_cast<Entity*>(member))->mayBePerceived = perceivable ? 1 : 0;
}
