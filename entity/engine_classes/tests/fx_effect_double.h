// A recording effect system for the placed effect classes: every spawn makes
// a live instance (handed to the listener first) and is recorded with its
// template, worker commands are recorded by id, and a test ends an instance
// with Kill. Instances stay opaque to the tests.
#pragma once
#include <cstdint>
#include <map>
#include <utility>
#include <vector>

#include "resources/services/render_service.h"
#include "resources/services/render_effects_answers.h"

class RecordingEffects : public RenderEffectsAnswers {
 public:
  RecordingEffects();
  ~RecordingEffects() override;
  uint32_t SpawnPlaced(const Vec3& position, const Matrix3& orientation, uint32_t templateId, const FxTarget* target,
                       uint32_t kind, uint32_t owner, FxSpawnListener* listener) override;
  EffectInstance* FindInstance(uint32_t effectId) override;
  bool QueueCommand(uint32_t effectId, uint32_t command) override;
  void SetEffectTransform(uint32_t effectId, const Vec3& position, const Matrix3&, uint32_t flags) override {
    placed.push_back({effectId, flags});
    lastPlace = position;
  }

  // The instance is gone (as if it ended and was removed).
  void Kill(uint32_t effectId);
  float Time(uint32_t effectId);
  uint32_t Flags(uint32_t effectId);
  bool HasPath(uint32_t effectId);
  void SetTime(uint32_t effectId, float time);

  bool refuse = false;  // spawns make nothing
  std::vector<uint32_t> spawned;  // template ids
  std::vector<uint32_t> kinds;
  std::vector<uint32_t> owners;
  std::vector<std::pair<uint32_t, uint32_t>> commands;  // {id, command}
  // The commands with those the effect system's ring holds drained into them.
  std::vector<std::pair<uint32_t, uint32_t>>& Commands();
  std::vector<std::pair<uint32_t, uint32_t>> placed;    // {id, flags}
  Vec3 lastPlace{0, 0, 0};

 private:
  std::map<uint32_t, EffectInstance*> live_;
};
