/*
 * Drives a music trigger, a movie trigger and a background sound controller, and checks the
 * messages they send, the link keys they run and the fields they read from level data. Objects are
 * either made bare or loaded from a body built by a writer, then sent message 5 or 10, stepped by
 * a frame, or switched active. A fake transport adds routed messages to the recorder's list; Sent
 * takes one type out of that list and Keys reads the link keys, so each check consumes what it
 * looks at. Bodies of older versions and save-and-reload copies cover the stored form.
 */
#include <cstring>
#include <string>
#include <vector>

#include "entity/engine_classes/presentation/dynamic_music_trigger.h"
#include "entity/engine_classes/presentation/fmv_trigger.h"
#include "entity/engine_classes/presentation/streaming_background_sound_controller.h"
#include "entity/engine_classes/tests/engine_class_test_support.h"
#include "foundation/streams/variant.h"
#include "tools/presentation_class_writer.h"

namespace {
// The channel to other machines: what goes to them (system messages to
// every machine or to the server) joins the recorder's list.
class PresentationTransport : public NetRouteHooks {
 public:
  explicit PresentationTransport(ScriptTestRecorder* r) : recorder(r) {}
  bool HasOtherMachines() override { return false; }
  bool Send(const NetMessage* m) override {
    const uint8_t* p = static_cast<const uint8_t*>(m->payload);
    // The payload bytes are copied into the record, so a test can compare them after the sender's
    // message is gone.
    recorder->sent.push_back({m->type, m->destination, m->target, std::vector<uint8_t>(p, p + m->payloadLength)});
    return true;
  }
  ScriptTestRecorder* recorder;
};

class PresentationTriggerTest : public EngineClassTest {
 protected:
  void SetUp() override {
    EngineClassTest::SetUp();
    // The hooks keep a plain pointer to a member of this fixture, so TearDown has to uninstall
    // them before the fixture goes away.
    NetMessage_SetRouteHooks(&transport);
  }
  void TearDown() override {
    NetMessage_SetRouteHooks(nullptr);
    EngineClassTest::TearDown();
  }
  PresentationTransport transport{&recorder};
  template <class T>
  T* Running(EntityGuid guid) {
    T* t = Make<T>(guid);
    t->InitialiseState();
    // Drops whatever creation and initialisation sent, so a test counts only the messages its own
    // actions cause.
    recorder.sent.clear();
    return t;
  }
  // The system messages of a type sent since the last call (key scripts
  // are left for Keys).
  std::vector<ScriptTestSent> Sent(uint16_t type) {
    std::vector<ScriptTestSent> found, others;
    // Splits the list in two and puts the rest back in its old order. A second call for the same
    // type therefore returns nothing until something new is sent, which is how the tests tell one
    // step's messages from the next.
    for (const ScriptTestSent& s : recorder.sent) (s.type == type ? found : others).push_back(s);
    recorder.sent = others;
    return found;
  }
  static std::vector<uint32_t> Words(const ScriptTestSent& s) {
    // Whole words only: a 12-byte payload gives three, and a remainder under four bytes is
    // dropped. The empty check keeps memcpy away from the null pointer an empty vector may return.
    std::vector<uint32_t> w(s.payload.size() / 4);
    if (!w.empty()) std::memcpy(w.data(), s.payload.data(), w.size() * 4);
    return w;
  }
};
}  // namespace

TEST_F(PresentationTriggerTest, MusicModesRequestAStateSelectAGraphOrSendNothing) {
  struct Case {
    uint32_t mode;
    uint16_t type;
    uint32_t destination;
    std::vector<uint32_t> words;
  } cases[] = {{0, kMusicStateRequestMessage, kNetDestEveryone, {0x51, 1}},
               {1, kMusicGraphSelectMessage, 0, {0x51}},
               {2, 0, 0, {}}};
  EntityGuid guid = 8300;
  // Each mode gets its own guid (8300, 8301, 8302), so the keys read for one trigger can't come
  // from an earlier one.
  for (const Case& c : cases) {
    DynamicMusicTrigger* t = Running<DynamicMusicTrigger>(guid);
    t->musicId = 0x51;
    t->mode = c.mode;
    EXPECT_TRUE(Send(t, 5));
    std::vector<ScriptTestSent> sent = Sent(kMusicStateRequestMessage);
    // Both message types go into one list, so the size check below also fails if a mode sends the
    // other kind of message as well as its own.
    for (const ScriptTestSent& s : Sent(kMusicGraphSelectMessage)) sent.push_back(s);
    // Type 0 in the table marks the mode that must send neither message.
    if (c.type == 0) {
      EXPECT_TRUE(sent.empty()) << "mode " << c.mode;
    } else {
      ASSERT_EQ(sent.size(), 1u) << "mode " << c.mode;
      EXPECT_EQ(sent[0].type, c.type);
      EXPECT_EQ(sent[0].destination, c.destination);
      EXPECT_EQ(sent[0].target, guid);
      EXPECT_EQ(Words(sent[0]), c.words);
    }
    EXPECT_TRUE(Keys(guid).empty()) << "no event links of its own on Trigger";
    Send(t, 10);
    EXPECT_EQ(Keys(guid), (std::vector<uint16_t>{4}));
    ++guid;
  }
  // Version 2 data has no mode; version 3 reads back.
  PresentationWriterMusicTrigger body;
  body.version = 2;
  body.musicId = 9;
  // Written as 1 on purpose: the version 2 load must still leave the mode at 0.
  body.mode = 1;
  DynamicMusicTrigger* old = Make<DynamicMusicTrigger>(8310);
  LoadBody(old, PresentationWriter_MusicTrigger(body));
  EXPECT_EQ(old->musicId, 9u);
  EXPECT_EQ(old->mode, 0u);
  // A value other than the default, so the reload shows that the mode was really saved.
  old->mode = 1;
  DynamicMusicTrigger* copy = Make<DynamicMusicTrigger>(8311);
  LoadBody(copy, Saved(old));
  EXPECT_EQ(copy->mode, 1u);
  EXPECT_EQ(copy->musicId, 9u);
}

TEST_F(PresentationTriggerTest, TheMovieMessageCarriesACutNameAndTheSettings) {
  FMVTrigger* t = Running<FMVTrigger>(8320);
  // Longer than the message's 64-byte name field: 63 letters are kept and byte 63 stays zero as
  // the terminator.
  const std::string longName(70, 'm');
  String_Assign(&t->movieName, longName.c_str());
  // More than one byte holds, to show that only the low byte is sent: 0x102 becomes 2 at offset
  // 64.
  t->scaling = 0x102;
  t->skip = 7;
  t->loop = 1;
  t->playerOption = 0xAABBCCDDu;
  t->mixSnapshot = 0x11223344u;
  EXPECT_TRUE(Send(t, 5));
  std::vector<ScriptTestSent> sent = Sent(kFullScreenMovieMessage);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].destination, uint32_t(kNetDestEveryone));
  // Starting from zeros also fixes the bytes not set below, the terminator at 63 and the gap at
  // 67. The whole payload is compared, so its length counts too.
  std::vector<uint8_t> golden(kFullScreenMovieBytes, 0);
  std::memset(golden.data(), 'm', 63);
  golden[64] = 2;
  golden[65] = 7;
  golden[66] = 1;
  const uint32_t option = 0xAABBCCDDu, mix = 0x11223344u;
  std::memcpy(&golden[68], &option, 4);
  std::memcpy(&golden[72], &mix, 4);
  EXPECT_EQ(sent[0].payload, golden);
  EXPECT_EQ(Keys(8320), (std::vector<uint16_t>{2}));

  // No name, or a name that could leave the data folder: nothing played,
  // the links still run.
  for (const char* name : {"", "..\\..\\secret", "/etc/movie", "c:\\movie"}) {
    // The same trigger has just played a movie with these settings, so the name alone decides that
    // nothing is sent.
    String_Assign(&t->movieName, name);
    Send(t, 5);
    EXPECT_TRUE(Sent(kFullScreenMovieMessage).empty()) << name;
    EXPECT_EQ(Keys(8320), (std::vector<uint16_t>{2})) << name;
  }
}

TEST_F(PresentationTriggerTest, AutoPlayPlaysOnceAndTriggerPlaysAgain) {
  PresentationWriterFmvTrigger body;
  body.name = "movies\\intro";
  body.autoPlay = 1;
  FMVTrigger* t = Make<FMVTrigger>(8330);
  LoadBody(t, PresentationWriter_FmvTrigger(body));
  t->InitialiseState();
  recorder.sent.clear();
  // The first frame does the automatic play and sets played; the second frame below must stay
  // silent because of it. A direct trigger message ignores played and sends the movie again.
  Frame();
  EXPECT_EQ(Sent(kFullScreenMovieMessage).size(), 1u);
  EXPECT_TRUE(t->played);
  VariantPtr value{};
  ASSERT_TRUE(t->GetProperty(kPolledTriggerPropTriggered, &value, nullptr));
  const VariantBool* b = Variant_Cast<VariantBool>(value.value);
  ASSERT_NE(b, nullptr);
  EXPECT_TRUE(b->payload);
  // The cast result points into the held variant, so its payload is read before this release.
  VariantPtr_Release(&value);
  Frame();
  EXPECT_TRUE(Sent(kFullScreenMovieMessage).empty());
  Send(t, 5);
  EXPECT_EQ(Sent(kFullScreenMovieMessage).size(), 1u);
}

TEST_F(PresentationTriggerTest, MovieBodiesOfEachVersionReadTheirFields) {
  struct Case {
    // Each body is written with played, loop, scaling and mix set, and the table says which
    // survive. Loop and scaling count from version 1, played from version 2 and mix from version
    // 3; before that the default stays. Version 2 turns autoPlay off to show that it comes from
    // the data.
    uint32_t version;
    bool autoPlay, played;
    uint8_t loop;
    uint32_t mix;
  } cases[] = {{0, true, false, 0, 0}, {1, true, false, 1, 0}, {2, false, true, 1, 0}, {3, true, true, 1, 0x99}};
  EntityGuid guid = 8340;
  for (const Case& c : cases) {
    PresentationWriterFmvTrigger body;
    body.version = c.version;
    body.name = "clip";
    body.scaling = 2;
    body.autoPlay = c.autoPlay;
    body.played = 1;
    body.loop = 1;
    body.mixSnapshot = 0x99;
    FMVTrigger* t = Make<FMVTrigger>(guid++);
    LoadBody(t, PresentationWriter_FmvTrigger(body));
    EXPECT_STREQ(String_Text(&t->movieName), "clip") << c.version;
    EXPECT_EQ(t->autoPlay, c.autoPlay) << c.version;
    EXPECT_EQ(t->played, c.played) << c.version;
    EXPECT_EQ(t->loop, c.loop) << c.version;
    EXPECT_EQ(t->mixSnapshot, c.mix) << c.version;
    // Scaling is written as 2 every time, so the 1 in a version 0 load is the default.
    EXPECT_EQ(t->scaling, c.version == 0 ? 1u : 2u) << c.version;
    // Saving and loading again must keep what the older body gave, defaults included.
    FMVTrigger* copy = Make<FMVTrigger>(guid++);
    LoadBody(copy, Saved(t));
    EXPECT_STREQ(String_Text(&copy->movieName), "clip");
    EXPECT_EQ(copy->played, c.played);
    EXPECT_EQ(copy->mixSnapshot, c.mix);
  }
}

TEST_F(PresentationTriggerTest, BackgroundSoundSwitchesWithTheActivation) {
  PresentationWriterBackgroundSound body;
  body.soundId = 0x42;
  body.base.ownState = 0;
  // Two links, one per direction: key 0 is seen when the controller becomes active and key 1 when
  // it becomes inactive.
  body.base.links = {{0, 0}, {1, 1}};
  StreamingBackgroundSoundController* c = Make<StreamingBackgroundSoundController>(8350);
  LoadBody(c, PresentationWriter_BackgroundSound(body));
  EXPECT_EQ(c->soundId, 0x42u);
  c->InitialiseState();
  recorder.sent.clear();
  EntityCore_SetActive(c, true);
  std::vector<ScriptTestSent> on = Sent(kBackgroundSoundMessage);
  ASSERT_EQ(on.size(), 1u);
  EXPECT_EQ(on[0].destination, uint32_t(kNetDestEveryone));
  // The second word is the on/off state and the third the sound id. Switching off repeats the id
  // with the state at 0.
  EXPECT_EQ(Words(on[0]), (std::vector<uint32_t>{1, 1, 0x42}));
  EXPECT_EQ(Keys(8350), (std::vector<uint16_t>{0})) << "then the entity's own activation";
  EntityCore_SetActive(c, false);
  std::vector<ScriptTestSent> off = Sent(kBackgroundSoundMessage);
  ASSERT_EQ(off.size(), 1u);
  EXPECT_EQ(Words(off[0]), (std::vector<uint32_t>{1, 0, 0x42}));
  EXPECT_EQ(Keys(8350), (std::vector<uint16_t>{1}));
  StreamingBackgroundSoundController* copy = Make<StreamingBackgroundSoundController>(8351);
  LoadBody(copy, Saved(c));
  EXPECT_EQ(copy->soundId, 0x42u);
}
