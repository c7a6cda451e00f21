// "Corvane.TraceSquads": a console line for every squad, anchor point, guard
// zone and cover point the game's classes load, with its class.
//
//   SquadsAndAnchors_Install();    // from GameEntities_Install
#pragma once
#include <cstdint>

void SquadsAndAnchors_Install();
bool SquadsAndAnchors_Tracing();
void SquadsAndAnchors_SetTracing(bool on);
// The line for an entity of a class just loaded.
void SquadsAndAnchors_TraceLoad(const char* what, uint32_t guid, const char* className, uint32_t classId);
