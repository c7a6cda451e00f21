// The X-ray view: inside a screen-space capsule between two points that the
// owners of an XRayObject write every frame, a character's outer meshes give
// way to the meshes of its inner skeleton slots, drawn see-through with a
// fade towards the capsule's rim, inside a darkened window and a dark halo.
// The object's Draw (game/flow/render_extras.h) comes here with the model in
// each model pass: the opaque pass draws the model plainly, the translucent
// pass draws the X-ray (mark, window, inner meshes, halo, X-ray attachments,
// the extra model).
//
//   XRay_Init();                          // the game enters a level
//   XRayObject_Draw(object, model);       // from the render hook, per pass
//   XRay_Release();                       // the game leaves it
//
// Stencil bit 8 marks the outer meshes' pixels; the window, the inner meshes
// and the halo draw only where it is set.
#pragma once
#include <cstdint>

#include "foundation/math/mat44.h"
#include "foundation/math/matrix3.h"
#include "foundation/math/vec.h"
#include "render/scene/meshes/skin_renderer.h"

class AttachNode;
class GpuBlendState;
class GpuBuffer;
class GpuConstantBuffer;
class GpuDepthStencilState;
class GpuRasterizerState;
class GpuShader;
using GpuInputLayout = GpuBuffer;
class ModelInstance;
class XRayObject;
struct Camera;
struct MaterialRecord;

constexpr uint32_t kXRaySphereVertexCount = 514;
constexpr uint32_t kXRaySphereIndexCount = 3072;
constexpr uint32_t kXRayStencilReference = 8;
constexpr uint32_t kXRayPrimitiveSlot = 7;    // pixel
constexpr uint32_t kXRaySphereVsSlot = 7;     // vertex
constexpr uint32_t kXRaySpherePsSlot = 8;     // pixel
constexpr uint32_t kXRayAttachmentIdBase = 0x3FE5C596u;  // X-ray piece i hangs under id i - base
constexpr uint32_t kXRayAttachmentCount = 10;
constexpr uint32_t kXRayCutsceneAttachmentType = 0x61391646u;
// The stored bits of the mark state's depth bias (the float -0.00001).
constexpr uint32_t kXRayMarkDepthBiasBits = 0xB727C5ACu;

// "XRayPrimitiveConstants" (112 bytes; 104 written).
struct XRayPrimitiveConstants {
  float redSH[4];         // 0
  float greenSH[4];       // 16
  float blueSH[4];        // 32
  float lightColour[4];   // 48
  float lightDirection[4];  // 64
  float albedoModifier[4];  // 80
  uint32_t ignoreFade;    // 96
  uint32_t damageMaps;    // 100
  uint32_t unused[2];
};
static_assert(sizeof(XRayPrimitiveConstants) == 112, "XRayPrimitiveConstants is 112 bytes");
constexpr uint32_t kXRayPrimitiveBytesWritten = 104;

// "XRaySphereConstantsVS" (80 bytes) and "XRaySphereConstantsPS" (96 bytes).
struct XRaySphereConstantsVS {
  float worldViewProj[16];
  float sphereCentre[4];  // (1.45 r, 1.45 r, 1.45 r, length)
};
static_assert(sizeof(XRaySphereConstantsVS) == 80, "XRaySphereConstantsVS is 80 bytes");
struct XRaySphereConstantsPS {
  float capsule1[4];  // the end with the smaller screen radius
  float capsule2[4];
  float fadeParams[4];      // (1/p, 0, e, 1.45)
  float twoOverScreen[4];
  float cameraTanHalfFov[4];
  float sphereColour[4];    // (r, g, b, ring exponent)
};
static_assert(sizeof(XRaySphereConstantsPS) == 96, "XRaySphereConstantsPS is 96 bytes");

struct XRayObjects {
  GpuShader* sphereVs = nullptr;
  GpuShader* spherePs = nullptr;
  GpuInputLayout* sphereLayout = nullptr;
  GpuShader* xrayPs = nullptr;
  GpuConstantBuffer* primitiveConstants = nullptr;
  GpuConstantBuffer* sphereVsConstants = nullptr;
  GpuConstantBuffer* spherePsConstants = nullptr;
  GpuBuffer* sphereVertices = nullptr;
  GpuBuffer* sphereIndices = nullptr;
  GpuDepthStencilState* halo = nullptr;
  GpuDepthStencilState* window = nullptr;
  GpuDepthStencilState* mark = nullptr;
  GpuDepthStencilState* inside = nullptr;
  GpuRasterizerState* plain = nullptr;
  GpuRasterizerState* sphere = nullptr;
  GpuRasterizerState* markRaster = nullptr;
  GpuRasterizerState* insideRaster = nullptr;
  GpuBlendState* noColour = nullptr;
  GpuBlendState* alpha = nullptr;
};
XRayObjects* XRay_Objects();

// Per draw, on the stack: the context walk's state, a material cache per
// remap bit, the ignore-fade byte and the shader choice (always 0).
struct XRayDrawState {
  SkinContextDrawState walk;
  SkinMaterialCache cache;
  uint8_t ignoreFade = 0;
  uint8_t shaderChoice = 0;
};
void XRayDrawState_Reset(XRayDrawState* state);

// ---- set-up ------------------------------------------------------------------
void XRay_Init();
void XRay_Release();
void XRay_InitPrimitive();
// 514 vertices of four floats and 3072 16-bit indices.
void XRay_BuildSphereVertices(float out[kXRaySphereVertexCount * 4]);
void XRay_BuildSphereIndices(uint16_t out[kXRaySphereIndexCount]);

// ---- constants and geometry -----------------------------------------------------
// The view-space point of a world point: its distances along the camera's
// right, down and forward axes.
Vec3 XRay_ViewPoint(const Camera& camera, const Vec3& point);
// Projects both ends (ends[0], ends[1]); false when an end lies within the
// radius of the near clip plane. k is the camera's projection scale.
bool XRay_ProjectCapsule(const Camera& camera, const Vec3 ends[2], Vec3 viewPoints[2], float screenRadii[2],
                         float nearDepths[2], float radius);
void XRayPrimitiveConstants_Fill(XRayPrimitiveConstants* out, const Vec3& cameraForward, const MaterialRecord* first,
                                 uint8_t ignoreFade, uint8_t damageMaps);
void XRaySphereConstantsPS_Fill(XRaySphereConstantsPS* out, const Camera& camera, const Vec3 viewPoints[2],
                                const float screenRadii[2], float fadeDivisor, float fadeExponent,
                                const float colour[4], float backBufferWidth, float backBufferHeight);
// The capsule mesh's world matrix: rows of the frame whose third column is the
// axis (identity for length 0), translated to the start.
Mat44 XRay_SphereWorld(const Vec3& start, const Vec3& axis, float length);
// The fade of the sphere and inner-mesh shaders at inside distance t (already
// divided by the reference radius): 1 - (1 - saturate(t fade.x + fade.y))^fade.z.
float XRay_FadeAlpha(float t, const float fade[4]);
// The inner meshes' alpha: a² with a = 0.7 under ignore-fade, else the fade.
float XRay_InnerAlpha(float t, const float fade[4], bool ignoreFade);

// ---- drawing ------------------------------------------------------------------------
void XRayObject_Draw(XRayObject* object, ModelInstance* model);
void XRay_DrawSphere(XRayObject* object, bool window, const float screenRadii[2], const Vec3 viewPoints[2],
                     const Vec3& axis, float length, float fadeDivisor, float fadeExponent, const float colour[4]);
void XRay_DrawSlots(XRayDrawState* state, ModelInstance* model, uint32_t slotCount);
void XRay_DrawContextSlots(XRayDrawState* state, SkinDrawContext* context, uint32_t firstSlot, uint32_t slotCount);
void XRay_DrawContextLod(XRayDrawState* state, SkinDrawContext* context);
bool XRay_IsSubmeshDrawable(XRayDrawState* state, ModelInstance* model, const SkinSubmesh& submesh);
void XRay_BindSubmesh(XRayDrawState* state, ModelInstance* model, const SkinSubmesh& submesh);
void XRay_BeginDraw(XRayDrawState* state);
void XRay_EndDraw(XRayDrawState* state);
// The number of filled skeleton slots of a model.
uint32_t XRay_FilledSlots(const ModelInstance* model);
// Whether an attachment node is one of the X-ray attachments (by id outside
// cutscenes, by type during one).
bool XRay_IsXRayAttachment(const ModelInstance* model, const AttachNode* node, bool cutscenePlaying);
