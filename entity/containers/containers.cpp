#include "entity/containers/containers.h"

#include "app/engine.h"
#include "entity/containers/blocks/block_service.h"
#include "entity/containers/components/container_component.h"
#include "entity/containers/definitions/block_definition.h"
#include "entity/containers/entity/container.h"
#include "entity/containers/definitions/cona_chunk.h"
#include "entity/containers/definitions/game_body_definition.h"
#include "entity/containers/factory/container_factory.h"
#include "entity/containers/replication/container_descriptors.h"
#include "entity/containers/navigation/container_nav.h"
#include "entity/containers/object/container_object.h"
#include "entity/containers/queries/nav_blocker.h"
#include "entity/containers/runtime/container_runtime.h"
#include "entity/core/entity_registry.h"

void Containers_Install() {
  ContainerFactory_InstallEngineCreators();
  // The game's overrides come after the engine's creators.
  GameBodyDefinition_Install();
  ConaChunk_Install();
  // The runtime components of groups, bodies, health, joints and volumes.
  ContainerComponents_InstallCreators();
  ContainerFactory_RegisterClass();
  // The container entity: class 83's creator, the operations the
  // components call, its peer rules and its trace switch.
  ContainerEntity_Install();
  // The container object every machine makes from a full state, with its
  // peer rows and trace switch.
  ContainerObjects_Install();
  // The waypoint links a block covers: its body's box or its volume's
  // shapes against the links of the waypoints around it.
  ContainerNav_SetCollector(&NavBlocker_CollectLinks);
  // Models that carry containers reach the block trees through this.
  ContainerBlocks_InstallService();
  // The descriptors of the state updates 152, 196 and 197 of class 83.
  EntityRegistry_SetContainerDescriptorBuilder(&ContainerMessage_BuildDescriptor);
  // The container stage joins the update list once the second engine
  // initialisation has laid the list out.
  Engine_AddStep(kEnginePhaseInitSecond, 7010, "ContainerRuntime_Init", &ContainerRuntime_Install);
}
