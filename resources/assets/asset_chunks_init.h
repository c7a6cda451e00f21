// Puts the asset, decal, start-point, font, sky, interface-animation and
// content-pack chunks into the engine's phases: their handlers and the
// content-pack commands in the first initialisation, the asset registry
// cleared at level reset, and at shutdown the packs' reset handlers, their
// records and context, then the registry, fonts and decal tables.
#pragma once

void AssetChunks_Install();
// The handlers alone (tests): "EMOD", "STPS", "DCAL", "FONT", "FNTK",
// "SKYB", "SKYS", "UIAN", "DLRU".
void AssetChunks_InstallHandlers();
