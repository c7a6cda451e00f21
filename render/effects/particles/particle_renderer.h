// The particle renderer: one vertex buffer of 98304 vertices (16384 quads)
// mapped once a frame before the effect worker starts, filled by the
// emitters on the workers (each claims its own range with one atomic add),
// and drawn layer by layer on the main thread; the pixel programs are
// picked by the material's key (crossfade, soft, fog, heat haze).
//
//   Pfx_MapVertexBuffer();                       // Fx_KickWorker
//   uint32_t first;
//   if (ParticleVertex* v = Pfx_AllocVertices(6 * n, visible, &first)) ...   // worker
//   Pfx_BeginDraw(layer); ... Pfx_BindMaterial(...); Pfx_DrawVertices(first, 6 * n, false); ... Pfx_EndDraw(layer);
#pragma once
#include <cstdint>

struct ParticleVertex {
  float position[4];  // w: the first texture frame's crossfade weight
  float colour[4];
  float uv0[2];
  float uv1[2];
  float uv2[2];  // x: size x soft depth scale x 2
};
static_assert(sizeof(ParticleVertex) == 56, "the particle vertex is 56 bytes");

constexpr uint32_t kPfxVertexBytes = 0x540000;
constexpr uint32_t kPfxVertexCapacity = kPfxVertexBytes / sizeof(ParticleVertex);  // 98304
// Particles (and trail points) one emitter may hold: the frame's quads.
constexpr uint32_t kPfxMaxParticles = kPfxVertexCapacity / 6;  // 16384

// Permutation key bits.
enum : uint64_t {
  kPfxKeyCrossfade = 1,
  kPfxKeySoft = 2,
  kPfxKeyFog = 4,
  kPfxKeyHeatHaze = 8,
};
uint64_t PfxShaderKey(bool crossfade, float softDepthScale, bool fog, bool heatHaze);
// (depth test off ? 0 : 2) + (blend mode 0 ? 1 : 0): 0 always, 1 always
// with writes, 2 less-or-equal, 3 less-or-equal with writes.
uint32_t Pfx_DepthStencilIndex(bool depthTestOff, uint32_t blendMode);

// The renderer's objects: the vertex program and its layout, the four
// depth-stencil states, the rasterizer state, "PFXConstants", the dynamic
// vertex buffer and the sampler; Init registers the programs with the
// software rasteriser. Without a device the module maps an array of its own
// instead, so that the emitters' vertices can still be counted and compared.
void Pfx_Init();
void Pfx_Release();
// Registers a permutation; the first registration of a key keeps its
// code, later ones are ignored. False for an empty blob.
bool Pfx_PrecompileShader(uint64_t key, uint32_t byteSize, const void* code);
bool Pfx_HasPermutation(uint64_t key);
uint32_t Pfx_PermutationCount();

// Maps the buffer for the frame under the render mutex (unmapping it first
// when still mapped; discarding the last frame's vertices) and resets the
// vertex counter; false when it could not be mapped (no vertex space this
// frame). It stays mapped while the workers write and other draws run; the
// first layer's Pfx_BeginDraw unmaps it.
bool Pfx_MapVertexBuffer();
void Pfx_UnmapVertexBuffer();
bool Pfx_Mapped();
// Claims `count` vertices (0 when not visible): the slot at the counter's
// old value when the new total stays within 98304, else null; the counter
// keeps growing, so every later claim of the frame fails too.
ParticleVertex* Pfx_AllocVertices(uint32_t count, bool visible, uint32_t* firstVertex);
// The counter (the vertices the frame asked for, past the capacity too).
uint32_t Pfx_VertexCounter();
// The frame's vertex memory (what the workers wrote, readable after the
// unmap; null before the first map).
const ParticleVertex* Pfx_VertexMemory();

// The material of the next draws: the permutation of its key (an absent
// key keeps the program bound before), the texture, the depth-stencil state
// and the blend state.
struct PfxMaterialState {
  uint64_t key = 0;
  uint64_t boundKey = ~0ull;  // the permutation bound (~0: none yet)
  int32_t texture = -1;
  uint32_t depthStencil = 0;
  uint32_t blend = ~0u;
};
void Pfx_BindMaterial(int32_t texture, bool crossfade, float softDepthScale, bool fog, uint32_t blendMode,
                      bool depthTestOff);
const PfxMaterialState& Pfx_Material();
// The pipeline of a layer. Layer 2 draws in the current targets with the
// viewport's minimum depth raised to 0.999 (Viewport_ClampFarDepth) and
// reads no scene depth; the others bind the current colour target over the
// main depth's read-only view with that depth's texture at pixel slot 1.
// In the heat-haze pass the scene colour is copied to pixel slot 2. Then
// the layout, rasterizer, "PFXConstants" (vertex and pixel slot 1), the
// vertex program, the sampler (pixel slot 8) and the unmapped vertex
// buffer. EndDraw unbinds slots 1 and 2 and puts back the viewport (layer
// 2) or the first colour target over the main depth.
void Pfx_BeginDraw(uint32_t layer);
void Pfx_EndDraw(uint32_t layer);
// Draws `count` vertices from `first` as a triangle list (a strip for
// trails) and counts the draw in the current layer's statistics.
void Pfx_DrawVertices(uint32_t first, uint32_t count, bool strip, uint32_t particles);

// What the frame drew, per layer: draws and particles (or trail points).
struct PfxFrameStats {
  uint32_t draws[5];
  uint32_t particles[5];
  uint32_t triangles;
};
const PfxFrameStats& Pfx_Stats();
void Pfx_ResetStats();
