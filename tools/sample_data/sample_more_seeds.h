// Seeds of fuzz targets whose inputs no other writer of the sample makes:
// laid-out text on a font read from the input, and the lobby's messages.
#pragma once
#include <cstdint>
#include <vector>

std::vector<std::vector<uint8_t>> SampleSeeds_TextLayout();
std::vector<std::vector<uint8_t>> SampleSeeds_LobbyMessages();
