// The in-game state machine (top-level mode 1): 13 states that load a
// level through its load list, synchronise the machines of a network game,
// play the level, restart it, end it and leave it. Like the top-level mode
// it keeps a requested value beside the current one; a change is applied at
// the start of the next frame (exit action, console window closed, enter
// action).
#pragma once
#include <cstdint>

void GameState_Request(int32_t state);
// A network failure ends the running level: it is kept with its time and
// the level is left with its code as the reason.
void GameState_NetworkFailure(int32_t code, float time);
void GameState_Frame();
void GameState_ApplyChange();
void GameState_Leave();
void GameState_ResetLevelValues();
bool GameState_CheckNetwork();
bool GameState_CheckPartnerLeft();
void GameState_SendClientReady();
// The network work of most state frames: receive, then send when the send
// timer fired, else flush the channels.
void GameState_NetPump();
// Takes the level's end record as a peer sent it (at least 16 bytes); a
// shorter record is dropped with a console message and changes nothing.
bool GameState_ReceiveLevelEnd(const uint8_t* record, uint32_t size);

void Join_Exit();
void PreStart_Enter();
void Intro_Enter();
void RestartBegin_Enter();
void RestartReload_Update();
void LevelEnd_Enter();
void LevelEnd_Update();
void LevelEnd_Apply(uint8_t result, uint32_t value, uint32_t endType, bool showResults);
// A won level moves the profile on: weapon unlocks, the next and the
// furthest level, the completed-on-hard flag, the best score and the
// challenge mark.
void LevelEnd_RecordSuccess();

// The load list (the enter action of state 0) and the reset that it, the
// leave state and the level teardown share.
void LoadList_Build();
void Level_ResetLoadState();
// The level's streaming companion: the path (at most 95 characters) cut at
// its last "." with ".ts" appended; never longer than 95 characters.
void LevelPath_StreamingCompanion(const char* levelPath, char* out, uint32_t outSize);

// The playing state and the frame's drawing.
void Playing_Enter();
void Playing_Update();
void Playing_UpdateLate();
void Playing_Exit();
void Game_Render();
void Playing_Render();
void Game_WarmupFrame(bool inputFlag);
// The player's start: in single-player the level's start point (a
// checkpoint's start records once they are kept), else (0, -0.2, 0) and no
// rotation; with `inputFlag` clear, or outside single-player, the body
// camera of the local player when there is one.
struct Vec3;
struct Matrix3;
void Game_GetStartTransform(Vec3* position, Matrix3* orientation, bool inputFlag);
void TimeScale_Update();
void Subtitle_Post(const char16_t* text);
void EndStats_Choose();
void EndStats_Rotate();
// The cutscene time-scale hook: stores the requested scale (below 0: none).
float Game_Hook_CutsceneTimeScale(float value);
