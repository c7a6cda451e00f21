// What animation needs of the cameras and of the scene renderer. The
// subsystems install their implementation at start-up; the defaults answer
// "absent": no active camera (full detail, distance weight 1), no per-frame
// model list, no ambient sampling. Tests install recording doubles.
#pragma once
#include <cstdint>

#include "foundation/math/vec.h"

class ModelInstance;
struct Aabb;
struct BulletPathEvent;
struct Actor;
struct Matrix3;
struct FogSettings;

// The body's player camera as the player controller's steps read it.
struct PlayerCameraView {
  int32_t mode = 0;          // 0 normal, 1 zoomed, 2 aim, 3 special
  int32_t previousMode = 0;
  bool blending = false;     // its blend flag
  bool zoomed = false;       // zoomed and its blend above 0.5
  Vec3 aim{0, 0, 1};         // its aim direction
  float zoomRatio = 1.0f;    // current over base field of view (1 when the base is 0)
  float fov = 0.0f;          // its current vertical field of view (radians; 0 before its first update)
};

class CameraService {
 public:
  virtual ~CameraService() = default;
  // The active camera's position, half field-of-view angle (radians) and
  // distance scale; false without one.
  virtual bool ActiveCamera(Vec3* /*position*/, float* /*halfFovAngle*/, float* /*distanceScale*/) { return false; }
  // The active camera's vertical field of view (radians); false without one.
  virtual bool VerticalFieldOfView(float* /*radians*/) { return false; }
  // The fly camera, the fixed camera or photo mode is on.
  virtual bool FreeCameraActive() { return false; }
  // Camera shakes: pause or resume all, and one step of the shakes.
  virtual void CameraShake_PauseAll(bool /*paused*/) {}
  virtual void CameraShake_Step() {}
  // The current camera's transform (false without one), and moving it (its
  // frustum follows the position).
  virtual bool CurrentCameraTransform(Vec3* /*position*/, Matrix3* /*orientation*/) { return false; }
  virtual void SetCameraPosition(const Vec3& /*position*/) {}
  virtual void SetCameraOrientation(const Matrix3& /*orientation*/) {}
  // A cutscene plays.
  virtual bool Cutscene_Playing() { return false; }
  // Forgets the object of a camera slot.
  virtual void CameraSlot_ClearObject(uint32_t /*slot*/) {}
  // Stops every camera shake; starts the shake of a key at a point.
  virtual void CameraShake_StopAll() {}
  virtual void CameraShake_StartAt(uint32_t /*shakeKey*/, const Vec3& /*point*/) {}
  // The vertical offset of a body's third-person camera while the body
  // falls and lands (-2.0 at rest).
  virtual void PlayerCamera_SetFallHeight(Actor* /*actor*/, float /*height*/) {}
  // The current camera's frustum test; true without a camera.
  virtual bool Camera_SphereInFrustum(const Vec3& /*centre*/, float /*radius*/) { return true; }
  // The bullet-camera director's draw step of every live player manager.
  // The bullet-camera director's draw step of every live player manager:
  // the bullet model placed for the frame, after the entities' update.
  virtual void BulletCam_DrawStep() {}
  // The director's X-ray view, once a frame while it is the local player
  // manager's camera (after the view was driven).
  virtual void BulletCam_UpdateXRayView() {}
  // ---- the player camera of a player-controlled body: made with the
  // body's GUID (null while the cameras are absent), destroyed, and placed
  // (its stored and previous positions) after a respawn.
  virtual void* PlayerCamera_Create(uint32_t /*bodyGuid*/) { return nullptr; }
  virtual void PlayerCamera_Destroy(void* /*camera*/) {}
  virtual void PlayerCamera_SetPosition(void* /*camera*/, const Vec3& /*position*/) {}
  // A camera shake kept running for a source entity (its handle, -1 while
  // the cameras are absent) and its stop.
  virtual int32_t CameraShake_StartFor(uint32_t /*shakeKey*/, uint32_t /*sourceGuid*/) { return -1; }
  virtual void CameraShake_Stop(int32_t /*handle*/) {}
  // Every shake of a source entity stopped; the profile's shake-and-
  // vibration switch (off: no view turn and no pad rumble from shakes).
  virtual void CameraShake_StopBySource(uint32_t /*sourceGuid*/) {}
  virtual void CameraShake_SetProfileSwitch(bool /*on*/) {}
  // The forward direction of a body's player camera; false without one
  // (the body's look direction stands in).
  virtual bool PlayerCamera_Forward(Actor* /*actor*/, Vec3* /*forward*/) { return false; }
  // The two directions the body's player camera keeps, current and rest
  // (the look turn follows them); false without a player camera.
  virtual bool PlayerCamera_Directions(Actor* /*actor*/, Vec3* /*current*/, Vec3* /*rest*/) { return false; }
  // ---- the bullet camera as bodies' damage and death see it: a shot is
  // running; ending it (completed: false when cut short).
  virtual bool BulletCam_ShotRunning() { return false; }
  virtual void BulletCam_EndShot(bool /*completed*/) {}
  // The running shot involves the local player's partner (its director's
  // partner flag); false without a shot.
  virtual bool BulletCam_ShotInvolvesPartner() { return false; }
  // The running shot's time factor (1 without a shot); the game's time
  // scale follows it while it is below 1.
  virtual float BulletCam_TimeFactor() { return 1.0f; }
  // ---- the body's player camera as the player controller's steps read
  // and drive it (false: the body has none), and a one-off shake on a body
  virtual bool PlayerCamera_View(Actor* /*body*/, PlayerCameraView* /*out*/) { return false; }
  virtual void PlayerCamera_SetAim(Actor* /*body*/, const Vec3& /*aim*/) {}
  virtual void PlayerCamera_SetMode(Actor* /*body*/, int32_t /*mode*/, bool /*blend*/) {}
  virtual void PlayerCamera_SetZoom(Actor* /*body*/, float /*zoom*/, bool /*recomputeFov*/) {}
  virtual void CameraShake_StartOn(uint32_t /*shakeKey*/, Actor* /*body*/) {}
  // ---- the stored yaw of a body's player camera (the interaction search
  // turns its boxes by it); false without a player camera.
  virtual bool PlayerCamera_Yaw(Actor* /*actor*/, float* /*yaw*/) { return false; }
  // ---- the fly camera as the player manager drives it ("Player.FlyCam"):
  // switched on or off, and one frame of it while on.
  virtual void FlyCam_SetActive(bool /*on*/) {}
  virtual void FlyCam_Update() {}
  // ---- the entity-following camera the player manager builds for a
  // player entity (null while the cameras are absent): told of the watched
  // player's death (damage type, killer, where), and one frame of it.
  virtual void* EntityFollowCamera_Create(uint32_t /*entityId*/) { return nullptr; }
  virtual void EntityFollowCamera_Destroy(void* /*camera*/) {}
  virtual void EntityFollowCamera_WatchKiller(void* /*camera*/, uint32_t /*damageType*/, uint32_t /*killerId*/,
                                              const Vec3& /*deathPosition*/) {}
  virtual void EntityFollowCamera_Update(void* /*camera*/) {}
  // ---- the local player's view, once a frame (the player manager): the
  // fly camera while on, else the body's player camera updated and copied
  // into the view camera.
  virtual void ViewDriver_Step(Actor* /*body*/) {}
  // ---- the bullet-camera director of the local player manager: made and
  // destroyed with the manager; the elapsed and remaining seconds of the
  // queued shots (false without a director; BulletCam_ShotRunning tells
  // whether any is queued).
  virtual void BulletCam_CreateDirector() {}
  virtual void BulletCam_DestroyDirector() {}
  virtual bool BulletCam_ShotTimes(float* /*elapsed*/, float* /*remaining*/) { return false; }
  // The director's two shot counters, the shots queued and the index of
  // the running one (the shots done: a shot runs while it is below the
  // first), and the tag of the running shot's delayed messages; false
  // without a director.
  virtual bool BulletCam_ShotCounters(uint32_t* /*queued*/, uint32_t* /*done*/, uint32_t* /*tag*/) { return false; }
  // A peer's shared shot (message 32899 from machine sender) for the
  // director to replay; it checks the sender and the payload.
  virtual void BulletCam_StartFromMessage(const void* /*payload*/, uint32_t /*size*/, uint32_t /*sender*/) {}
  // ---- the local player manager's start of a bullet-camera shot: the
  // rule set of the key in "BulletCam", the director's settings taken from
  // the source body's player camera, the shot started from the recorded
  // path (at most 20 points). True when a sequence runs; false without a
  // director, rule set or playable shot.
  virtual bool BulletCam_Start(uint32_t /*sourceBody*/, const BulletPathEvent* /*path*/, uint32_t /*count*/,
                               uint32_t /*shooterId*/, uint32_t /*shotTag*/, uint32_t /*ruleKey*/, float /*score*/,
                               bool /*shared*/) {
    return false;
  }
  // ---- the ragdoll slot table's eviction: whether the current camera does
  // visibility tests, its cached visibility test of a box (the next check
  // frame kept by the caller) and its frustum test.
  virtual bool Camera_DoesVisibilityTests() { return false; }
  virtual bool Camera_IsBoxVisibleCached(uint32_t* /*nextCheckFrame*/, const Aabb& /*box*/) { return true; }
  virtual bool Camera_IsBoxInFrustum(const Aabb& /*box*/) { return true; }
};

struct IdPool;
struct RayQuery;
struct RayHit;
struct LightShaftObject;

// What the owner of a visibility record or object answers once a frame with
// the record it is about to be drawn from: the record's tint. The owner
// keeps and deletes the listener; the renderer only calls it.
class VisTintListener {
 public:
  virtual ~VisTintListener() = default;
  virtual void ApplyTint(void* record) = 0;
};

// A visibility record of the scene renderer (in its id pool).
struct VisRecord {
  Vec3 position;
  Vec3 direction;
  // ---- the record a dynamic light keeps for itself: flag bit 0 hidden,
  // bit 3 the light's marker flag; its scale, texture slot, value and the
  // colour it shows (each 0..1).
  uint32_t flags;
  float scale;
  int32_t textureSlot;
  float value;
  float colour[3];
  VisTintListener* tintListener;  // null: drawn as written
};

// The global switches and counters the skinning hand-off reads and counts.
struct SkinningSwitches {
  bool enabled = false;
  bool deferred = false;
  bool statsPaused = false;
  uint32_t statsPass = 0;
  uint32_t builtCount = 0;  // instances turned into skinning matrices
  uint32_t drawnCount = 0;  // instances drawn skinned
};

struct PlaneProbe;
class XRayObject;
class ChunkReader;

// A model instance drawn in the last frame as its texture requests see it:
// its bounds, whether its materials have streamed textures, the model
// hashes of its first model slots and its material-remap switch (bit 0:
// the materials go through the override table).
constexpr uint32_t kDrawnInstanceModelSlots = 3;
struct SceneDrawnInstance {
  float boundsMin[3] = {0, 0, 0};
  float boundsMax[3] = {0, 0, 0};
  bool hasStreamedTextures = false;
  uint32_t modelCount = 0;
  uint32_t modelHashes[kDrawnInstanceModelSlots] = {};
  uint32_t materialRemap = 0;
};
// One render part of a model's render data: its first and second material.
struct ModelRenderPart {
  uint32_t material = 0;
  uint32_t secondMaterial = 0;
};

class SceneService {
 public:
  virtual ~SceneService() = default;
  virtual void RemoveModel(ModelInstance* /*instance*/) {}
  // The renderer's lights switch: whether the model instances' lighting
  // step gathers the dynamic lights and the sun besides the ambient.
  virtual bool ObjectLightsOn() { return true; }
  // The skinning hand-off; no switches: skinning off.
  virtual SkinningSwitches* Skinning() { return nullptr; }
  virtual void SkinningQueueInstance(ModelInstance* /*instance*/, uint32_t /*passMask*/, uint32_t /*flags*/) {}
  virtual void SkinningSubmitInstance(ModelInstance* /*instance*/) {}
  virtual void SkinningDrawInstance(ModelInstance* /*instance*/, uint32_t /*passMask*/) {}
  virtual void SkinningBuildMatrices(ModelInstance* /*instance*/, void* /*unused*/) {}
  // Visibility records: the renderer's pool (null: none), freeing a record
  // (the handle becomes -1) and copying one into a new record (its id, -1).
  virtual IdPool* VisRecordPool() { return nullptr; }
  virtual void VisibilityRemoveObject(int32_t* handle) { *handle = -1; }
  virtual int32_t VisRecordClone(int32_t /*id*/) { return -1; }
  // The records changed (a new one was filled in).
  virtual void VisRecordPool_MarkChanged() {}
  // Ranged visibility objects, the light-shaft entries
  // (render/scene/lights/light_shaft_record.h): a new object's id (-1: none,
  // the null answer), the object of a live id (null), construction to its
  // defaults, the bounds after its placement changed, and the object's
  // return to its pool chunk with the pool marked changed.
  virtual int32_t VisObjectPool_Allocate() { return -1; }
  virtual LightShaftObject* VisObjectPool_Get(int32_t /*id*/) { return nullptr; }
  virtual void VisObject_Construct(LightShaftObject* /*object*/) {}
  virtual void VisObject_UpdateBounds(LightShaftObject* /*object*/) {}
  virtual void VisObjectPool_Release(int32_t /*id*/) {}
  virtual void VisObjectPool_MarkChanged() {}
  // The ray test against instanced scenery (only closer hits are written).
  virtual bool InstancesRayCast(const RayQuery& /*ray*/, RayHit* /*hit*/) { return false; }
  // Hands a model to an actor's render model; true when the render model
  // took it (it then destroys it), false when the caller keeps it.
  virtual bool RenderModel_SetMesh(Actor* /*actor*/, ModelInstance* /*model*/) { return false; }
  // Destroys the model the actor's render model holds and clears its mesh count.
  virtual void RenderModel_ClearMesh(Actor* /*actor*/) {}
  // The screen fade: states 0 none, 1 fade-out that holds, 2 fade-in, 3
  // faster fade-in. Null: no fade ever runs and a fade counts as done the
  // frame it starts, so a fade-out (state 1) reports its end at once
  // (GameFlowView::ScreenFadeOutEnded), as a real one does when it runs out.
  virtual void ScreenFade_Start(int32_t state, float seconds, uint32_t colour, uint8_t alpha, bool unscaledTime);
  // Where the running fade draws: late (after the overlays, so it also
  // covers the HUD) or in the early overlay stage.
  virtual void ScreenFade_SetLateDraw(bool /*late*/) {}
  virtual void ScreenFade_Step() {}
  virtual bool ScreenFade_IsDone() { return true; }
  virtual bool ScreenFade_Running() { return false; }
  virtual int32_t ScreenFade_State() { return 0; }
  // Per-frame counters and the 3-D scene's draw mark.
  virtual void BeginSceneFrame() {}
  // Whether the skinning pass lets a custom visual draw now: the
  // skinning-disabled flag is clear or no skinned model is pending.
  virtual bool SkinningAllowsCustomDraw() { return true; }
  // Draws a model's plane-effect record.
  virtual void PlaneEffect_Render(ModelInstance* /*model*/, PlaneProbe* /*record*/) {}
  // The X-ray view of a level, and its draw of an X-ray render object
  // with its model in the current model pass (null: nothing drawn).
  virtual void XRay_Init() {}
  virtual void XRay_Release() {}
  virtual void XRayObject_Draw(XRayObject* /*object*/, ModelInstance* /*model*/) {}
  // ---- skinned meshes: a skin mesh resource item (kind 15) of `bytes`
  // bytes at the stream's position, under its mesh id. False when the mesh
  // is registered already (it is not read again) or was refused, and while
  // no scene renderer takes meshes.
  virtual bool SkinMesh_ReadResource(uint32_t /*meshId*/, ChunkReader* /*stream*/, uint32_t /*bytes*/) {
    return false;
  }
  // ---- instanced meshes: a resource item of kind 16 (format 0) or 18
  // (format 1) of `bytes` bytes at the stream's position, with the item's
  // format field. False when refused, and while no scene renderer takes them.
  virtual bool Instancing_ReadMesh(ChunkReader* /*stream*/, uint32_t /*itemFormat*/, uint32_t /*format*/,
                                   uint32_t /*bytes*/) {
    return false;
  }
  // The "Visibility.RenderEverything" switch: culling by occlusion is off.
  virtual bool RenderEverything() { return false; }
  // Cutscene camera shake: one-dimensional gradient noise (0 until the
  // scene renderer answers).
  virtual float Noise_Perlin1(float /*x*/) { return 0.0f; }
  // ---- the renderer's start-up and resize: the scene modules it starts
  // (HDR, water and fog after the blend table; skinning after the quad
  // renderer; deferred lighting last) and the shadow-caster reset after a
  // resize.
  virtual void SceneModules_Init() {}
  // The fog constants and density ramp rebuilt from the live fog settings
  // (every fog setter, from any thread; `fogOn` is the level's fog flag).
  virtual void FogConstants_Update(const FogSettings& /*fog*/, bool /*fogOn*/) {}
  // The level's weather sets released (a new "WTHR" follows) and the one
  // default set made.
  virtual void Weather_Release() {}
  virtual void Weather_CreateDefault() {}
  virtual void Skinning_Init() {}
  virtual void DeferredLighting_Init() {}
  virtual void ShadowCasters_Reset() {}
  // ---- the graphics options' shadow detail: the shadow maps released and
  // made again at the level's size, the cascade set-up given the stored
  // base size.
  virtual void Shadows_SetDetail(int32_t /*level*/) {}
  // ---- the render queue: while the scene renderer's queue is open a model
  // draw only records an entry (true: taken, drawn at the queue's flush).
  virtual bool RenderQueue_Submit(ModelInstance* /*instance*/, uint32_t /*passMask*/, uint32_t /*flags*/) {
    return false;
  }
  // ---- the skin-effect pass of dissolving models: the renderer's special
  // view (no second pass then) and its second-pass flag, set while the
  // queued models are drawn.
  virtual bool SkinEffect_SpecialView() { return false; }
  virtual void SkinEffect_SetSecondPass(bool /*on*/) {}
  // ---- sun shadows: the sun light of this frame (the dynamic light of
  // kind 4 calls it each frame; the scene renderer fits its cascades to it).
  virtual void Scene_SetSunLight(const struct Light* /*light*/, float /*parameter*/, float /*shadowDistance*/) {}
  // ---- deferred lighting and environment geometry: the environment items'
  // texture requests within the streaming distance.
  virtual void EnvGeometry_UpdateStreaming(float /*distance*/) {}
  // ---- the scene's per-frame model list (entries carry a kind) and
  // shadow-caster list, which take at most 1024 model instances each and
  // drop further ones; whether shadow casters are being collected now.
  virtual void SceneModelList_Add(ModelInstance* /*instance*/, uint32_t /*kind*/) {}
  virtual void ShadowCasterList_Add(ModelInstance* /*instance*/) {}
  virtual bool ShadowCasters_Collecting() { return false; }
  // ---- texture streaming of model instances: the instances drawn in the
  // last frame (0 to count - 1) and the render parts of a model hash in the
  // model render-data table (0 parts when it has none). Null: nothing drawn.
  virtual uint32_t DrawnInstance_Count() { return 0; }
  virtual bool DrawnInstance_Get(uint32_t /*index*/, SceneDrawnInstance* /*out*/) { return false; }
  virtual uint32_t ModelRenderData_Parts(uint32_t /*modelHash*/, const ModelRenderPart** /*parts*/) { return 0; }
  // ---- stereo output: the eye pass before the overlay goes to the back
  // buffer, the second eye's overlay stages at the frame's composite, and
  // whether a stereo pair may be drawn at this moment (the player's scope
  // view and the HUD switch it).
  virtual void Stereo_RenderEyes(bool /*flush*/) {}
  virtual void Stereo_RenderSecondEyeStages() {}
  virtual void Stereo_SetAllowed(bool /*allowed*/) {}
};

CameraService* CameraService_Get();
// Null restores the default.
void CameraService_Install(CameraService* service);
SceneService* SceneService_Get();
void SceneService_Install(SceneService* service);
