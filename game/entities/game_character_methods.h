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
  // Pickups: a character's drops spawn as the game's pickups, a dog tag
  // keeps its killer, and the dying player's record gives the tag's team
  // and banks the tags in hand (objects/pickup_drops.cpp).
  uint32_t Pickup_SpawnMoving(const CharacterPickupSpawn& spawn) override;
  void Pickup_SetKiller(uint32_t pickupId, uint32_t killerPlayerId) override;
  bool PlayerInfo_BankCarriedTags(uint32_t playerInfoId, uint32_t* taken, uint32_t* team) override;
};

// The instance GameEntities_Install puts in place.
GameCharacterMethods* GameEntities_CharacterMethods();
