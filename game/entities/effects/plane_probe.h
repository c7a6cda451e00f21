// The dissolve controller of one model instance (PlaneProbe): a timed
// dissolve or materialise, a plane that cuts the model, or only a bone
// effect over it. While the model is not solid its owner draws it through
// the scene renderer's skin-effect pass with the values the controller
// supplies; a bone effect plays particles along the bones meanwhile.
//
//   PlaneProbe* probe = PlaneProbe_Create(properties, model);
//   PlaneProbe_BeginRise(probe, 1.0f, true);      // dissolve away
//   each frame: mode 2 or 3 ? PlaneProbe_UpdatePlaneMode(probe) : PlaneProbe_Update(probe);
//               if (PlaneProbe_Check(probe)) PlaneProbe_QueueDraw(probe, model);
//   PlaneEffect_Stop(probe); PlaneProbe_Destroy(probe);
//
// Also here: the skin-effect draw queue of the renderer's second pass and
// the trail render hook the cameras hang on a model.
#pragma once
#include <cstdint>

#include "foundation/math/matrix3.h"
#include "foundation/math/vec.h"
#include "game/flow/render_extras.h"

struct AttribSet;
class ModelInstance;

enum : uint32_t {
  kPlaneProbeDissolved = 0,
  kPlaneProbeSolid = 1,
  kPlaneProbeRising = 2,
  kPlaneProbeFalling = 3,
};

struct PlaneProbe {
  uint32_t definitionKey = 0;
  uint32_t state = kPlaneProbeSolid;
  float amount = 0.0f;  // 0 solid .. 1 gone
  float value = 0.0f;   // the shader threshold
  float speedScale = 1.0f;
  uint8_t effectsOn = 1;
  uint32_t variant = 0;  // row of the pass's eight offsets
  int32_t textureSlot = -1;
  uint32_t boneEffectId = 0;
  ModelInstance* model = nullptr;  // not owned
  float shaderScale = 1.0f;
  float thresholdMargin = 1.0f;
  float waveSpeed = 0.05f;
  float fadeTime = 2.5f;
  float queueDistance = 300.0f;
  float angle = 0.7853982f;
  float threshold1 = 0.5f;
  float threshold2 = 0.75f;
  float colour[4] = {2.0f, 2.0f, 2.0f, 1.0f};
  int32_t mode = 0;  // 0/1 timed, 2 plane cut, 3 bone effect only
  int32_t shaderOption = 0;
  uint8_t shaderFlag = 0;
  uint8_t extraFlag = 0;
  uint32_t texture = 0;
  Vec3 planeNormal{0, 0, 1};
  float planeDistance = 0.0f;
  uint32_t boneEffectTemplate = 0;
  float boneThreshold = 0.001f;
  // The X-ray render state a cutscene drives between two bones of a model
  // (the character actor's held probe): where the cut starts and how far it
  // has spread, how strong it shows and whether it is drawn at all.
  Vec3 firstPoint{0, 0, 0};      // the start bone's world position
  Vec3 secondPoint{0, 0, 0};     // the spread point between the two bones
  float secondValue = 0.0f;      // the kept state's strength (0: not shown)
  uint8_t active = 0;            // the kept state is drawn (strength above 0)
  Vec3 origin{0, 0, 0};          // the cut's origin for a fresh state
  Vec3 directionPoint{0, 0, 0};  // the point the cut runs towards
  Matrix3 rotation = Matrix3_Identity();  // the cut's frame
  float firstValue = 0.0f;       // a fresh state's strength, grown over time
};

// Reads the definition (the two thresholds drawn in their ranges), then
// constructs. Null without a model.
PlaneProbe* PlaneProbe_Create(const AttribSet* properties, ModelInstance* model, uint32_t definitionKey = 0);
// Copies the definition, draws the variant, starts the bone effect (unless
// effects may not start), finds the texture slot and sets the model's
// render value to 0.9999.
void PlaneProbe_Construct(PlaneProbe* probe, const PlaneProbe& definition, ModelInstance* model);
// Removes its records from the draw queue and frees it (after
// PlaneEffect_Stop, which removes its bone effect).
void PlaneProbe_Destroy(PlaneProbe* probe);
// Ends a running rise or fall at once and removes the bone effect.
void PlaneEffect_Stop(PlaneProbe* probe);

bool PlaneProbe_BeginRise(PlaneProbe* probe, float speedScale, bool effectsOn);
bool PlaneProbe_BeginFall(PlaneProbe* probe, float speedScale, bool effectsOn);
bool PlaneProbe_Finish(PlaneProbe* probe);
// One step of the timed modes by the game's frame time (or by dt).
bool PlaneProbe_Update(PlaneProbe* probe);
bool PlaneProbe_UpdateBy(PlaneProbe* probe, float dt);
bool PlaneProbe_UpdatePlaneMode(PlaneProbe* probe);
bool PlaneProbe_Check(PlaneProbe* probe);
bool PlaneProbe_IsAtRest(PlaneProbe* probe);
// (margin + 1.0001) x clamp(2 amount - 1, -1, 1).
float PlaneProbe_DissolveValue(const PlaneProbe* probe);

// What the skin-effect pass takes from a probe at game time t.
struct SkinEffectValues {
  Vec3 planeNormal;
  float planeDistance;
  float waves[3];  // sin(t s), cos(1.53 t s), cos(1.17 t s); the pass adds its offset row
  uint32_t variant;
  float threshold;
  float shaderScale;
  float marginReciprocal;  // 0 for a margin of 0
  float colour[4];
  int32_t shaderOption;
  uint8_t shaderFlag;
  int32_t textureSlot;
  bool mode1, mode2;
};
void PlaneProbe_GetShaderValues(const PlaneProbe* probe, float time, SkinEffectValues* out);

// The skin-effect draw queue: 100 records. QueueDraw queues the model for
// the second pass when within its radius + queue distance of the camera
// (unless the renderer's special view is on) and draws it at once unless
// it is at rest; records left from an earlier frame are dropped first.
void PlaneProbe_QueueDraw(PlaneProbe* probe, ModelInstance* model);
void SkinEffectQueue_Flush();
void SkinEffectQueue_Init();
uint32_t SkinEffectQueue_Count();
constexpr uint32_t kSkinEffectQueueCapacity = 100;

// The trail render hook of the cameras: a custom visual of kind 1 that the
// effect system draws.
class TrailRenderHook : public ModelCustomVisual {
 public:
  void Draw(ModelInstance* model, uint32_t a, uint32_t b) override;
  uint32_t Kind() const { return 1; }
  uint8_t firstFlags[2] = {0, 1};
  Vec3 ends[2] = {{0, 0, 0}, {0, 0, 0}};
  uint8_t secondFlags[2] = {0, 1};
  float settings[2] = {0.25f, 0.075f};
};
TrailRenderHook* TrailRenderHook_Create();
