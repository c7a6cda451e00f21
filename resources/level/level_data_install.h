// Puts the level data chunk readers (effect templates, fog and effect
// aliases, resource chunks and file lists, sound data, dialogue and music,
// sound zones, streamed sounds, texture animations, weather) into the
// dispatcher, and frees what they hold at shutdown.
#pragma once

void LevelDataChunks_Install();
void LevelDataChunks_Release();
