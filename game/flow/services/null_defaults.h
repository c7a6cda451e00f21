// Whether the HUD and the front end in use are the game flow's null
// defaults (no pages). The flow then takes at once the answer their pages
// would give a player: a headless run passes the end of a level and goes on.
#pragma once

bool HudScreens_IsNullDefault();
bool FrontEndService_IsNullDefault();
