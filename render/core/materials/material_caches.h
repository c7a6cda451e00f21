// The two registries of material drawing: the per-material "MaterialConstants"
// buffers keyed by material id and the compiled pixel-shader variants keyed
// by a 64-bit shader key. Both are resource registries: a repeated
// registration only marks the current resource context, and an entry dies
// when the last context that loaded it is released. The loader thread
// registers while the main thread draws, so one lock guards both
// registries, their lookups and their context release.
#pragma once
#include <cstdint>

class GpuConstantBuffer;
class GpuShader;

// The registry key of a 64-bit shader key: only the low ten bits change,
// so distinct keys stay distinct.
uint64_t MaterialShaderKey_Fold(uint64_t key);

// Inserts `buffer` under the material id for the current context; a
// present id keeps its buffer (the passed one is released) and gains the
// context. False when no entry could be made (the buffer is released).
bool MaterialConstants_Insert(uint32_t materialId, GpuConstantBuffer* buffer);
// When the id is present: marks the current context on it and answers true.
bool MaterialConstants_Touch(uint32_t materialId);
// The buffer of the id or null (not referenced for the caller).
GpuConstantBuffer* MaterialConstants_Find(uint32_t materialId);
// The bytecode is copied: the level reader frees its block afterwards.
// *alreadyPresent tells whether the key was loaded before.
void MaterialShaders_Add(uint64_t key, const void* bytecode, uint32_t size, bool* alreadyPresent);
GpuShader* MaterialShaders_Find(uint64_t key);
// The context mask of a shader key (0 when absent), for tests and the console.
uint32_t MaterialShaders_ContextMask(uint64_t key);
uint32_t MaterialShaders_Count();
uint32_t MaterialConstants_Count();
// Frees every entry of both (renderer shutdown).
void MaterialCaches_Clear();
