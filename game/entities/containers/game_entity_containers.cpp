/*
 * Points the container factory, the damage entry and the delivery rules at the game's functions by
 * overwriting what is there, so it has to run after the engine's own installation.
 */
#include "game/entities/containers/game_entity_containers.h"

#include "entity/containers/blocks/block_service.h"
#include "entity/containers/definitions/block_definition.h"
#include "entity/containers/factory/container_factory.h"
#include "entity/core/entity_delivery.h"
#include "game/entities/containers/corvane_container.h"
#include "game/entities/containers/corvane_container_body.h"
#include "game/entities/containers/corvane_model_block.h"

void GameEntityContainers_Install() {
  // The game's creators replace the engine's, whatever was set before.
  ContainerFactory_Get()->entityCreator = &CorvaneContainer_Create;
  ContainerFactory_Get()->objectCreator = &CorvaneContainerBody_Create;
  // Block types count from 1 and factory kinds from 0, so the body type lands on kind 0.
  ContainerFactoryEntry* model = ContainerFactory_Kind(kBlockType_Body - 1);
  model->createDefinition = &CorvaneModelBlockDef_Create;
  model->createBlock = &CorvaneModelBlock_Create;
  ContainerBlocks_SetDamageEntry(&CorvaneContainer_ApplyDamage);
  // Hit information only shows effects: any member may send it.
  Delivery_SetPeerRow({kContainerClassId, kCorvaneMsgHitInfoPacked, kDeliveryToEntity, kDeliveryPeerAnyMember});
  Delivery_SetPeerRow({kContainerClassId, kCorvaneMsgHitInfoRaw, kDeliveryToEntity, kDeliveryPeerAnyMember});
  // Entity rows and runtime rows are separate, so the object registers the same two hit kinds
  // again for itself.
  CorvaneContainerBody_InstallPeerRules();
}
