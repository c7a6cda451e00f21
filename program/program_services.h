// The program's wiring of the subsystems above the shell: the input layer's
// phases and the one loader services object, which forwards the loading
// screen's input step to the input layer (texture streaming and the GUI
// join it as they are built).
#pragma once

void Program_InstallServices();
// Every library's installation into the start-up phases, in the order of
// building, then Program_InstallServices (program/quillfen_main.cpp).
void Program_Install();
