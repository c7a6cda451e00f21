// The HDR pipeline's programs for the software rasteriser, registered under
// the pipeline's program numbers (the quarter copy takes four: none, bloom,
// glow, both).
#pragma once
#include <cstdint>

void HdrPrograms_Register(uint8_t vs, uint8_t quarter, uint8_t logLuminance, uint8_t reduce, uint8_t finalAverage,
                          uint8_t adapt, uint8_t toneMap);
