/*
 * Skins vertices on the CPU for the software rasteriser and carries the same arithmetic as GLSL
 * text for a graphics card. SpSkin is the core: the vertex programs and the exported helpers hand
 * it raw constant bytes and raw vertex bytes, and the programs then project its result through the
 * matrix at byte 64 of the constants. The C++ functions and the GLSL strings describe one vertex
 * layout and one constant block, so a change to either has to be made in both.
 * SkinPrograms_Register puts each function and its text under the same program number.
 */
#include "render/scene/meshes/skin_programs.h"

#include <cmath>
#include <cstring>

#include "platform/gpu.h"
#include "platform/gpu_glsl.h"
#include "platform/gpu_raster.h"
#include "render/scene/meshes/mesh_shaders.h"
#include "render/scene/meshes/skin_renderer.h"

namespace {
using gpu::RasterEnv;
using gpu::RasterVertex;

float SpHalf(const uint8_t* p) { return gpu::Raster_HalfToFloat(uint32_t(p[0]) | uint32_t(p[1]) << 8); }

// Copies the bytes because a pointer into a constant block or vertex need not be aligned for a
// float.
float SpFloat(const uint8_t* p) {
  float f;
  std::memcpy(&f, p, 4);
  return f;
}

// The skinned position and normal (model space) of a vertex: each bone's
// rows over the point, blended by the weights.
void SpSkin(const uint8_t* k, const uint8_t* vertex, float pos[3], float normal[3]) {
  // The fourth half, at byte 6, is not read: the bone's translation is added whole below, as if it
  // were 1.
  const float p[3] = {SpHalf(vertex), SpHalf(vertex + 2), SpHalf(vertex + 4)};
  uint32_t packed;
  std::memcpy(&packed, vertex + 16, 4);
  float n[3];
  // Maps 0 to -1 and 1023 to 1; a stored 512 gives about 0.001, so there is no exact zero. The top
  // two bits are ignored.
  for (int c = 0; c < 3; ++c) n[c] = float((packed >> (10 * c)) & 1023) / 1023.0f * 2.0f - 1.0f;
  // A vertex whose four influences are all skipped stays at the model's origin with a zero normal.
  pos[0] = pos[1] = pos[2] = normal[0] = normal[1] = normal[2] = 0.0f;
  for (int i = 0; i < 4; ++i) {
    const uint8_t weightByte = vertex[28 + i], bone = vertex[32 + i];
    // A bone byte can reach 255, past the end of the palette; the test keeps the read inside the
    // constant block. The remaining weights are not scaled up to make good a skipped one.
    if (!weightByte || bone >= kSkinMaxBones) continue;
    const float w = float(weightByte) / 255.0f;
    // Bone 2 starts at 160 + 96 = 256. Bone 127 starts at 6256 and ends at 6304, the block size
    // that the GLSL texts ask for.
    const uint8_t* e = k + 160 + 48 * uint32_t(bone);
    float r[3][4];
    for (int row = 0; row < 3; ++row)
      for (int c = 0; c < 4; ++c) r[row][c] = SpFloat(e + 16 * row + 4 * c);
    // The third basis row from the first two.
    r[2][0] = r[0][1] * r[1][2] - r[0][2] * r[1][1];
    // Of the stored third row just the translation at byte 44 survives, which leaves
    // SkinConstants_SetBones free to keep another value among the overwritten three. The cross
    // product matches the real row for a rotation; scale or mirroring in a bone would be lost.
    r[2][1] = r[0][2] * r[1][0] - r[0][0] * r[1][2];
    r[2][2] = r[0][0] * r[1][1] - r[0][1] * r[1][0];
    for (int row = 0; row < 3; ++row) {
      pos[row] += w * (r[row][0] * p[0] + r[row][1] * p[1] + r[row][2] * p[2] + r[row][3]);
      // Normals take no translation. The blended sum is not brought back to unit length.
      normal[row] += w * (r[row][0] * n[0] + r[row][1] * n[1] + r[row][2] * n[2]);
    }
  }
}

// (x, y, z, 1) times the row-vector matrix at m.
void SpTransform(const uint8_t* m, const float p[3], float out[4]) {
  float a[4][4];
  std::memcpy(a, m, sizeof a);
  // The translation sits in row 3, so the point multiplies from the left; a transposed matrix
  // would put it into w.
  for (int j = 0; j < 4; ++j) out[j] = p[0] * a[0][j] + p[1] * a[1][j] + p[2] * a[2][j] + a[3][j];
}

// Varyings as the world mesh's: 0-2 the colour (white: the fill tints it
// with the material's albedo), 3-5 the world normal, 6 the view distance.
void SkinVs(const RasterEnv& env, const uint8_t* vertex, uint32_t, RasterVertex* out) {
  const uint8_t* k = env.Constants(gpu::kStageVertex, kSkinConstantsSlot, kSkinConstantsBytes);
  if (!vertex || !k) return;
  SkinPrograms_SkinVertex(k, vertex, out);
}

// Writes the position and no varyings, since the plain shadow draw has no pixel program to read
// them.
void SkinShadowVs(const RasterEnv& env, const uint8_t* vertex, uint32_t, RasterVertex* out) {
  const uint8_t* k = env.Constants(gpu::kStageVertex, kSkinConstantsSlot, kSkinConstantsBytes);
  if (!vertex || !k) return;
  float pos[3], normal[3];
  SpSkin(k, vertex, pos, normal);
  SpTransform(k + 64, pos, out->pos);
}

// The alpha-tested casters: the same position, and texture coordinates 0
// (halves at 20) moved by the material's texture animation
// ("SkinTexAnimConstants" at vertex slot 12; none reads as no move) in
// varyings 0 and 1.
void SkinAlphaShadowVs(const RasterEnv& env, const uint8_t* vertex, uint32_t, RasterVertex* out) {
  const uint8_t* k = env.Constants(gpu::kStageVertex, kSkinConstantsSlot, kSkinConstantsBytes);
  if (!vertex || !k) return;
  float pos[3], normal[3];
  SpSkin(k, vertex, pos, normal);
  SpTransform(k + 64, pos, out->pos);
  float anim[2] = {0.0f, 0.0f};
  // Reads the first two floats of the 16-byte buffer that SkinRenderer_DrawShadowLod fills with u
  // and v offsets.
  if (const uint8_t* a = env.Constants(gpu::kStageVertex, kSkinTexAnimConstantsSlot, 8)) std::memcpy(anim, a, 8);
  out->v[0] = SpHalf(vertex + 20) + anim[0];
  out->v[1] = SpHalf(vertex + 22) + anim[1];
}

// Discards where the transparency map ("xAlphaTexture", pixel slot 7,
// through the trilinear wrapping sampler 2) is all but clear, else white.
bool SkinAlphaShadowPs(const RasterEnv& env, const gpu::RasterPixel& in, float out[]) {
  float t[4];
  // The coordinate gradients are passed along so that the sampler can choose a mip level.
  env.Sample(kSkinAlphaTextureSlot, 2, in.v[0], in.v[1], in.ddx[0], in.ddx[1], in.ddy[0], in.ddy[1], t);
  // An alpha of 0.04 is discarded, while 0.05 and above is kept.
  if (t[3] - 0.05f < 0.0f) return false;
  for (uint32_t c = 0; c < 4 * gpu::kRasterTargets; ++c) out[c] = 1.0f;
  return true;
}

// The same programs in GLSL for a device on the graphics card (gpu_glsl.h).
#define ORVEX_SKIN_GLSL                                                                          \
  "void skin(out vec3 pos, out vec3 normal) {\n"                                                 \
  "  vec3 p = vec3(vbHalf(0), vbHalf(2), vbHalf(4));\n"                                          \
  "  uint bits = vbWord(16);\n"                                                                \
  "  vec3 n = vec3(float(bits & 1023u), float((bits >> 10) & 1023u), float((bits >> 20) & 1023u)) / 1023.0 * 2.0 - 1.0;\n" \
  "  pos = vec3(0.0);\n"                                                                         \
  "  normal = vec3(0.0);\n"                                                                      \
  "  for (int i = 0; i < 4; ++i) {\n"                                                            \
  "    uint weightByte = vbByte(28 + i), bone = vbByte(32 + i);\n"                                \
  "    if (weightByte == 0u || bone >= 128u) continue;\n"                                        \
  "    float w = float(weightByte) / 255.0;\n"                                                   \
  "    int e = 160 + 48 * int(bone);\n"                                                          \
  "    vec4 r0 = cbVec4(5, e), r1 = cbVec4(5, e + 16);\n"                                        \
  "    vec4 r2 = vec4(r0.y * r1.z - r0.z * r1.y, r0.z * r1.x - r0.x * r1.z, r0.x * r1.y - r0.y * r1.x, cbFloat(5, e + 44));\n" \
  "    pos += w * vec3(dot(r0.xyz, p) + r0.w, dot(r1.xyz, p) + r1.w, dot(r2.xyz, p) + r2.w);\n"   \
  "    normal += w * vec3(dot(r0.xyz, n), dot(r1.xyz, n), dot(r2.xyz, n));\n"                     \
  "  }\n"                                                                                        \
  "}\n"
// The literals stand for the C++ constants, which a string cannot see: slot 5, and 6304 bytes =
// 160 + 48 * 128. The seven varyings are packed as colour and normal x in v0, then normal y,
// normal z and view distance in v1.
const char kSkinVsText[] = ORVEX_SKIN_GLSL R"(
void vsMain(int vid, inout vec4 pos, inout vec4 v0, inout vec4 v1) {
  if (!vbHas() || !cbHas(5, 6304)) return;
  vec3 p, n;
  skin(p, n);
  pos = rowTimes(vec4(p, 1.0), cbMatrix(5, 64));
  mat4 world = cbMatrix(5, 0);
  vec3 wn = world[0].xyz * n.x + world[1].xyz * n.y + world[2].xyz * n.z;
  v0 = vec4(1.0, 1.0, 1.0, wn.x);
  v1 = vec4(wn.yz, pos.w, 0.0);
}
)";
const char kSkinShadowVsText[] = ORVEX_SKIN_GLSL R"(
void vsMain(int vid, inout vec4 pos, inout vec4 v0, inout vec4 v1) {
  if (!vbHas() || !cbHas(5, 6304)) return;
  vec3 p, n;
  skin(p, n);
  pos = rowTimes(vec4(p, 1.0), cbMatrix(5, 64));
}
)";
const char kSkinAlphaShadowVsText[] = ORVEX_SKIN_GLSL R"(
void vsMain(int vid, inout vec4 pos, inout vec4 v0, inout vec4 v1) {
  if (!vbHas() || !cbHas(5, 6304)) return;
  vec3 p, n;
  skin(p, n);
  pos = rowTimes(vec4(p, 1.0), cbMatrix(5, 64));
  vec2 anim = cbHas(12, 8) ? vec2(cbFloat(12, 0), cbFloat(12, 4)) : vec2(0.0);
  v0.xy = vec2(vbHalf(20), vbHalf(22)) + anim;
}
)";
// Slots 7 and 2 must match those that SkinAlphaShadowPs samples.
const char kSkinAlphaShadowPsText[] = R"(
bool psMain(vec4 v0, vec4 v1, inout vec4 o0, inout vec4 o1, inout vec4 o2, inout vec4 o3) {
  vec4 t = SAMPLE(7, 2, v0.xy, dFdx(v0.xy), dFdy(v0.xy));
  if (t.a - 0.05 < 0.0) return false;
  o0 = o1 = o2 = o3 = vec4(1.0);
  return true;
}
)";
}  // namespace

// The header's extern declaration gives this const array external linkage; without that include it
// would be private to this translation unit.
const char kSkinProgramsGlslSkin[] = ORVEX_SKIN_GLSL;
#undef ORVEX_SKIN_GLSL

// Unlike the registered programs, the three helpers from here on do not test for null: the caller
// supplies a full constant block and a full 36-byte vertex.
void SkinPrograms_SkinPosition(const uint8_t* k, const uint8_t* vertex, float out[3]) {
  float normal[3];
  SpSkin(k, vertex, out, normal);
}

void SkinPrograms_SkinPositionNormal(const uint8_t* k, const uint8_t* vertex, float pos[3], float normal[3]) {
  SpSkin(k, vertex, pos, normal);
}

void SkinPrograms_SkinVertex(const uint8_t* k, const uint8_t* vertex, RasterVertex* out) {
  float pos[3], normal[3];
  SpSkin(k, vertex, pos, normal);
  SpTransform(k + 64, pos, out->pos);
  float world[4][4];
  std::memcpy(world, k, sizeof world);
  for (int j = 0; j < 3; ++j) {
    out->v[j] = 1.0f;
    // The normal goes through the upper 3x3 of the world matrix, again without normalising.
    out->v[3 + j] = normal[0] * world[0][j] + normal[1] * world[1][j] + normal[2] * world[2][j];
  }
  // The projection copies view-space z into w, so w serves as the view distance.
  out->v[6] = out->pos[3];
}

void SkinPrograms_Register() {
  // A program number missing from one of the two tables would leave that kind of device without
  // the program.
  gpu::Raster_SetVertexProgram(kMeshProgramBase + kMeshShaderSkinVs, SkinVs);
  gpu::Raster_SetVertexProgram(kMeshProgramBase + kMeshShaderShadowVs, SkinShadowVs);
  gpu::Glsl_SetProgram(gpu::kStageVertex, kMeshProgramBase + kMeshShaderSkinVs, kSkinVsText);
  gpu::Glsl_SetProgram(gpu::kStageVertex, kMeshProgramBase + kMeshShaderShadowVs, kSkinShadowVsText);
  gpu::Raster_SetVertexProgram(kMeshProgramBase + kMeshShaderAlphaShadowVs, SkinAlphaShadowVs);
  gpu::Raster_SetPixelProgram(kMeshProgramBase + kMeshShaderAlphaShadowPs, SkinAlphaShadowPs);
  gpu::Glsl_SetProgram(gpu::kStageVertex, kMeshProgramBase + kMeshShaderAlphaShadowVs, kSkinAlphaShadowVsText);
  gpu::Glsl_SetProgram(gpu::kStagePixel, kMeshProgramBase + kMeshShaderAlphaShadowPs, kSkinAlphaShadowPsText);
}
