#include "physics/lighting/ambient_probes.h"

#include <cstring>

#include "foundation/text/log_hook.h"

namespace {
constexpr uint32_t kAmbientProbeNearest = 6;
// Node indices are 32-bit, so a path from the root has at most 32 nodes;
// each step pops one entry and pushes at most two, so the stack never holds
// more than one pending far child per level plus the near child and the
// bottom entry.
constexpr uint32_t kAmbientProbeStack = 2 * 33 + 2;

const AmbientProbeTree* g_ambientLevelTree = nullptr;

inline float AmbientProbe_Coord(const AmbientProbe& p, uint32_t axis) { return axis == 0 ? p.x : (axis == 1 ? p.y : p.z); }
inline float AmbientProbe_Position(const Vec3& p, uint32_t axis) { return axis == 0 ? p.x : (axis == 1 ? p.y : p.z); }
inline bool AmbientProbe_HasChildren(uint32_t k, uint32_t n) { return uint64_t(2) * k + 1 < n; }
}  // namespace

void LightSh_Clear(LightSh* sh) { std::memset(sh->v, 0, sizeof sh->v); }

void LightSh_Add(LightSh* a, const LightSh& b) {
  for (int i = 0; i < 12; ++i) a->v[i] += b.v[i];
}

void LightSh_AddLight(LightSh* sh, const float rgb[3], const Vec3& d) {
  for (int c = 0; c < 3; ++c) {
    sh->v[4 * c + 0] += rgb[c];
    sh->v[4 * c + 1] += rgb[c] * d.x;
    sh->v[4 * c + 2] += rgb[c] * d.y;
    sh->v[4 * c + 3] += rgb[c] * d.z;
  }
}

void LightSh_ApplyLobe(LightSh* sh) {
  for (int c = 0; c < 3; ++c) {
    sh->v[4 * c] *= 4.0f / 17.0f;
    for (int k = 1; k < 4; ++k) sh->v[4 * c + k] *= 8.0f / 17.0f;
  }
}

void LightSh_Scale(LightSh* sh, float f) {
  for (float& x : sh->v) x *= f;
}

uint32_t AmbientProbe_Axis(const AmbientProbe& p) {
  uint32_t bits = 0;
  std::memcpy(&bits, &p.y, sizeof bits);
  return bits & 3u;
}

bool AmbientProbeTree_Set(AmbientProbeTree* tree, const AmbientProbe* nodes, uint32_t count) {
  tree->nodes = nullptr;
  tree->count = 0;
  if (!nodes || count == 0) return true;
  // Only nodes with children split; a leaf's low y bits carry no axis.
  for (uint32_t k = 1; k < count && AmbientProbe_HasChildren(k, count); ++k) {
    if (AmbientProbe_Axis(nodes[k]) == 3) {
      Log_Printf("ambient probes: node %u names split axis 3; probes refused\n", k);
      return false;
    }
  }
  tree->nodes = nodes;
  tree->count = count;
  return true;
}

void AmbientProbeTree_Sample(const AmbientProbeTree* tree, LightSh* out, const Vec3& pos) {
  LightSh_Clear(out);
  // Node 1 is the root: a tree of fewer than two entries holds no probe.
  if (!tree || !tree->nodes || tree->count < 2) {
    out->v[2] = out->v[6] = out->v[10] = -1.0f;
    return;
  }
  const AmbientProbe* nodes = tree->nodes;
  const uint32_t n = tree->count;
  uint32_t held[kAmbientProbeNearest];
  float heldD2[kAmbientProbeNearest];
  uint32_t heldCount = 0, farthest = 0;
  uint32_t stack[kAmbientProbeStack];
  uint32_t top = 0;
  stack[top++] = 0;  // the bottom entry ends the walk
  uint32_t k = 1;
  while (k != 0) {
    const AmbientProbe& p = nodes[k];
    const float dx = p.x - pos.x, dy = p.y - pos.y, dz = p.z - pos.z;
    const float d2 = dx * dx + dy * dy + dz * dz;
    bool refind = false;
    if (heldCount < kAmbientProbeNearest) {
      held[heldCount] = k;
      heldD2[heldCount++] = d2;
      refind = true;
    } else if (d2 < heldD2[farthest]) {
      held[farthest] = k;
      heldD2[farthest] = d2;
      refind = true;
    }
    if (refind) {
      farthest = 0;
      for (uint32_t i = 1; i < heldCount; ++i)
        if (heldD2[i] > heldD2[farthest]) farthest = i;
    }
    if (AmbientProbe_HasChildren(k, n)) {
      const uint32_t axis = AmbientProbe_Axis(p);
      if (axis == 3) break;  // refused at load; never read past the position
      const float s = AmbientProbe_Position(pos, axis) - AmbientProbe_Coord(p, axis);
      const uint32_t nearChild = s > 0.0f ? 2 * k + 1 : 2 * k, farChild = s > 0.0f ? 2 * k : 2 * k + 1;
      if ((heldCount < kAmbientProbeNearest || s * s < heldD2[farthest]) && top < kAmbientProbeStack)
        stack[top++] = farChild;
      if (top < kAmbientProbeStack) stack[top++] = nearChild;
    }
    k = stack[--top];
  }
  // Normalised weights: a single probe comes back exactly.
  float w[kAmbientProbeNearest], sum = 0.0f;
  for (uint32_t i = 0; i < heldCount; ++i) {
    w[i] = 1.0f / (heldD2[i] + 0.001f);
    sum += w[i];
  }
  for (uint32_t i = 0; i < heldCount; ++i) {
    const float f = w[i] / sum;
    for (int j = 0; j < 12; ++j) out->v[j] += f * nodes[held[i]].sh.v[j];
  }
}

void AmbientProbes_SetLevelTree(const AmbientProbeTree* tree) { g_ambientLevelTree = tree; }

void AmbientProbes_Sample(LightSh* out, const Vec3& position) {
  AmbientProbeTree_Sample(g_ambientLevelTree, out, position);
  LightSh_Scale(out, 1.5f);
}
