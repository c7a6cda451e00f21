#include "tools/sample_data/sample_frame.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "foundation/text/name_hash.h"
#include "tools/chunk_builder.h"
#include "tools/dds_writer.h"
#include "tools/level_chunk_writer.h"
#include "tools/model_chunk_writer.h"
#include "tools/effect_chunk_writer.h"
#include "tools/render_data_writer.h"
#include "tools/skin_mesh_writer.h"
#include "tools/table_chunk_writer.h"

// What the sample level's picture is made of: the yard's drawn geometry over
// its collision (y down: the floor at y = 0, up is -y), in colours that tell
// the surfaces apart, the material rows the light passes read, and the
// default material every item without its own falls back to.
namespace {

constexpr uint32_t kDefaultMaterialId = 0x5C13D641u;
const char* const kClothMaterial = "sample cloth";
const char* const kFaceMaterial = "sample face";
const char* const kVehicleMaterial = "sample vehicle paint";
const char* const kWaterMaterial = "sample water";
const char* const kGlassMaterial = "sample glass";
const char* const kBoneMaterial = "sample bone";
const float kBloodAlbedo[3] = {0.32f, 0.02f, 0.02f};

struct Colour {
  uint8_t r, g, b;
};

struct Builder {
  std::vector<uint8_t> vertices;
  std::vector<uint16_t> indices;
  uint32_t count = 0;

  void Vertex(const float p[3], const float n[3], Colour c) {
    uint8_t v[72] = {};
    std::memcpy(v, p, 12);
    // Colour bytes B, G, R, A.
    v[12] = c.b, v[13] = c.g, v[14] = c.r, v[15] = 255;
    for (int k = 0; k < 3; ++k) {
      const int16_t s = int16_t(n[k] * 32767.0f);
      std::memcpy(v + 16 + 2 * k, &s, 2);
    }
    const int16_t one = 32767;
    std::memcpy(v + 22, &one, 2);
    vertices.insert(vertices.end(), v, v + 72);
    ++count;
  }
  // The last n vertices take their light from the second coordinate set's
  // constant term alone (1: the vertex light of water is white).
  void SetLitByAmbient(uint32_t n) {
    const float one = 1.0f;
    for (uint32_t i = count - n; i < count; ++i) std::memcpy(&vertices[size_t(i) * 72 + 56 + 12], &one, 4);
  }
  // The last n vertices of a surface facing up take texture coordinates 0
  // from their place across the floor (one repeat every `tile` metres of x
  // and z) and the tangent frame that follows them: the tangent along +x,
  // the binormal along +z (cross(tangent, normal) x -1, the normal being -y).
  void SetFloorCoordinates(uint32_t n, float tile) {
    for (uint32_t i = count - n; i < count; ++i) {
      uint8_t* v = &vertices[size_t(i) * 72];
      float p[3];
      std::memcpy(p, v, 12);
      const float uv[2] = {p[0] / tile, p[2] / tile};
      std::memcpy(v + 40, uv, 8);
      const int16_t tangent[4] = {32767, 0, 0, -32767};
      std::memcpy(v + 24, tangent, 8);
    }
  }
  // The last n vertices' alpha.
  void SetAlpha(uint32_t n, uint8_t alpha) {
    for (uint32_t i = count - n; i < count; ++i) vertices[size_t(i) * 72 + 15] = alpha;
  }
  // A quad of corners a, b, c, d, counter-clockwise seen from the side its
  // normal points to.
  void Quad(const float a[3], const float b[3], const float c[3], const float d[3], const float n[3], Colour col) {
    const uint16_t base = uint16_t(count);
    Vertex(a, n, col), Vertex(b, n, col), Vertex(c, n, col), Vertex(d, n, col);
    for (uint16_t i : {0, 2, 1, 0, 3, 2}) indices.push_back(uint16_t(base + i));
  }
  // A box's four sides and top (the floor hides its bottom), min and max
  // corners.
  void Box(const float lo[3], const float hi[3], Colour col) {
    const float x0 = lo[0], y0 = lo[1], z0 = lo[2], x1 = hi[0], y1 = hi[1], z1 = hi[2];
    // y0 is the top (up is -y).
    const float top[4][3] = {{x0, y0, z0}, {x1, y0, z0}, {x1, y0, z1}, {x0, y0, z1}};
    const float up[3] = {0, -1, 0};
    Quad(top[0], top[3], top[2], top[1], up, col);
    const float nx[3] = {-1, 0, 0}, px[3] = {1, 0, 0}, nz[3] = {0, 0, -1}, pz[3] = {0, 0, 1};
    const float a[3] = {x0, y1, z0}, b[3] = {x0, y0, z0}, c[3] = {x0, y0, z1}, d[3] = {x0, y1, z1};
    Quad(a, d, c, b, nx, col);
    const float e[3] = {x1, y1, z0}, f[3] = {x1, y0, z0}, g[3] = {x1, y0, z1}, h[3] = {x1, y1, z1};
    Quad(e, f, g, h, px, col);
    Quad(a, b, f, e, nz, col);
    Quad(d, h, g, c, pz, col);
  }
};

struct Item {
  uint32_t startIndex, indexCount;
  uint32_t material;
  float box[6];  // minX, maxX, minY, maxY, minZ, maxZ
  uint32_t options = 0;
};

// The material row of the yard's surfaces: a diffuse response graph of
// max(cosine, 0) (stored halved: the light passes use it doubled), no
// colourise, a low specular power and no rim light.
std::vector<float> LambertRow() {
  std::vector<float> row(1024, 0.0f);
  for (uint32_t x = 0; x < 252; ++x) {
    const float c = (float(x) - 125.5f) / 125.5f;
    const float v = c > 0.0f ? 0.5f * c : 0.0f;
    for (uint32_t k = 0; k < 4; ++k) row[x * 4 + k] = v;
  }
  row[255 * 4 + 0] = 0.05f;
  return row;
}

}  // namespace

const uint8_t kSampleFrameGlass[4] = {230, 90, 130, 150};
const SampleFrameColours kSampleFrameColours = {{150, 132, 96}, {92, 104, 150}, {196, 112, 40}, {92, 104, 150}};

void SampleFrame_RenderData(ChunkBuilder& b, bool lattice) {
  Builder g;
  std::vector<Item> items;
  auto begin = [&]() { return uint32_t(g.indices.size()); };
  const SampleFrameColours& k = kSampleFrameColours;
  // The floor, 300 m square round the player's start (the collision's
  // floor is 60 m square). It casts no sun shadow: nothing lies below it,
  // and its box would fill every cascade's map.
  uint32_t at = begin();
  {
    const float a[3] = {-150, 0, -150}, bb[3] = {-150, 0, 150}, c[3] = {150, 0, 150}, d[3] = {150, 0, -150};
    const float up[3] = {0, -1, 0};
    g.Quad(a, bb, c, d, up, Colour{k.floor[0], k.floor[1], k.floor[2]});
  }
  items.push_back({at, begin() - at, NameHash_Compute("sample floor"), {-150, 150, -0.01f, 0.01f, -150, 150},
                   kEnvironmentRangeNoSunShadow});
  // The wall beside the player: x 0.8 to 1, 2 m high, z -3 to 3.
  at = begin();
  {
    const float lo[3] = {0.8f, -2.0f, -3.0f}, hi[3] = {1.0f, 0.0f, 3.0f};
    g.Box(lo, hi, Colour{k.wall[0], k.wall[1], k.wall[2]});
  }
  items.push_back({at, begin() - at, 0, {0.8f, 1.0f, -2.0f, 0.0f, -3.0f, 3.0f}});
  // The waist-high box before the player: x -0.5 to 0.5, 1 m high, z 0.8 to 1.2.
  at = begin();
  {
    const float lo[3] = {-0.5f, -1.0f, 0.8f}, hi[3] = {0.5f, 0.0f, 1.2f};
    g.Box(lo, hi, Colour{k.box[0], k.box[1], k.box[2]});
  }
  items.push_back({at, begin() - at, 0, {-0.5f, 0.5f, -1.0f, 0.0f, 0.8f, 1.2f}});
  // The yard's far wall, 12 m high, 120 m ahead (deep in the level's fog,
  // which starts at 30 m) across the whole floor.
  at = begin();
  {
    const float lo[3] = {-150.0f, -12.0f, 120.0f}, hi[3] = {150.0f, 0.0f, 121.0f};
    g.Box(lo, hi, Colour{k.farWall[0], k.farWall[1], k.farWall[2]});
  }
  items.push_back({at, begin() - at, 0, {-150.0f, 150.0f, -12.0f, 0.0f, 120.0f, 121.0f}});
  if (lattice) {
    // The effects level's lattice: a flat screen 2.5 m up, left ahead of the
    // player (x -8 to -5.5, z 2.5 to 4.5, its shadow clear of the blue spot
    // light 7833 beside it), facing the sky, so the view from
    // below culls it. Its material is the leaves' (their transparency map
    // clear in the right half of each repeat, one repeat a metre), so it is
    // a masked item after the plain ones: its shadow falls on the floor 2.5 m
    // further along the sun (z 5 to 7) in stripes half a metre wide.
    at = begin();
    const float a[3] = {-8.0f, -2.5f, 2.5f}, bb[3] = {-8.0f, -2.5f, 4.5f}, c[3] = {-5.5f, -2.5f, 4.5f},
                d[3] = {-5.5f, -2.5f, 2.5f};
    const float up[3] = {0, -1, 0};
    g.Quad(a, bb, c, d, up, Colour{90, 120, 60});
    g.SetFloorCoordinates(4, 1.0f);
    items.push_back({at, begin() - at, kSampleFrameLatticeMaterial, {-8.0f, -5.5f, -2.51f, -2.49f, 2.5f, 4.5f}});
  }
  // A shallow pool left of the yard, 5 cm above the floor, after every
  // opaque range (the water category follows them).
  at = begin();
  {
    const float a[3] = {-10, -0.05f, 7}, bb[3] = {-10, -0.05f, 13}, c[3] = {-5, -0.05f, 13}, d[3] = {-5, -0.05f, 7};
    const float up[3] = {0, -1, 0};
    g.Quad(a, bb, c, d, up, Colour{255, 255, 255});
    g.SetLitByAmbient(4);
    g.SetFloorCoordinates(4, 2.0f);
  }
  items.push_back({at, begin() - at, NameHash_Compute(kWaterMaterial), {-10, -5, -0.06f, -0.04f, 7, 13}});
  // A pane of rose glass standing on the floor ahead of the player's start,
  // facing him: x -3 to 0, 3 m high, at z 16 (the transparent ranges follow
  // the water).
  at = begin();
  {
    const float a[3] = {-3, 0, 16}, bb[3] = {-3, -3, 16}, c[3] = {0, -3, 16}, d[3] = {0, 0, 16};
    const float towards[3] = {0, 0, -1};
    g.Quad(a, bb, c, d, towards, Colour{kSampleFrameGlass[0], kSampleFrameGlass[1], kSampleFrameGlass[2]});
    g.SetAlpha(4, kSampleFrameGlass[3]);
  }
  items.push_back({at, begin() - at, NameHash_Compute(kGlassMaterial), {-3, 0, -3, 0, 15.99f, 16.01f}});

  EnvironmentWriter e;
  e.vertexCounts = {g.count};
  e.vertexData = {g.vertices};
  e.indices = {g.indices};
  for (const Item& it : items) {
    EnvironmentWriterRange r;
    r.indexCount = it.indexCount;
    r.startIndex = it.startIndex;
    r.material = it.material;
    r.options = it.options;
    std::memcpy(r.box, it.box, sizeof r.box);
    e.ranges.push_back(r);
  }
  // Every material row the level uses has the same response.
  RenderDataWriter_Chunks(b, e, {LambertRow(), LambertRow()});
  SampleFrame_LightProbes(b);
}

void SampleFrame_LightProbes(ChunkBuilder& b) {
  // Seven probes 1.5 m above the floor in a k-d tree split at x = 0, then at
  // z = 10 on either side: a blue-grey sky light from above, warmer to the
  // right (x > 0) where the sun falls on the yard.
  struct Probe {
    float x, z;
    uint32_t axis;
    float warm;
  };
  const Probe probes[7] = {{0, 10, 0, 0.5f},   {-8, 10, 2, 0.0f}, {8, 10, 2, 1.0f}, {-8, 0, 0, 0.0f},
                           {-8, 30, 0, 0.0f}, {8, 0, 0, 1.0f},  {8, 30, 0, 1.0f}};
  std::vector<LightSampleWriterNode> nodes(8);
  for (uint32_t i = 0; i < 7; ++i) {
    float* v = nodes[i + 1].values;
    const Probe& p = probes[i];
    v[0] = p.x, v[1] = -1.5f, v[2] = p.z;
    // The split axis in the low bits of y.
    uint32_t bits;
    std::memcpy(&bits, &v[1], 4);
    bits = (bits & ~3u) | p.axis;
    std::memcpy(&v[1], &bits, 4);
    const float sky[3] = {0.22f + 0.08f * p.warm, 0.24f + 0.03f * p.warm, 0.30f - 0.04f * p.warm};
    for (uint32_t c = 0; c < 3; ++c) {
      v[3 + 4 * c + 0] = sky[c];          // constant
      v[3 + 4 * c + 2] = -0.5f * sky[c];  // from above (-y)
    }
  }
  LightSampleWriter_WriteNodes(b, nodes);
}

const float kSampleFrameClothAlbedo[3] = {0.30f, 0.38f, 0.16f};
const float kSampleFrameVehicleAlbedo[3] = {0.55f, 0.12f, 0.10f};
const char* const kSampleFrameXRayModel = "sample character xray";
const char* const kSampleFrameBloodMaterial = "sample blood render";
const char* const kSampleFrameScorchMaterial = "sample scorch render";
const float kSampleFrameScorchAlbedo[3] = {0.40f, 0.36f, 0.32f};
const float kSampleFrameBoneAlbedo[3] = {0.90f, 0.86f, 0.72f};

namespace {
const char* const kSampleFrameWaterNormalMap = "Textures\\water_ripples.dds";
const char* const kSampleFrameWaterReflection = "Textures\\water_sky.dds";

void SampleFrame_WaterTextures(ChunkBuilder& b) {
  // The ripples: two wave trains crossing, whole waves across the tile so
  // that it repeats seamlessly; the slope of their height in x (alpha) and
  // y (green) about one half, as the water's pixel program reads them
  // (x = 2 (alpha - 0.5), y = -2 (green - 0.5)). 16 x 16 texels and
  // their mips, each the box filter of the one above.
  constexpr uint32_t kSide = 16, kMips = 5;
  DdsDesc ripples;
  ripples.width = ripples.height = kSide;
  ripples.mips = kMips;
  std::vector<uint8_t> image = DdsWriter_Image(ripples);
  std::vector<float> level(kSide * kSide * 2);
  for (uint32_t y = 0; y < kSide; ++y)
    for (uint32_t x = 0; x < kSide; ++x) {
      const float u = (float(x) + 0.5f) / kSide, v = (float(y) + 0.5f) / kSide, tau = 6.2831853f;
      // h = 0.03 sin(tau (2u + v)) + 0.024 sin(tau (u - 2v)), its slope per texture unit.
      const float a = std::cos(tau * (2 * u + v)), c = std::cos(tau * (u - 2 * v));
      level[(y * kSide + x) * 2 + 0] = -tau * (0.03f * 2 * a + 0.024f * c);
      level[(y * kSide + x) * 2 + 1] = -tau * (0.03f * a - 0.024f * 2 * c);
    }
  size_t at = 128;
  for (uint32_t m = 0, side = kSide; m < kMips; ++m, side = side > 1 ? side / 2 : 1) {
    for (uint32_t t = 0; t < side * side; ++t) {
      const float sx = std::clamp(level[t * 2], -0.9f, 0.9f), sy = std::clamp(level[t * 2 + 1], -0.9f, 0.9f);
      const uint8_t texel[4] = {128, uint8_t(std::lround((0.5f - 0.5f * sy) * 255.0f)), 255,
                                uint8_t(std::lround((0.5f + 0.5f * sx) * 255.0f))};
      std::memcpy(image.data() + at + 4 * t, texel, 4);
    }
    at += size_t(side) * side * 4;
    if (side == 1) continue;
    const uint32_t half = side / 2;
    std::vector<float> next(size_t(half) * half * 2);
    for (uint32_t y = 0; y < half; ++y)
      for (uint32_t x = 0; x < half; ++x)
        for (uint32_t k = 0; k < 2; ++k)
          next[(y * half + x) * 2 + k] =
              0.25f * (level[((2 * y) * side + 2 * x) * 2 + k] + level[((2 * y) * side + 2 * x + 1) * 2 + k] +
                       level[((2 * y + 1) * side + 2 * x) * 2 + k] + level[((2 * y + 1) * side + 2 * x + 1) * 2 + k]);
    level.swap(next);
  }
  ResourceChunkWriter_Write(b, 1, 0, 2, 0, "Textures\\Textures\\water_ripples.dds", image);
  // The sky the pool reflects (up is -y, which the water's lookup turns to
  // the cube's +y): deep blue overhead paling to the horizon, slate grey
  // below it. Six faces of 16 x 16, each texel coloured by the height of
  // its direction.
  DdsDesc sky;
  sky.width = sky.height = kSide;
  sky.caps2 = 0xFE00, sky.slices = 6;
  std::vector<uint8_t> cube = DdsWriter_Image(sky);
  for (uint32_t face = 0; face < 6; ++face)
    for (uint32_t y = 0; y < kSide; ++y)
      for (uint32_t x = 0; x < kSide; ++x) {
        const float s = 2.0f * (float(x) + 0.5f) / kSide - 1.0f, u = 2.0f * (float(y) + 0.5f) / kSide - 1.0f;
        // The direction's y over its length on each face (+x -x +y -y +z -z).
        const float dy = face == 2 ? 1.0f : face == 3 ? -1.0f : -u;
        const float across = face == 2 || face == 3 ? s * s + u * u : 1.0f + s * s;
        const float up = dy / std::sqrt(dy * dy + across);
        float rgb[3];
        if (up >= 0.0f) {
          const float t = std::sqrt(up);
          const float horizon[3] = {0.78f, 0.84f, 0.90f}, zenith[3] = {0.22f, 0.42f, 0.80f};
          for (int k = 0; k < 3; ++k) rgb[k] = horizon[k] + (zenith[k] - horizon[k]) * t;
        } else {
          const float ground[3] = {0.36f, 0.40f, 0.44f};
          for (int k = 0; k < 3; ++k) rgb[k] = ground[k];
        }
        uint8_t* t = cube.data() + 128 + (size_t(face) * kSide * kSide + size_t(y) * kSide + x) * 4;
        for (int k = 0; k < 3; ++k) t[k] = uint8_t(std::lround(rgb[k] * 255.0f));
        t[3] = 255;
      }
  ResourceChunkWriter_Write(b, 1, 0, 2, 0, "Textures\\Textures\\water_sky.dds", cube);
}
}  // namespace

void SampleFrame_Materials(ChunkBuilder& b) {
  auto material = [](uint32_t id, const float albedo[3]) {
    MaterialWriterRecord m{id, 0, {}, 0, 0, 0, 0};
    for (int k = 0; k < 3; ++k) m.albedo[k] = albedo[k];
    m.albedo[3] = 0.0f;
    return m;
  };
  const float white[3] = {1.0f, 1.0f, 1.0f}, face[3] = {0.62f, 0.45f, 0.34f};
  const float rock[3] = {0.46f, 0.44f, 0.40f}, tree[3] = {0.16f, 0.34f, 0.10f}, bush[3] = {0.28f, 0.44f, 0.14f};
  // The pool's water: its ripples' normal map drifting slowly, a slow swell
  // on both axes, deep blue-green fog that closes within 20 cm, the sky's
  // cube reflected pale.
  SampleFrame_WaterTextures(b);
  MaterialWriterRecord water = material(NameHash_Compute(kWaterMaterial), white);
  water.water = true;
  water.textureHash[1] = NameHash_ComputeNoExtension(kSampleFrameWaterNormalMap);
  water.textureHash[4] = NameHash_ComputeNoExtension(kSampleFrameWaterReflection);
  const float l[13] = {0.02f, 0.01f, 1, 0, 0, 1, 4.0f, 0.2f, 0.5f, 0.3f, 0.01f, 0.8f, 1.2f};
  const float m[6] = {0.008f, 0.6f, 0.9f, 0.05f, 0.22f, 0.26f};
  const float q[6] = {0.55f, 0.62f, 0.70f, 0.50f, 0.70f, 0.72f};
  std::memcpy(water.blockL, l, sizeof l);
  std::memcpy(water.blockM, m, sizeof m);
  std::memcpy(water.blockQ, q, sizeof q);
  // The pane's glass: alpha-blended, its colour and alpha the vertices'.
  MaterialWriterRecord glass = material(NameHash_Compute(kGlassMaterial), white);
  // The wounds' blood: a decal material (drawn over the body without
  // writing depth).
  MaterialWriterRecord blood = material(NameHash_Compute(kSampleFrameBloodMaterial), kBloodAlbedo);
  blood.optionFlags = 1;
  glass.mode = 2;
  // The trees' leaves: a transparency map whose right half is clear, so the
  // trees' shadows are alpha-tested (loaded before the materials that name it).
  DdsDesc mask;
  mask.width = mask.height = 8;
  std::vector<uint8_t> image = DdsWriter_Image(mask);
  for (uint32_t t = 0; t < 64; ++t) {
    const uint8_t texel[4] = {255, 255, 255, uint8_t(t % 8 < 4 ? 255 : 0)};
    std::memcpy(image.data() + 128 + 4 * t, texel, 4);
  }
  ResourceChunkWriter_Write(b, 1, 0, 2, 0, "Textures\\Textures\\leaf_mask.dds", image);
  MaterialWriterRecord leaves = material(kSampleFrameLatticeMaterial, tree);
  leaves.textureHash[3] = NameHash_ComputeNoExtension("Textures\\leaf_mask.dds");
  // The static decals' atlas: its top-left quarter a round scorch (burnt
  // black at the heart, a brown rim, fading out at the edge), its top-right
  // quarter a splash of the same colours with a ragged edge (the bottom
  // half repeats the top, so the marks read the same whichever way v
  // runs); the scorch material tints it with its albedo.
  DdsDesc atlas;
  atlas.width = atlas.height = 32;
  std::vector<uint8_t> marks = DdsWriter_Image(atlas);
  for (uint32_t y = 0; y < 32; ++y)
    for (uint32_t x = 0; x < 32; ++x) {
      const float dx = (float(x % 16) + 0.5f) / 8.0f - 1.0f, dy = (float(y % 16) + 0.5f) / 8.0f - 1.0f;
      float r = std::sqrt(dx * dx + dy * dy);
      // The splash's edge in and out by the angle: eight lobes.
      if (x >= 16) r *= 1.0f + 0.18f * std::cos(8.0f * std::atan2(dy, dx));
      const float alpha = r < 0.6f ? 1.0f : r < 0.95f ? (0.95f - r) / 0.35f : 0.0f;
      const float rim = r < 0.35f ? 0.25f : 0.25f + 0.75f * std::min((r - 0.35f) / 0.35f, 1.0f);
      const uint8_t texel[4] = {uint8_t(255.0f * rim), uint8_t(190.0f * rim), uint8_t(120.0f * rim),
                                uint8_t(255.0f * alpha)};
      std::memcpy(marks.data() + 128 + 4 * (32 * y + x), texel, 4);
    }
  ResourceChunkWriter_Write(b, 1, 0, 2, 0, "Textures\\Textures\\decal_marks.dds", marks);
  MaterialWriterRecord scorch = material(NameHash_Compute(kSampleFrameScorchMaterial), kSampleFrameScorchAlbedo);
  scorch.textureHash[0] = NameHash_ComputeNoExtension("Textures\\decal_marks.dds");
  TableChunkWriter_Materials(b, 29,
                             {material(kDefaultMaterialId, white), material(NameHash_Compute(kClothMaterial), kSampleFrameClothAlbedo),
                              material(NameHash_Compute(kFaceMaterial), face),
                              material(NameHash_Compute(kVehicleMaterial), kSampleFrameVehicleAlbedo), water, glass,
                              // The instanced scenery's rocks, trees and bushes.
                              material(0x11110001u, rock), leaves, material(0x11110003u, bush),
                              // The X-ray model's bones.
                              material(NameHash_Compute(kBoneMaterial), kSampleFrameBoneAlbedo),
                              // The wounds' blood.
                              blood,
                              // The crate's scorch mark on the floor.
                              scorch});
}

const char* const kSampleFrameHelmetMaterial = "sample helmet glass";
const float kSampleFrameHelmetAlbedo[4] = {1.0f, 0.6f, 0.2f, 0.5f};

void SampleFrame_HelmetMaterial(ChunkBuilder& b) {
  MaterialWriterRecord glass{NameHash_Compute(kSampleFrameHelmetMaterial), 0, {}, 0, 0, 0, 0};
  for (int k = 0; k < 4; ++k) glass.albedo[k] = kSampleFrameHelmetAlbedo[k];
  glass.mode = 2;
  TableChunkWriter_Materials(b, 29, {glass});
}

void SampleFrame_CharacterMesh(ChunkBuilder& b, const char* model, bool helmet) {
  SkinMeshDesc m;
  const float bodyLo[3] = {-0.25f, -1.5f, -0.15f}, bodyHi[3] = {0.25f, 0.0f, 0.15f};
  const float headLo[3] = {-0.12f, -1.8f, -0.12f}, headHi[3] = {0.12f, -1.5f, 0.12f};
  SkinMeshWriter_AddBox(&m, NameHash_Compute(kClothMaterial), bodyLo, bodyHi, 0);
  SkinMeshWriter_AddBox(&m, NameHash_Compute(kFaceMaterial), headLo, headHi, 0);
  // The bubble reaches 0.4 m over the head and 0.13 m past its sides.
  const float bubbleLo[3] = {-0.25f, -2.2f, -0.25f}, bubbleHi[3] = {0.25f, -1.4f, 0.25f};
  if (helmet) SkinMeshWriter_AddBox(&m, NameHash_Compute(kSampleFrameHelmetMaterial), bubbleLo, bubbleHi, 0);
  SkinMeshWriter_Resource(b, model, m);
}

void SampleFrame_XRayModel(ChunkBuilder& b, SkinnedModelDesc skeleton) {
  skeleton.name = kSampleFrameXRayModel;
  ModelWriter_Hskn(b, skeleton);
  SkinMeshDesc m;
  const float skullLo[3] = {-0.08f, -1.76f, -0.08f}, skullHi[3] = {0.08f, -1.54f, 0.08f};
  const float spineLo[3] = {-0.04f, -1.5f, -0.04f}, spineHi[3] = {0.04f, -0.6f, 0.04f};
  const float ribsLo[3] = {-0.18f, -1.35f, -0.08f}, ribsHi[3] = {0.18f, -1.0f, 0.08f};
  const uint32_t bone = NameHash_Compute(kBoneMaterial);
  SkinMeshWriter_AddBox(&m, bone, skullLo, skullHi, 0);
  SkinMeshWriter_AddBox(&m, bone, spineLo, spineHi, 0);
  SkinMeshWriter_AddBox(&m, bone, ribsLo, ribsHi, 0);
  SkinMeshWriter_Resource(b, kSampleFrameXRayModel, m);
}

void SampleFrame_VehicleMesh(ChunkBuilder& b, const char* model, const float lo[3], const float hi[3]) {
  SkinMeshDesc m;
  SkinMeshWriter_AddBox(&m, NameHash_Compute(kVehicleMaterial), lo, hi, 0);
  SkinMeshWriter_Resource(b, model, m);
}
