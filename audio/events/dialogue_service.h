// The audio's answers to the dialogue chunks, the dialogue controllers and
// the dialogue system messages, and the sound frame's event step.
#pragma once

// Installs the dialogue service (the chunk readers' tables, the players).
void SoundEvents_InstallService();
// The sound frame's steps of the events: init, update (players and the
// subtitle), reset and shutdown.
void SoundEvents_FrameInit();
void SoundEvents_FrameUpdate();
void SoundEvents_FrameReset();
void SoundEvents_FrameShutdown();
