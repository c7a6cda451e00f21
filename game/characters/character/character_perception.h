// Whether the AI may perceive characters: the AI module clears the flag of
// every live character when a wake-up stimulus arrives and sets it again
// once its wake timer has run.
//
//   Character_SetAllPerceivable(false);
#pragma once

void Character_SetAllPerceivable(bool perceivable);
