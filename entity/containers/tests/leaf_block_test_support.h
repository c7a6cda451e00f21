// Helpers of the sound, effect, render and light block tests: a recording
// audio system, a scene service with a visibility-record pool and a
// visibility-object table, a colour stand-in for the group's colour
// children, and a fixture that builds one leaf under a group, attaches it
// and steps the runtime on a fixed clock.
#pragma once
#include <map>
#include <memory>
#include <vector>

#include "animation/services/camera_service.h"
#include "render/scene/lights/light_shaft_record.h"
#include "containers_test_support.h"
#include "entity/containers/blocks/block_service.h"
#include "entity/containers/blocks/restore_flags.h"
#include "foundation/containers/id_pool.h"
#include "foundation/time/clock.h"
#include "resources/services/audio_service.h"
#include "resources/services/audio_answers.h"

constexpr uint32_t kLeafSoundHash = 0x50D0u;

// Acts as the audio system while it lives: it installs itself on construction and leaves none
// installed on destruction, so only one should exist at a time. Handles count up from 1 and are
// not reused, and -1 means no voice. Voices are never erased, so a test can still inspect one that
// was stopped.
class LeafRecordingAudio : public AudioAnswers {
 public:
  struct Voice {
    Vec3 position{0, 0, 0};
    float volume = 1.0f;
    uint32_t owner = 0;
    bool playing = true;
  };
  struct Stop {
    int32_t voice;
    float fade;
    uint32_t flags;
  };
  LeafRecordingAudio() { AudioAnswers_Install(this); }
  ~LeafRecordingAudio() override { AudioAnswers_Install(nullptr); }

  const AudioSoundDefinition* FindDefinition(uint32_t hash) override {
    return hash == sound.hash ? &sound : nullptr;
  }
  void Play(const AudioSoundDefinition*, int32_t* handle, const Vec3& position, float volume,
            uint32_t owner) override {
    *handle = next++;
    voices[*handle] = Voice{position, volume, owner, true};
    plays.push_back(*handle);
  }
  void StopVoice(int32_t* handle, float fade, uint32_t flags) override {
    stops.push_back(Stop{*handle, fade, flags});
    // The lookup first keeps an unknown handle such as -1 from creating a voice; the stop is
    // recorded either way.
    if (voices.count(*handle)) voices[*handle].playing = false;
    *handle = -1;
  }
  void SetVoicePosition(int32_t voice, const Vec3& position) override {
    voices[voice].position = position;
    ++moves;
  }
  // Unlike a stop, this leaves the voice playing and only takes the handle away from its holder.
  void DetachVoice(int32_t* handle) override {
    detached.push_back(*handle);
    *handle = -1;
  }
  bool VoicePlaying(int32_t voice) override { return voices.count(voice) && voices[voice].playing; }
  float VoiceVolume(int32_t voice) override { return voices.count(voice) ? voices[voice].volume : 0.0f; }
  void SetVoiceVolume(int32_t voice, float volume, bool) override {
    voices[voice].volume = volume;
    volumes.push_back(volume);
  }
  bool SoundOutputOff() override { return audioOff; }

  AudioSoundDefinition sound{kLeafSoundHash, false};
  std::map<int32_t, Voice> voices;
  std::vector<int32_t> plays;
  std::vector<Stop> stops;
  std::vector<int32_t> detached;
  std::vector<float> volumes;
  int moves = 0;
  bool audioOff = false;
  int32_t next = 1;
};

// Installs itself as the scene service and records the calls made to it. Visibility records live
// in a real id pool, while light shaft objects are kept in a plain list.
class LeafRecordingScene : public SceneService {
 public:
  LeafRecordingScene() {
    IdPool_Init(&pool_, &type_, 16, 0);
    SceneService_Install(this);
  }
  ~LeafRecordingScene() override {
    // The service is withdrawn before its pool is shut down, so nobody can reach the pool through
    // it afterwards.
    SceneService_Install(nullptr);
    IdPool_Shutdown(&pool_);
  }
  IdPool* VisRecordPool() override { return &pool_; }
  void VisibilityRemoveObject(int32_t* handle) override {
    // A handle of -1 releases nothing but is still recorded in `removed`.
    if (*handle != -1) IdPool_Release(&pool_, *handle);
    removed.push_back(*handle);
    *handle = -1;
  }
  void VisRecordPool_MarkChanged() override { ++recordChanges; }
  int32_t VisObjectPool_Allocate() override {
    // Lets a test play the case of an allocation that fails, answered with -1.
    if (refuseObjects) return -1;
    // Each object has its own allocation, so pointers from VisObjectPool_Get stay valid when the
    // list grows.
    objects.emplace_back(new LightShaftObject);
    return int32_t(objects.size()) - 1;
  }
  LightShaftObject* VisObjectPool_Get(int32_t id) override {
    return id >= 0 && id < int32_t(objects.size()) ? objects[id].get() : nullptr;
  }
  void VisObject_UpdateBounds(LightShaftObject*) override { ++boundsUpdates; }
  // Only notes the id. The object stays readable and its id, the list index, is not given out
  // again.
  void VisObjectPool_Release(int32_t id) override { released.push_back(id); }
  VisRecord* Record(int32_t id) { return static_cast<VisRecord*>(IdPool_Lookup(&pool_, id)); }

  std::vector<std::unique_ptr<LightShaftObject>> objects;
  std::vector<int32_t> removed;
  std::vector<int32_t> released;
  int recordChanges = 0;
  int boundsUpdates = 0;
  bool refuseObjects = false;

 private:
  IdPoolElementType type_{sizeof(VisRecord), nullptr, nullptr};
  IdPool pool_;
};

// Stands in for the colour children a group asks (the colour-curve kind):
// answers the fixture's tint while `answers` holds.
struct LeafColourStandIn : ContainerBlock {
  LeafColourStandIn(BlockDefinition* d, BlockOwner* o) : ContainerBlock(d, o) {}
  bool GetColour(TintRecord* out) override;
};
struct LeafTint {
  bool answers = false;
  TintRecord tint;
};
inline LeafTint& LeafTint_Current() {
  // A block made by the factory has no way to the fixture, so the tint is shared through this
  // static; SetUp resets it for each test.
  static LeafTint tint;
  return tint;
}
inline bool LeafColourStandIn::GetColour(TintRecord* out) {
  // When it does not answer, `out` is left untouched.
  if (!LeafTint_Current().answers) return false;
  *out = LeafTint_Current().tint;
  return true;
}
inline ContainerBlock* LeafColourStandIn_Create(BlockDefinition* d, BlockOwner* o, ContainerBlock*) {
  return new LeafColourStandIn(d, o);
}

constexpr uint32_t kLeafGuid = 0x7FFF0310u;
constexpr uint32_t kLeafGroupId = 900;
constexpr uint32_t kLeafColourId = 901;

class LeafBlockTest : public BlockTreeTest {
 protected:
  void SetUp() override {
    BlockTreeTest::SetUp();
    Time_Init();
    Time_SetFixedStep(0.1f);
    LightSystem_Init();
    savedColour_ = *ContainerFactory_Kind(kBlockType_ColourCurve - 1);
    ContainerFactory_Kind(kBlockType_ColourCurve - 1)->createBlock = &LeafColourStandIn_Create;
    LeafTint_Current() = LeafTint{};
  }
  void TearDown() override {
    // The base teardown comes first, so blocks released there still find the light system running.
    BlockTreeTest::TearDown();
    root_ = nullptr;
    *ContainerFactory_Kind(kBlockType_ColourCurve - 1) = savedColour_;
    ContainerRestore_SetSnapshotApplying(false);
    ContainerBlocks_SetRebuilding(false);
    LightSystem_Shutdown();
    Time_SetFixedStep(0);
  }
  // A registered definition of `type` with `id`, for the test to fill in.
  template <class T>
  static T* Define(uint32_t type, uint32_t id) {
    // The cast is unchecked: `type` must be the kind whose definition is T.
    auto* d = static_cast<T*>(BlockDefinition_Create(type));
    d->id = id;
    EXPECT_TRUE(BlockDefinitionTable_Register(d));
    return d;
  }
  // The leaf `id` as the first child of a group (with a colour child when
  // asked), switched on, attached and placed at `at`.
  ContainerBlock* BuildLeaf(uint32_t id, Vec3 at = Vec3{1, 2, 3}, bool colour = false) {
    if (colour) {
      Plain(kBlockType_ColourCurve, kLeafColourId);
      // The leaf is listed first in both cases, so it is child 0 with or without a colour child.
      Group(kLeafGroupId, {id, kLeafColourId});
    } else {
      Group(kLeafGroupId, {id});
    }
    auto* g = static_cast<GroupBlock*>(Build(kLeafGroupId));
    if (!g) return nullptr;
    // The switch builds the leaf; attaching and placing come after it so that they reach an
    // existing block.
    Switch(g, kStateOn);
    g->Attach(nullptr, kLeafGuid);
    g->SetTransform(at, Matrix3_Identity());
    return g->children.data[0];
  }
  // A fresh start inside one test (for tables of cases).
  void Restart() {
    // Everything built before is gone afterwards, so a test must fetch its pointers again from
    // BuildLeaf.
    TearDown();
    SetUp();
  }
  static void Frame() {
    // The clock moves on by the fixed 0.1 first, so the update already sees the new time.
    Time_EndFrame();
    ContainerRuntime_Update();
  }
  static bool Ticks(ContainerBlock* b) {
    // The tick list is asked by owner id and path, not by address, so the answer only means
    // something once the block is attached.
    return ContainerRuntime_Holds(kTickList, BlockRef{uint32_t(b->blockOwner->ownerId), uint32_t(b->path), 0});
  }

  ContainerFactoryEntry savedColour_;
};
