// The scene renderer's installation: its render steps, its start-up and
// shutdown steps and the services the earlier subsystems declared for it.
// Called by the program's start-up right after the renderer core's.
#pragma once

void RenderScene_Install();

// True once RenderScene_Install has run (the program's start-up test).
bool RenderScene_Installed();

// One model pass's run of the bodies' listed render hooks (the X-ray
// objects, the dissolving models), with the pass the skinned draws read;
// the queue's flushes call it.
void RenderScene_RunBodyRenderHooks(bool translucent);
// The frame's subtitles, drawn by the audio after the scene's transparent
// pass (nothing without an audio).
void Scene_DrawSubtitles();
