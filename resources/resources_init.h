// Puts the resource layer into the engine's start-up and shutdown phases:
// the program calls Resources_Install once before the shell starts.
//
//   first init:  resource contexts, the blueprint table and its "BLUE" handler,
//                the blueprint lookups of the input contexts
//   second init: the shared resource files and the asynchronous loader
//   shutdown:    the loader, the shared files, the blueprints, slot buffers
#pragma once

void Resources_Install();
