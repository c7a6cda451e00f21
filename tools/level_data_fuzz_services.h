// Consumer services for the fuzz targets of the level data chunks: they
// accept every record (and free it), keep a mixer, read the audio system's
// own blocks in a small stand-in format (one word each) and install
// themselves with the chunk handlers.
#pragma once
#include <cstddef>
#include <cstdint>

// Installs the handlers and the accepting services (once per process).
void LevelDataFuzz_Install();
// Dispatches the bytes as one chunk file from memory, then drops what the
// chunks loaded.
void LevelDataFuzz_Run(const uint8_t* data, size_t size);
