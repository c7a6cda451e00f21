// The process-wide table of block definitions, keyed by definition id and
// held per resource context (a ResourceRegistry: releasing the last context
// that holds a definition frees it). A definition that comes again with a
// higher revision replaces the stored one; an equal or lower revision is
// refused and goes back to the caller, who deletes it.
//
// Blocks keep pointers into their definitions, so a definition that is
// replaced or released while blocks made from it are alive is retired
// instead of deleted: it leaves the table (no lookup finds it) and is
// deleted when its last block is released.
//
// Registration runs on the loader thread, instantiation on the main
// thread: both sides hold LoaderTablesScope.
#pragma once
#include <cstdint>

class BlockDefinition;
class BlockOwner;
class ContainerBlock;
class ContainerComponent;
class ResourceRegistry;

ResourceRegistry* BlockDefinitionTable();

// True when the table now holds the definition; false (the caller deletes
// it) for id 0, an equal or higher stored revision, or no memory.
bool BlockDefinitionTable_Register(BlockDefinition* d);
// Null for id 0 or an absent id.
BlockDefinition* BlockDefinitionTable_Find(uint32_t id);
// A block made by the definition's block creator; the use count goes up.
ContainerBlock* BlockDefinitionTable_Instantiate(uint32_t id, BlockOwner* owner, ContainerBlock* parent);
// As above, only for groups, health and volume definitions (an instance
// counts as the type it references).
ContainerBlock* BlockDefinitionTable_InstantiateRoot(uint32_t id, BlockOwner* owner, ContainerBlock* parent);
// Ends a block made by one of the two above: its definition's use count
// goes down (a retired definition is deleted at 0), then the block.
void BlockDefinitionTable_ReleaseInstance(ContainerBlock* block);
// Follows instance definitions (at most kInstanceChainLimit links; a longer
// chain is treated as absent) to a definition that makes the component.
ContainerComponent* BlockDefinitionTable_CreateComponent(uint32_t id, void* owner, uint32_t argument);
constexpr uint32_t kInstanceChainLimit = 16;

// Definitions retired with live blocks (for tests and the console).
uint32_t BlockDefinitionTable_RetiredCount();
// Drops every definition (retired ones too): the end of the process and
// tests.
void BlockDefinitionTable_Clear();
