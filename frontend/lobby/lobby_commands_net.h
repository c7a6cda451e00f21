// The lobby page's commands that a lobby played from the console needs:
// each is registered only while no page has registered it.
#pragma once

void LobbyCommandsNet_Register();
