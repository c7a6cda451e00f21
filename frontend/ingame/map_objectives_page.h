// The map-and-objectives page (in-game page 4): the level map and the list
// of objectives over a hidden HUD. Opening it creates the map screen,
// closing it destroys the map and brings the HUD back.
//
//   MapAndObjectivesPage_Register();   // its commands and the map's
#pragma once
#include <cstdint>

constexpr uint32_t kMapAndObjectivesPageId = 0x694B6D1Du;

void MapAndObjectivesPage_Register();
