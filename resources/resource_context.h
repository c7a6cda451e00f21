// Resource contexts: every loaded resource records the context it was loaded
// for (one bit per context in its owner mask), so releasing a context frees
// exactly what only that context held. 32 entries {key, texture group}; one
// of them is current while loads run.
//
//   ResourceContext_InitAll();                                  // start-up
//   ResourceContext_Create(kResourceContextLevel..., 0, 1);     // current now
//   ... load ...
//   ResourceContext_Release(key);                               // frees it all
#pragma once
#include <cstdint>

constexpr uint32_t kResourceContextCount = 32;
constexpr uint32_t kResourceContextDefault = 0x27D854AE;        // texture group 1
constexpr uint32_t kResourceContextLoadingScreen = 0x51FFC4A8;  // texture group 5
constexpr uint32_t kResourceContextStartup = 0xAF3F29EB;        // texture group 1
constexpr uint32_t kResourceContextShutdown = 0xB5EC8E12;

struct ResourceContextEntry {
  uint32_t key;  // 0 = free
  uint32_t textureGroup;
};

// Clears all entries and creates the default context (group 1).
void ResourceContext_InitAll();
// Takes the first free entry for the key and makes it current, switching the
// texture group (the streaming index is rebuilt) when it differs. A key that
// already has an entry is made current instead. False for key 0 or a full
// table.
bool ResourceContext_Create(uint32_t key, uint32_t unused, uint32_t textureGroup);
// Tells every resource registry and the other holders to free what only this
// context held, releases its texture group and frees the entry. False when
// the key has no entry.
bool ResourceContext_Release(uint32_t key);
// The entry of the key becomes current (created when absent); the texture
// group is switched when it differs. False when it could not be created.
bool ResourceContext_Select(uint32_t key, uint32_t textureGroup);
int32_t ResourceContext_Find(uint32_t key);
int32_t ResourceContext_Current();  // -1 = none
uint32_t ResourceContext_TextureGroup();
const ResourceContextEntry* ResourceContext_Entry(int32_t index);
