/*
 * Forwards start-up and shutdown to the separate chunk modules and keeps no state of its own.
 * Release does not mirror install: it calls the functions that clear loaded data and makes no call
 * that takes a handler out.
 */
#include "resources/level/level_data_install.h"

#include "resources/effects/fog_chunks.h"
#include "resources/effects/fx_templates.h"
#include "resources/level/level_chunks.h"
#include "resources/resource_chunks/resource_chunks.h"
#include "resources/sound/dialogue_music_chunks.h"
#include "resources/sound/sound_chunks.h"

void LevelDataChunks_Install() {
  FxTemplates_InstallChunkHandlers();
  FogChunks_InstallChunkHandlers();
  ResourceChunks_InstallChunkHandlers();
  SoundChunks_InstallChunkHandlers();
  DialogueMusicChunks_InstallChunkHandlers();
  LevelChunks_InstallChunkHandlers();
}

void LevelDataChunks_Release() {
  Fx_ClearAssets();
  NestedIdMap_Clear(FsfxPresetRemap());
  LightSamples_Clear();
  MusicGraphs_Shutdown();
  SoundZones_Clear();
  Weather_Clear();
}
