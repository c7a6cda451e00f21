/*
 * Keeps the two material registries as file-wide objects and puts each insert, lookup and release
 * behind one mutex. Material constants go through the generic resource registry, while shader
 * variants need 64-bit keys and so have their own hash table with the same context-mask rule.
 * Registration marks the current context's bit on an entry. Releasing a context reaches the
 * overridden ReleaseContext, which clears that bit and frees entries left with none. Lookups
 * return plain pointers that stay good only while the entry lives.
 */
#include "render/core/materials/material_caches.h"

#include <cstring>
#include <mutex>

#include "foundation/containers/resource_registry.h"
#include "render/core/gpu/gpu_object.h"

namespace {

// Recursive, so a thread that already holds it can enter another locked function here without
// deadlocking.
std::recursive_mutex g_cacheLock;

void ReleaseGpuObject(void* object) { GpuObject_Release(static_cast<GpuObject*>(object)); }

// The constants registry with its context release under the caches' lock.
class LockedConstantsRegistry final : public ResourceRegistryTable<1024> {
 public:
  LockedConstantsRegistry() : ResourceRegistryTable<1024>(&ReleaseGpuObject) {}
  void ReleaseContext(int32_t contextIndex) override {
    std::lock_guard<std::recursive_mutex> hold(g_cacheLock);
    ResourceRegistry::ReleaseContext(contextIndex);
  }
  void Clear() override {
    std::lock_guard<std::recursive_mutex> hold(g_cacheLock);
    ResourceRegistry::Clear();
  }
};

// One shader variant: the pixel shader, its unfolded key and its own copy of
// the bytecode (the shader object points into it).
struct ShaderEntry {
  uint64_t key;  // folded
  // One bit per resource context that loaded the variant; the entry is freed when the last bit
  // goes.
  uint32_t contextMask;
  GpuShader* shader;
  uint64_t unfoldedKey;
  uint8_t* code;
  ShaderEntry* next;
};

// The 64-bit-key registry of shader variants: chains sorted by unsigned
// folded key, 1024 buckets, listed with the resource contexts through the
// registry base (whose own 32-bit entries stay empty).
class ShaderRegistry final : public ResourceRegistryTable<1> {
 public:
  ShaderRegistry() : ResourceRegistryTable<1>(&ReleaseGpuObject) {}
  ~ShaderRegistry() override { FreeAll(); }
  void ReleaseContext(int32_t contextIndex) override {
    std::lock_guard<std::recursive_mutex> hold(g_cacheLock);
    // The index is taken modulo 32: context 5 gives mask 0x20.
    const uint32_t bit = 1u << (uint32_t(contextIndex) & 31u);
    for (ShaderEntry*& head : buckets_) {
      // Walks by the address of the link, so the head and inner entries unlink the same way. After
      // a removal the link is not advanced, because it already points at the following entry.
      for (ShaderEntry** link = &head; *link;) {
        ShaderEntry* e = *link;
        e->contextMask &= ~bit;
        if (e->contextMask) {
          link = &e->next;
          continue;
        }
        *link = e->next;
        Free(e);
      }
    }
  }
  void Clear() override {
    std::lock_guard<std::recursive_mutex> hold(g_cacheLock);
    FreeAll();
  }
  ShaderEntry* Find(uint64_t folded) {
    // Chains are sorted, so the search stops at the first larger key.
    for (ShaderEntry* e = buckets_[folded & 0x3FF]; e && e->key <= folded; e = e->next)
      if (e->key == folded) return e;
    return nullptr;
  }
  // The caller makes sure the key is absent, as MaterialShaders_Add does with Find; a duplicate
  // would not be rejected here.
  void Insert(ShaderEntry* entry) {
    ShaderEntry** link = &buckets_[entry->key & 0x3FF];
    while (*link && (*link)->key < entry->key) link = &(*link)->next;
    entry->next = *link;
    *link = entry;
    ++shaderCount;
  }
  uint32_t shaderCount = 0;

 private:
  // The shader goes before its bytecode, since it points into it.
  void Free(ShaderEntry* e) {
    GpuObject_Release(e->shader);
    delete[] e->code;
    delete e;
    --shaderCount;
  }
  void FreeAll() {
    for (ShaderEntry*& head : buckets_) {
      while (ShaderEntry* e = head) {
        head = e->next;
        Free(e);
      }
    }
  }
  ShaderEntry* buckets_[1024] = {};
};

LockedConstantsRegistry g_constants;
ShaderRegistry g_shaders;

uint32_t CurrentContextBit() { return 1u << (uint32_t(ResourceRegistry_CurrentContext()) & 31u); }

}  // namespace

uint64_t MaterialShaderKey_Fold(uint64_t key) {
  uint64_t x = key;
  // XORs the higher ten-bit groups into the low ten, which pick the bucket; otherwise keys
  // differing only in high bits would share one chain. Key 0x400000000 has bit 34 set, which lands
  // on bit 4, giving 0x400000010 and bucket 16.
  for (uint32_t s = 10; s <= 50; s += 10) x ^= (x >> s) & 0x3FFu;
  return x ^ (x >> 60);
}

bool MaterialConstants_Insert(uint32_t materialId, GpuConstantBuffer* buffer) {
  std::lock_guard<std::recursive_mutex> hold(g_cacheLock);
  const ResourceInsertResult result = ResourceRegistry_Insert(&g_constants, materialId, buffer);
  // The caller gives up its reference on every path, so it must not use the pointer after this
  // call.
  if (result != kResourceInserted) GpuObject_Release(buffer);
  return result != kResourceInsertFailed;
}

bool MaterialConstants_Touch(uint32_t materialId) {
  std::lock_guard<std::recursive_mutex> hold(g_cacheLock);
  if (!ResourceRegistry_Find(&g_constants, materialId)) return false;
  // The null buffer is never stored: the id was just found under the same lock, so this only marks
  // the context.
  ResourceRegistry_Insert(&g_constants, materialId, nullptr);
  return true;
}

GpuConstantBuffer* MaterialConstants_Find(uint32_t materialId) {
  std::lock_guard<std::recursive_mutex> hold(g_cacheLock);
  return static_cast<GpuConstantBuffer*>(ResourceRegistry_Find(&g_constants, materialId));
}

void MaterialShaders_Add(uint64_t key, const void* bytecode, uint32_t size, bool* alreadyPresent) {
  std::lock_guard<std::recursive_mutex> hold(g_cacheLock);
  const uint64_t folded = MaterialShaderKey_Fold(key);
  if (ShaderEntry* e = g_shaders.Find(folded)) {
    *alreadyPresent = true;
    e->contextMask |= CurrentContextBit();
    return;
  }
  *alreadyPresent = false;
  uint8_t* code = new uint8_t[size ? size : 1];
  if (size) std::memcpy(code, bytecode, size);
  GpuShader* shader = GpuShader_CreatePixel(code, size);
  // A failed creation leaves no entry, so a later call with the same key tries again.
  if (!shader) {
    delete[] code;
    return;
  }
  g_shaders.Insert(new ShaderEntry{folded, CurrentContextBit(), shader, key, code, nullptr});
}

GpuShader* MaterialShaders_Find(uint64_t key) {
  std::lock_guard<std::recursive_mutex> hold(g_cacheLock);
  ShaderEntry* e = g_shaders.Find(MaterialShaderKey_Fold(key));
  return e ? e->shader : nullptr;
}

uint32_t MaterialShaders_ContextMask(uint64_t key) {
  std::lock_guard<std::recursive_mutex> hold(g_cacheLock);
  ShaderEntry* e = g_shaders.Find(MaterialShaderKey_Fold(key));
  return e ? e->contextMask : 0;
}

uint32_t MaterialShaders_Count() { return g_shaders.shaderCount; }
uint32_t MaterialConstants_Count() { return g_constants.count; }

void MaterialCaches_Clear() {
  g_constants.Clear();
  g_shaders.Clear();
}
