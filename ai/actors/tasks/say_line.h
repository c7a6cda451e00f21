// Soldiers' voice lines: Character_SayLine plays one line from the
// Character's dialogue set, and the say-line task (1029) picks the line of
// a line kind 0 to 21 from the brain's alert level and perception.
//
//   Character_SayLine(c, 26, 0x6927231Fu, false);   // the grenade warning
#pragma once
#include <cstdint>

#include "ai/actors/tasks/ai_actor_tasks.h"

class Character;
class AIActorBrain;

// The death line's code: said by the dead and the silenced, also during a
// bullet-camera shot.
constexpr uint32_t kSayLineDeathCode = 38;

// Nothing during a cutscene or a bullet-camera shot, for the player's
// Character, the silenced or the dead; else the line's sound from the
// dialogue set (posted as message 178 with the loud byte) and the code
// kept as the last line asked for, also when no sound was found.
void Character_SayLine(Character* character, uint32_t lineCode, uint32_t lineHash, bool loud);
// The line of a kind for the brain's situation; false when none is said.
bool AIActorVoice_LineOf(AIActorBrain* brain, uint32_t kind, uint32_t* lineHash, uint32_t* lineCode);
// Says the line of the kind (kinds above 21 and unmatched situations say
// nothing).
void AIActorVoice_SayKind(AIActorBrain* brain, uint32_t kind);

class BTSayLineNode final : public BTGameTaskNode {
 public:
  BTSayLineNode(BTInstance* instance, uint32_t type) : BTGameTaskNode(instance, type, 'D') {}
  // Any version, then the bound state after a 0 word.
  bool Load(ChunkReader* reader) override;
  bool Start() override;
  uint32_t lineKind = 0;
};
