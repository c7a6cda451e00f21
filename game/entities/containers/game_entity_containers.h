// Installation of the game's containers: the container entity creator
// (CorvaneContainer_Create), the container object creator
// (CorvaneContainerBody_Create), the model block's definition and block
// creators of factory kind 0, the containers' damage entry and the peer
// rules of the game container's and its object's damage and hit messages.
//
//   Containers_Install();
//   GameEntityContainers_Install();
#pragma once

void GameEntityContainers_Install();
