#include "entity/containers/containers.h"

#include "entity/containers/components/container_component.h"

#include "entity/containers/definitions/block_definition.h"
#include "entity/containers/definitions/cona_chunk.h"
#include "entity/containers/definitions/game_body_definition.h"

void Containers_Install() {
  ContainerFactory_InstallEngineDefinitions();
  // The game's overrides come after the engine's creators.
  GameBodyDefinition_Install();
  ConaChunk_Install();
  // The runtime components of groups, bodies, health, joints and volumes.
  ContainerComponents_InstallCreators();
}
