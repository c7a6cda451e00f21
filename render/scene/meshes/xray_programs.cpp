/*
 * Runs the X-ray view's shading twice over, as C++ functions for the software rasteriser and as
 * GLSL text for a graphics card, and registers both under the same program numbers. The vertex
 * program shapes the capsule, and the two pixel programs turn a pixel's screen position into an
 * inside distance t through XRay_CapsuleInside, then derive colour or alpha from t. The programs
 * share no mutable state: their inputs come from the constant slots, the texture view and the
 * varyings. The arithmetic exists in both languages, so a change to a formula, a slot or a
 * constant layout has to be made in both to keep the two devices alike.
 */
#include "render/scene/meshes/xray_programs.h"

#include <cmath>
#include <cstring>

#include "platform/gpu.h"
#include "platform/gpu_glsl.h"
#include "platform/gpu_raster.h"
#include "render/core/materials/material_binding.h"
#include "render/scene/meshes/mesh_shaders.h"
#include "render/scene/meshes/skin_programs.h"
#include "render/scene/meshes/xray_view.h"

namespace {
using gpu::RasterEnv;
using gpu::RasterPixel;
using gpu::RasterVertex;

float XpSaturate(float v) { return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v); }

float XpDot3(const float a[3], const float b[3]) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

void XpNormalise(float v[3]) {
  const float len = std::sqrt(XpDot3(v, v));
  // A zero vector stays zero instead of becoming NaN through a division by zero; the GLSL text has
  // the same guard.
  if (len > 0.0f)
    for (int c = 0; c < 3; ++c) v[c] /= len;
}

const XRaySphereConstantsPS* XpSphere(const RasterEnv& env) {
  // Both callers test the result for null, with different outcomes: the window's program drops the
  // pixel, while the inner meshes are still drawn, without the capsule's fade.
  return reinterpret_cast<const XRaySphereConstantsPS*>(
      env.Constants(gpu::kStagePixel, kXRaySpherePsSlot, sizeof(XRaySphereConstantsPS)));
}

// The capsule mesh: the unit sphere's halves scaled by the radius, the upper
// half moved along the axis by the length, then to the screen.
void XRaySphereVs(const RasterEnv& env, const uint8_t* vertex, uint32_t, RasterVertex* out) {
  const uint8_t* k = env.Constants(gpu::kStageVertex, kXRaySphereVsSlot, sizeof(XRaySphereConstantsVS));
  // Without vertex data or constants the output vertex is left as the caller set it.
  if (!vertex || !k) return;
  XRaySphereConstantsVS c;
  std::memcpy(&c, k, sizeof c);
  float v[4];
  std::memcpy(v, vertex, sizeof v);
  // The fourth vertex component selects the half that moves. With sphereCentre (2, 2, 2, 5), the
  // vertex (0, 0, 1, 1) lands at z = 1 x 2 + 5 x 1 = 7, while (0, 0, -1, 0) stays at z = -2. The
  // radius scales the ends but not the offset between them.
  const float p[3] = {v[0] * c.sphereCentre[0], v[1] * c.sphereCentre[1],
                      v[2] * c.sphereCentre[2] + c.sphereCentre[3] * v[3]};
  // Row vector times matrix, with an implied w of 1: elements 12 to 15 are the translation row. A
  // transposed matrix would need different indices here and in the GLSL rowTimes call.
  for (int j = 0; j < 4; ++j)
    out->pos[j] = p[0] * c.worldViewProj[j] + p[1] * c.worldViewProj[4 + j] + p[2] * c.worldViewProj[8 + j] +
                  c.worldViewProj[12 + j];
}

// The window and the halo: darkest inside, fading out towards the rim, the
// ring at half the way in.
bool XRaySpherePs(const RasterEnv& env, const RasterPixel& in, float out[]) {
  const XRaySphereConstantsPS* k = XpSphere(env);
  if (!k) return false;
  float t = 0.0f;
  // Success does not mean the pixel lies inside the rim: outside it the call still returns true
  // with t = 0, and the colour and alpha for t = 0 are written. Only a reference radius of zero or
  // less drops the pixel. Both radii are scaled by fadeParams[3] here, whereas the inner meshes
  // use 1.
  if (!XRay_CapsuleInside(*k, in.x, in.y, k->fadeParams[3], &t)) return false;
  float colour[4];
  XRay_SphereColour(*k, t, colour);
  // Targets 0 to 2 get the same four floats, at out[0], out[4] and out[8]; a fourth target would
  // start at out[12] and is not touched.
  for (uint32_t target = 0; target < 3; ++target) std::memcpy(out + 4 * target, colour, sizeof colour);
  return true;
}

// A texel of the materials texture (pixel slot 0) at u on the material's row.
void XpMaterialTexel(const RasterEnv& env, float row, float u, float out[4]) {
  uint32_t w = 0, h = 0;
  env.ViewSize(0, &w, &h);
  // Both coordinates are fractions of the texture size and are truncated to a texel, with no
  // filtering. In a texture 256 wide, u = 0.994140625 gives 254.5, so texel 254, and u =
  // 0.998046875 gives 255.5, so texel 255: the centres of the last two texels of the row.
  env.Load(0, int32_t(u * float(w)), int32_t(row * float(h)), out);
}

// The inner meshes: their own lighting from behind the camera, with a rim,
// faded towards the capsule's rim (varyings as the skin vertex program
// writes them: 0-2 the colour, 3-5 the world normal).
bool XRayInnerPs(const RasterEnv& env, const RasterPixel& in, float out[]) {
  const uint8_t* prim = env.Constants(gpu::kStagePixel, kXRayPrimitiveSlot, kXRayPrimitiveBytesWritten);
  if (!prim) return false;
  XRayPrimitiveConstants x{};
  // Only the written bytes are copied, so whatever lies behind them in the struct keeps the zeros
  // of its initialisation.
  std::memcpy(&x, prim, kXRayPrimitiveBytesWritten);
  float row = 0.0f;
  // Only the first float of the material constants is needed, the row as a fraction of the
  // texture's height. Without those constants the row stays 0, the top of the texture.
  if (const uint8_t* m = env.Constants(gpu::kStagePixel, 1, kMaterialConstantsFilled)) std::memcpy(&row, m, 4);
  float fade[4] = {1.0f, 0.0f, 1.0f, 1.0f};
  float t = 0.0f;
  bool inside = false;
  if (const XRaySphereConstantsPS* k = XpSphere(env)) {
    std::memcpy(fade, k->fadeParams, sizeof fade);
    // The scale of 1 measures the fade against the unscaled capsule. The flag is true for pixels
    // beyond the rim too, with t = 0, so they take the fade's value at the rim and not full
    // opacity.
    inside = XRay_CapsuleInside(*k, in.x, in.y, 1.0f, &t);
  }
  float a = 1.0f;
  // The flag wins over the capsule: the alpha written is then 0.7 x 0.7 = 0.49 wherever the pixel
  // lies. With neither the flag nor a usable capsule, a stays 1.
  if (x.ignoreFade) {
    a = 0.7f;
  } else if (inside) {
    a = XRay_FadeAlpha(t, fade);
  }
  // Interpolation across a triangle shortens the normal, so it is brought back to unit length
  // before the dot products below.
  float n[3] = {in.v[3], in.v[4], in.v[5]};
  XpNormalise(n);
  const float* l = x.lightDirection;
  // The camera looks along -L (the light comes from behind it).
  const float v[3] = {l[0], l[1], l[2]};
  const float* sh[3] = {x.redSH, x.greenSH, x.blueSH};
  float m0[4], m1[4];
  XpMaterialTexel(env, row, 0.994140625f, m0);
  XpMaterialTexel(env, row, 0.998046875f, m1);
  const float mix = 2.0f * m0[0];
  // The stored value becomes an exponent by squaring: 0.0625 gives 16 x 16 = 256. The same number
  // also scales the highlight, so a sharper highlight is brighter, peaking at 256 / 32 = 8 in this
  // case.
  const float power = (256.0f * m1[0]) * (256.0f * m1[0]);
  const float rimStrength = 2.0f * m1[1];
  // View and light direction are the same vector here, so the half vector is the light direction
  // again at unit length, and the highlight sits where the normal faces the camera.
  float h[3] = {v[0] + l[0], v[1] + l[1], v[2] + l[2]};
  XpNormalise(h);
  const float nDotL = XpDot3(n, l);
  // The small floor keeps the base of the power positive; a negative base with a fractional
  // exponent would give NaN on surfaces turned away from the light.
  const float specular = power * std::pow(std::fmax(XpDot3(n, h), 0.000001f), power) / 32.0f;
  // The rim grows as the normal turns away from the camera. Facing it the first factor is 0; at
  // the silhouette, where both dot products are 0, the result is 1 x rimStrength x 0.5 x 2.5 =
  // 1.25 rimStrength. From nDotL = -0.5 downwards the last clamp makes it 0.
  const float rim = std::pow(1.0f - XpSaturate(XpDot3(n, v)), 5.0f) * rimStrength *
                    std::fmax(std::fmin(nDotL, 1.0f) + 0.5f, 0.0f) * 2.5f;
  const float lit = std::fmax(std::fmin(nDotL, 1.0f), 0.0f);
  float colour[4];
  for (int c = 0; c < 3; ++c) {
    const float albedo = in.v[c] * x.albedoModifier[c];
    // Each channel's four coefficients are a linear term along the normal plus a constant. The sum
    // can go negative on the far side, hence the clamp.
    const float ambient = std::fmax(0.0f, n[0] * sh[c][0] + n[1] * sh[c][1] + n[2] * sh[c][2] + sh[c][3]);
    // Blends from the light's own colour to the albedo times lightColour[3]. A stored texel value
    // of 0.5 gives mix = 1, the albedo tint alone; larger values extrapolate beyond it.
    const float light = x.lightColour[c] + mix * (albedo * x.lightColour[3] - x.lightColour[c]);
    colour[c] = ambient * albedo + (specular * lit + rim) * light;
  }
  // The fade is squared on output, so a = 0.5 leaves an alpha of 0.25.
  colour[3] = a * a;
  for (uint32_t target = 0; target < 3; ++target) std::memcpy(out + 4 * target, colour, sizeof colour);
  return true;
}

// The same programs in GLSL for a device on the graphics card (gpu_glsl.h).
const char kXRaySphereVsText[] = R"(
void vsMain(int vid, inout vec4 pos, inout vec4 v0, inout vec4 v1) {
  if (!vbHas() || !cbHas(7, 80)) return;
  vec4 v = vec4(vbFloat(0), vbFloat(4), vbFloat(8), vbFloat(12));
  vec4 c = cbVec4(7, 64);
  vec3 p = vec3(v.x * c.x, v.y * c.y, v.z * c.z + c.w * v.w);
  pos = rowTimes(vec4(p, 1.0), cbMatrix(7, 0));
}
)";
// The capsule test of XRay_CapsuleInside over "XRaySphereConstantsPS"
// (pixel slot 8) and the fade of XRay_FadeAlpha.
#define ORVEX_XRAY_CAPSULE_GLSL                                                                   \
  "bool capsuleInside(vec2 xy, float scale, out float t) {\n"                                     \
  "  t = 0.0;\n"                                                                                  \
  "  vec4 c1 = cbVec4(8, 0), c2 = cbVec4(8, 16), two = cbVec4(8, 48), tanFov = cbVec4(8, 64);\n"  \
  "  float s = tanFov.z != 0.0 ? tanFov.z : 1.0;\n"                                               \
  "  float px = xy.x * two.x - two.z, py = (xy.y * two.y - two.w) / s;\n"                         \
  "  float ax = c1.x, ay = c1.y / s, r1 = c1.w * scale;\n"                                        \
  "  float bx = c2.x, by = c2.y / s, r2 = c2.w * scale;\n"                                        \
  "  float dx = bx - ax, dy = by - ay;\n"                                                         \
  "  float len = sqrt(dx * dx + dy * dy);\n"                                                      \
  "  float d, ref;\n"                                                                             \
  "  if (len < 0.0001 || abs(r2 - r1) >= len) {\n"                                                \
  "    bool second = r2 >= r1;\n"                                                                 \
  "    float cx = second ? bx : ax, cy = second ? by : ay;\n"                                     \
  "    ref = second ? r2 : r1;\n"                                                                 \
  "    d = ref - sqrt((px - cx) * (px - cx) + (py - cy) * (py - cy));\n"                          \
  "  } else {\n"                                                                                  \
  "    float ux = dx / len, uy = dy / len, qx = px - ax, qy = py - ay;\n"                         \
  "    float u = qx * ux + qy * uy, w = abs(qx * -uy + qy * ux);\n"                               \
  "    float b = (r1 - r2) / len, a = sqrt(1.0 - b * b);\n"                                       \
  "    float along = w * -b + u * a;\n"                                                           \
  "    if (along < 0.0) d = r1 - sqrt(u * u + w * w);\n"                                          \
  "    else if (along > a * len) d = r2 - sqrt((u - len) * (u - len) + w * w);\n"                 \
  "    else d = r1 - (w * a + u * b);\n"                                                          \
  "    float f = u <= 0.0 ? 0.0 : (u >= len ? 1.0 : u / len);\n"                                  \
  "    ref = r1 + (r2 - r1) * f;\n"                                                               \
  "  }\n"                                                                                         \
  "  if (ref <= 0.0) return false;\n"                                                             \
  "  t = max(d, 0.0) / ref;\n"                                                                    \
  "  return true;\n"                                                                              \
  "}\n"                                                                                           \
  "float fadeAlpha(float t, vec4 fade) { return 1.0 - pow(1.0 - clamp01(t * fade.x + fade.y), fade.z); }\n"
// The macro puts capsuleInside and fadeAlpha in front of psMain, which calls them. Constants are
// read by byte offset (fade at 32, colour at 80, 96 bytes in all), so moving a field of
// XRaySphereConstantsPS means changing these numbers too.
const char kXRaySpherePsText[] = ORVEX_XRAY_CAPSULE_GLSL R"(
bool psMain(vec4 v0, vec4 v1, inout vec4 o0, inout vec4 o1, inout vec4 o2, inout vec4 o3) {
  if (!cbHas(8, 96)) return false;
  vec4 fade = cbVec4(8, 32), colour = cbVec4(8, 80);
  float t;
  if (!capsuleInside(gl_FragCoord.xy, fade.w, t)) return false;
  float ring = clamp01(t <= 0.5 ? 2.0 * t : 2.0 - 2.0 * t);
  vec4 c = vec4(colour.rgb * pow(ring, colour.w), fadeAlpha(t, fade));
  o0 = c;
  o1 = c;
  o2 = c;
  return true;
}
)";
// Varyings as the skin vertex program writes them: the colour (white) and
// the world normal.
const char kXRayInnerPsText[] = ORVEX_XRAY_CAPSULE_GLSL R"(
bool psMain(vec4 v0, vec4 v1, inout vec4 o0, inout vec4 o1, inout vec4 o2, inout vec4 o3) {
  if (!cbHas(7, 104)) return false;
  vec3 shR = cbVec3(7, 0), shG = cbVec3(7, 16), shB = cbVec3(7, 32);
  vec4 sh = vec4(cbFloat(7, 12), cbFloat(7, 28), cbFloat(7, 44), 0.0);
  vec4 lightColour = cbVec4(7, 48);
  vec3 l = cbVec3(7, 64);
  vec3 albedoModifier = cbVec3(7, 80);
  bool ignoreFade = cbUint(7, 96) != 0u;
  float row = cbHas(1, 52) ? cbFloat(1, 0) : 0.0;
  vec4 fade = vec4(1.0, 0.0, 1.0, 1.0);
  float t = 0.0;
  bool inside = false;
  if (cbHas(8, 96)) {
    fade = cbVec4(8, 32);
    inside = capsuleInside(gl_FragCoord.xy, 1.0, t);
  }
  float a = ignoreFade ? 0.7 : (inside ? fadeAlpha(t, fade) : 1.0);
  vec3 n = vec3(v0.w, v1.xy);
  float len = sqrt(dot(n, n));
  if (len > 0.0) n /= len;
  ivec2 size = VIEWSIZE(0);
  int y = int(row * float(size.y));
  vec4 m0 = LOAD(0, ivec2(int(0.994140625 * float(size.x)), y));
  vec4 m1 = LOAD(0, ivec2(int(0.998046875 * float(size.x)), y));
  float mixing = 2.0 * m0.r;
  float power = (256.0 * m1.r) * (256.0 * m1.r);
  float rimStrength = 2.0 * m1.g;
  vec3 h = l + l;
  float hl = sqrt(dot(h, h));
  if (hl > 0.0) h /= hl;
  float nDotL = dot(n, l);
  float specular = power * pow(max(dot(n, h), 0.000001), power) / 32.0;
  float rim = pow(1.0 - clamp01(dot(n, l)), 5.0) * rimStrength * max(min(nDotL, 1.0) + 0.5, 0.0) * 2.5;
  float lit = max(min(nDotL, 1.0), 0.0);
  vec3 albedo = v0.rgb * albedoModifier;
  vec3 ambient = max(vec3(dot(n, shR) + sh.x, dot(n, shG) + sh.y, dot(n, shB) + sh.z), 0.0);
  vec3 light = lightColour.rgb + mixing * (albedo * lightColour.a - lightColour.rgb);
  vec4 c = vec4(ambient * albedo + (specular * lit + rim) * light, a * a);
  o0 = c;
  o1 = c;
  o2 = c;
  return true;
}
)";
#undef ORVEX_XRAY_CAPSULE_GLSL
}  // namespace

bool XRay_CapsuleInside(const XRaySphereConstantsPS& k, float x, float y, float scale, float* t) {
  // A vertical scale of 0 counts as 1, which keeps the divisions below finite.
  const float s = k.cameraTanHalfFov[2] != 0.0f ? k.cameraTanHalfFov[2] : 1.0f;
  // The pixel and both ends in the horizontal projection's units (y over s).
  const float px = x * k.twoOverScreen[0] - k.twoOverScreen[2];
  // Dividing the vertical positions, but not the radii, by s makes the ends true circles in these
  // units, so plain distances can be used.
  const float py = (y * k.twoOverScreen[1] - k.twoOverScreen[3]) / s;
  const float ax = k.capsule1[0], ay = k.capsule1[1] / s, r1 = k.capsule1[3] * scale;
  const float bx = k.capsule2[0], by = k.capsule2[1] / s, r2 = k.capsule2[3] * scale;
  const float dx = bx - ax, dy = by - ay;
  const float length = std::sqrt(dx * dx + dy * dy);
  float d, reference;
  // When one circle contains the other there are no common tangents: radii 1 and 3 with centres
  // 1.5 apart differ by 2, so only the circle of 3 counts. This test also protects the other
  // branch, where length is a divisor and 1 - b x b must stay positive.
  if (length < 0.0001f || std::fabs(r2 - r1) >= length) {
    // One circle: the larger.
    const bool second = r2 >= r1;
    const float cx = second ? bx : ax, cy = second ? by : ay;
    reference = second ? r2 : r1;
    d = reference - std::sqrt((px - cx) * (px - cx) + (py - cy) * (py - cy));
  } else {
    // The rounded cone: the pixel in the frame of the axis (u along it, w
    // across, folded), the sides tangent to both circles.
    const float ux = dx / length, uy = dy / length;
    const float qx = px - ax, qy = py - ay;
    const float u = qx * ux + qy * uy;
    const float w = std::fabs(qx * -uy + qy * ux);
    // b and a are the sine and cosine of the sides' slope. Radii 4 and 1 with centres 5 apart give
    // b = 0.6 and a = 0.8.
    const float b = (r1 - r2) / length;
    const float a = std::sqrt(1.0f - b * b);
    // Position along the tangent side, which runs from 0 at the first circle's touching point to a
    // x length at the second's. Before and after that stretch the nearest rim is a round end, so
    // the distance is taken from that circle.
    const float along = w * -b + u * a;
    if (along < 0.0f) {
      d = r1 - std::sqrt(u * u + w * w);
    } else if (along > a * length) {
      d = r2 - std::sqrt((u - length) * (u - length) + w * w);
    } else {
      // Distance to the straight side. With radii 4 and 1, length 5, u = 2.5 and w = 1, along is
      // 1.4, within 0 to 4, and d = 4 - (0.8 + 1.5) = 1.7.
      d = r1 - (w * a + u * b);
    }
    // The reference radius follows the axis between the two ends. Halfway between radii 4 and 1 it
    // is 2.5, so that d of 1.7 gives t = 0.68; on the axis itself d equals the reference and t is
    // 1.
    const float f = u <= 0.0f ? 0.0f : (u >= length ? 1.0f : u / length);
    reference = r1 + (r2 - r1) * f;
  }
  // Returns before the division and leaves *t unwritten, so callers set it beforehand.
  if (reference <= 0.0f) return false;
  *t = std::fmax(d, 0.0f) / reference;
  return true;
}

void XRay_SphereColour(const XRaySphereConstantsPS& k, float t, float out[4]) {
  // A triangle over t: 0 at the rim, 1 at t = 0.5 and 0 again on the axis. With an exponent of 2,
  // t = 0.25 gives 0.5 and then 0.25 of the colour.
  const float ring = XpSaturate(t <= 0.5f ? 2.0f * t : 2.0f - 2.0f * t);
  const float r = std::pow(ring, k.sphereColour[3]);
  for (int c = 0; c < 3; ++c) out[c] = k.sphereColour[c] * r;
  out[3] = XRay_FadeAlpha(t, k.fadeParams);
}

// The inner meshes get only a pixel program here, since their varyings come from the skin vertex
// program.
void XRayPrograms_Register() {
  gpu::Raster_SetVertexProgram(kMeshProgramBase + kMeshShaderXRaySphereVs, XRaySphereVs);
  gpu::Raster_SetPixelProgram(kMeshProgramBase + kMeshShaderXRaySpherePs, XRaySpherePs);
  gpu::Raster_SetPixelProgram(kMeshProgramBase + kMeshShaderXRayPs, XRayInnerPs);
  // The numbers must match the three calls above, so that a shader resolves to the same program on
  // either device.
  gpu::Glsl_SetProgram(gpu::kStageVertex, kMeshProgramBase + kMeshShaderXRaySphereVs, kXRaySphereVsText);
  gpu::Glsl_SetProgram(gpu::kStagePixel, kMeshProgramBase + kMeshShaderXRaySpherePs, kXRaySpherePsText);
  gpu::Glsl_SetProgram(gpu::kStagePixel, kMeshProgramBase + kMeshShaderXRayPs, kXRayInnerPsText);
}
