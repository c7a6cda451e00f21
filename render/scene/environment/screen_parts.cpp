#include "render/scene/environment/screen_parts.h"

#include <cmath>

#include "foundation/tasks/stage_list.h"
#include "game/cameras/view/camera.h"
#include "render/core/device/render_device.h"
#include "render/core/draw2d/quad_renderer.h"
#include "render/core/frame/render_frame.h"
#include "render/core/gpu/gpu_object.h"
#include "render/core/resources/environment_geometry.h"
#include "render/core/textures/texture_table.h"
#include "resources/materials/material_table.h"
#include "resources/textures/texture_streaming.h"

namespace {

// The empty stage between the scene's last steps and the movies and GUI.
constexpr uint32_t kScreenPartsDrawStage = 0xD3CC7A5Au;
constexpr uint32_t kMaterialSelfLit = 0x8u;  // the self-illumination graph

}  // namespace

bool SceneScreenPart_FromBox(const float box[6], int32_t textureSlot, uint32_t flags, SceneScreenPart* out) {
  float lo[3], hi[3], size[3];
  for (int a = 0; a < 3; ++a) {
    lo[a] = box[2 * a];
    hi[a] = box[2 * a + 1];
    size[a] = hi[a] - lo[a];
    if (!std::isfinite(lo[a]) || !std::isfinite(hi[a]) || size[a] < 0.0f) return false;
  }
  // The thin axis; the other two span the face.
  int thin = 0;
  for (int a = 1; a < 3; ++a)
    if (size[a] < size[thin]) thin = a;
  const int s = thin == 0 ? 2 : 0;  // across: x, or z for a face across x
  const int d = thin == 1 ? 2 : 1;  // down: y, or z for a floor-like face
  if (!(size[s] > 0.0f) || !(size[d] > 0.0f) || size[thin] * 2.0f > (size[s] < size[d] ? size[s] : size[d]))
    return false;
  SceneScreenPart p;
  p.flags = flags;
  p.textureSlot = textureSlot;
  auto corner = [&](int k, float across, float down) {
    p.corners[k][thin] = lo[thin];
    p.corners[k][s] = across;
    p.corners[k][d] = down;
  };
  corner(0, lo[s], lo[d]);
  corner(1, hi[s], lo[d]);
  corner(2, hi[s], hi[d]);
  corner(3, lo[s], hi[d]);
  float r2 = 0.0f;
  for (int a = 0; a < 3; ++a) {
    p.centre[a] = 0.5f * (lo[a] + hi[a]);
    r2 += 0.25f * size[a] * size[a];
  }
  p.radius = std::sqrt(r2);
  // The box's six sides, each normal pointing out, a centimetre out so
  // that a ray's hit on the face itself stays inside.
  constexpr float kMargin = 0.01f;
  for (int a = 0; a < 3; ++a) {
    float* low = p.planes[2 * a];
    float* high = p.planes[2 * a + 1];
    low[a] = -1.0f, low[3] = lo[a] - kMargin;
    high[a] = 1.0f, high[3] = -(hi[a] + kMargin);
  }
  *out = p;
  return true;
}

void SceneScreenParts_Gather(std::vector<SceneScreenPart>* out) {
  out->clear();
  const EnvironmentGeometry* g = EnvironmentGeometry_Get();
  if (!g || !g->ranges) return;
  for (uint32_t i = 0; i < g->rangeCount; ++i) {
    const EnvironmentRange& range = g->ranges[i];
    const MaterialRecord* m = Material_Find(range.material, false);
    if (!m || m->textureHash[0] == 0) continue;
    const int32_t slot = m->textureIndex[0] >= 0 ? m->textureIndex[0] : TextureStreaming_FindSlot(m->textureHash[0]);
    uint32_t flags = kScreenPartTextured;
    if (m->flags & kMaterialSelfLit) flags |= kScreenPartSelfLit;
    SceneScreenPart part;
    if (SceneScreenPart_FromBox(range.box, slot, flags, &part)) out->push_back(part);
  }
}

namespace {

// The point in back-buffer pixels; false behind the near plane.
bool Project(const Camera& cam, const float p[3], float w, float h, float* x, float* y) {
  const Vec3 rel{p[0] - cam.position.x, p[1] - cam.position.y, p[2] - cam.position.z};
  const Vec3 right = Matrix3_Column(cam.orientation, 0), down = Matrix3_Column(cam.orientation, 1),
             ahead = Matrix3_Column(cam.orientation, 2);
  auto dot = [](Vec3 a, Vec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; };
  const float z = dot(rel, ahead);
  if (!(z > cam.nearClip) || !(cam.tanHalfFovX > 0.0f) || !(cam.tanHalfFovY > 0.0f)) return false;
  *x = (0.5f + 0.5f * dot(rel, right) / (z * cam.tanHalfFovX)) * w;
  *y = (0.5f + 0.5f * dot(rel, down) / (z * cam.tanHalfFovY)) * h;
  return true;
}

}  // namespace

void SceneScreenParts_Draw() {
  const Camera* cam = Camera_Current();
  if (!cam) return;
  std::vector<SceneScreenPart> parts;
  SceneScreenParts_Gather(&parts);
  const RenderSizes* sizes = RenderSizes_Get();
  const RenderDevice* rd = RenderDevice_Get();
  const float w = float(sizes->areaWidth > 0 ? sizes->areaWidth : rd->renderWidth);
  const float h = float(sizes->areaHeight > 0 ? sizes->areaHeight : rd->renderHeight);
  bool drawn = false;
  for (const SceneScreenPart& part : parts) {
    const uint32_t both = kScreenPartTextured | kScreenPartSelfLit;
    if ((part.flags & both) != both || part.textureSlot < 0 || !Texture_GetByIndex(part.textureSlot)) continue;
    if (!Camera_SphereInFrustum(Vec3{part.centre[0], part.centre[1], part.centre[2]}, part.radius)) continue;
    RenderQuad q = RenderQuad_Rect(0, 0, 0, 0, 0xFFFFFFFFu, part.textureSlot, 0);
    // Quad corners run clockwise from the top left: the part's 0, 1, 2, 3.
    bool ok = true;
    for (int k = 0; k < 4 && ok; ++k) ok = Project(*cam, part.corners[k], w, h, &q.x[k], &q.y[k]);
    if (!ok) continue;
    QuadRenderer_AddQuad(q);
    drawn = true;
  }
  if (!drawn) return;
  QuadRenderer_Flush();
  // The texture may be a render target the next frame draws into.
  Render_BindShaderResource(kGpuStagePixel, 0, nullptr);
}

void SceneScreenParts_Install() {
  StageList_SetFunctor(Engine_StageList(kStageListFirst), kScreenPartsDrawStage,
                       FunctionFunctor(&SceneScreenParts_Draw));
}
