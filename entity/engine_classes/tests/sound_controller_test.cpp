/*
 * Exercises the sound controller's two halves against a fake audio system. The runtime half is
 * made from level data or from a state message; it finds its phonon by GUID and writes the enabled
 * state, position and pending play straight into that record, where the tests read them. The
 * entity half turns activation and trigger messages into sends to the runtime half, which are
 * checked in the recorder. The fixture installs the fake before each test and withdraws it
 * afterwards.
 */
#include "entity/engine_classes/presentation/sound_controller.h"

#include <vector>

#include "animation/services/engine_entity_service.h"
#include "entity/engine_classes/engine_classes.h"
#include "entity/engine_classes/tests/engine_class_test_support.h"
#include "resources/services/audio_service.h"
#include "resources/services/audio_answers.h"
#include "tools/presentation_class_writer.h"

namespace {
// The audio side: phonons 10, 5, 20, 30 and 40; a settable total time; the
// voices moved.
class PhononAudio : public AudioAnswers {
 public:
  PhononAudio() {
    // Tests address the records by index, so the order matters: phonons[1] is GUID 5 and
    // phonons[3] is GUID 30.
    for (uint32_t i = 0; i < 5; ++i) phonons[i].guid = kGuids[i];
  }
  // Hands out a pointer into the array, so what a controller writes is visible in the test's own
  // record.
  PhononRecord* Phonon_FindByGuid(uint32_t guid) override {
    for (PhononRecord& p : phonons)
      if (p.guid == guid) return &p;
    return nullptr;
  }
  float SoundTotalTime() override { return now; }
  void SetVoicePosition(int32_t voice, const Vec3& position) override { moved.push_back({voice, position}); }

  static constexpr uint32_t kGuids[5] = {10, 5, 20, 30, 40};
  PhononRecord phonons[5];
  float now = 0.0f;
  std::vector<std::pair<int32_t, Vec3>> moved;
};

class SoundControllerTest : public EngineClassTest {
 protected:
  void SetUp() override {
    EngineClassTest::SetUp();
    AudioAnswers_Install(&audio);
  }
  void TearDown() override {
    // Undoes SetUp in reverse: the fake is withdrawn before the base class tears down.
    AudioAnswers_Install(nullptr);
    EngineClassTest::TearDown();
  }
  // The message points into the caller's payload, which is often a temporary, so the bytes are
  // good just for the length of this call.
  SoundControllerRuntime* FromState(EntityGuid guid, const std::vector<uint8_t>& payload) {
    NetMessage m{};
    m.type = 153;
    m.subtype = kSoundControllerClassId;
    m.target = guid;
    m.sender = kNetMachineLocal;
    m.payload = const_cast<uint8_t*>(payload.data());
    m.payloadLength = uint16_t(payload.size());
    RuntimeObject* made = SoundControllerRuntime_Create(&m);
    // Creation answers null for a message it refuses; that is passed on to the caller but not
    // recorded in made_.
    if (made) made_.push_back(made);
    return static_cast<SoundControllerRuntime*>(made);
  }
  SoundControllerRuntime* FromLevel(EntityGuid guid, const PresentationWriterSoundController& body) {
    const std::vector<uint8_t> bytes = PresentationWriter_SoundController(body);
    MemReadStream s(bytes.data(), uint32_t(bytes.size()));
    ChunkReader_EnterBody(&s, uint32_t(bytes.size()));
    RuntimeObject* made = SoundControllerRuntime_CreateFromLevel(guid, &s);
    if (made) made_.push_back(made);
    return static_cast<SoundControllerRuntime*>(made);
  }
  static bool Deliver(EntityCore* c, uint16_t type) {
    NetMessage m{};
    m.type = type;
    m.sender = kNetMachineLocal;
    return c->HandleMessage(&m);
  }
  // The types sent to the runtime half of a GUID since the last call.
  std::vector<uint16_t> Forwarded(EntityGuid guid) {
    std::vector<uint16_t> types;
    for (const ScriptTestSent& s : recorder.sent)
      if (s.target == guid && s.destination == kNetDestLocalObject && s.type >= 3 && s.type <= 5)
        types.push_back(s.type);
    // Drops the whole record, including sends for other GUIDs and other types that the filter
    // skipped.
    recorder.sent.clear();
    return types;
  }
  PhononAudio audio;
};
}  // namespace

TEST_F(SoundControllerTest, PhononsAreTheAudioSystems) {
  EXPECT_EQ(Phonon_FindByGuid(40), &audio.phonons[4]);
  EXPECT_EQ(Phonon_FindByGuid(7), nullptr);
  AudioAnswers_Install(nullptr);
  EXPECT_EQ(Phonon_FindByGuid(10), nullptr) << "without an audio system there is no phonon";
}

TEST_F(SoundControllerTest, LevelDataEnablesMovesAndOnlyFromVersion1CarriesAPosition) {
  PhononRecord& playing = audio.phonons[3];
  // A voice id marks this phonon as playing, so placing it has to move the voice as well as the
  // record.
  playing.voiceId = 6;
  PresentationWriterSoundController body;
  body.phononGuid = 30;
  body.position[0] = 4.0f;
  body.position[2] = -1.0f;
  SoundControllerRuntime* r = FromLevel(8200, body);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->phononGuid, 30u);
  EXPECT_EQ(playing.position[0], 4.0f);
  EXPECT_EQ(playing.position[2], -1.0f);
  ASSERT_EQ(audio.moved.size(), 1u) << "the playing voice moves with its phonon";
  EXPECT_EQ(audio.moved[0].first, 6);
  EXPECT_EQ(audio.moved[0].second.x, 4.0f);
  EXPECT_EQ(playing.active, 1) << "bit 0 of the level's state";
  EXPECT_EQ(HashSet_Find(SoundControllerRuntime_Table(), 8200), r);

  // A cutscene's entity link switches and moves the controller's phonon
  // through the engine classes' service.
  EngineEntityService* service = EngineClasses_Service();
  // Reset so that the pending play seen below can come from nothing but switching the controller
  // off and on again.
  playing.triggerPending = 0;
  EXPECT_TRUE(service->SoundController_SetEnabled(8200, false));
  EXPECT_EQ(playing.active, 0);
  EXPECT_TRUE(service->SoundController_SetEnabled(8200, true));
  EXPECT_EQ(playing.active, 1);
  EXPECT_EQ(playing.triggerPending, 1);
  EXPECT_TRUE(service->SoundController_Place(8200, Vec3{7, 0, 0}));
  EXPECT_EQ(playing.position[0], 7.0f);
  ASSERT_EQ(audio.moved.size(), 2u);
  EXPECT_EQ(audio.moved[1].second.x, 7.0f);
  // No controller has GUID 8299, so both service calls answer false.
  EXPECT_FALSE(service->SoundController_SetEnabled(8299, true));
  EXPECT_FALSE(service->SoundController_Place(8299, Vec3{0, 0, 0}));
  // Leaves one recorded move, so the final size check shows whether the quiet phonon added
  // another.
  audio.moved.pop_back();

  PhononRecord& quiet = audio.phonons[1];
  quiet.position[1] = 9.0f;
  // Starts enabled, so the inactive state loaded below has something to switch off.
  quiet.active = 1;
  body.version = 0;
  body.phononGuid = 5;
  body.trigger.base.ownState = 0;
  FromLevel(8201, body);
  EXPECT_EQ(quiet.position[1], 9.0f) << "version 0 keeps the phonon's own place";
  EXPECT_EQ(quiet.active, 0);
  EXPECT_EQ(audio.moved.size(), 1u) << "a phonon without voice is not moved as a voice";
}

// Own and inherited state must both have bit 0 set and bit 1 clear. 1/3 and 3/1 are active on both
// sides but frozen on one, so they disable the phonon.
TEST_F(SoundControllerTest, TheStateEnablesOnlyAnActiveUnfrozenController) {
  const float at[3] = {1, 2, 3};
  struct Case {
    uint8_t own, inherited;
    uint8_t active;
  } cases[] = {{1, 1, 1}, {1, 0, 0}, {0, 1, 0}, {1, 3, 0}, {3, 1, 0}};
  EntityGuid guid = 8210;
  for (const Case& c : cases) {
    PhononRecord& p = audio.phonons[2];
    // Preset to the opposite of the expected value, so the check passes only if the state was
    // really written.
    p.active = 1 - c.active;
    SoundControllerRuntime* r = FromState(guid++, PresentationWriter_SoundControllerState(c.own, c.inherited, 20, at));
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(p.active, c.active) << int(c.own) << "/" << int(c.inherited);
    // The position is applied even when the state disables the phonon.
    EXPECT_EQ(p.position[2], 3.0f);
    EXPECT_EQ(r->coreFlags & kCoreFlagStateAnnounced, 0u);
  }
  // A state shorter than its 18 bytes changes nothing.
  SoundControllerRuntime* r = FromState(guid, PresentationWriter_SoundControllerState(1, 1, 40, at));
  std::vector<uint8_t> shortState = PresentationWriter_SoundControllerState(0, 0, 40, at);
  // One byte short, at 17. Read anyway, its 0/0 state would disable phonon 40; the message still
  // counts as handled.
  shortState.pop_back();
  NetMessage m{};
  m.type = 153;
  m.payload = shortState.data();
  m.payloadLength = uint16_t(shortState.size());
  EXPECT_TRUE(r->HandleMessage(&m));
  EXPECT_EQ(audio.phonons[4].active, 1);
  EXPECT_EQ(r->ownState, 1);
  NetMessage other{};
  other.type = 152;
  EXPECT_EQ(SoundControllerRuntime_Create(&other), nullptr);
  EXPECT_EQ(SoundControllerRuntime_Create(nullptr), nullptr);
}

TEST_F(SoundControllerTest, TriggerRequestsAPlayOnlyOnceTheRetriggerIntervalHasPassed) {
  const float at[3] = {0, 0, 0};
  // Own state 0 starts the phonon disabled, which lets the first trigger show that it enables.
  SoundControllerRuntime* r = FromState(8220, PresentationWriter_SoundControllerState(0, 1, 10, at));
  PhononRecord& p = audio.phonons[0];
  p.repeatInterval = 2.0f;
  p.lastStartTime = 5.0f;
  p.triggerPending = 0;
  // Exactly the interval: 7.0 - 5.0 = 2.0 does not yet pass, so the comparison is strict. At 7.5
  // the gap is 2.5 and a play is requested.
  audio.now = 7.0f;
  EXPECT_TRUE(Deliver(r, 5));
  EXPECT_EQ(p.active, 1) << "enabled even within the interval";
  EXPECT_EQ(p.triggerPending, 0);
  audio.now = 7.5f;
  Deliver(r, 5);
  EXPECT_EQ(p.triggerPending, 1);
  p.triggerPending = 0;
  p.repeatInterval = 0.0f;
  Deliver(r, 5);
  EXPECT_EQ(p.triggerPending, 1) << "no interval: every trigger plays";
  EXPECT_TRUE(Deliver(r, 4));
  EXPECT_EQ(p.active, 0);
  EXPECT_TRUE(Deliver(r, 3));
  EXPECT_EQ(p.active, 1);
  // No phonon has this GUID, so the lookup made by the handler fails.
  r->phononGuid = 77;
  EXPECT_TRUE(Deliver(r, 5)) << "a missing phonon: handled, nothing done";
}

TEST_F(SoundControllerTest, TheEntityForwardsActivationAndTriggerToItsRuntimeHalf) {
  EngineClasses_InstallClasses();
  SoundController* c = Make<SoundController>(8230);
  c->phononGuid = 20;
  c->ownState = 0;
  c->InitialiseState();
  // Discards what initialising sent, so the next result holds the trigger's sends alone.
  Forwarded(8230);
  EXPECT_TRUE(Send(c, 5));
  EXPECT_EQ(Forwarded(8230), (std::vector<uint16_t>{3, 5})) << "an inactive controller is activated first";
  EXPECT_TRUE(EntityCore_IsRunning(c));
  Send(c, 4);
  // A direct 4 or 3 reaches the runtime half twice, whereas the activation implied by a trigger
  // sent a single 3.
  EXPECT_EQ(Forwarded(8230), (std::vector<uint16_t>{4, 4}));
  Send(c, 3);
  EXPECT_EQ(Forwarded(8230), (std::vector<uint16_t>{3, 3})) << "the activation runs OnActivate once more";
  Send(c, 5);
  // Already active, so the trigger goes out without a 3 in front.
  EXPECT_EQ(Forwarded(8230), (std::vector<uint16_t>{5}));
  EXPECT_FALSE(c->HandleMessage(nullptr));

  // Its body reads back, the phonon's place included.
  audio.phonons[2].position[1] = 6.5f;
  // Saving takes the place from the phonon's record, so the 6.5 written there, not into the
  // controller, is what the body carries.
  SoundController* copy = Make<SoundController>(8231);
  LoadBody(copy, Saved(c));
  EXPECT_EQ(copy->phononGuid, 20u);
  const std::vector<uint8_t> body = Saved(c);
  float y = 0.0f;
  // The body ends with the three position floats, which puts y eight bytes before the end and z in
  // the last four.
  std::memcpy(&y, body.data() + body.size() - 8, 4);
  EXPECT_EQ(y, 6.5f);
}
