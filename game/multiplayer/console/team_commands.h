// The scoreboard's console commands over the two team rosters: a family of
// 24 commands for each, named "Corvane.MP.Team1..." for roster 0 and
// "Corvane.MP.Team2..." for roster 1. Most take a row of the roster's shown
// list, print that row's value and answer false at the end of the list:
//
//   Corvane.MP.Team1.GetTeamSize 0      -> 2
//   Corvane.MP.Team1.GetPlayerName 1    -> the second player's name
//   Corvane.MP.Team1.GetPlayerKills 2   -> false (past the end)
//
// A roster registers its family when it is made and removes it when it goes.
#pragma once
#include <cstdint>

constexpr uint32_t kTeamCommandCount = 24;
constexpr uint32_t kScoreboardDeadTemplatePage = 0xC8C9DFD9u;

void TeamCommands_RegisterTeam1();
void TeamCommands_RegisterTeam2();
void TeamCommands_UnregisterTeam1();
void TeamCommands_UnregisterTeam2();
// The name of command `index` (table order) of roster `team` (0 or 1).
void TeamCommands_Name(uint32_t team, uint32_t index, char16_t* out, uint32_t capacity);
