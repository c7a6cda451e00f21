// Level set-up and teardown. When a level has been loaded (or restored) and
// is about to be played, Level_Setup creates the local player's manager,
// installs the game's answers to the engine's hooks for the level and
// inserts the level's steps into the engine's update and render lists;
// Level_Teardown undoes it all when the in-game mode is left. A second
// set-up of the same level only restarts the entities and the sound world.
//
// The steps are inserted with StageList_InsertBefore / StageList_InsertAfter
// (refused for a taken id or a missing anchor) or appended at the end.
#pragma once
#include <cstdint>

struct Vec3;

void Level_Setup();
void Level_Teardown();
// true: inserts the level's 13 update and 6 render steps; false: removes
// every step with those ids (the engine's own steps stay).
void Level_RegisterSteps(bool add);
bool Level_IsSetUp();
// Whether the single-player matchmaking was started by the set-up; the
// mark is cleared (the level end advances the matchmaking once).
bool Level_TakeSinglePlayerMatchmaking();
// The level steps' ids, in table order (19).
uint32_t Level_StepCount();
uint32_t Level_StepId(uint32_t index);

// The render step that evaluates the animation of one sixth of the actors
// per frame on the task system's workers.
void SlicedAnimation_Step();
uint32_t SlicedAnimation_Index();
void SlicedAnimation_ResetIndex();
// "Corvane.Test.TraceSlicedAnimation": a line for every body the step takes
// (frame, group, body, whether its pose was built, a digest of the pose).
void SlicedAnimation_RegisterConsoleNames();

// The hooks the set-up installs.
bool Game_Hook_ObjectivePosition(Vec3* position);
bool Game_Hook_CharacterEvent(uint32_t entityId, uint32_t a, uint32_t b, float f);
void Game_Hook_ObjectiveNoticeA(uint32_t a, uint32_t b);
void Game_Hook_ObjectiveNoticeB(uint32_t a, uint32_t b);

// Back to the start values (tests).
void LevelSetup_Reset();
