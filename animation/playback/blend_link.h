// Blend links: the weight with which the node behind a link is laid over the
// siblings before it (fade weight x distance weight). The plain link has a
// constant fade weight and can make its node follow the previous node's
// clock; the fade links fade their node in, hold it, fade it out and then
// remove it; the fade-out link only fades out.
//
//   PlayingFadeLink* in = new PlayingFadeLink();
//   BlendLink_SetFadeTimes(in, 0.2f, 0.3f);
//   AnimSet_PlayAnim(set, hash, kNodeFirstFreeId, 10, hash, in, nullptr, model);
#pragma once
#include <cstdint>

class AnimNode;

constexpr uint32_t kLinkSync = 0x1;
constexpr uint32_t kLinkLayerBlend = 0x2;
constexpr uint32_t kLinkSpherical = 0x4;

constexpr uint32_t kLinkPlain = 0x4C504C4E;     // "LPLN"
constexpr uint32_t kLinkFade = 0x4C464144;      // "LFAD"
constexpr uint32_t kLinkPlaying = 0x4C504C59;   // "LPLY"
constexpr uint32_t kLinkScaled = 0x4C53434C;    // "LSCL"
constexpr uint32_t kLinkFadeOut = 0x4C464F55;   // "LFOU"

class BlendLink {
 public:
  BlendLink() = default;
  virtual ~BlendLink();  // destroys the next node and the chain behind it
  BlendLink(const BlendLink&) = delete;
  BlendLink& operator=(const BlendLink&) = delete;

  virtual uint32_t TypeId() const { return kLinkPlain; }
  bool IsA(uint32_t type) const { return TypeId() == type; }
  virtual void Update(float dt, AnimNode* previous);
  virtual void OnDetach() {}
  virtual bool IsFadeLink() const { return false; }
  // An unattached copy of every field.
  virtual BlendLink* Clone() const;

  float Weight() const { return distanceWeight * fadeWeight; }

  AnimNode* next = nullptr;  // owned
  AnimNode* previous = nullptr;
  float fadeWeight = 1.0f;
  float distanceWeight = 1.0f;
  float fadeDistance = 1e30f;
  float distanceScale = 1e30f;
  uint32_t flags = 0;

 protected:
  void CopyFieldsTo(BlendLink* other) const;
  // The plain update: sync command and distance weight.
  void PlainUpdate(float dt, AnimNode* previous);
};

// Stage word.
constexpr uint32_t kFadeStageIdle = 0, kFadeStageIn = 1, kFadeStageHold = 2, kFadeStageOut = 3;
constexpr uint32_t kFadePending = 0x100000;
constexpr uint32_t kFadePauseOnIn = 0x200000;
constexpr uint32_t kFadePlayOnIn = 0x400000;

// The frozen fade-in: pauses its node while it fades in.
class FadeLink : public BlendLink {
 public:
  FadeLink();
  uint32_t TypeId() const override { return kLinkFade; }
  void Update(float dt, AnimNode* previous) override;
  void OnDetach() override;
  bool IsFadeLink() const override { return true; }
  BlendLink* Clone() const override;
  virtual void SetFadeProgress(float x);
  virtual bool EnterStage(uint32_t stage, AnimNode* node);

  uint32_t Stage() const { return stageWord & 0xFF; }
  uint32_t NextStage() const { return (stageWord >> 8) & 0xFF; }
  void SetPendingStage(uint32_t stage) { stageWord = (stageWord & ~0xFF00u) | ((stage & 0xFF) << 8) | kFadePending; }
  void SetShapes(uint32_t fadeIn, uint32_t fadeOut) {
    stageWord = (stageWord & ~0xF0000u) | ((fadeIn & 3) << 16) | ((fadeOut & 3) << 18);
  }

  uint32_t stageWord = 0;
  float elapsed = 0.0f;
  float fadeInTime = 0.0f;
  float fadeOutTime = 0.0f;

 protected:
  virtual int32_t StageOneCommand() const;
  // The part of dt the hold stage spends before it ends; negative: the hold
  // goes on and spends all of dt.
  virtual float HoldEnds(float remaining, float dt) const;
  void CopyFadeFieldsTo(FadeLink* other) const;
};

// Plays its node while it fades in; the hold ends fade-out time before the
// node's end.
class PlayingFadeLink : public FadeLink {
 public:
  uint32_t TypeId() const override { return kLinkPlaying; }
  BlendLink* Clone() const override;

 protected:
  int32_t StageOneCommand() const override;
  float HoldEnds(float remaining, float dt) const override;
};

// A playing fade whose weight is scaled.
class ScaledFadeLink : public PlayingFadeLink {
 public:
  uint32_t TypeId() const override { return kLinkScaled; }
  BlendLink* Clone() const override;
  void SetFadeProgress(float x) override;
  bool EnterStage(uint32_t stage, AnimNode* node) override;

  float weightScale = 1.0f;
};

// Fades its node out once the node finished or the trigger is set.
class FadeOutLink : public BlendLink {
 public:
  uint32_t TypeId() const override { return kLinkFadeOut; }
  void Update(float dt, AnimNode* previous) override;
  BlendLink* Clone() const override;

  float elapsed = 0.0f;
  float fadeTime = 0.0f;
  float startWeight = -1.0f;
  uint8_t trigger = 0;
  int32_t shape = 0;
};

// Stores both times; a running fade continues from its present weight.
void BlendLink_SetFadeTimes(FadeLink* link, float fadeInTime, float fadeOutTime);
// The fade shapes: 0 x, 1 x^2, 2 (2 - x)x, 3 (3 - 2x)x^2.
float BlendLink_Shape(float x, uint32_t shape);
