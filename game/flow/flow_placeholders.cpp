/*
 * Gives two reset calls empty bodies, so calling them changes nothing.
 */
#include "game/flow/flow_placeholders.h"

void SaveGame_ResetWorld() {}

void FlowPlaceholders_Reset() {}
