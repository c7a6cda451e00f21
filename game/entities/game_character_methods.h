// What the Character asks of the game entities (CharacterMethodsService of
// game/characters/character/character_methods.h), answered from the real
// entities. One implementation, grown topic by topic: each topic defines
// its overrides in a file of its own and declares them here in a block.
#pragma once
#include "game/characters/character/character_methods.h"

class GameCharacterMethods : public CharacterMethodsService {
 public:
  // AI markup: the markup volume a character stands in, with its two
  // blueprint flags (ai_markup/markup_volume.cpp).
  bool MarkupVolume_FindContaining(const Vec3& position, uint32_t currentId, uint32_t* id, bool flags[2]) override;
};

// The instance GameEntities_Install puts in place.
GameCharacterMethods* GameEntities_CharacterMethods();
