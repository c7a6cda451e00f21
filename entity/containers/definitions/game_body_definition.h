// The game's body definition, which replaces the engine's creator of
// factory kind 0: the marker word 1000, the body's stored form and one flag
// byte. A form that starts below 1000 is the plain body form; the flag then
// keeps its value.
#pragma once
#include <cstdint>

#include "entity/containers/definitions/definition_types.h"

constexpr uint32_t kGameBodyMarker = 1000;

class GameBodyDefinition : public BodyDefinition {
 public:
  bool Load(ChunkReader* s) override;
  bool Save(ChunkWriter* w) const override;
  uint8_t GameFlag() const override { return gameFlag; }
  uint8_t gameFlag = 0;
};

// Sets kind 0's definition creator to the game's body (unconditionally).
void GameBodyDefinition_Install();
