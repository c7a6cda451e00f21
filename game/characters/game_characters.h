// Puts the characters in place for the program: the game's entity class
// table (run first by the engine's class registration), the actor set and
// the character queries that physics and animation ask, and the trace
// switch "Corvane.TraceCharacters" (each Character and body created is
// printed while it is set).
//
//   GameCharacters_Install();    // the program's main, after Animation_Install
#pragma once

void GameCharacters_Install();
// The characters' rows of the class table (32769, 32770 and the body).
void GameCharacters_RegisterClasses();
// The second-initialisation step: the console switch.
void GameCharacters_InitSecond();
// "Corvane.TraceCharacters".
bool GameCharacters_Tracing();
void GameCharacters_SetTracing(bool on);
