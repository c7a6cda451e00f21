// The game's CharacterDamageRules, installed with the game entities.
#pragma once

class CharacterDamageRules;

CharacterDamageRules* GameEntities_CharacterDamageRules();
