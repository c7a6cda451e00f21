// The console hooks through which the program's end-to-end runs kill a
// Character and search its corpse, as a hit and the interaction search
// would: "Corvane.Test.KillCharacter <id>" applies a lethal damage record
// to the Character and its body; "Corvane.Test.SearchCorpse <searcher>
// <corpse>" searches a corpse the interaction search would offer;
// "Corvane.Test.PlaceCharacter <id> <x> <y> <z> <yaw>" teleports a
// Character and its body; "Corvane.Test.ListCharacters" prints every Character: id, team, squad,
// position, health, alive or dead, and whether the player or a brain
// controls it; "Corvane.Test.MakeNoise <id> <kind> <loudness>" posts a
// sound stimulus at a Character as its firing or footsteps would.
#pragma once

#include <cstdint>

void CharacterTestHooks_Register();
// "Corvane.Test.HitCharacter": false where either Character is missing or
// the hit was refused.
bool CharacterTestHooks_Hit(uint32_t id, uint32_t attacker, float amount);
