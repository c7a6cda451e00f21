/*
 * Keeps a fixed table of contexts together with two pieces of current state, the context index and
 * the texture group in force. Creating or selecting a context moves the index first, passing it on
 * to the resource registry, and then the group, which rebuilds the texture index only on a change.
 * Releasing works through the entry's index and group, so the entry is cleared last.
 */
#include "resources/resource_context.h"

#include "foundation/containers/resource_registry.h"
#include "resources/loader_services.h"

namespace {

ResourceContextEntry g_entries[kResourceContextCount] = {};
int32_t g_current = -1;
uint32_t g_textureGroup = 0;

void MakeCurrent(int32_t index) {
  g_current = index;
  ResourceRegistry_SetCurrentContext(index);
}

void SwitchGroup(uint32_t group) {
  // The rebuild below runs while g_textureGroup still holds the old group.
  if (group == g_textureGroup) return;
  LoaderServices_Get()->RebuildTextureIndex();
  g_textureGroup = group;
}

}  // namespace

void ResourceContext_InitAll() {
  for (ResourceContextEntry& e : g_entries) e = ResourceContextEntry{0, 0};
  MakeCurrent(-1);
  ResourceContext_Create(kResourceContextDefault, 0, 1);
}

int32_t ResourceContext_Find(uint32_t key) {
  // Key 0 marks a free entry, so searching for it would match an unused one.
  if (key == 0) return -1;
  for (uint32_t i = 0; i < kResourceContextCount; i++)
    if (g_entries[i].key == key) return int32_t(i);
  return -1;
}

bool ResourceContext_Create(uint32_t key, uint32_t, uint32_t textureGroup) {
  if (key == 0) return false;
  int32_t index = ResourceContext_Find(key);
  if (index < 0) {
    for (uint32_t i = 0; i < kResourceContextCount && index < 0; i++)
      if (g_entries[i].key == 0) index = int32_t(i);
    if (index < 0) return false;
    g_entries[index] = ResourceContextEntry{key, textureGroup};
  }
  MakeCurrent(index);
  // The recorded group counts, not the argument: a key created with group 1 and created again with
  // group 5 switches to group 1.
  SwitchGroup(g_entries[index].textureGroup);
  return true;
}

bool ResourceContext_Select(uint32_t key, uint32_t textureGroup) {
  if (!ResourceContext_Create(key, 0, textureGroup)) return false;
  SwitchGroup(textureGroup);
  return true;
}

bool ResourceContext_Release(uint32_t key) {
  int32_t index = ResourceContext_Find(key);
  if (index < 0) return false;
  ResourceRegistries_ReleaseContext(index);
  LoaderServices_Get()->ReleaseContext(index);
  LoaderServices_Get()->ReleaseTextureGroup(g_entries[index].textureGroup);
  g_entries[index] = ResourceContextEntry{0, 0};
  if (g_current == index) MakeCurrent(-1);
  return true;
}

int32_t ResourceContext_Current() { return g_current; }

uint32_t ResourceContext_TextureGroup() { return g_textureGroup; }

const ResourceContextEntry* ResourceContext_Entry(int32_t index) {
  if (index < 0 || index >= int32_t(kResourceContextCount)) return nullptr;
  return &g_entries[index];
}
