// The multiplayer rules' installation: the multiplayer service the game
// flow drives (match start and end, the rules' frame steps, the settings
// and score queries of the game code). Called by the program's start-up
// after the network's.
#pragma once

class GameMultiplayerAnswers;

void Multiplayer_Install();
// True once Multiplayer_Install has run (the program's start-up test).
bool Multiplayer_Installed();
// The service Multiplayer_Install puts in place.
GameMultiplayerAnswers* Multiplayer_Service();
