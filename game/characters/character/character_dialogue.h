// The Character's voice: the dialogue set chosen from its blueprint by its
// entity id, and the voice lines 0..47 played from that set.
//
//   Character_SelectDialogue(c);       // at the end of the re-apply
//   Character_PlayDialogueLine(c, 37); // hit
#pragma once
#include <cstdint>

class Character;

constexpr uint32_t kDialogueLineCount = 48;
constexpr uint32_t kDialogueCategory = 0xF20FD9D8u;  // NameHash("dialogue")
constexpr uint32_t kDialogueBlueprintKey = 0xAD80D026u;  // NameHash("DialogueBP")

// The property key of each voice line in a dialogue set.
extern const uint32_t kDialogueLineKeys[kDialogueLineCount];

void Character_SelectDialogue(Character* c);
// Plays line n when the rules allow: nothing in cutscenes; only 38 and 47
// during a bullet-camera shot; never the player's Character; snipers only
// 37, 38 and 47; the dead only 38 and 47.
void Character_PlayDialogueLine(Character* c, uint32_t n);
