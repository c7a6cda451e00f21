#include "entity/containers/containers.h"

#include "entity/containers/definitions/block_definition.h"
#include "entity/containers/definitions/cona_chunk.h"

void Containers_Install() {
  ContainerFactory_InstallEngineDefinitions();
  ConaChunk_Install();
}
