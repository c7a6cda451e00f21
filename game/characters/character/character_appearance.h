// The Character's looks: a body set from the characters blueprint, chosen
// by the player's selection, the player's id or the Character's own ids,
// and the parts inside it (skins, face, hat, elements, rank), so that a
// soldier looks the same on every machine without a random draw.
//
//   Character_ChooseBodySet(c, attributes);   // then the parts
#pragma once
#include <cstdint>

class Character;
struct AttribSet;

constexpr uint32_t kCharactersBlueprint = 0xD26329EFu;
constexpr uint32_t kExtraBodySets = 0xA1FCC0B3u;
constexpr uint32_t kTaggingBlueprint = 0xA3B4CCB5u;
constexpr uint32_t kActorBlueprint = 0x0585A9F5u;
constexpr uint32_t kDefaultBodyEntry = 0xC53E9AE1u;

// "TotalCharacters" of "WKVokCharactersInfo"; 0 when absent. Cached once
// it is non-zero.
int32_t Character_GetTotalCharacters();
// The selected character number of the game (0: none).
void Character_SetSelectedNumber(uint32_t n);
uint32_t Character_SelectedNumber();
// The group count of a body set of c entries: ceil(c x 0.2) with
// "Elements0", else ceil(c x 0.25), at least 1.
uint32_t Appearance_GroupCount(const AttribSet* bodySet);
void Character_ChooseBodySet(Character* c, const AttribSet* attributes);
void Character_ChooseParts(Character* c, const AttribSet* defaults, const AttribSet* bodySet);
void Character_ChooseRank(Character* c, const AttribSet* rankSet);
