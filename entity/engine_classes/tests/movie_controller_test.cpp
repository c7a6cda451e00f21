/*
 * Drives movie screens, their speakers and the controller entity through messages and frame
 * updates, with a scripted movie service and a recording audio service in place of real playback.
 * Screens and speakers are built from serialised bodies, as a level load would do it. A screen
 * takes its player from the installed service, so a test sets up the script first, sends Play,
 * calls Update and then inspects the player, the sent messages and the list of deleted players.
 * Controller and screen are separate objects that share a GUID, and the later tests check what
 * passes between them and what a save records.
 */
#include "entity/engine_classes/presentation/movie_controller.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "entity/engine_classes/tests/engine_class_test_support.h"
#include "resources/services/audio_service.h"
#include "resources/services/audio_answers.h"
#include "resources/services/movie_service.h"
#include "resources/textures/texture_streaming.h"
#include "tools/presentation_class_writer.h"

namespace {
// A player that opens unless told to fail and then steps through the
// scripted states, one per update.
class ScriptedPlayer : public FmvPlayer {
 public:
  // The vector is borrowed from the movie service, so the service must outlive every player it
  // made.
  explicit ScriptedPlayer(std::vector<uint32_t>* deleted, uint32_t id) : deleted_(deleted), id_(id) {}
  // Recording the id here is how a test learns that a screen released its player, since the
  // pointer itself is then unusable.
  ~ScriptedPlayer() override { deleted_->push_back(id_); }
  bool Open(const char* name, int32_t slot) override {
    opened = name;
    outputSlot = slot;
    // A failed open leaves a state behind as well as returning false, so a screen can still notice
    // the failure on a later update.
    state = failOpen ? kFmvFailed : openState;
    return !failOpen;
  }
  void Begin() override { ++begun; }
  void Update() override {
    // Once the script runs out the last state stays, and an empty script leaves the state that
    // Open set.
    if (next < script.size()) state = script[next++];
  }
  bool failOpen = false;
  uint32_t openState = kFmvOpened;
  std::vector<uint32_t> script;
  size_t next = 0;
  std::string opened;
  int begun = 0;

 private:
  std::vector<uint32_t>* deleted_;
  uint32_t id_;
};

class ScriptedMovies : public MovieService {
 public:
  // Hands out a raw pointer that the caller has to delete. The settings are copied at this moment,
  // so changing openState or script later affects only players made afterwards. Ids count from 0:
  // the first player records 0 when deleted and made is then already 1.
  FmvPlayer* CreatePlayer() override {
    auto* p = new ScriptedPlayer(&deleted, made);
    p->failOpen = failOpen;
    p->openState = openState;
    p->script = script;
    last = p;
    ++made;
    return p;
  }
  FmvPlayer* FullScreenPlayer() override { return fullScreen; }
  std::vector<uint32_t> deleted;
  uint32_t made = 0;
  bool failOpen = false;
  uint32_t openState = kFmvOpened;
  std::vector<uint32_t> script;
  // Not owned, and dangling once the screen deletes that player, so tests read it only while the
  // player lives.
  ScriptedPlayer* last = nullptr;
  FmvPlayer* fullScreen = nullptr;
};

// Keeps each mix deactivation as a pair of hash and fade, so a test can check both that one
// happened and which mix it named.
class MixAudio : public AudioAnswers {
 public:
  void SoundMix_Deactivate(uint32_t hash, float fade) override { ended.push_back({hash, fade}); }
  std::vector<std::pair<uint32_t, float>> ended;
};

class MovieControllerTest : public EngineClassTest {
 protected:
  // The services have to be in place before a test creates a screen, because a screen asks the
  // movie service for its player as early as its creation.
  void SetUp() override {
    EngineClassTest::SetUp();
    MovieService_Install(&movies);
    AudioAnswers_Install(&audio);
    TextureStreaming_Init();
  }
  // The base class cleans up first, while both services are still installed, so objects destroyed
  // there can still reach them. The service objects are fixture members and live on until after
  // this method, which keeps the deleted vector valid for player destructors.
  void TearDown() override {
    EngineClassTest::TearDown();
    TextureStreaming_Shutdown();
    AudioAnswers_Install(nullptr);
    MovieService_Install(nullptr);
  }
  // Writes the body to bytes, enters it with the chunk reader and lets the level factory read the
  // rest. The bytes live only for this call, so the stream must not be used after it returns. The
  // result is noted in made_ with the fixture's other objects.
  MovieScreenRuntime* Screen(EntityGuid guid, const PresentationWriterFmvController& body) {
    const std::vector<uint8_t> bytes = PresentationWriter_FmvController(body);
    MemReadStream s(bytes.data(), uint32_t(bytes.size()));
    ChunkReader_EnterBody(&s, uint32_t(bytes.size()));
    RuntimeObject* made = MovieScreenRuntime_CreateFromLevel(guid, &s);
    made_.push_back(made);
    return static_cast<MovieScreenRuntime*>(made);
  }
  // Takes the same path as Screen. A speaker should be created before the screen that lists it, so
  // its GUID can be resolved when the player's speakers are filled in.
  MovieSpeakerRuntime* Speaker(EntityGuid guid, const PresentationWriterFmvSpeaker& body) {
    const std::vector<uint8_t> bytes = PresentationWriter_FmvSpeaker(body);
    MemReadStream s(bytes.data(), uint32_t(bytes.size()));
    ChunkReader_EnterBody(&s, uint32_t(bytes.size()));
    RuntimeObject* made = MovieSpeakerRuntime_CreateFromLevel(guid, &s);
    made_.push_back(made);
    return static_cast<MovieSpeakerRuntime*>(made);
  }
  // Sends a message with no payload, marked as coming from this machine, straight to the object
  // and passes on whether it was handled.
  static bool Tell(EntityCore* c, uint16_t type) {
    NetMessage m{};
    m.type = type;
    m.sender = kNetMachineLocal;
    return c->HandleMessage(&m);
  }
  // Messages 208 sent since the last call.
  size_t Ended(EntityGuid guid) {
    // Takes the matching messages out of the recorder and puts the rest back, so a second call
    // counts only newer ones and the ends of other screens are not lost.
    size_t n = 0;
    std::vector<ScriptTestSent> others;
    for (const ScriptTestSent& s : recorder.sent) {
      if (s.type == kFmvEndedMessage && s.target == guid) ++n;
      else others.push_back(s);
    }
    recorder.sent = others;
    return n;
  }
  // Registers the texture a screen plays into. It has to run before the update that opens the
  // movie.
  static void Slot() { TextureStreaming_AddTexture("/FMV_Output.bmp", 0); }
  ScriptedMovies movies;
  MixAudio audio;
};

// The common body: two speaker GUIDs, of which 8409 never gets a speaker in these tests, and
// recognisable hashes for the sound category and the mix.
PresentationWriterFmvController Body(const char* name) {
  PresentationWriterFmvController c;
  c.name = name;
  c.playMode = 2;
  c.speakers = {8401, 8409};
  c.soundCategory = 0x77;
  c.mixSnapshot = 0x55;
  return c;
}
}  // namespace

// Follows one screen through a whole life: player filled, idle, opened, finished, released and
// played again. Each Update stands for one frame, so their number matters.
TEST_F(MovieControllerTest, APlayedMovieOpensIntoTheScreenTextureWithItsSpeakersAndEndsOnce) {
  Slot();
  PresentationWriterFmvSpeaker sb;
  sb.position[0] = 3.0f;
  sb.valueA = 0.25f;
  Speaker(8401, sb);
  // Two steps of this script would reach the finished state. The screen is updated twice after
  // opening and reports no end, which shows that it does not step an opened player itself.
  movies.script = {4, kFmvFinished};
  MovieScreenRuntime* s = Screen(8400, Body("screens\\news"));
  s->Start();
  ASSERT_NE(s->player, nullptr);
  EXPECT_EQ(s->player->mode, 2u);
  EXPECT_EQ(s->player->soundCategoryHash, 0x77u);
  ASSERT_EQ(s->player->speakerCount, 1u) << "a speaker GUID without speaker is skipped";
  EXPECT_EQ(s->player->speakers[0].x, 3.0f);
  EXPECT_EQ(s->player->speakers[0].valueA, 0.25f);
  // The test never sets valueB, so 1.5 comes from the writer's default.
  EXPECT_EQ(s->player->speakers[0].valueB, 1.5f);

  s->Update();
  EXPECT_EQ(movies.last->opened, "") << "not playing: nothing opens";
  EXPECT_TRUE(Tell(s, kFmvPlayMessage));
  s->Update();
  EXPECT_EQ(movies.last->opened, "screens\\news");
  EXPECT_EQ(movies.last->outputSlot, TextureStreaming_FindSlot(NameHash_ComputeNoExtension("/FMV_Output.bmp")));
  EXPECT_EQ(Ended(8400), 0u);
  s->Update();
  s->Update();
  EXPECT_EQ(Ended(8400), 0u) << "the movie system plays an opened movie on its own";
  EXPECT_NE(s->player, nullptr);

  // The player finishing ends the playback.
  movies.last->state = kFmvFinished;
  // Marks the mix as running, so that ending the playback has something to deactivate; the hash
  // expected below is the body's mixSnapshot.
  s->player->mixActive = true;
  s->Update();
  EXPECT_EQ(Ended(8400), 1u);
  EXPECT_EQ(s->player, nullptr);
  EXPECT_FALSE(s->playing);
  // Id 0 is the first player made, so exactly that one was deleted, and once.
  EXPECT_EQ(movies.deleted, (std::vector<uint32_t>{0}));
  ASSERT_EQ(audio.ended.size(), 1u);
  EXPECT_EQ(audio.ended[0].first, 0x55u);
  // A further frame without a player must not report the end a second time.
  s->Update();
  EXPECT_EQ(Ended(8400), 0u);

  // A new Play makes a new player with the speakers again.
  Tell(s, 5);
  ASSERT_NE(s->player, nullptr);
  EXPECT_EQ(movies.made, 2u);
  EXPECT_EQ(s->player->speakerCount, 1u);
}

// Covers the ways a screen stops without having shown a movie. They differ in what is reported: a
// missing texture ends silently, while a failed open and an explicit stop of an idle screen both
// send the end message.
TEST_F(MovieControllerTest, NoTextureOrAFailedOpenStopsTheScreen) {
  MovieScreenRuntime* s = Screen(8410, Body("a"));
  Tell(s, kFmvPlayMessage);
  s->Update();
  EXPECT_EQ(s->player, nullptr) << "without \"/FMV_Output.bmp\" the screen stops";
  EXPECT_FALSE(s->playing);
  EXPECT_EQ(Ended(8410), 0u);

  Slot();
  // Set before the screen exists, because its player copies the flag on creation.
  movies.failOpen = true;
  MovieScreenRuntime* f = Screen(8411, Body("b"));
  Tell(f, kFmvPlayMessage);
  f->Update();
  EXPECT_NE(f->player, nullptr) << "nothing more in the frame of the failure";
  // The first update leaves the failed player in place; this one sees its state, reports the end
  // and releases it.
  f->Update();
  EXPECT_EQ(Ended(8411), 1u);
  EXPECT_EQ(f->player, nullptr);

  // "Untrigger" when idle still reports the end; the full-screen player is
  // never deleted.
  MovieScreenRuntime* idle = Screen(8412, Body("c"));
  // Makes the screen's own player the full-screen one, so the release has to recognise it and drop
  // the pointer without deleting the object.
  movies.fullScreen = idle->player;
  // The earlier screens already deleted players, so only the difference counts.
  const size_t deletedBefore = movies.deleted.size();
  EXPECT_TRUE(Tell(idle, 10));
  EXPECT_EQ(Ended(8412), 1u);
  EXPECT_EQ(idle->player, nullptr);
  EXPECT_EQ(movies.deleted.size(), deletedBefore);
  // The screen let go of this player without deleting it, so the test has to. Clearing the pointer
  // keeps the service from handing out a dead player during teardown.
  delete movies.fullScreen;
  movies.fullScreen = nullptr;
}

// A positive start value is used in two ways, depending on the state the player opens in: state 2
// passes the value on, state 3 begins playback and resets the value to 0. The second half checks
// how a controller's save records that its screen is playing.
TEST_F(MovieControllerTest, AStartValueResumesThePlayerAndASaveOfAPlayingScreenRestartsIt) {
  Slot();
  movies.openState = 2;
  PresentationWriterFmvController body = Body("m");
  body.startValue = kMovieScreenResumeValue;
  MovieScreenRuntime* s = Screen(8420, body);
  EXPECT_TRUE(s->playing) << "a start value above 0 plays from the start of the level";
  s->Update();
  EXPECT_EQ(movies.last->startValue, kMovieScreenResumeValue) << "handed to the player in state 2";
  // Changed before the second screen is created, since the first screen's player keeps the state
  // it copied.
  movies.openState = 3;
  MovieScreenRuntime* t = Screen(8421, body);
  t->Update();
  EXPECT_EQ(movies.last->begun, 1);
  EXPECT_TRUE(movies.last->started);
  EXPECT_EQ(t->startValue, 0.0f);

  // The controller saves 999.9 only while its screen plays.
  FMVController* c = Make<FMVController>(8420);
  LoadBody(c, PresentationWriter_FmvController(Body("m")));
  // Saves the controller and picks the float that starts 12 bytes before the end: in a body of 100
  // bytes, that is bytes 88 to 91. A field added behind it in the saved form would shift this
  // offset. The copy through memcpy avoids an unaligned read.
  auto startValueOf = [&](FMVController* e) {
    const std::vector<uint8_t> b = Saved(e);
    float v = 0.0f;
    std::memcpy(&v, b.data() + b.size() - 12, 4);
    return v;
  };
  EXPECT_EQ(startValueOf(c), kMovieScreenResumeValue);
  Tell(s, kFmvStopMessage);
  EXPECT_EQ(startValueOf(c), -1.0f);
  MovieScreenRuntime* fresh = Screen(8422, Body("m"));
  // This controller loads no body, so the value comes from the state of its screen and not from
  // loaded data.
  FMVController* d = Make<FMVController>(8422);
  ASSERT_NE(fresh->player, nullptr);
  EXPECT_EQ(startValueOf(d), -1.0f) << "a screen that holds a player but never played does not restart";
}

// The controller itself plays nothing: it passes Play, Stop and message 5 on to the local object
// with its own GUID, and turns the returning end message into a fired event link.
TEST_F(MovieControllerTest, TheControllerForwardsAndFiresKey13OnTheEnd) {
  FMVController* c = Make<FMVController>(8430);
  c->InitialiseState();
  recorder.sent.clear();
  EXPECT_TRUE(Send(c, kFmvPlayMessage));
  EXPECT_TRUE(recorder.sent.empty()) << "an empty name plays nothing";
  // With a name set, the same Play that was swallowed before is now forwarded.
  String_Assign(&c->movieName, "x");
  Send(c, kFmvPlayMessage);
  Send(c, kFmvStopMessage);
  Send(c, 5);
  std::vector<uint16_t> forwarded;
  for (const ScriptTestSent& s : recorder.sent)
    if (s.destination == kNetDestLocalObject && s.target == 8430) forwarded.push_back(s.type);
  EXPECT_EQ(forwarded, (std::vector<uint16_t>{kFmvPlayMessage, kFmvStopMessage, 5}));
  Keys(8430);
  // Emptied again so that the count below sees only what the end message sets off.
  recorder.sent.clear();
  c->linkCount = 1;
  c->links[0] = EventLink{kFmvEndedKey, 2};
  EXPECT_TRUE(Send(c, kFmvEndedMessage));
  int fired = 0;
  for (const ScriptTestSent& s : recorder.sent) fired += s.type == 602 ? 1 : 0;
  EXPECT_EQ(fired, 1);
}

// Controllers and speakers keep sets of each other's GUIDs. The test destroys one partner from
// each side and checks that the survivor's set shrinks, and that a reloaded save holds only what
// is left.
TEST_F(MovieControllerTest, DestroyedPartnersLeaveEachOthersSetsAndSavesMarkTheMissing) {
  FMVController* c = Make<FMVController>(8440);
  FMVSpeaker* a = Make<FMVSpeaker>(8441);
  FMVSpeaker* b = Make<FMVSpeaker>(8442);
  PresentationWriterFmvController cb = Body("m");
  // 8443 has no entity, yet it is kept: of the four GUIDs only 999 falls away, which leaves 3.
  cb.speakers = {8442, 999, 8441, 8443};
  LoadBody(c, PresentationWriter_FmvController(cb));
  EXPECT_EQ(c->speakers.count, 3) << "999 is not kept";
  PresentationWriterFmvSpeaker sb;
  sb.controllers = {8440};
  LoadBody(a, PresentationWriter_FmvSpeaker(sb));
  LoadBody(b, PresentationWriter_FmvSpeaker(sb));
  EXPECT_EQ(a->speakerValueB, 1.5f);

  // A removal during a snapshot waits for its end; an insert is refused.
  AvlMapSnapshot snap;
  // While the snapshot is held, Remove answers true but the entry can still be found; Release is
  // what takes it out. Code that walks the set under a snapshot therefore keeps valid entries.
  AvlMapSnapshot_Take(&snap, &c->speakers);
  EXPECT_TRUE(AvlMap_Remove(&c->speakers, 8443));
  EXPECT_NE(AvlMap_Find(&c->speakers, 8443), nullptr);
  EXPECT_EQ(AvlMap_Insert(&c->speakers, 8450, nullptr), nullptr);
  AvlMapSnapshot_Release(&snap);
  EXPECT_EQ(AvlMap_Find(&c->speakers, 8443), nullptr);

  // The test deletes the object itself, so the fixture's list must not keep a pointer to it. The
  // cast gives find the pointer type it compares with.
  made_.erase(std::find(made_.begin(), made_.end(), static_cast<EntityCore*>(b)));
  delete b;
  EXPECT_EQ(AvlMap_Find(&c->speakers, 8442), nullptr);
  const std::vector<uint8_t> saved = Saved(c);
  FMVController* copy = Make<FMVController>(8444);
  LoadBody(copy, saved);
  // 8443 was removed and 8442 was destroyed, so of the three kept GUIDs only 8441 comes back from
  // the save.
  EXPECT_EQ(copy->speakers.count, 1);
  EXPECT_NE(AvlMap_Find(&copy->speakers, 8441), nullptr);
  made_.erase(std::find(made_.begin(), made_.end(), static_cast<EntityCore*>(c)));
  delete c;
  EXPECT_EQ(a->controllers.count, 0);

  // A stored count larger than the bytes left reads no GUIDs.
  PresentationWriterFmvController hostile = Body("m");
  // With four-byte GUIDs this count would need 2^32 bytes, which wraps to 0 in 32-bit arithmetic,
  // so a size check by plain multiplication would not catch it.
  hostile.countOverride = 0x40000000;
  FMVController* h = Make<FMVController>(8445);
  LoadBody(h, PresentationWriter_FmvController(hostile));
  EXPECT_EQ(h->speakers.count, 0);
}

// Message 153 replaces a screen's movie, mode and start value in one go. Each refused delivery is
// still answered as handled, so the test tells acceptance from refusal by the stored fields alone.
TEST_F(MovieControllerTest, TheScreenTakesItsStateOnlyFromThisMachineAndOnlyADataPath) {
  MovieScreenRuntime* s = Screen(8460, Body("m"));
  // Lays out the payload: the name from byte 0, the mode at 48 and the start value at 52. The zero
  // fill terminates the name, which therefore has to be shorter than 48 characters.
  auto state = [](const char* name, uint32_t mode) {
    std::vector<uint8_t> p(kMovieScreenStateBytes, 0);
    std::memcpy(p.data(), name, std::strlen(name));
    std::memcpy(p.data() + 48, &mode, 4);
    const float start = 3.0f;
    std::memcpy(p.data() + 52, &start, 4);
    return p;
  };
  // Takes the bytes by value, so the payload pointer stays valid for the length of the call.
  auto deliver = [&](std::vector<uint8_t> p, uint32_t sender) {
    NetMessage m{};
    m.type = 153;
    m.sender = sender;
    m.payload = p.data();
    m.payloadLength = uint16_t(p.size());
    EXPECT_TRUE(s->HandleMessage(&m));
  };
  deliver(state("clips\\one", 4), kNetMachineLocal);
  EXPECT_STREQ(String_Text(&s->movieName), "clips\\one");
  EXPECT_EQ(s->playMode, 4u);
  EXPECT_EQ(s->startValue, 3.0f);
  deliver(state("clips\\two", 5), 1);
  deliver(state("..\\..\\two", 5), kNetMachineLocal);
  // No byte is zero, so the name never ends. The mode field would read 0x61616161, and the mode
  // still being 4 afterwards shows that nothing of the payload was taken.
  std::vector<uint8_t> unterminated(kMovieScreenStateBytes, 'a');
  deliver(unterminated, kNetMachineLocal);
  EXPECT_STREQ(String_Text(&s->movieName), "clips\\one");
  EXPECT_EQ(s->playMode, 4u);
  // Message 5 sets the screen playing, after which even a well-formed local state is ignored.
  Tell(s, 5);
  deliver(state("clips\\three", 6), kNetMachineLocal);
  EXPECT_STREQ(String_Text(&s->movieName), "clips\\one") << "a playing screen keeps its movie";
}
