// Software occlusion culling: the level's occluder mesh (large simple
// polygons from its "OCMH" chunk) is rasterised once a frame, as seen from
// the current camera, into a 256 x 144 buffer of inverse depths on the CPU
// and reduced into three coarser levels. Anyone may then ask whether a world
// box may be visible; the answer is conservative (hidden only when the
// buffer proves it).
//
//   Occlusion_Init();                           // first engine phase
//   ...level load: "OCMH" fills the occluder set...
//   Occlusion_SubmitJob();                      // update stage
//   Occlusion_WaitJob();                        // later update stage
//   if (!Visibility_IsBoxVisible(box, 0)) ...   // physics/geometry/view.h
//
// The job writes the buffer on a task-system worker (or inline in the wait);
// boxes are tested only after the wait. No lock: the job's completion orders
// the two.
#pragma once
#include <cstdint>
#include <vector>

#include "foundation/math/aabb.h"
#include "foundation/math/vec.h"

class ChunkReader;

constexpr int32_t kOcclusionWidth = 256;
constexpr int32_t kOcclusionHeight = 144;
constexpr uint32_t kOcclusionLevels = 4;
// Camera-space depth of the near plane the raster clips at and the box test
// treats as "always visible".
constexpr float kOcclusionNear = 0.3f;
// Index slot d of a group that marks the group as the triangle a-b-c.
constexpr uint16_t kOccluderTriangleMark = 0xFFFF;

// Clip code bits of a transformed occluder vertex.
enum OccluderClipBits : uint8_t {
  kOccluderClipNear = 1,  // nearer than 0.3 (or behind); no other bit then
  kOccluderClipLeft = 2,
  kOccluderClipRight = 4,
  kOccluderClipTop = 8,
  kOccluderClipBottom = 0x10,
};

// A vertex projected into the buffer: integer and float pixel position and
// the inverse of its camera-space depth.
struct OccluderVertex {
  int32_t x, y;
  float fx, fy;
  float invDepth;
};

// The level's occluders: positions in world space, index slots in groups of
// four (a, b, c, d): d = 0xFFFF is the triangle a-b-c, else the quad a-b-c-d.
// The camera positions, projections and clip codes are rewritten each frame.
struct OccluderSet {
  uint32_t vertexCount = 0;
  uint32_t slotCount = 0;
  std::vector<float> positions;        // 4 per vertex: x, y, z, 0
  std::vector<uint16_t> slots;
  std::vector<float> cameraPositions;  // 4 per vertex
  std::vector<OccluderVertex> projected;
  std::vector<uint8_t> clipCodes;
};

// The camera as the buffer sees it: its axes (the columns of its rotation),
// its position and its projection scales.
struct OcclusionView {
  Vec3 right{1, 0, 0}, up{0, 1, 0}, forward{0, 0, 1};
  Vec3 position{0, 0, 0};
  float projX = 1.0f, projY = 1.0f;
};

// The inverse-depth buffer: level i holds (256 >> i) x (144 >> i) values,
// row after row, each level on a 128-byte boundary. 0 means no occluder;
// larger values are nearer.
struct OcclusionBuffer {
  int32_t width = kOcclusionWidth;
  int32_t height = kOcclusionHeight;
  float halfWidth = kOcclusionWidth * 0.5f;
  float halfHeight = kOcclusionHeight * 0.5f;
  uint32_t levelCount = kOcclusionLevels;
  float* levels[kOcclusionLevels] = {};
  OcclusionView view;
  Vec3 viewDirection{0, 0, 1};
  float viewDistance = 0.0f;
  uint8_t empty = 1;  // no occluder triangle drawn since the frame began
};

// ---- the occluder set ("OCMH").

// Reads the chunk payload of `version` into `set` (version 0: u32 triangle
// indices, converted to slot groups; 1 on: u16 slot groups). Every count and
// index is checked against the payload and the vertex count first: a chunk
// that fails is refused with a console line (false) and the set keeps what
// it held.
bool Occluders_ReadChunk(OccluderSet* set, ChunkReader* stream, uint32_t version);
// Frees the arrays; the vertex and slot counts become 0.
void OccluderSet_Clear(OccluderSet* set);

// ---- the buffer.

// 256 x 144, four levels, identity axes, empty; null when a level cannot be
// allocated.
OcclusionBuffer* OcclusionBuffer_Construct();
void OcclusionBuffer_Destroy(OcclusionBuffer* buffer);
// Level 0 cleared, the view copied, the view distance computed, empty set.
void OcclusionBuffer_BeginFrame(OcclusionBuffer* buffer, const OcclusionView& view);
// Transforms and draws every occluder polygon of the set into level 0, then
// builds the coarser levels (nothing for a set without vertices or slots).
void OcclusionBuffer_RasterOccluders(OcclusionBuffer* buffer, OccluderSet* set);
// Draws one projected triangle into level 0 when it faces the camera: the
// nearest occluder wins per pixel.
void OcclusionBuffer_RasterTriangle(OcclusionBuffer* buffer, const OccluderVertex& p0, const OccluderVertex& p1,
                                    const OccluderVertex& p2);
// Level i = the minimum (farthest) of each 2 x 2 block of level i - 1;
// nothing while the buffer is empty.
void OcclusionBuffer_BuildLevels(OcclusionBuffer* buffer);
// The projection of a camera-space point with z > 0.
OccluderVertex OcclusionBuffer_Project(const OcclusionBuffer* buffer, Vec3 cameraPoint);
// True when some part of the box may be visible. With precise set, a box
// that is only partly covered gets the exact test of its faces.
bool OcclusionBuffer_IsBoxVisible(const OcclusionBuffer* buffer, const Aabb& box, bool precise);
// Whether any inside pixel of a facing triangle or quad (given by its
// projected corners) lies nearer than level 0; a face turned away is not
// visible.
bool OcclusionBuffer_TestTriangle(const OcclusionBuffer* buffer, const OccluderVertex& p0, const OccluderVertex& p1,
                                  const OccluderVertex& p2);
bool OcclusionBuffer_TestQuad(const OcclusionBuffer* buffer, const OccluderVertex& q0, const OccluderVertex& q1,
                              const OccluderVertex& q2, const OccluderVertex& q3);
// The value stored at (x, y) of a level (0 outside it).
float OcclusionBuffer_At(const OcclusionBuffer* buffer, uint32_t level, int32_t x, int32_t y);

// ---- the debug view of level 0.

struct OcclusionDebugMapping {
  float nearestDepth = 0.0f;  // smallest 1 / value over the non-zero pixels
  float averageDepth = 0.0f;
  uint32_t alpha = 0;         // min(26 x opacity, 255)
};
// The mapping of the current level 0 for an opacity of 1 to 10; the grey of
// a depth d is (d - nearest) x 64 / (average - nearest + 3), clamped to 0..255.
OcclusionDebugMapping Occlusion_DebugMapping(const OcclusionBuffer* buffer, int32_t opacity);
uint8_t Occlusion_DebugGrey(const OcclusionDebugMapping& mapping, float depth);

// ---- the module (main thread unless said otherwise).

// From the first engine phase: the variables, the job (finished), no set
// and no buffer. Installs the occlusion test behind Visibility_IsBoxVisible.
void Occlusion_Init();
// Engine shutdown: the job deleted, the set and the buffer freed.
void Occlusion_Release();
// Engine reset between levels: the set and the buffer freed; the job stays.
void Occlusion_FreeLevel();
// The job's work (on a task-system thread): the buffer made when a set
// exists, cleared, drawn from the current camera and reduced.
void Occlusion_RunJob();
// Buffers drawn so far: a frame whose camera view and occluder set are
// those the buffer was drawn from keeps it (tests, benchmarks).
uint64_t Occlusion_Rebuilds();
// Update stages: submit the job (unless "Visibility.RenderEverything"), and
// wait for it (run inline when no worker has begun it).
void Occlusion_SubmitJob();
void Occlusion_WaitJob();
// Render stage: the debug view while "Visibility.DebugRenderOpacity" > 0.
void Occlusion_DebugStage();
void Occlusion_DrawDebug();
// Registers "Visibility.RenderEverything" and "Visibility.DebugRenderOpacity".
void Occlusion_RegisterVariables();
// Installs the "OCMH" handler of the chunk dispatcher.
void Occlusion_InstallChunkHandler();

bool* Occlusion_RenderEverythingSwitch();
int32_t* Occlusion_DebugOpacity();
// The level's set and the current buffer (null when none). The set may be
// replaced by a level load on the loader thread: read it only while no load
// runs, or ask for its vertex count, which takes the set's lock.
OccluderSet* Occlusion_Set();
uint32_t Occlusion_OccluderVertexCount();
OcclusionBuffer* Occlusion_Buffer();
// The view of the current camera.
OcclusionView Occlusion_CurrentView();

// Stage ids of the frame.
constexpr uint32_t kOcclusionSubmitStage = 0xA4F1FB4Cu;  // update list
constexpr uint32_t kOcclusionWaitStage = 0xEC8286B7u;    // update list
constexpr uint32_t kOcclusionDebugStage = 0x72AA5A51u;   // both render lists
