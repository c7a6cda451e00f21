// Look and aim of a character: the head, torso and weapon turn toward the
// look direction by scrubbing aim-pose animations (their normalised time
// follows the aim fractions), the body turns on the spot when the direction
// leaves the aim range, and the eyes blink. The character controller makes
// one at Init and destroys it at Reset; it runs as an updater of the
// controller's model.
//
//   LookAimCtrl* l = new LookAimCtrl(ctrl);     // ctrl has its model
//   LookAimCtrl_SetAimAnims(l, pitch, horiz, torso, 0.2f);   // each frame
//   l->lookDir = ...;                          // the AI's or player's aim
#pragma once
#include <cstdint>

#include "animation/model/model_instance.h"
#include "foundation/math/vec.h"

class CharAnimCtrl;
struct Actor;

constexpr uint32_t kLookHorizGroup = 0xE777294C;
constexpr uint32_t kLookPitchGroup = 0x8F745F1E;
constexpr uint32_t kLookTorsoGroup = 0xD3B03104;
constexpr uint32_t kLookVehicleTurnKind = 0x3449EA9A;
constexpr uint32_t kLookVehicleTurnMessage = 186;
constexpr uint32_t kLookVehicleTurnPayloadSize = 60;

// Two time-stamped direction samples received over the network. Samples
// only count when later than the newest; Evaluate interpolates between the
// two along a line (this base) or the great circle (the rotational kind),
// and returns the newest direction once it is 5 s old.
class DirectionHistory {
 public:
  virtual ~DirectionHistory() = default;
  void AddSample(float time, const Vec3& direction);
  Vec3 Evaluate(float now, uint32_t frame);
  virtual Vec3 Blend(const Vec3& older, const Vec3& newer, float t) const;

  Vec3 directions[2] = {{0, 0, 1}, {0, 0, 1}};
  float times[2] = {-1.0f, -1.0f};
  uint32_t nextSlot = 0;
  uint32_t lastFrame = 0xFFFFFFFFu;
  Vec3 cached{0, 0, 1};
};

class RotationalDirectionHistory : public DirectionHistory {
 public:
  Vec3 Blend(const Vec3& older, const Vec3& newer, float t) const override;
};

// The 60-byte self-message that plays a vehicle's turn on every machine.
struct LookVehicleTurnMessage {
  uint32_t kind;
  uint32_t zero;
  float position[3];
  float lookDir[3];
  float zeros[3];
  uint32_t animHash;
  uint32_t zero2;
  uint8_t reserved[4];
  uint8_t zeroByte;
  uint8_t reserved2[3];
};
static_assert(sizeof(LookVehicleTurnMessage) == kLookVehicleTurnPayloadSize, "vehicle turn payload");

class LookAimCtrl : public ModelController {
 public:
  explicit LookAimCtrl(CharAnimCtrl* controller);
  ~LookAimCtrl() override;
  LookAimCtrl(const LookAimCtrl&) = delete;
  LookAimCtrl& operator=(const LookAimCtrl&) = delete;

  void Update(float dt) override;
  // Answers the owner's animation controller when an eye bone lies in the
  // range and a face set is registered under the owner's GUID (null
  // otherwise).
  virtual CharAnimCtrl* BoneRangeQuery(int32_t first, int32_t last);

  CharAnimCtrl* ctrl;
  ModelInstance* model;
  Actor* owner;
  DirectionHistory* history = nullptr;  // owned
  uint32_t turnHalfNeg = 0, turnHalfPos = 0, turnNeg = 0, turnPos = 0, turnAroundNeg = 0, turnAroundPos = 0;
  uint32_t turnAnimId = 0;
  float turnAngle = 0.0f;
  float turnRate = 0.0f;
  float turnCompensation = 0.0f;
  uint32_t horizGroupId = 0, horizGroup2Id = 0, pitchGroupId = 0, torsoGroupId = 0;
  uint32_t pitchAnimId = 0, horizAnimId = 0, torsoAnimId = 0;
  uint32_t pitchAnimHash = 0, horizAnimHash = 0, torsoAnimHash = 0;
  Vec3 lookDir{0, 0, 1};
  // Composed bind rotations of the parent chains of the head and eye bones
  // (identity for a bone the skeleton lacks), and the Euler angles of the
  // head bone's own bind rotation.
  Quat headParentRot{0, 0, 0, 1};
  Quat eyeParentRot{0, 0, 0, 1};
  Vec3 headBindEuler{0, 0, 0};
  float turnIdleTime = 0.0f;
  float holdTime = 0.0f;
  float pitchFraction = 0.5f;
  float yawFraction = 0.5f;
  float pitchRange;
  float yawRange;
  float limits[7];
  float blinkValue = 0.0f, openValue = 0.0f;
  float blinkHalfTime = 0.075f;
  float blinkMinGap = 12.0f, blinkMaxGap = 30.0f;
  float blinkTimer = 20.0f;
  int32_t blinkState = 0;
  int32_t headBone = 9, eyeBoneA = 64, eyeBoneB = 65;
  bool locked = false;
  float lastYawFraction = 0.5f;
  // The blend value (0..1) a body's message sets, and the game time the
  // body's placement last reset the look direction (-1e30: never).
  float blendValue = 0.0f;
  float targetTime = -1e30f;
};

void LookAimCtrl_SetAimAnims(LookAimCtrl* l, uint32_t pitchHash, uint32_t horizHash, uint32_t torsoHash,
                             float fadeTime);
void LookAimCtrl_GetLookDir(LookAimCtrl* l, Vec3* out);
void LookAimCtrl_GetAimDirection(LookAimCtrl* l, Vec3* out);
bool LookAimCtrl_IsBeyondYawLimit(LookAimCtrl* l);
void LookAimCtrl_TurnBy(LookAimCtrl* l, float angle);
bool LookAimCtrl_HasAnim(LookAimCtrl* l);
// A received sample; a negative time stands for the current game time.
// Directions and times that are not finite are ignored, and so is a time
// more than kLookSampleMaxLead seconds ahead of this machine's game clock
// (the history only takes samples newer than its newest, so one from far
// ahead would shut every later one out).
constexpr float kLookSampleMaxLead = 5.0f;
void LookAimCtrl_AddNetSample(LookAimCtrl* l, float time, const Vec3& direction);
// Starts the received-direction history afresh at one direction (nothing
// without a history or for a direction that is not finite).
void LookAimCtrl_RestartHistory(LookAimCtrl* l, const Vec3& direction);
void LookAimCtrl_TurnUpdate(LookAimCtrl* l, float dt);
void LookAimCtrl_AimUpdate(LookAimCtrl* l, float dt);
// One frame of the blink (run by the character controller).
void LookAimCtrl_Blink(LookAimCtrl* l, float dt);
// The composed bind rotation of bone's parents (root first); identity for
// the root, a bone outside the skeleton or no skeleton.
Quat LookAimCtrl_ParentChainRotation(const Skeleton* skeleton, int32_t bone);
// The look direction in the owner's frame.
Vec3 LookAimCtrl_LocalLook(LookAimCtrl* l);
// The fractions of a local direction (0.5 when the range is 0).
float LookAimCtrl_PitchFraction(const Vec3& local, float pitchRange);
float LookAimCtrl_YawFraction(const Vec3& local, float yawRange);
