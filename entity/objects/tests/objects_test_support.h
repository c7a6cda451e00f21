// Recording doubles of the services game objects use (meshes with named
// bones, renderer, audio, effects, containers, descriptors) and a fixture
// that installs them and resets the game-object sets.
#pragma once
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "entity/objects/child_object_table.h"
#include "entity/objects/game_object.h"
#include "entity/objects/game_object_net_state.h"
#include "entity/objects/services/object_model.h"
#include "entity/objects/services/object_services.h"
#include "entity/objects/services/render_model.h"
#include "entity/tests/entity_test_support.h"
#include "resources/services/audio_answers.h"
#include "resources/services/render_effects_answers.h"

constexpr uint16_t kObjTestClass = 3001;
constexpr uint32_t kObjTestBoneA = 0xB0A0u;
constexpr uint32_t kObjTestBoneB = 0xB0B0u;

// A mesh with two named bones (offsets from the mesh position) and a bone
// index 0 and 1.
class ObjTestMesh : public ObjectModel {
 public:
  explicit ObjTestMesh(uint32_t hash) : ObjectModel(hash) {
    bones[kObjTestBoneA] = Vec3{0, 1, 0};
    bones[kObjTestBoneB] = Vec3{0, 2, 0};
    partMaskCount = 4;
  }
  void Update(float) override { ++updates; }
  void ProcessAnimEvents() override { ++eventRuns; }
  // The bone's offset is added to the mesh position without being rotated: with the mesh at (0, 0,
  // 5), bone A answers (0, 1, 5). An unknown hash returns false and leaves both outputs untouched.
  bool FindBoneByHash(uint32_t hash, Matrix3* r, Vec3* p, uint32_t, int32_t) override {
    auto it = bones.find(hash);
    if (it == bones.end()) return false;
    *r = rotation;
    *p = Vec3_Add(position, it->second);
    return true;
  }
  // Indexes 0 and 1 hand the local pose back unchanged, so a test can compare it directly; other
  // indexes fail without writing the outputs.
  bool TransformByBone(const Vec3& lp, const Quat& lr, int32_t index, Vec3* op, Quat* orr) override {
    if (index < 0 || index > 1) return false;
    *op = lp;
    *orr = lr;
    return true;
  }
  std::map<uint32_t, Vec3> bones;
  int updates = 0;
  int eventRuns = 0;
};

// Reports itself finished only once a test sets finishNow, so the end of an animation does not
// depend on time.
class ObjTestAnimComponent : public AnimComponentBase {
 public:
  void Update(const AnimLayerList&) override { ++updates; }
  bool IsFinished() override { return finishNow; }
  int updates = 0;
  bool finishNow = false;
};

class ObjTestAnimation : public AnimationService {
 public:
  // Hash 0 gives no model, which lets a test cover an object without a mesh.
  ObjectModel* ConstructModel(uint32_t hash) override { return hash ? new ObjTestMesh(hash) : nullptr; }
  AnimComponentBase* NewAnimComponent() override {
    // Only the newest component is remembered, and this double does not delete it, so last is good
    // only while whoever received the component keeps it.
    last = new ObjTestAnimComponent();
    return last;
  }
  ObjTestAnimComponent* last = nullptr;
};

class ObjTestRenderer : public SceneRenderService {
 public:
  void PlayAnim(RenderModel*, uint32_t hash, uint32_t flags, float) override {
    log.push_back("play " + std::to_string(hash) + " " + std::to_string(flags));
  }
  void PlayAnimBlended(RenderModel*, uint32_t hash, uint32_t flags, float, float start, float end) override {
    char buf[96];
    // Flags are written in hexadecimal here but in decimal by PlayAnim: hash 5 with flags 16 from
    // 0 to 1 logs "blend 5 10 0 1", against "play 5 16".
    std::snprintf(buf, sizeof buf, "blend %u %x %g %g", hash, flags, start, end);
    log.push_back(buf);
  }
  void SetNetAnim(RenderModel*, uint32_t model, uint32_t anim, uint32_t flags, float) override {
    log.push_back("net " + std::to_string(model) + " " + std::to_string(anim));
    // Animation 0 is logged but leaves the playing state as it was, so PlayingAnim keeps answering
    // with the earlier animation.
    if (anim) {
      playing.playing = true;
      playing.hash = anim;
      playing.flags = flags;
    }
  }
  void SetAnimEnd(RenderModel*, float end) override {
    char buf[48];
    std::snprintf(buf, sizeof buf, "end %g", end);
    log.push_back(buf);
    playing.end = end;
  }
  RenderAnimState PlayingAnim(const RenderModel*) override { return playing; }
  void ApplySettings(RenderModel*, int32_t setting) override { log.push_back("settings " + std::to_string(setting)); }
  void Submit(ObjectModel*, uint32_t flags) override { submits.push_back(flags); }
  bool ShowsOptionObjects() override { return option; }
  void TintComponents(uint32_t out[3]) override {
    for (int i = 0; i < 3; ++i) out[i] = tint[i];
  }
  std::vector<std::string> log;
  std::vector<uint32_t> submits;
  RenderAnimState playing;
  bool option = false;
  uint32_t tint[3] = {0, 0, 0};
};

// Voices and events by handle; looped definitions by hash.
class ObjTestAudio : public AudioAnswers {
 public:
  // The answer points into the vector, so a test should fill definitions before anything holds on
  // to a result; adding more can move the elements.
  const AudioSoundDefinition* FindDefinition(uint32_t hash) override {
    for (const AudioSoundDefinition& d : definitions)
      if (d.hash == hash) return &d;
    return nullptr;
  }
  const SoundEvent* FindEvent(uint32_t hash) override {
    for (const SoundEvent& e : events)
      if (e.hash == hash) return &e;
    return nullptr;
  }
  void Play(const AudioSoundDefinition* d, int32_t* handle, const Vec3&, float, EntityGuid) override {
    *handle = nextVoice++;
    // Remembered by handle, because VoiceLooped is asked with the handle alone.
    voiceLooped[*handle] = d->looped;
    log.push_back("play " + std::to_string(d->hash));
  }
  void StopVoice(int32_t* handle, float, uint32_t) override {
    // The number is logged before the caller's handle is overwritten with -1, or the log could not
    // tell which voice was stopped.
    log.push_back("stop " + std::to_string(*handle));
    *handle = -1;
  }
  void DetachVoice(int32_t* handle) override {
    log.push_back("detach " + std::to_string(*handle));
    *handle = -1;
  }
  // Any handle counts as playing, even a stopped one; a test that needs to see the stop reads the
  // log.
  bool VoicePlaying(int32_t) override { return true; }
  bool VoiceLooped(int32_t v) override { return voiceLooped[v]; }
  void TriggerEvent(const SoundEvent* e, EntityGuid owner, const Vec3*, int32_t* handle) override {
    *handle = nextEvent++;
    eventHash[*handle] = e->hash;
    ownerPlaying[owner] = true;
    log.push_back("trigger " + std::to_string(e->hash));
  }
  // Only the caller's handle is cleared. The event stays known under its number, so EventAlive
  // still answers true for it until a test marks it in deadEvents.
  void ReleaseEvent(int32_t* handle) override { *handle = -1; }
  void StopOwner(EntityGuid owner) override {
    // Stops the owner as a whole; the handles of its events are not touched and still count as
    // alive.
    ownerPlaying[owner] = false;
    log.push_back("stopowner");
  }
  bool IsPlaying(EntityGuid owner) override { return ownerPlaying[owner]; }
  // Alive means handed out by TriggerEvent and not marked dead. The count test comes first, so an
  // unknown handle adds no entry to deadEvents.
  bool EventAlive(int32_t h) override { return eventHash.count(h) && !deadEvents[h]; }
  uint32_t EventHash(int32_t h) override { return eventHash[h]; }
  std::vector<AudioSoundDefinition> definitions;
  std::vector<SoundEvent> events;
  std::map<int32_t, bool> voiceLooped;
  std::map<int32_t, uint32_t> eventHash;
  std::map<int32_t, bool> deadEvents;
  std::map<EntityGuid, bool> ownerPlaying;
  std::vector<std::string> log;
  int32_t nextVoice = 1;
  // Events count from 60 and voices from 1, so their handles stay apart in a test that plays fewer
  // than 60 voices.
  int32_t nextEvent = 60;
};

class ObjTestEffects : public RenderEffectsAnswers {
 public:
  // Keeps the position of each spawn, but the kind and template of the last one only; the returned
  // handle is the same 7 for all of them.
  uint32_t Spawn(const Vec3& p, const Matrix3&, uint32_t templateId, uint32_t kind, EntityGuid) override {
    spawns.push_back(p);
    lastKind = kind;
    lastTemplate = templateId;
    return 7;
  }
  std::vector<Vec3> spawns;
  uint32_t lastKind = 0;
  uint32_t lastTemplate = 0;
};

class ObjTestContainers : public ContainerService {
 public:
  RuntimeObject* Find(EntityGuid guid, bool) override {
    auto it = containers.find(guid);
    return it == containers.end() ? nullptr : it->second;
  }
  // Only records the request and returns the prepared GUID. Nothing is added to containers, so
  // Find does not know the spawned GUID unless the test enters it.
  EntityGuid SpawnDynamic(uint32_t definitionId, const IdList& ids, const Vec3&, const Quat&, const Vec3&,
                          const Vec3&) override {
    spawnedDefinition = definitionId;
    spawnedIds = ids;
    return spawnAnswer;
  }
  int32_t BlockDefinitionIdCount(uint32_t id) override {
    auto it = idCounts.find(id);
    // -1 stands for an unknown definition, which keeps it apart from a known one with 0 ids.
    return it == idCounts.end() ? -1 : it->second;
  }
  void WakeBodies(EntityGuid) override { ++wakes; }
  std::map<EntityGuid, RuntimeObject*> containers;
  std::map<uint32_t, int32_t> idCounts;
  EntityGuid spawnAnswer = 20000001;
  uint32_t spawnedDefinition = 0;
  IdList spawnedIds;
  int wakes = 0;
};

class ObjTestDescriptors : public NetDescriptorSource {
 public:
  const NetStateDescriptor* Find(uint32_t key) override {
    if (key != wantedKey) return nullptr;
    // Filled again on each call, so entries a test has added since the last lookup are counted and
    // the pointer follows the vector if it has moved.
    descriptor.baseOffset = 0;
    descriptor.count = uint32_t(entries.size());
    descriptor.entries = entries.data();
    return &descriptor;
  }
  uint32_t wantedKey = kNetStateDescriptorDefault;
  std::vector<NetFieldEntry> entries;
  NetStateDescriptor descriptor{};
};

class ObjTestGameObject : public GameObject {
 public:
  // EntityCore is a virtual base, so the most derived class has to construct it; this is where the
  // test class id gets in.
  explicit ObjTestGameObject(EntityGuid id) : EntityCore(kObjTestClass, id), GameObject(id) {}
  // Health is cut to a whole number: 0.9 is logged as "K0".
  void OnKilled(float h, float) override { calls += "K" + std::to_string(int(h)); }
  void OnHealthChanged(float h, float) override { calls += "H" + std::to_string(int(h)); }
  void ApplyBlueprint(const AttribSet*) override { ++blueprints; }
  bool OnContact(const ObjectContact* c, GameObject* other) override {
    // Body 3 touching object 12 with an upward normal of 1 adds "C3>12n1"; a null other is written
    // as 0, and a slanted normal of 0.7 is cut to 0.
    calls += "C" + std::to_string(c->bodyId) + ">" + std::to_string(other ? other->guid : 0) + "n" +
             std::to_string(int(c->normal.y));
    return true;
  }
  std::string calls;
  int blueprints = 0;
};

class ObjTestReplicated : public ReplicatedGameObject {
 public:
  // GameObject is a virtual base here as well, so it must be named along with EntityCore, although
  // ReplicatedGameObject also derives from it.
  explicit ObjTestReplicated(EntityGuid id)
      : EntityCore(kObjTestClass, id), GameObject(id), ReplicatedGameObject(id) {}
};

// The doubles are members and gtest builds a new fixture for each test, so logs and handle
// counters start fresh. The services are given their addresses, so TearDown has to uninstall them
// before the fixture goes.
class ObjectsTestBase : public EntityFrameworkTest {
 protected:
  void SetUp() override;
  void TearDown() override;
  ObjTestGameObject* MakeObject(EntityGuid guid, bool withMesh = true);
  // The cast is unchecked and holds only for models that are ObjTestMesh, the kind
  // ObjTestAnimation constructs.
  ObjTestMesh* MeshOf(GameObject* o) { return static_cast<ObjTestMesh*>(o->renderModel.modelInstance); }
  // A local message (or one from `sender`) with a payload copied in.
  NetMessage* Msg(uint16_t type, const void* payload, uint32_t length, float time = 1.0f,
                  uint32_t sender = kNetMachineLocal);

  ObjTestAnimation animation;
  ObjTestRenderer renderer;
  ObjTestAudio audio;
  ObjTestEffects effects;
  ObjTestContainers containersDouble;
  ObjTestDescriptors descriptors;
  NetMessage message_{};
  std::vector<uint8_t> payload_;
};
