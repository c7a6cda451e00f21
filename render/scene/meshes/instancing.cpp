/*
 * Draws scenery instances by copying the listed instance records into GPU vertex streams and
 * issuing one instanced draw per mesh part. All state sits in g_im: opening a pass fills a stream
 * and notes where each group's records landed, and the group draws turn those notes into a byte
 * offset and a count. Light shadows and decals go another way, with one record placed in a
 * constant buffer and a plain indexed draw per part. The draws reuse the material, rasterizer and
 * variant flags remembered in g_im, so a pass has to be opened before its draws.
 */
#include "render/scene/meshes/instancing.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "app/console.h"
#include "foundation/streams/chunk_stream.h"
#include "game/cameras/view/camera.h"
#include "render/core/device/render_device.h"
#include "render/core/draw2d/quad_renderer.h"
#include "render/core/frame/render_frame.h"
#include "render/core/frame/shader_blobs.h"
#include "render/core/gpu/gpu_formats.h"
#include "render/core/gpu/gpu_object.h"
#include "render/core/materials/material_binding.h"
#include "render/core/materials/material_draw.h"
#include "render/core/materials/materials.h"
#include "render/scene/environment/world_mesh.h"
#include "render/scene/instances/half.h"
#include "render/scene/instances/instances.h"
#include "render/scene/meshes/mesh_binding.h"
#include "render/scene/meshes/skin_renderer.h"
#include "resources/materials/material_table.h"

namespace {

using mesh_binding::Context;

constexpr uint32_t kImBlobBytes = 48;
// Must equal the sum of the elements ImLayout puts in slot 0: 8 + 4 + 4 + 4 + 4 = 24 for format 0,
// and 8 + 4 + 4 = 16 for format 1. The mesh reader sizes its vertex data from the same numbers.
constexpr uint32_t kImVertexBytes[2] = {24, 16};
constexpr uint32_t kImShadowStreams = 4;  // the four cascades share one stream

// Shader slots: per format, colour[4], shadow[4], alpha shadow[4], single[4],
// single alpha[4], decal vs; then the two shared pixel shaders and the two
// decal pixel shaders.
enum : uint32_t {
  // A vertex shader's slot is format * kImPerFormat + family + variant. Format 1, single alpha,
  // variant 2 gives 21 + 16 + 2 = 39. The four-wide families start at multiples of 4, which the
  // blob builder relies on to recover the variant as k % 4.
  kImColourVs = 0,
  kImShadowVs = 4,
  kImAlphaShadowVs = 8,
  kImSingleVs = 12,
  kImSingleAlphaVs = 16,
  kImDecalVs = 20,
  kImPerFormat = 21,
};
// Two formats give 42 vertex shaders in slots 0 to 41; the alpha shadow pixel shader is slot 42,
// the decal pixel shaders are 43 and 44, and the total is 45.
constexpr uint32_t kImVertexShaderCount = 2 * kImPerFormat;
constexpr uint32_t kImAlphaShadowPs = kImVertexShaderCount;
constexpr uint32_t kImDecalPs = kImAlphaShadowPs + 1;  // + format
constexpr uint32_t kImShaderCount = kImDecalPs + 2;

// Built at compile time, one blob per shader slot: a four-letter tag, the program number, then the
// slot index, with the remaining bytes zero.
struct ImBlobSet {
  uint8_t bytes[kImShaderCount][kImBlobBytes];
  constexpr ImBlobSet() : bytes{} {
    for (uint32_t i = 0; i < kImShaderCount; ++i) {
      bytes[i][0] = 'O';
      bytes[i][1] = 'V';
      bytes[i][2] = 'S';
      bytes[i][3] = 'H';
      // The program number by kind (the rasteriser runs the colour one); the
      // device tells the variants apart by their bytes.
      const uint32_t k = i % kImPerFormat, v = k % 4;
      // The tests run in rising order of k, so each one needs just its upper bound. Slot 26 gives
      // k = 5 and v = 1, a shadow shader of variant 1, whose program number is 0x60 + 4 + 1 =
      // 0x65. Alpha casters with k from 8 to 11 fall into the same shadow branch.
      bytes[i][4] = i >= kImVertexShaderCount
                        ? (i == kImAlphaShadowPs ? kInstancingAlphaShadowProgram : kInstancingDecalPsProgram)
                    : k < kImShadowVs ? Instancing_ProgramNumber(kInstancingColourKind, v)
                    : k < kImSingleVs ? Instancing_ProgramNumber(kInstancingShadowKind, v)
                    : k < kImDecalVs  ? Instancing_ProgramNumber(kInstancingSingleKind, v)
                                      : kInstancingDecalProgram;
      // Keeps the blobs distinct where program numbers repeat: slots 0 and 21 are both colour
      // variant 0 and differ in this byte alone.
      bytes[i][5] = uint8_t(i);
    }
  }
};
constexpr ImBlobSet kImBlobs;

struct ImMeshSlot {
  GpuBuffer* vertices = nullptr;
  GpuBuffer* indices = nullptr;
};

// The default member values are the released state, and Instancing_Release returns to it by
// assigning a fresh object.
struct InstancingModule {
  bool initialised = false;
  GpuShader* shaders[kImShaderCount] = {};
  // Per format: instanced colour, instanced shadow, mesh only.
  GpuInputLayout* colourLayout[2] = {};
  GpuInputLayout* shadowLayout[2] = {};
  GpuInputLayout* meshLayout[2] = {};
  GpuConstantBuffer* params = nullptr;        // "InstanceParams"
  GpuConstantBuffer* shadowParams = nullptr;  // "InstanceShadowParams"
  GpuConstantBuffer* single = nullptr;        // "InstanceSingleVSParams"
  GpuConstantBuffer* sh[kInstancingShSizeCount] = {};
  GpuConstantBuffer* decalVs = nullptr;       // "InstanceDecalVSParams"
  GpuConstantBuffer* perDecal = nullptr;      // "InstancePerDecalVSParams"
  GpuConstantBuffer* decalPs = nullptr;       // "InstanceDecalPSParams"
  GpuDepthStencilState* depth = nullptr;
  GpuRasterizerState* standard = nullptr;
  GpuRasterizerState* twoSided = nullptr;
  GpuRasterizerState* decal = nullptr;
  ImMeshSlot mesh[2];
  GpuBuffer* colourStream = nullptr;  // "Instance Buffer"
  GpuBuffer* shadowStream = nullptr;  // "Instancing Shadow"
  uint32_t capacity = 0;
  // Per group and list (0 camera, 1 + cascade): the first slot and the
  // records written for it.
  std::vector<uint32_t> firstSlot, written;
  // Between draws.
  const MaterialRecord* bound = nullptr;
  // These describe the part being drawn or the state last set on the device. Sway and facing pick
  // the shader variant, so they have to be set before Instancing_BindPartShaders runs.
  bool sway = false, facing = false, twoSidedOn = false;
  uint32_t mode = 0;
  // The instance whose transform the decal pass last put in the single buffer, so that several
  // decals on one instance share an upload; -1 means none.
  int64_t loadedSingle = -1;
  bool droppedReported = false;
  InstancingStats stats;
  bool trace = false;
  // CPU copy of one lighting batch, 12 floats per entry and room for 1360 entries, so 65280 bytes.
  std::vector<float> staging;
};
InstancingModule g_im;

bool ImReady() { return g_im.initialised && Context() != nullptr; }

// The word must lie in 2..10, since word - 2 is unsigned and would wrap below that. Word 3 is read
// at byte 4 of drawData and word 10 at byte 32.
uint32_t ImWord(const SceneryPart& p, uint32_t word) {
  // Words 2..10 of the 40-byte part follow its material id.
  uint32_t v = 0;
  std::memcpy(&v, p.drawData + (word - 2) * 4, 4);
  return v;
}

GpuShader* ImShader(uint32_t i) {
  const bool vertex = i < kImVertexShaderCount;
  return vertex ? GpuShader_CreateVertex(kImBlobs.bytes[i], kImBlobBytes) : GpuShader_CreatePixel(kImBlobs.bytes[i], kImBlobBytes);
}

// Slot 0 advances per vertex and slot 1 per instance. The instance elements take 12 + 3 * 8 = 36
// bytes, which has to stay equal to kInstancingRecordBytes, the stride the stream is written and
// bound with.
GpuInputLayout* ImLayout(uint32_t format, bool withStream, GpuShader* vs) {
  std::vector<GpuInputElement> e;
  constexpr uint32_t kAfter = 0xFFFFFFFFu;
  e.push_back({"POSITION", 0, kGpuFormatRGBA16Float, 0, kAfter, 0, 0});
  e.push_back({"TEXCOORD", 0, kGpuFormatRG16Float, 0, kAfter, 0, 0});
  e.push_back({"TEXCOORD", 1, kGpuFormatRGB10A2, 0, kAfter, 0, 0});
  if (format == 0) {
    e.push_back({"TEXCOORD", 2, kGpuFormatRGB10A2, 0, kAfter, 0, 0});
    e.push_back({"TEXCOORD", 3, kGpuFormatRGB10A2, 0, kAfter, 0, 0});
  }
  if (withStream) {
    e.push_back({"POSITION", 1, kGpuFormatRGB32Float, 1, kAfter, 1, 1});
    for (uint32_t r = 0; r < 3; ++r) e.push_back({"POSITION", 2 + r, kGpuFormatRGBA16Float, 1, kAfter, 1, 1});
  }
  return GpuInputLayout_Create(GpuInputElementList{e.data(), uint32_t(e.size())}, vs, 0);
}

void ImDropMesh(uint32_t f) {
  GpuObject_Drop(g_im.mesh[f].vertices);
  GpuObject_Drop(g_im.mesh[f].indices);
  g_im.stats.meshVertices[f] = g_im.stats.meshIndices[f] = 0;
}

void ImDropStreams() {
  GpuObject_Drop(g_im.colourStream);
  GpuObject_Drop(g_im.shadowStream);
  g_im.capacity = 0;
  g_im.stats.capacity = 0;
}

void ImRefuse(const char* why) { Console_PrintfNarrow("Instanced mesh: %s; refused", why); }

// Appends a list's records to a mapped stream from slot *slot, at most up to
// `limit` records; the records that found no room are counted.
void ImFillList(uint8_t* out, uint32_t limit, uint32_t group, uint32_t list, uint32_t* slot, uint32_t* dropped) {
  uint32_t count = 0;
  const uint64_t* entries = Instances_List(group, list, &count);
  const size_t at = size_t(group) * kInstanceListCount + list;
  // Noted before the first copy, so a list that finds the stream already full still gets a valid
  // start with a written count of 0.
  g_im.firstSlot[at] = *slot;
  uint32_t n = 0;
  for (uint32_t e = 0; e < count && entries; ++e) {
    // The high half of an entry is the record index; the low half is the distance key that the
    // draws compare with the LOD range.
    const SceneryInstance* record = Instances_Get(uint32_t(entries[e] >> 32));
    if (!record) continue;
    // The limit is tested per record, so a list may be cut in the middle. With 10 entries and the
    // stream full at e = 7, the dropped count grows by 3 and the 7 before them stay drawable.
    if (*slot >= limit) {
      *dropped += count - e;
      break;
    }
    // Copies just the leading 36 bytes of the record, the part the vertex layout reads. The
    // lighting in drawData travels separately through Instancing_UploadSh.
    if (out) std::memcpy(out + size_t(*slot) * kInstancingRecordBytes, record, kInstancingRecordBytes);
    ++*slot;
    ++n;
  }
  g_im.written[at] = n;
}

void ImReportDropped() {
  // Prints once per mesh read, as Instancing_ReadMesh clears both the counts and the flag; without
  // the flag an overfull scene would print at each pass.
  if (g_im.droppedReported || (g_im.stats.droppedColour == 0 && g_im.stats.droppedShadow == 0)) return;
  g_im.droppedReported = true;
  Console_PrintfNarrow("Instanced scenery: more instances listed than the mesh's capacity of %u; the rest are not drawn",
                       g_im.capacity);
}

void ImSizeLists() {
  // Both tables are indexed by group * kInstanceListCount + list, so a change in the number of
  // types moves the entries and the old contents are discarded.
  const size_t n = size_t(Instances_TypeCount()) * kInstanceListCount;
  if (g_im.firstSlot.size() != n) {
    g_im.firstSlot.assign(n, 0);
    g_im.written.assign(n, 0);
  }
}

void ImFillColour() {
  ImSizeLists();
  std::fill(g_im.written.begin(), g_im.written.end(), 0u);
  if (!g_im.colourStream) return;
  // Discard gives up the previous contents, so the fill has to write again each record the pass
  // will draw.
  GpuMapped m = GpuBuffer_Map(g_im.colourStream, kGpuMapDiscard);
  if (!m.data) return;  // the pass draws what the stream held
  // One running slot packs the groups back to back: if group 0 writes 5 records, group 1 starts at
  // slot 5.
  uint32_t slot = 0;
  for (uint32_t g = 0; g < Instances_TypeCount(); ++g) {
    uint32_t count = 0;
    Instances_List(g, 0, &count);
    if (count) ImFillList(static_cast<uint8_t*>(m.data), g_im.capacity, g, 0, &slot, &g_im.stats.droppedColour);
  }
  GpuBuffer_Unmap(g_im.colourStream);
  g_im.stats.colourWritten = slot;
}

void ImFillShadow() {
  ImSizeLists();
  if (!g_im.shadowStream) return;
  GpuMapped m = GpuBuffer_Map(g_im.shadowStream, kGpuMapDiscard);
  if (!m.data) return;
  uint32_t slot = 0;
  // The limit covers the four cascades together, not each one. With a capacity of 100 there are
  // 400 slots, and cascade 0 may take 150 of them if the later ones need less.
  const uint32_t limit = g_im.capacity * kImShadowStreams;
  for (uint32_t c = 0; c < 4; ++c) {
    for (uint32_t g = 0; g < Instances_TypeCount(); ++g) {
      uint32_t count = 0;
      Instances_List(g, 1 + c, &count);
      const size_t at = size_t(g) * kInstanceListCount + 1 + c;
      // ImFillList is skipped for an empty list, so its count is cleared here; otherwise the draw
      // would use a count left from an earlier fill.
      g_im.written[at] = 0;
      if (count) ImFillList(static_cast<uint8_t*>(m.data), limit, g, 1 + c, &slot, &g_im.stats.droppedShadow);
    }
    Instances_MarkCascadeConsumed(c);
  }
  GpuBuffer_Unmap(g_im.shadowStream);
  g_im.stats.shadowWritten = slot;
  // One fill serves the four cascades. Clearing the mark here keeps the passes opened for the
  // other cascades from filling the stream again with the same lists.
  Instances_ClearShadowListsChanged();
}

Vec3 ImNormalised(float x, float y, float z) {
  const float l = std::sqrt(x * x + y * y + z * z);
  // A zero vector stays zero rather than becoming NaN through a division by zero.
  return l > 0.0f ? Vec3{x / l, y / l, z / l} : Vec3{0, 0, 0};
}

void ImPut3(float* out, const Vec3& v) {
  // Writes three floats and leaves the fourth of the group alone, so the zero from the caller's
  // initialiser remains as padding.
  out[0] = v.x, out[1] = v.y, out[2] = v.z;
}

const MaterialRecord* ImMaterial(uint32_t id) { return Material_Find(id, true); }

bool ImIsFoliage(uint32_t type) {
  for (uint32_t f : kInstancingFoliageTypes)
    if (type == f) return true;
  return false;
}

void ImBindMesh(uint32_t format) {
  gpu::Context* c = Context();
  if (!c) return;
  // Takes vertex slot 0 and leaves slot 1 for the instance stream. Callers test both buffers
  // first, as a mesh that was not read, or has zero counts, leaves them null.
  mesh_binding::SetIndexBuffer(g_im.mesh[format].indices);
  Render_BindVertexBuffer(g_im.mesh[format].vertices, kImVertexBytes[format], 0, 0);
}

}  // namespace

// ---- words and keys ------------------------------------------------------------------------

InstancingPartWords Instancing_PartWords(uint32_t part) {
  // An unknown part yields all zeros, so its index count is 0 and a draw made from it covers no
  // geometry.
  InstancingPartWords w{};
  const SceneryPart* p = Instances_Part(part);
  if (!p) return w;
  w.indexCount = ImWord(*p, 3);
  w.baseVertex = ImWord(*p, 5);
  w.startIndex = ImWord(*p, 7);
  w.lodMin = int32_t(ImWord(*p, 8));
  w.lodMax = int32_t(ImWord(*p, 9));
  w.flags = ImWord(*p, 10);
  return w;
}

uint32_t Instancing_ShBufferSize(uint32_t count) {
  // The sizes rise, so the first that fits is the smallest: 0 gives 10, 51 gives 100, and 2000
  // falls through to 1360. The result is therefore a member of the table, which
  // Instancing_UploadSh depends on.
  for (uint32_t n : kInstancingShSizes)
    if (count <= n) return n;
  return kInstancingBatchMax;
}

uint64_t Instancing_ShaderKey(const MaterialRecord* m, bool clearBit2) {
  if (!m) return kInstancingKeyBit;
  // A response hash of 0 counts as not set and is replaced by the default response before the
  // foliage test.
  const uint32_t type = Material_ResponseHash(m) ? Material_ResponseHash(m) : Materials_DefaultResponse();
  uint64_t key = m->shaderKey | (ImIsFoliage(type) ? kInstancingFoliageKeyBits : kInstancingKeyBit);
  // Mask 4 is removed just when the material has a first texture. A shader key of 5 on a
  // non-foliage type becomes 0x100000005, and with the bit cleared 0x100000001.
  if (clearBit2 && m->textureIndex[0] != -1) key &= ~uint64_t(4);
  return key;
}

uint32_t Instancing_Variant(bool sway, bool facing) {
  if (sway) return facing ? 2u : 1u;
  return facing ? 3u : 0u;
}

int32_t Instancing_LodKey(const float position[3]) {
  const InstancesView* v = Instances_View();
  const float dx = position[0] - v->position.x, dy = position[1] - v->position.y, dz = position[2] - v->position.z;
  // lodScale multiplies the squared distance, so it acts on the distance by its square root. An
  // offset of (3, 0, 4) with a scale of 1 gives 5 * 128 = 640; a scale of 4 doubles that to 1280.
  // The fraction is cut off, and the result is compared with lodMin and lodMax.
  return int32_t(std::sqrt((dx * dx + dy * dy + dz * dz) * v->lodScale) * 128.0f);
}

// ---- life ------------------------------------------------------------------------------------

void Instancing_Init() {
  if (g_im.initialised) return;
  // Shaders come first because each layout is made against a vertex shader. Variant 0 of a family
  // stands for the rest: its layout is also bound with the other variants, the alpha casters and,
  // for the mesh-only one, the decals.
  for (uint32_t i = 0; i < kImShaderCount; ++i) g_im.shaders[i] = ImShader(i);
  for (uint32_t f = 0; f < 2; ++f) {
    g_im.colourLayout[f] = ImLayout(f, true, g_im.shaders[f * kImPerFormat + kImColourVs]);
    g_im.shadowLayout[f] = ImLayout(f, true, g_im.shaders[f * kImPerFormat + kImShadowVs]);
    g_im.meshLayout[f] = ImLayout(f, false, g_im.shaders[f * kImPerFormat + kImSingleVs]);
  }
  // The sizes match the float arrays uploaded later: 12 floats for the colour parameters, 24 for
  // shadow, 16 for a single record. Growing one of those arrays means growing its buffer here.
  g_im.params = GpuConstantBuffer_Create(48);
  g_im.shadowParams = GpuConstantBuffer_Create(96);
  g_im.single = GpuConstantBuffer_Create(64);
  // One buffer per batch size, from 10 * 48 = 480 bytes to 1360 * 48 = 65280, so a small group
  // does not upload the full batch.
  for (uint32_t i = 0; i < kInstancingShSizeCount; ++i)
    g_im.sh[i] = GpuConstantBuffer_Create(kInstancingShSizes[i] * kInstancingShEntryBytes);
  g_im.decalVs = GpuConstantBuffer_Create(80);
  g_im.perDecal = GpuConstantBuffer_Create(64);
  g_im.decalPs = GpuConstantBuffer_Create(80);
  g_im.depth = mesh_binding::CreateDepthOnly();
  g_im.standard = mesh_binding::CreateRasterizer(0, 0.0f);
  GpuRasterizerDesc d;
  GpuRasterizerDesc_Init(&d);
  d.cullMode = 0;
  d.frontCounterClockwise = 1;
  d.depthClip = 1;
  g_im.twoSided = GpuRasterizerState_Create(d);
  g_im.decal = mesh_binding::CreateRasterizer(-192, -1.3f);
  g_im.staging.assign(size_t(kInstancingBatchMax) * 12, 0.0f);
  g_im.initialised = true;
}

void Instancing_Reset() {
  ImDropMesh(0);
  ImDropMesh(1);
  ImDropStreams();
  // With the tables empty, Instancing_DrawGroup reads a written count of 0 and draws nothing until
  // a pass sizes and fills them again. Shaders, states and constant buffers survive a reset.
  g_im.firstSlot.clear();
  g_im.written.clear();
}

void Instancing_Release() {
  Instancing_Reset();
  for (GpuShader*& s : g_im.shaders) GpuObject_Drop(s);
  for (uint32_t f = 0; f < 2; ++f) {
    GpuObject_Drop(g_im.colourLayout[f]);
    GpuObject_Drop(g_im.shadowLayout[f]);
    GpuObject_Drop(g_im.meshLayout[f]);
  }
  GpuObject_Drop(g_im.params);
  GpuObject_Drop(g_im.shadowParams);
  GpuObject_Drop(g_im.single);
  for (GpuConstantBuffer*& b : g_im.sh) GpuObject_Drop(b);
  GpuObject_Drop(g_im.decalVs);
  GpuObject_Drop(g_im.perDecal);
  GpuObject_Drop(g_im.decalPs);
  GpuObject_Drop(g_im.depth);
  GpuObject_Drop(g_im.standard);
  GpuObject_Drop(g_im.twoSided);
  GpuObject_Drop(g_im.decal);
  // The trace switch is a user setting and not a GPU resource, so it is carried over the wipe. The
  // address handed out by Instancing_TraceSwitch stays good too, because g_im is assigned in
  // place.
  const bool trace = g_im.trace;
  g_im = InstancingModule{};
  g_im.trace = trace;
}

bool Instancing_Initialised() { return g_im.initialised; }

bool Instancing_ReadMesh(ChunkReader* r, uint32_t itemFormat, uint32_t format, uint32_t bytes) {
  if (format > 1) return false;
  if (itemFormat != 0) {
    ImRefuse("the item's format is not 0");
    return false;
  }
  uint32_t counts[3] = {};
  if (bytes < 12 || !ChunkReader_ReadChecked(r, counts, 12)) {
    ImRefuse("the item is shorter than its counts");
    return false;
  }
  // Widened to 64 bits so that the byte sizes below cannot overflow, even for a count of
  // 0xFFFFFFFF.
  const uint64_t v = counts[0], i = counts[1], n = counts[2];
  // Trusts neither the declared item size nor the stream alone; the smaller of the two bounds the
  // data.
  const uint64_t left = std::min<uint64_t>(bytes - 12, ChunkReader_BytesAvailable(r));
  const uint64_t vertexBytes = v * kImVertexBytes[format], indexBytes = i * 2;
  // The first test guards the subtraction in the second from wrapping. With 100 bytes left and 2
  // vertices of format 0, 52 remain for indices: 26 two-byte indices fit and 27 are refused.
  if (vertexBytes > left || indexBytes > left - vertexBytes) {
    ImRefuse("vertex or index counts larger than the item");
    return false;
  }
  // The cap also keeps the sizes within 32 bits for the casts below: 1048576 records * 36 bytes *
  // 4 cascades is 150994944.
  if (n > kInstancingMaxCapacity) {
    Console_PrintfNarrow("Instanced mesh: capacity %u above the limit of %u; refused", counts[2],
                         kInstancingMaxCapacity);
    return false;
  }
  std::vector<uint8_t> vertexData(static_cast<size_t>(vertexBytes));
  std::vector<uint8_t> indexData(static_cast<size_t>(indexBytes));
  if (!ChunkReader_ReadChecked(r, vertexData.data(), uint32_t(vertexBytes)) ||
      !ChunkReader_ReadChecked(r, indexData.data(), uint32_t(indexBytes))) {
    ImRefuse("the item ends inside its data");
    return false;
  }
  // Everything is made before anything held is replaced.
  GpuBuffer* vb = v ? GpuBuffer_CreateVertex(uint32_t(vertexBytes), vertexData.data(), kGpuUsageImmutable, kGpuCpuNone)
                    : nullptr;
  GpuBuffer* ib = i ? GpuBuffer_CreateIndex(uint32_t(indexBytes), indexData.data(), kGpuUsageImmutable, kGpuCpuNone)
                    : nullptr;
  const uint64_t colourBytes = n * kInstancingRecordBytes, shadowBytes = colourBytes * kImShadowStreams;
  GpuBuffer* colour =
      n ? GpuBuffer_CreateVertex(uint32_t(colourBytes), nullptr, kGpuUsageDynamic, kGpuCpuWrite) : nullptr;
  GpuBuffer* shadow =
      n ? GpuBuffer_CreateVertex(uint32_t(shadowBytes), nullptr, kGpuUsageDynamic, kGpuCpuWrite) : nullptr;
  // A count of zero is allowed and leaves its buffer null, so null is a failure just where the
  // count asked for something.
  const bool made = (!v || vb) && (!i || ib) && (!n || (colour && shadow));
  if (!made) {
    GpuObject_Drop(vb);
    GpuObject_Drop(ib);
    GpuObject_Drop(colour);
    GpuObject_Drop(shadow);
    ImRefuse("its buffers could not be made");
    return false;
  }
  ImDropMesh(format);
  g_im.mesh[format] = ImMeshSlot{vb, ib};
  g_im.stats.meshVertices[format] = uint32_t(v);
  g_im.stats.meshIndices[format] = uint32_t(i);
  // Both formats share one pair of streams, so reading either mesh replaces them and their
  // contents, while the other format's vertices and indices stay.
  ImDropStreams();
  g_im.colourStream = colour;
  g_im.shadowStream = shadow;
  g_im.capacity = uint32_t(n);
  g_im.stats.capacity = uint32_t(n);
  g_im.stats.droppedColour = g_im.stats.droppedShadow = 0;
  g_im.droppedReported = false;
  // The new streams hold no records yet. Zero counts keep the group draws from reading unfilled
  // slots.
  std::fill(g_im.written.begin(), g_im.written.end(), 0u);
  return true;
}

// ---- passes --------------------------------------------------------------------------------

void Instancing_BeginFrame() {
  // Clears draw counts alone; the written, dropped and capacity numbers belong to the last fill or
  // mesh read and outlive the frame.
  g_im.stats.groupDraws = g_im.stats.instancesDrawn = 0;
  g_im.stats.shadowDraws = g_im.stats.singleDraws = g_im.stats.decalDraws = 0;
}

void Instancing_BeginPass(uint32_t mode, const Mat44* viewProjection) {
  if (!ImReady() || mode > 2) return;
  g_im.mode = mode;
  if (mode == 0) {
    ImFillColour();
    mesh_binding::SetRasterizer(g_im.standard);
    Material_ApplyBlendAndDepth(nullptr);
    // Set after the material defaults so that this module's depth state is the one left in force.
    mesh_binding::SetDepthState(g_im.depth, 0);
    Render_BindShaderResource(kGpuStagePixel, 0, Materials_Get()->materialsTexture);
  } else if (mode == 1 && Instances_ShadowListsChanged()) {
    ImFillShadow();
  }
  ImReportDropped();
  Render_SetTopology(kGpuTriangleList);
  // Forces the first part of the pass to bind its material, since the previous pass used other
  // shaders for it. twoSidedOn goes back to false to agree with the standard rasterizer set above
  // for colour.
  g_im.bound = nullptr;
  g_im.sway = g_im.facing = g_im.twoSidedOn = false;
  RenderFrame_Get()->blendIndex = 10;
  if (mode != 0) {
    // 24 floats, 96 bytes: matrix row 1 as a unit vector at 0, row 0 at 4, and the whole matrix
    // from 8. Normalising drops the scale in the rows, so (0, 2, 0) is sent as (0, 1, 0). A null
    // matrix falls back to identity.
    float k[24] = {};
    const Mat44 vp = viewProjection ? *viewProjection : Mat44_Identity();
    ImPut3(k + 0, ImNormalised(vp.m[1][0], vp.m[1][1], vp.m[1][2]));
    ImPut3(k + 4, ImNormalised(vp.m[0][0], vp.m[0][1], vp.m[0][2]));
    std::memcpy(k + 8, &vp.m[0][0], 64);
    GpuConstantBuffer_Update(g_im.shadowParams, sizeof k, k);
    Render_BindConstantBuffer(kGpuStageVertex, kInstancingParamsSlot, g_im.shadowParams);
  } else {
    // Columns 2, 1 and 0 of the camera orientation, in that order; with no camera the axes are
    // sent as zeros. This buffer, the shadow one and the decal one share a single vertex slot, so
    // each pass has to bind its own.
    float k[12] = {};
    if (const Camera* c = Camera_Current()) {
      const Matrix3& o = c->orientation;
      ImPut3(k + 0, ImNormalised(o.m[0][2], o.m[1][2], o.m[2][2]));
      ImPut3(k + 4, ImNormalised(o.m[0][1], o.m[1][1], o.m[2][1]));
      ImPut3(k + 8, ImNormalised(o.m[0][0], o.m[1][0], o.m[2][0]));
    }
    GpuConstantBuffer_Update(g_im.params, sizeof k, k);
    Render_BindConstantBuffer(kGpuStageVertex, kInstancingParamsSlot, g_im.params);
  }
}

void Instancing_UploadSh(const uint64_t* list, uint32_t first, uint32_t count) {
  // Entries past 1360 get no lighting, which is why the colour draw is cut to the same number.
  const uint32_t k = std::min(count, kInstancingBatchMax);
  if (g_im.staging.size() < size_t(kInstancingBatchMax) * 12) g_im.staging.assign(size_t(kInstancingBatchMax) * 12, 0.0f);
  for (uint32_t e = 0; e < k && list; ++e) {
    const SceneryInstance* r = Instances_Get(uint32_t(list[first + e] >> 32));
    // Entry e keeps its place even when the record is gone: it is zeroed, so the entries after it
    // still line up with their instances.
    if (r) std::memcpy(&g_im.staging[size_t(e) * 12], r->drawData, kInstancingShEntryBytes);
    else std::memset(&g_im.staging[size_t(e) * 12], 0, kInstancingShEntryBytes);
  }
  // The upload is rounded up to a table size: 120 entries send 150 * 48 = 7200 bytes. Entries from
  // 120 on are leftovers in the staging array, beyond the instances this batch was gathered for.
  const uint32_t n = Instancing_ShBufferSize(k);
  // This search has no end test; it stops because n came out of the same table.
  uint32_t which = 0;
  while (kInstancingShSizes[which] != n) ++which;
  g_im.stats.lastShSize = n;
  g_im.stats.lastShBytes = n * kInstancingShEntryBytes;
  if (!g_im.sh[which]) return;
  GpuConstantBuffer_Update(g_im.sh[which], n * kInstancingShEntryBytes, g_im.staging.data());
  Render_BindConstantBuffer(kGpuStagePixel, kInstancingShSlot, g_im.sh[which]);
}

void Instancing_BindPartShaders(const MaterialRecord* m, uint32_t pass, uint32_t format, bool clearBit2) {
  const uint32_t v = Instancing_Variant(g_im.sway, g_im.facing);
  const uint32_t base = format * kImPerFormat;
  g_im.stats.variant = v;
  if (pass == 0) {
    const uint64_t key = Instancing_ShaderKey(m, clearBit2);
    g_im.stats.lastKey = key;
    mesh_binding::SetShader(gpu::kStageVertex, g_im.shaders[base + kImColourVs + v]);
    mesh_binding::SetLayout(g_im.colourLayout[format]);
    Material_BindWithShader(key, m, nullptr, nullptr);
    return;
  }
  // The material is bound first so that the vertex shader, layout and pixel shader set below are
  // the ones left in place. An opaque caster ends with no pixel shader and writes depth alone; one
  // with a transparency texture gets the shared alpha shader.
  Material_Bind(m, m, nullptr);
  const bool alpha = m && m->textureIndex[kSlotTransparency] != -1;
  const uint32_t vs = pass == 1 ? (alpha ? kImAlphaShadowVs : kImShadowVs) : (alpha ? kImSingleAlphaVs : kImSingleVs);
  mesh_binding::SetShader(gpu::kStageVertex, g_im.shaders[base + vs + v]);
  mesh_binding::SetLayout(pass == 1 ? g_im.shadowLayout[format] : g_im.meshLayout[format]);
  mesh_binding::SetShader(gpu::kStagePixel, alpha ? g_im.shaders[kImAlphaShadowPs] : nullptr);
}

void Instancing_DrawGroup(uint32_t group, uint32_t shadow, uint32_t cascade) {
  const SceneryType* t = Instances_Type(group);
  gpu::Context* c = Context();
  if (!ImReady() || !t || cascade > 3 || !c) return;
  const uint32_t list = shadow ? 1 + cascade : 0;
  uint32_t count = 0;
  const uint64_t* entries = Instances_List(group, list, &count);
  const size_t at = size_t(group) * kInstanceListCount + list;
  // The tables may be shorter than the group index, for instance before the first fill or after a
  // reset; the draw then sees 0 records.
  const uint32_t firstSlot = at < g_im.firstSlot.size() ? g_im.firstSlot[at] : 0;
  const uint32_t written = at < g_im.written.size() ? g_im.written[at] : 0;
  g_im.sway = (t->flags & 1u) != 0;
  for (uint32_t p = 0; p < t->partCount; ++p) {
    const uint32_t part = t->firstPart + p;
    const SceneryPart* sp = Instances_Part(part);
    if (!sp) break;
    const InstancingPartWords w = Instancing_PartWords(part);
    // j counts entries nearer than the part's range and m those beyond it, both ends being
    // inclusive. Keys 100, 300, 500, 900 with a range of 200 to 600 give j = 1, m = 1 and k = 2,
    // so entries 1 and 2 are drawn. A reversed range can push j + m past the count, hence the
    // guard on k.
    uint32_t j = 0, m = 0;
    for (uint32_t e = 0; e < count; ++e) {
      const int32_t key = int32_t(uint32_t(entries[e]));
      j += key < w.lodMin;
      m += key > w.lodMax;
    }
    // Lists are sorted near to far, so the part's entries are L[j .. count - m).
    uint32_t k = count >= j + m ? count - m - j : 0;
    if (!shadow) Instancing_UploadSh(entries, j, k);
    // Only what the stream holds can be drawn.
    k = j < written ? std::min(k, written - j) : 0;
    if (k == 0) continue;
    const MaterialRecord* mat = ImMaterial(sp->materialId);
    const uint32_t drawKind = Material_DrawKind(mat);
    // Kind 2 is left to the shadow draws and kind 1 to the colour draws; other kinds take part in
    // both.
    if ((!shadow && drawKind == 2) || (shadow && drawKind == 1)) continue;
    g_im.facing = (w.flags & kPartFacesCamera) != 0;
    const uint32_t format = (w.flags & kPartFormat1) ? 1 : 0;
    if (mat != g_im.bound) {
      Instancing_BindPartShaders(mat, shadow ? 1 : 0, format, format != 0);
      g_im.bound = mat;
    }
    if (!shadow) {
      const bool two = (w.flags & kPartTwoSided) != 0;
      if (two != g_im.twoSidedOn) {
        mesh_binding::SetRasterizer(two ? g_im.twoSided : g_im.standard);
        g_im.twoSidedOn = two;
      }
      // Matches the 1360 lighting entries one batch can hold. Shadow draws read no lighting and
      // are not cut.
      k = std::min(k, kInstancingBatchMax);
    }
    if (!g_im.mesh[format].vertices || !g_im.mesh[format].indices) continue;
    ImBindMesh(format);
    // The byte offset skips to the part's first record, so the draw can start at instance 0, the
    // same place where its lighting batch starts. First slot 40 and j = 3 bind at 43 * 36 = 1548
    // bytes.
    Render_BindVertexBuffer(shadow ? g_im.shadowStream : g_im.colourStream, kInstancingRecordBytes,
                            (firstSlot + j) * kInstancingRecordBytes, 1);
    // The material's instanced pixel shader is compiled bytecode the
    // software rasteriser cannot run: the colour pass fills the geometry
    // buffer with the stand-in's fill program, the material's albedo as tint.
    const bool fill = !shadow && WorldMesh_BeginSkinnedSubmesh(mat);
    c->DrawIndexedInstanced(w.indexCount, k, w.startIndex, int32_t(w.baseVertex), 0);
    if (fill) {
      WorldMesh_EndSkinnedSubmesh();
      g_im.bound = nullptr;  // the fill replaced the material's pixel shader
    }
    if (shadow) {
      ++g_im.stats.shadowDraws;
    } else {
      ++g_im.stats.groupDraws;
      g_im.stats.instancesDrawn += k;
      if (g_im.trace)
        Console_PrintfNarrow("Instances: group %u part %u draws %u instances (%u near, %u far skipped)", group, p, k, j,
                             m);
    }
  }
}

void Instancing_SetSingleParams(const SceneryInstance& r) {
  // Position in floats 0 to 2, a zero, then the three rows from float 4 on. The rows are widened
  // from half to float here, whereas the instance stream hands the halves to the vertex fetch
  // unchanged.
  float k[16] = {r.position[0], r.position[1], r.position[2], 0.0f};
  for (uint32_t row = 0; row < 3; ++row)
    for (uint32_t i = 0; i < 4; ++i) k[4 + row * 4 + i] = Half_ToFloat(r.rows[row][i]);
  GpuConstantBuffer_Update(g_im.single, sizeof k, k);
  Render_BindConstantBuffer(kGpuStageVertex, kInstancingSingleSlot, g_im.single);
}

void Instancing_DrawShadowRecord(uint32_t index) {
  const SceneryInstance* r = Instances_Get(index);
  if (!ImReady() || !r) return;
  const SceneryType* t = Instances_Type(r->typeWord & kSceneryTypeMask);
  if (!t) return;
  // A single record has no list entry carrying its key, so the key is worked out here, once for
  // all parts.
  const int32_t key = Instancing_LodKey(r->position);
  g_im.sway = (t->flags & 1u) != 0;
  for (uint32_t p = 0; p < t->partCount; ++p) {
    const uint32_t part = t->firstPart + p;
    const SceneryPart* sp = Instances_Part(part);
    if (!sp) break;
    const InstancingPartWords w = Instancing_PartWords(part);
    // The same inclusive range as in the group draw, so a record picks the same parts on both
    // paths for the same key.
    if (key < w.lodMin || key > w.lodMax) continue;
    const MaterialRecord* mat = ImMaterial(sp->materialId);
    if (Material_DrawKind(mat) == 1) continue;
    g_im.facing = (w.flags & kPartFacesCamera) != 0;
    const uint32_t format = (w.flags & kPartFormat1) ? 1 : 0;
    if (mat != g_im.bound) {
      Instancing_BindPartShaders(mat, 2, format, format != 0);
      g_im.bound = mat;
    }
    Instancing_SetSingleParams(*r);
    if (!g_im.mesh[format].vertices || !g_im.mesh[format].indices) continue;
    ImBindMesh(format);
    if (gpu::Context* c = Context()) c->DrawIndexed(w.indexCount, w.startIndex, int32_t(w.baseVertex));
    ++g_im.stats.singleDraws;
  }
}

void Instancing_BeginDecalPass() {
  if (!ImReady()) return;
  // The decals fill the geometry buffer over the instances' own fill.
  WorldMesh_OpenSkinnedTargets();
  mesh_binding::SetRasterizer(g_im.decal);
  // The shadow record draws write to the same single buffer without updating loadedSingle, so what
  // an earlier pass left there cannot be relied on.
  g_im.loadedSingle = -1;
  g_im.bound = nullptr;
  Render_SetTopology(kGpuTriangleList);
  // The view-projection matrix fills floats 0 to 15 and the camera position 16 to 18, which stay
  // zero when there is no camera.
  float k[20] = {};
  const Mat44 vp = SkinRenderer_ViewProjection();
  std::memcpy(k, &vp.m[0][0], 64);
  if (const Camera* c = Camera_Current()) ImPut3(k + 16, c->position);
  GpuConstantBuffer_Update(g_im.decalVs, sizeof k, k);
  Render_BindConstantBuffer(kGpuStageVertex, kInstancingParamsSlot, g_im.decalVs);
  RenderFrame_Get()->blendIndex = 10;
}

void Instancing_DrawDecal(const InstanceDecal& d) {
  if (!ImReady() || d.instance < 0) return;
  const SceneryInstance* r = Instances_Get(uint32_t(d.instance));
  if (!r) return;
  const SceneryType* t = Instances_Type(r->typeWord & kSceneryTypeMask);
  if (!t) return;
  const InstanceDecalDefinition* def = InstanceDecals_Definition(d.kind);
  // An unknown kind borrows definition 0. If that is missing too, material id 0 and the full
  // rectangle from (0, 0) to (1, 1) are used.
  if (!def) def = InstanceDecals_Definition(0);
  const MaterialRecord* mat = ImMaterial(def ? def->materialId : 0);
  if (mat != g_im.bound) {
    Material_Bind(mat, nullptr, nullptr);
    Material_ApplyBlendAndDepth(mat);
    g_im.bound = mat;
  }
  // A depth of zero or less counts as 1, which keeps the reciprocal below finite and positive:
  // depth 0.25 sends 1 / 0.5 = 2, depth 0 sends 0.5.
  const float size = d.depth > 0.0f ? d.depth : 1.0f;
  float vs[16] = {d.centre.x, d.centre.y, d.centre.z, 0.0f, d.axisN.x, d.axisN.y, d.axisN.z, d.alpha,
                  d.axisU.x,  d.axisU.y,  d.axisU.z,  0.0f, d.axisV.x, d.axisV.y, d.axisV.z, 1.0f / (2.0f * size)};
  GpuConstantBuffer_Update(g_im.perDecal, sizeof vs, vs);
  Render_BindConstantBuffer(kGpuStageVertex, kInstancingPerDecalSlot, g_im.perDecal);
  float ps[20] = {};
  const float uv[4] = {def ? def->uvRect[0] : 0.0f, def ? def->uvRect[1] : 0.0f, def ? def->uvRect[2] : 1.0f,
                       def ? def->uvRect[3] : 1.0f};
  // The two halves of the rectangle are swapped on the way to the shader: elements 2 and 3 go
  // first, then 0 and 1, so the fallback arrives as (1, 1, 0, 0).
  ps[0] = uv[2], ps[1] = uv[3], ps[2] = uv[0], ps[3] = uv[1];
  std::memcpy(ps + 4, r->drawData, kInstancingShEntryBytes);
  const uint32_t blendIntoAlbedo = mat && (mat->shaderKey & (1ull << 26)) ? 1u : 0u;
  // The flag is copied as raw integer bits into a float slot. Assigning it as a float would store
  // the bit pattern of 1.0 instead of the integer 1.
  std::memcpy(ps + 16, &blendIntoAlbedo, 4);
  // 68 bytes are the 16 floats plus the flag; the buffer itself is rounded up to 80.
  GpuConstantBuffer_Update(g_im.decalPs, 68, ps);
  Render_BindConstantBuffer(kGpuStagePixel, kInstancingDecalPsSlot, g_im.decalPs);
  const int32_t key = Instancing_LodKey(r->position);
  for (uint32_t p = 0; p < t->partCount; ++p) {
    const InstancingPartWords w = Instancing_PartWords(t->firstPart + p);
    if (key < w.lodMin || key > w.lodMax) continue;
    // Uploaded on the first part in range, so a decal with no part in range costs no upload, and
    // consecutive decals on one instance reuse it.
    if (g_im.loadedSingle != d.instance) {
      Instancing_SetSingleParams(*r);
      g_im.loadedSingle = d.instance;
    }
    const uint32_t format = (w.flags & kPartFormat1) ? 1 : 0;
    if (!g_im.mesh[format].vertices || !g_im.mesh[format].indices) continue;
    ImBindMesh(format);
    // Set for each part, because the format can change between parts, and after the material so
    // that the decal's own shaders replace those it bound.
    mesh_binding::SetShader(gpu::kStageVertex, g_im.shaders[format * kImPerFormat + kImDecalVs]);
    mesh_binding::SetShader(gpu::kStagePixel, g_im.shaders[kImDecalPs + format]);
    mesh_binding::SetLayout(g_im.meshLayout[format]);
    if (gpu::Context* c = Context()) c->DrawIndexed(w.indexCount, w.startIndex, int32_t(w.baseVertex));
    ++g_im.stats.decalDraws;
  }
}

void Instancing_EndDecalPass() {
  if (!ImReady()) return;
  mesh_binding::SetDepthState(g_im.depth, 0);
  Render_SetBlendState(0);
  WorldMesh_EndSkinnedSubmesh();
}

const InstancingStats* Instancing_Stats() { return &g_im.stats; }
bool* Instancing_TraceSwitch() { return &g_im.trace; }
