// Writer of the game container's stored body (class 83 with the game's
// fields) and of the game's model block definition, for tests and fuzz
// seeds.
//
//   GameContainerWriterBody g;              // version 1003
//   g.engine.definitionId = 7000;
//   g.collectibleIndex = 4;
//   std::vector<uint8_t> bytes = GameContainerWriter_Body(g);
#pragma once
#include <cstdint>
#include <vector>

#include "tools/container_body_writer.h"

struct GameContainerWriterBody {
  uint32_t version = 1003;  // below 1000: the engine body alone
  ContainerBodyWriterBody engine;
  uint32_t flags = 0;             // 1001 on
  int32_t collectibleIndex = -1;  // 1002 on
};

std::vector<uint8_t> GameContainerWriter_Body(const GameContainerWriterBody& body);

// The game's model block definition: the marker 1000, the engine body
// form's bytes as given, the untargetable byte (marked false: the engine
// form alone).
std::vector<uint8_t> GameContainerWriter_ModelBlock(const std::vector<uint8_t>& engineForm, bool marked,
                                                    uint8_t untargetable);

// Seeds of the game container fuzz target: the first byte selects the
// reader (0 the stored body, 1 the model block definition, 2 the body
// state), the rest is its input: every version, cut forms, oversized ones.
std::vector<std::vector<uint8_t>> GameContainerWriter_FuzzSeeds();
