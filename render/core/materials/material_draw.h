// The per-draw side of material binding: the 96-byte "PrimitiveConstants"
// (the object's SH lighting, self-illumination, albedo modifier, fog
// multiplier and texture-animation offsets), the 21 flags of the general
// shader ("MaterialFlagsConstants"), the tessellation parameters, the
// game's albedo and stencil hooks, and the model-marking stencil states the
// HUD's marked-model passes use.
//
//   Material_Bind(first, second, instance);       // general shader
//   Material_ApplyBlendAndDepth(first);
//   Material_CallStencilHook(first, second);      // right after
#pragma once
#include <cstdint>

struct MaterialRecord;
class ModelInstance;

constexpr uint32_t kPrimitiveConstantsBytes = 96;
constexpr uint32_t kMaterialFlagsConstantsBytes = 96;
constexpr uint32_t kMaterialFlagsCount = 21;
constexpr uint32_t kTessellationParamsBytes = 48;
constexpr uint32_t kTessellationParamsCount = 9;
constexpr uint32_t kPrimitiveConstantsSlot = 3;    // pixel and vertex
constexpr uint32_t kMaterialFlagsConstantsSlot = 6;  // pixel
constexpr uint32_t kTessellationParamsSlot = 6;    // vertex

// The SH lighting a model instance's lighting step left for this draw: two
// sets of red, green and blue vectors, each held as (constant, x, y, z).
struct MaterialObjectLighting {
  float sets[2][3][4] = {};
};
// The model lighting's answer (null: no lighting, all zero).
using MaterialLightingSource = void (*)(ModelInstance* instance, MaterialObjectLighting* out);
void Materials_SetLightingSource(MaterialLightingSource source);
// The source the program installs: the per-draw constants the instance's
// lighting step wrote (physics/lighting/lighting.h), the ambient as the
// object set and the lights and sun as the second.
void Materials_ObjectLighting(ModelInstance* instance, MaterialObjectLighting* out);

// The game's albedo hook: (instance or null, material userValue, the four
// modifier values), may rewrite the first three. Null: none.
using MaterialAlbedoHook = void (*)(ModelInstance* instance, int32_t userValue, float modifier[4]);
void MaterialAlbedoHook_Install(MaterialAlbedoHook hook);
MaterialAlbedoHook Materials_AlbedoHook();

// The stencil hook the scene draws call right after
// Material_ApplyBlendAndDepth with the userValue of each material (-1 when
// absent). Null: none.
using MaterialStencilHook = void (*)(int32_t first, int32_t second);
void MaterialStencilHook_Install(MaterialStencilHook hook);
MaterialStencilHook Materials_StencilHook();
void Material_CallStencilHook(const MaterialRecord* first, const MaterialRecord* second);

// The 96 bytes of "PrimitiveConstants" for a draw (the first material
// present).
void PrimitiveConstants_Fill(const MaterialRecord& first, const MaterialRecord* second, ModelInstance* instance,
                             uint8_t out[kPrimitiveConstantsBytes]);
void Material_UploadPrimitiveConstants(const MaterialRecord* first, const MaterialRecord* second,
                                       ModelInstance* instance);
// The 21 bools of "MaterialFlagsConstants" (84 of the 96 bytes).
void MaterialFlagsConstants_Fill(const MaterialRecord* first, const MaterialRecord* second,
                                 uint8_t out[kMaterialFlagsConstantsBytes]);
// Constants, per-draw constants, textures, then the flags of the general
// shader at pixel slot 6.
void Material_Bind(const MaterialRecord* first, const MaterialRecord* second, ModelInstance* instance);
// A second material added to a bound first one. Nothing while the renderer
// is not ready.
void Material_BindSecondLayer(const MaterialRecord* first, const MaterialRecord* second);
// Shader selection, constants, per-draw constants and textures.
void Material_BindWithShader(uint64_t key, const MaterialRecord* first, const MaterialRecord* second,
                             ModelInstance* instance);

// The nine floats of "TessellationParams" for a render size and k, the
// camera's LOD scale over the LOD multiplier.
void TessellationParams_Fill(float width, float height, float k, float out[kTessellationParamsCount]);
// Nothing while the renderer is not ready.
void Material_UploadTessellationParams();

// ---- model marking
enum ModelMarkingState : uint32_t {
  kMarkUnmarked,
  kMarkMarking,
  kMarkOnly,
  kMarkInside,
  kMarkOutside,
  kMarkStateCount,
};
// What the HUD's marked-model passes tell the hook: its mark pass running,
// and its mode (1 draw outside the mark, 2 inside). The default (no HUD)
// answers no pass and mode 0.
class ModelMarkingHudView {
 public:
  virtual ~ModelMarkingHudView() = default;
  virtual bool MarkPassRunning() { return false; }
  virtual int32_t Mode() { return 0; }
};
void ModelMarkingHudView_Install(ModelMarkingHudView* view);  // null: the default
// The five depth-stencil states and the no-colour blend state (game
// initialisation; nothing while the renderer is not ready) and their release.
void ModelMarking_CreateStates();
void ModelMarking_ReleaseStates();
bool ModelMarking_StatesMade();
// What the hook binds: the state, its stencil reference and whether the
// no-colour blend goes with it.
struct ModelMarkingChoice {
  uint32_t state;
  uint32_t reference;
  bool noColour;
};
ModelMarkingChoice ModelMarking_Choose(int32_t first, int32_t second);
void ModelMarking_StencilHook(int32_t first, int32_t second);
// Clears the once-per-frame latch (tests, level start).
void ModelMarking_ResetLatch();
