// The test aid a lobby played from the console needs beside the lobby
// pages' own commands.
#pragma once

void LobbyCommandsNet_Register();
