// The renderer core's installation: its start-up and shutdown steps and the
// services the earlier subsystems declared for the renderer (the render
// service, the renderer services, the view renderer, the renderer's entries
// of the window and display-settings services). Called by the program's
// start-up after the libraries before it.
#pragma once

void RenderCore_Install();
