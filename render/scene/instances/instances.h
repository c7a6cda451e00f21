// The level's instanced scenery: many static meshes placed as instances of
// a few instance types, read from the level's "INST" chunk. Each frame the
// scenery decides on task-system jobs which instances are drawn (tree
// gather in the view, occlusion, the type's draw distance, per-type lists
// sorted near to far), fills the per-cascade caster lists of the sun
// shadows, sways foliage near the camera, raises the streaming priority of
// nearby types' textures, answers ray casts against the instances'
// collision triangles and keeps the decals that land on them.
//
//   Instances_Init();                              // engine start
//   Instances_ReadChunk(&reader, version);         // the "INST" handler
//   Instances_BeginFrame();                        // frame handler
//   Instances_Draw();                              // render step
//   Instances_RayCastScenery(query, &hit);         // any time on the main thread
//   Instances_Unload();                            // level unload
#pragma once
#include <cstdint>

#include "foundation/math/aabb.h"
#include "foundation/math/vec.h"
#include "foundation/spatial/bvh4.h"

class ChunkReader;
struct RayQuery;
struct RayHit;

constexpr uint32_t kInstancesBeginFrameKey = 0xA8F1AAB4u;  // update list
constexpr uint32_t kInstancesDrawKey = 0xA33CB381u;        // first list
constexpr uint32_t kSceneryTypeMask = 0xFFFFFFu;
constexpr uint32_t kSceneryHidden = 1u << 24;
constexpr uint32_t kSceneryTypeSways = 1u;
constexpr uint32_t kInstanceListCount = 5;  // the camera list, then cascades 0 to 3
constexpr uint32_t kInstanceMaxPushers = 128;
constexpr uint32_t kInstanceDecalGroups = 16;
constexpr uint32_t kInstanceDecalSlots = 16;

struct SceneryInstance {
  float position[3];
  uint16_t rows[3][4];      // the 3 x 3 matrix rows in halves; [i][3] the sway rotation
  uint8_t drawData[48];     // the instanced draw's own
  uint32_t typeWord;        // type index in bits 0-23, hidden bit 24
};
static_assert(sizeof(SceneryInstance) == 88);

struct SceneryType {
  uint32_t capacity;        // most instances of the type listed at once
  uint32_t partCount;
  uint32_t firstPart;
  uint32_t flags;           // bit 0: foliage that sways
  float drawDistance;
  uint32_t drawWords[3];
  float stiffness;
  uint32_t moreDrawWords[3];
};
static_assert(sizeof(SceneryType) == 48);

struct SceneryPart {
  uint32_t materialId;
  uint8_t drawData[36];
};
static_assert(sizeof(SceneryPart) == 40);

struct SceneryTriangle {
  uint16_t a, b, c, d;      // d = 0xFFFF: a plain triangle; else the quad's second is (c, d, a)
  uint32_t materialId;
};
static_assert(sizeof(SceneryTriangle) == 12);

constexpr uint32_t kSceneryTriangleDoubleSided = 1u;

// ---- module life
void Instances_Init();
void Instances_Shutdown();
// Frees every loaded array, the lists and the decal groups.
void Instances_Unload();
// The "INST" body of chunk version 0 to 2. Every count, index and capacity
// is checked before anything held changes: a bad chunk is refused whole
// with a console line and the scenery loaded before stays.
bool Instances_ReadChunk(ChunkReader* stream, uint32_t version);
void Instances_InstallChunkHandler();

// ---- per-frame camera work
// The camera values of a frame's culls (filled from the current camera by
// the frame handler; tests set them directly).
struct InstancesView {
  Vec3 position{};
  Vec3 forward{0, 0, 1};
  float lodScale = 1.0f;     // the view's distance scale
  float frameTime = 0.0f;    // seconds since the last frame
  float gameTime = 0.0f;
};
void Instances_SetView(const InstancesView& view);
// The frame handler: submits the gather, cull and sort chain.
void Instances_BeginFrame();
// The render step: finishes the chain and hands the lists to the draw.
void Instances_Draw();
// The frame handler's body on the given view (tests).
void Instances_BeginFrameWith(const InstancesView& view);
// Waits for the chain (the first part of Instances_Draw).
void Instances_FinishCulling();

// ---- lists, as the draws and tests read them
uint32_t Instances_TypeCount();
uint32_t Instances_InstanceCount();  // of the active set
const SceneryInstance* Instances_Get(uint32_t index);  // active set; null past the end
const SceneryType* Instances_Type(uint32_t type);
uint32_t Instances_PartCount();
const SceneryPart* Instances_Part(uint32_t index);  // null past the end
// The view of the last frame's culls (the instanced draw's LOD keys).
const InstancesView* Instances_View();
// Entry list l (0 camera, 1 + cascade) of a type: distance key in the low
// 32 bits (signed), instance index in the high 32; *count clamped to the
// type's capacity.
const uint64_t* Instances_List(uint32_t type, uint32_t list, uint32_t* count);
// Appends that found the type's list full (dropped, not written).
uint32_t Instances_DroppedCount();
uint32_t Instances_ListedCount();         // camera lists, this frame
uint32_t Instances_DrawnCount();          // handed to the draw, this frame
uint32_t Instances_ShadowListedCount();
float Instances_TypePriority(uint32_t type);
// The sway offset of an instance (3 floats).
Vec3 Instances_SwayOffset(uint32_t index);
// Which of the two sets is active (0 first, 1 second).
uint32_t Instances_ActiveSet();

// ---- the sun shadows' caster culling
// The detail switch of the graphics settings: set 1 while on, set 2 while
// off (read when a frame's shadow culling begins).
void Instances_SetDetailSwitch(bool on);
void Instances_BeginShadowCulling(const InstancesView& view);
// Candidate chunks of 32 for the shadow cull job.
uint32_t Instances_ShadowChunkCount();
// One chunk: lowers nearBounds[cascade] to the light-space depth of every
// instance listed for it.
void Instances_ShadowCullJob(uint32_t chunk, float nearBounds[4]);
void Instances_SortShadowLists();
// Raised when the shadow lists were rebuilt, until the instanced draw has
// copied them to its stream; each cascade's consumed flag is set (atomic
// exchange) when its list was copied, and cleared by the next rebuild.
bool Instances_ShadowListsChanged();
void Instances_ClearShadowListsChanged();
void Instances_MarkCascadeConsumed(uint32_t cascade);
bool Instances_CascadeConsumed(uint32_t cascade);
// The shadow pass's draw of one cascade: every type with entries in that
// cascade's list goes to the instanced draw (the first with the shadow
// set-up flag). True when anything was drawn.
bool Instances_DrawShadowCascade(const float* cascadeConstants, uint32_t cascade);

// ---- sway pushers (the frame's list; cleared by the draw)
void Instances_AddPusher(const Vec3& point, float strength);
// One frame of sway of instance `index` (the cull job calls it for near
// foliage); exposed for tests.
void Instances_AnimateSway(uint32_t index, float dt);
void Instances_SetNoiseAmplitude(float amplitude);

// ---- textures
void Instances_RequestTextures();

// ---- rays: only hits strictly nearer than hit->distance are taken. The
// world's ray casts reach it through Instances_RayCast (physics/queries),
// which the scene renderer's install points here.
bool Instances_RayCastScenery(const RayQuery& query, RayHit* hit);

// ---- tree walks
using InstanceCallback = void (*)(uint32_t instance, void* user);
// Every instance of every leaf in the view (frustum, then due occlusion tests).
void InstanceTree_ForEachVisible(const Bvh4* tree, InstanceCallback callback, void* user);
const Bvh4* Instances_ActiveTree();
// Every instance of a leaf whose box overlaps `box` takes the current decal.
void InstanceTree_ForEachInBox(const Bvh4* tree, const Aabb& box);

// ---- decals on instances
struct InstanceDecalDefinition {
  float lifetime;    // negative: 100,000 s
  float fadeIn;
  float fadeOut;
  float width, height, depth;
  // The atlas rectangle as offset (u, v) then scale (u, v) (a decal's
  // texel is offset + (u, v) x scale), and the decal material's render
  // material id.
  float uvRect[4] = {0.0f, 0.0f, 1.0f, 1.0f};
  uint32_t materialId = 0;
};
const InstanceDecalDefinition* InstanceDecals_Definition(uint32_t kind);  // null past the table
struct InstanceDecalRequest {
  uint32_t kind = 0;
  float size = 1.0f;
  Vec3 centre{};
  Vec3 axisU{1, 0, 0}, axisV{0, 1, 0}, axisN{0, 0, 1};
};
struct InstanceDecal {
  int32_t instance;
  float start;
  float alpha;
  uint32_t kind;
  Vec3 centre;
  Vec3 axisU, axisV, axisN;
  float depth;
  uint32_t pad[3];
};
static_assert(sizeof(InstanceDecal) == 80);
struct InstanceDecalGroup {
  int32_t instance;
  uint8_t live[kInstanceDecalSlots];
  uint32_t count;
  uint32_t next;
};
void InstanceDecals_SetDefinitions(const InstanceDecalDefinition* definitions, uint32_t count);
void InstanceDecals_SetRequest(const InstanceDecalRequest& request, float now);
void Instances_AddDecal(uint32_t instance);
void InstanceDecals_Update(float now);
void InstanceDecals_Draw();
const InstanceDecalGroup* InstanceDecals_Group(uint32_t group);
const InstanceDecal* InstanceDecals_Record(uint32_t group, uint32_t slot);

// The texture streaming's request for a material's textures (none until the
// streaming answers it).
using InstanceTextureRequest = void (*)(uint32_t materialId, uint32_t priority, bool remap);
void Instances_SetTextureRequester(InstanceTextureRequest request);
