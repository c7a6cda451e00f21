// The scene renderer's installation: its render steps, its start-up and
// shutdown steps and the services the earlier subsystems declared for it.
// Called by the program's start-up right after the renderer core's.
#pragma once

void RenderScene_Install();

// True once RenderScene_Install has run (the program's start-up test).
bool RenderScene_Installed();
