// The lobby's console names ("Network.Lobby.", "Lobby.Password",
// "Lobby.ClearPassword"), through which the front end, the HUD and scripts
// read and drive the lobby. Registered once.
#pragma once

void LobbyConsole_Register();
