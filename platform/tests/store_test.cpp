// The store-platform stand-in's start state and controls, and the login
// name with its test override.
#include "platform/store.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <atomic>
#include <string>
#include <thread>

#include "platform/sys.h"

#include <sys/socket.h>
#include <sys/stat.h>
#include <netinet/in.h>
#include <unistd.h>

// Drives a simulated store through two surfaces: the flat PlatStore_ controls, which set up what
// the store will answer, and the PlatStore interfaces a game would call. Requests such as a
// sign-in or a lobby join are queued, and their results reach registered listeners during
// ProcessData, so the tests issue, pump and then check. The state is process-wide, which is why
// the fixtures reset it before and after each case. One fixture places a known user and
// credentials in the world and initialises with them; the other feeds Init from a settings file
// named by an environment variable.
TEST(PlatStoreTest, DownAndSignedOutUntilToldOtherwise) {
  PlatStore_ResetAll();
  char name[16] = "junk";
  EXPECT_FALSE(PlatStore_IsUp());
  EXPECT_FALSE(PlatStore_SignedIn());
  EXPECT_FALSE(PlatStore_PersonaName(name, sizeof name));
  EXPECT_STREQ(name, "");
  EXPECT_EQ(PlatStore_CurrentGameLanguage(), nullptr);
  // Pumping while the store is down is not counted: the count is still 0 here, and the same call
  // after SetUp(true) makes it 1.
  PlatStore_ProcessData();
  EXPECT_EQ(PlatStore_ProcessDataCount(), 0u);
  PlatStore_SetUp(true);
  PlatStore_SetSignedIn(true, "A persona name longer than the buffer");
  PlatStore_SetGameLanguage("german");
  PlatStore_SetError(7);
  PlatStore_ProcessData();
  EXPECT_EQ(PlatStore_ProcessDataCount(), 1u);
  EXPECT_TRUE(PlatStore_PersonaName(name, sizeof name));
  // A name that does not fit is cut and still counts as success: the 16-byte buffer ends up with
  // 15 characters and a terminator.
  EXPECT_EQ(std::strlen(name), sizeof name - 1);
  EXPECT_STREQ(PlatStore_CurrentGameLanguage(), "german");
  // Reading the error also clears it, so the first call gives 7 and the second gives 0.
  EXPECT_EQ(PlatStore_GetError(), 7u);
  EXPECT_EQ(PlatStore_GetError(), 0u);
  PlatStore_ResetAll();
}

TEST(PlatStoreTest, LoginNameOverrideAndCut) {
  char name[8];
  PlatSys_SetLoginNameOverride("someone-long");
  EXPECT_TRUE(PlatSys_LoginName(name, sizeof name));
  // Eight bytes hold seven characters and the terminator, so "someone-long" is cut to "someone"
  // and the call still returns true.
  EXPECT_STREQ(name, "someone");
  PlatSys_SetLoginNameOverride("");
  EXPECT_FALSE(PlatSys_LoginName(name, sizeof name));
  EXPECT_FALSE(PlatSys_LoginName(name, 0));
  PlatSys_SetLoginNameOverride(nullptr);
}

namespace {

// Appends its tag and one mark per event ('+' success, '-' failure, '~' lost) to a log that
// several listeners share, so a single string shows who was called and in what order. "a+b+" means
// a and then b heard a success. The log is borrowed and must outlive the listener.
class RecordingAuth final : public PlatStore::AuthListener {
 public:
  explicit RecordingAuth(std::string* log, char tag) : log_(log), tag_(tag) {}
  void OnAuthSuccess() override { *log_ += tag_; *log_ += "+"; if (onSuccess) onSuccess(); }
  void OnAuthFailure(uint32_t) override { *log_ += tag_; *log_ += "-"; }
  void OnAuthLost() override { *log_ += tag_; *log_ += "~"; }
  // A plain function pointer, so the lambdas assigned to it cannot capture; they reach their
  // target through g_late. It runs after the mark is logged, so whatever it changes in the
  // registrar comes after this listener's own entry.
  void (*onSuccess)() = nullptr;

 private:
  std::string* log_;
  char tag_;
};

class PlatStoreWorldTest : public ::testing::Test {
 protected:
  void SetUp() override {
    PlatStore_ResetAll();
    // These credentials have to match the ones Init() passes below, and 9 is the user id the later
    // tests expect as owner, sender and board user. The reset comes first because it would
    // otherwise wipe this world.
    PlatStore_SetWorld("17", "secret", "Wren", 9);
  }
  void TearDown() override { PlatStore_ResetAll(); }
  // The assertion here ends this helper and not the calling test, so a test goes on after a failed
  // Init unless it checks for itself.
  void Init() {
    PlatStore::InitOptions o;
    o.clientId = "17";
    o.clientSecret = "secret";
    o.configPath = ".";
    PlatStore::Init(o);
    ASSERT_EQ(PlatStore::GetError(), nullptr);
  }
};

TEST_F(PlatStoreWorldTest, CallsFailBeforeInitAndOffTheInitialisingThread) {
  EXPECT_EQ(PlatStore::User(), nullptr);
  EXPECT_EQ(PlatStore::ListenerRegistrar(), nullptr);
  // The refused getters above leave an error behind, so a null interface can be told apart by
  // asking GetError next.
  EXPECT_NE(PlatStore::GetError(), nullptr);
  PlatStore::InitOptions bad;
  bad.clientId = "17";
  bad.clientSecret = "guess";
  PlatStore::Init(bad);
  ASSERT_NE(PlatStore::GetError(), nullptr);
  // The error text must not repeat the secret that was passed in, since such text tends to end up
  // in logs.
  EXPECT_EQ(std::string(PlatStore::GetError()->text).find("guess"), std::string::npos);
  EXPECT_FALSE(PlatStore_IsUp());
  Init();
  ASSERT_NE(PlatStore::User(), nullptr);
  // Starts as true so that the check below passes only if the thread really ran and got null. The
  // join makes the plain bool readable here.
  bool offThread = true;
  std::thread t([&] { offThread = PlatStore::User() != nullptr; });
  t.join();
  EXPECT_FALSE(offThread);
  // The argument is a bit mask: bit 2 makes Friends() return null while Stats(), whose bit is
  // clear, still answers.
  PlatStore_SetNullGetters(1u << 2);
  EXPECT_EQ(PlatStore::Friends(), nullptr);
  EXPECT_NE(PlatStore::Stats(), nullptr);
  PlatStore::Shutdown();
  EXPECT_EQ(PlatStore::Stats(), nullptr);
}

// A call from another thread (the loader's, say) is refused with that
// thread's own error and touches nothing the owning thread uses: the owner's
// calls meanwhile keep their outcome. (The thread checker reports the two
// threads writing one error otherwise.)
TEST_F(PlatStoreWorldTest, ACallOffTheOwningThreadLeavesTheOwnersErrorAlone) {
  Init();
  std::atomic<bool> stop{false};
  uint32_t offCode = 0;
  std::thread t([&] {
    // The body runs before stop is tested, so at least one refused call happens even if the owner
    // finishes its 2000 rounds before this thread is scheduled. offCode can be a plain integer
    // because it is read after the join.
    do {
      if (PlatStore::User() == nullptr && PlatStore::GetError()) offCode = PlatStore::GetError()->code;
    } while (!stop.load());
  });
  bool ownerFailed = false;
  for (int i = 0; i < 2000; ++i) {
    // Failures are gathered with |= so that one bad round among the 2000 is kept until the check
    // after the join.
    ownerFailed |= PlatStore::User() == nullptr;
    ownerFailed |= PlatStore::GetError() != nullptr;
  }
  stop.store(true);
  t.join();
  EXPECT_FALSE(ownerFailed) << "the owner's calls kept their outcome";
  EXPECT_EQ(offCode, 2u) << "the other thread is told why";
  // Before Init (or after Shutdown) a call from any thread is refused as
  // not initialised.
  PlatStore::Shutdown();
  uint32_t downCode = 0;
  // Joined in the same statement, so writing to a local by reference is sound. The code is 1 here,
  // while the same call from a wrong thread on a running store gave 2.
  std::thread([&] {
    if (PlatStore::User() == nullptr && PlatStore::GetError()) downCode = PlatStore::GetError()->code;
  }).join();
  EXPECT_EQ(downCode, 1u);
}

std::string g_log;
// Names the listener that a's callback registers or unregisters. It is read when the callback
// runs, so pointing it elsewhere before ProcessData changes the target.
RecordingAuth* g_late = nullptr;

TEST_F(PlatStoreWorldTest, ResultsArriveInOrderOnlyInsideProcessData) {
  Init();
  g_log.clear();
  RecordingAuth a(&g_log, 'a'), b(&g_log, 'b'), late(&g_log, 'c');
  g_late = &late;
  // a registers c during its callback: c hears only the next result.
  a.onSuccess = [] { PlatStore::ListenerRegistrar()->Register(PlatStore::kListenerAuth, g_late); };
  PlatStore::ListenerRegistrar()->Register(PlatStore::kListenerAuth, &a);
  PlatStore::ListenerRegistrar()->Register(PlatStore::kListenerAuth, &b);
  PlatStore::ListenerRegistrar()->Register(PlatStore::kListenerAuth, &b);  // once only
  PlatStore::User()->SignInClient(false);
  PlatStore_InjectAuthLost();
  EXPECT_EQ(g_log, "");
  // The sign-in state changes when the result is delivered, not when it is requested, so the user
  // is still signed out here.
  EXPECT_FALSE(PlatStore::User()->SignedIn());
  PlatStore::ProcessData();
  // The success goes to a and b, giving "a+b+"; the queued loss then goes to a, b and the newly
  // added c, giving "a~b~c~". b was registered twice but appears once per result. The loss came
  // last, so the user ends signed out.
  EXPECT_EQ(g_log, "a+b+a~b~c~");
  EXPECT_FALSE(PlatStore::User()->SignedIn());

  // a takes b out during its callback: b hears nothing of that result.
  g_log.clear();
  a.onSuccess = [] { PlatStore::ListenerRegistrar()->Unregister(PlatStore::kListenerAuth, g_late); };
  // Removing and registering again moves a listener to the end: a, b, c becomes b, c, a, and doing
  // the same for b gives c, a, b. The callback must sit before b in that order, or b would already
  // have been called when it is removed.
  PlatStore::ListenerRegistrar()->Unregister(PlatStore::kListenerAuth, &a);
  PlatStore::ListenerRegistrar()->Register(PlatStore::kListenerAuth, &a);  // now after b and c
  PlatStore::ListenerRegistrar()->Unregister(PlatStore::kListenerAuth, &b);
  PlatStore::ListenerRegistrar()->Register(PlatStore::kListenerAuth, &b);  // c, a, b
  g_late = &b;
  PlatStore::User()->SignInClient(false);
  PlatStore::ProcessData();
  EXPECT_EQ(g_log, "c+a+");
  g_late = &late;
  PlatStore::ListenerRegistrar()->Register(PlatStore::kListenerAuth, &b);

  // Delayed by two calls, then lost for good.
  g_log.clear();
  a.onSuccess = nullptr;
  PlatStore::ListenerRegistrar()->Unregister(PlatStore::kListenerAuth, &b);
  PlatStore::ListenerRegistrar()->Unregister(PlatStore::kListenerAuth, &late);
  // With a delay of 2 the first two ProcessData calls deliver nothing and the third brings the
  // result.
  PlatStore_SetResultDelay(2);
  PlatStore::User()->SignInClient(false);
  PlatStore::ProcessData();
  PlatStore::ProcessData();
  EXPECT_EQ(g_log, "");
  PlatStore::ProcessData();
  EXPECT_EQ(g_log, "a+");
  EXPECT_TRUE(PlatStore::User()->SignedIn());
  EXPECT_EQ(PlatStore::User()->GetUserId(), 9u);
  // A request made under this setting gets no answer however often the store is pumped, so the
  // statistics stay unretrieved and storing them has to report an error.
  PlatStore_SetResultDelay(kPlatStoreNever);
  PlatStore::Stats()->RequestUserStatsAndAchievements(9);
  for (int i = 0; i < 10; ++i) PlatStore::ProcessData();
  EXPECT_EQ(g_log, "a+");
  PlatStore::Stats()->StoreStatsAndAchievements();  // never retrieved
  EXPECT_NE(PlatStore::GetError(), nullptr);
  // The listeners are locals and the registrar is given their addresses, so the last one
  // registered is taken out before they go out of scope; b and late were removed above.
  PlatStore::ListenerRegistrar()->Unregister(PlatStore::kListenerAuth, &a);
}

TEST_F(PlatStoreWorldTest, SettingsFileGivesCredentialsAndIdentity) {
  // Drops the world the fixture set up, so the credentials and identity can come from the file
  // alone.
  PlatStore_ResetAll();
  const std::string path = ::testing::TempDir() + "store_settings.txt";
  FILE* f = std::fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  std::fputs("client_id=42\nclient_secret=abc\npersona=Moss\nuser_id=500\nsign_in=fail\n", f);
  std::fclose(f);
  // The run's own settings and instance come back afterwards.
  const char* oldSettings = std::getenv("QUILLFEN_STORE_SETTINGS");
  const char* oldInstance = std::getenv("QUILLFEN_INSTANCE");
  // The text is copied because a later setenv may invalidate what getenv returned. The separate
  // flags keep a variable that was unset apart from one that was set but empty.
  const std::string keptSettings = oldSettings ? oldSettings : "", keptInstance = oldInstance ? oldInstance : "";
  const bool hadSettings = oldSettings != nullptr, hadInstance = oldInstance != nullptr;
  setenv("QUILLFEN_STORE_SETTINGS", path.c_str(), 1);
  setenv("QUILLFEN_INSTANCE", "3", 1);
  char id[8], secret[8];
  EXPECT_TRUE(PlatStore_ReadCredentials(id, sizeof id, secret, sizeof secret));
  EXPECT_STREQ(id, "42");
  EXPECT_STREQ(secret, "abc");
  PlatStore::InitOptions o;
  o.clientId = id;
  o.clientSecret = secret;
  PlatStore::Init(o);
  EXPECT_EQ(PlatStore::GetError(), nullptr);
  char name[16];
  PlatStore::Friends()->GetPersonaName(name, sizeof name);
  // The persona in the file is "Moss" and the instance is "3"; the two are joined with a dash, so
  // several instances sharing one file show different names.
  EXPECT_STREQ(name, "Moss-3");
  PlatStore::User()->SignInClient(false);
  PlatStore::ProcessData();
  EXPECT_FALSE(PlatStore::User()->SignedIn());
  if (hadSettings) setenv("QUILLFEN_STORE_SETTINGS", keptSettings.c_str(), 1);
  else unsetenv("QUILLFEN_STORE_SETTINGS");
  if (hadInstance) setenv("QUILLFEN_INSTANCE", keptInstance.c_str(), 1);
  else unsetenv("QUILLFEN_INSTANCE");
  std::remove(path.c_str());
}

}  // namespace

namespace {

// One object listens for three kinds of lobby result and writes them into one log, so the order
// between kinds can be checked as well. Result 0 is success; the ids are kept for the calls that
// follow.
class LobbyLog final : public PlatStore::LobbyCreatedListener,
                       public PlatStore::LobbyEnteredListener,
                       public PlatStore::LobbyListListener {
 public:
  void OnLobbyCreated(uint64_t id, uint32_t result) override { log += "created " + std::to_string(result) + ";"; created = id; }
  void OnLobbyEntered(uint64_t id, uint32_t result) override {
    log += "entered " + std::to_string(result) + ";";
    entered = id;
  }
  void OnLobbyList(uint32_t count, bool) override { log += "list " + std::to_string(count) + ";"; }
  std::string log;
  uint64_t created = 0, entered = 0;
};

TEST_F(PlatStoreWorldTest, LobbiesPacketsAndBoards) {
  Init();
  PlatStore::User()->SignInClient(false);
  PlatStore::ProcessData();
  LobbyLog log;
  PlatStore::IListenerRegistrar* reg = PlatStore::ListenerRegistrar();
  // The object has three listener bases at different addresses, so the cast picks the one that
  // belongs to the kind being registered.
  reg->Register(PlatStore::kListenerLobbyCreated, static_cast<PlatStore::LobbyCreatedListener*>(&log));
  reg->Register(PlatStore::kListenerLobbyEntered, static_cast<PlatStore::LobbyEnteredListener*>(&log));
  reg->Register(PlatStore::kListenerLobbyList, static_cast<PlatStore::LobbyListListener*>(&log));
  PlatStore::IMatchmaking* mm = PlatStore::Matchmaking();
  ASSERT_NE(mm, nullptr);

  // Others' lobbies: one full, one with a level of 3, one not joinable.
  const uint64_t full = PlatStore_AddLobby(50, 1, true);
  const uint64_t open = PlatStore_AddLobby(51, 4, true);
  PlatStore_AddLobby(52, 4, false);
  PlatStore_SetLobbyDataOf(open, "level", "3");
  // Keeps lobbies whose level is above 2, so the one with level 3 passes. The other two drop out,
  // which leaves a list of one; asking for index 1 then gives 0.
  mm->AddRequestLobbyListNumericalFilter("level", 2, 2);  // greater
  mm->RequestLobbyList(false);
  PlatStore::ProcessData();
  EXPECT_EQ(log.log, "list 1;");
  EXPECT_EQ(mm->GetLobbyByIndex(0), open);
  EXPECT_EQ(mm->GetLobbyByIndex(1), 0u);

  log.log.clear();
  mm->JoinLobby(full);
  mm->JoinLobby(open);
  PlatStore::ProcessData();
  // The refused join is answered through the listener too, with result 1, and the answers keep the
  // order of the requests.
  EXPECT_EQ(log.log, "entered 1;entered 0;");
  EXPECT_EQ(mm->GetNumLobbyMembers(open), 2u);
  EXPECT_EQ(mm->GetLobbyMemberByIndex(open, 1), 9u);
  EXPECT_FALSE(mm->SetLobbyData(open, "level", "4"));  // not the owner
  char text[4];
  mm->GetLobbyData(open, "level", text, sizeof text);
  EXPECT_STREQ(text, "3");
  // Leaving takes effect at once, with no ProcessData in between: the count falls from 2 to 1, the
  // owner.
  mm->LeaveLobby(open);
  EXPECT_EQ(mm->GetNumLobbyMembers(open), 1u);

  log.log.clear();
  mm->CreateLobby(0, 4, true, 4);
  PlatStore::ProcessData();
  // One creation yields two results, created and then entered, because the creator joins its own
  // lobby and becomes its owner.
  EXPECT_EQ(log.log, "created 0;entered 0;");
  EXPECT_EQ(mm->GetLobbyOwner(log.created), 9u);
  EXPECT_TRUE(mm->SetLobbyData(log.created, "name", "Wren's"));

  // Packets: to oneself through the queue, to others into the world.
  PlatStore::INetworking* net = PlatStore::Networking();
  const uint8_t bytes[3] = {1, 2, 3};
  EXPECT_TRUE(net->SendP2PPacket(9, bytes, 3, 1, 0));
  EXPECT_TRUE(net->SendP2PPacket(50, bytes, 2, 0, 0));
  // The array has just 3 bytes, so the size must be refused before anything is read from it.
  EXPECT_FALSE(net->SendP2PPacket(50, bytes, PlatStore::kPacketBytes + 1, 0, 0));
  PlatStore_InjectPacket(51, bytes + 1, 2);
  uint8_t in[2];
  uint32_t size = 0;
  uint64_t from = 0;
  // Two packets wait in order: the user's own of 3 bytes, then the injected one from 51 holding
  // {2, 3}. A successful read removes the front packet; the failed read with 2 bytes of room
  // leaves it there for the larger buffer.
  ASSERT_TRUE(net->IsP2PPacketAvailable(&size, 0));
  EXPECT_EQ(size, 3u);
  EXPECT_FALSE(net->ReadP2PPacket(in, sizeof in, &size, &from, 0));  // too small: kept
  uint8_t big[8];
  EXPECT_TRUE(net->ReadP2PPacket(big, sizeof big, &size, &from, 0));
  EXPECT_EQ(from, 9u);
  EXPECT_TRUE(net->ReadP2PPacket(in, sizeof in, &size, &from, 0));
  EXPECT_EQ(from, 51u);
  EXPECT_EQ(in[1], 3);
  uint64_t to = 0;
  // The packet to 50 is the first one taken out, with its 2 bytes; the one the user sent to itself
  // went to the receiving queue instead.
  EXPECT_TRUE(PlatStore_TakeSentPacket(&to, big, sizeof big, &size));
  EXPECT_EQ(to, 50u);
  EXPECT_EQ(size, 2u);
  EXPECT_EQ(net->GetPingWith(50), -1);

  // Boards: ranks by score, the user's own entry kept at its best.
  PlatStore::IStats* stats = PlatStore::Stats();
  PlatStore_AddBoardEntry("kills", 50, 10);
  PlatStore_AddBoardEntry("kills", 51, 30);
  stats->FindOrCreateLeaderboard("kills");
  stats->SetLeaderboardScore("kills", 20, false);
  stats->SetLeaderboardScore("kills", 5, false);
  // The board now holds 51 with 30, user 9 with 20 and 50 with 10; the later score of 5 did not
  // replace 20. Indexes start at 0 and ranks at 1, so index 1 is rank 2. The range 0 to 9 may
  // exceed the entries, and index 3 is past the end.
  stats->RequestLeaderboardEntriesGlobal("kills", 0, 9);
  uint32_t rank = 0;
  int32_t score = 0;
  uint64_t user = 0;
  ASSERT_TRUE(stats->GetRequestedLeaderboardEntry(1, &rank, &score, &user));
  EXPECT_EQ(rank, 2u);
  EXPECT_EQ(score, 20);
  EXPECT_EQ(user, 9u);
  EXPECT_FALSE(stats->GetRequestedLeaderboardEntry(3, &rank, &score, &user));

  // Details ride with a score; a request for listed users keeps rank order.
  const uint8_t details[5] = {9, 8, 7, 6, 5};
  // 40 beats the kept 20, so the board becomes 40, 30, 10 and user 9 moves to rank 1. The request
  // below lists 50 first, yet 9 comes back at index 0.
  stats->SetLeaderboardScoreWithDetails("kills", 40, details, sizeof details, false);
  const uint64_t users[2] = {50, 9};
  stats->RequestLeaderboardEntriesForUsers("kills", users, 2);
  uint8_t got[8] = {};
  uint32_t gotSize = 0;
  // Four bytes cannot hold the five bytes of details, so the call fails; the entry stays available
  // and the retry with 8 bytes succeeds.
  EXPECT_FALSE(stats->GetRequestedLeaderboardEntryWithDetails(0, &rank, &score, got, 4, &gotSize, &user));
  ASSERT_TRUE(stats->GetRequestedLeaderboardEntryWithDetails(0, &rank, &score, got, sizeof got, &gotSize, &user));
  EXPECT_EQ(user, 9u);
  EXPECT_EQ(rank, 1u);
  EXPECT_EQ(gotSize, 5u);
  EXPECT_EQ(got[4], 5);
  ASSERT_TRUE(stats->GetRequestedLeaderboardEntryWithDetails(1, &rank, &score, got, sizeof got, &gotSize, &user));
  EXPECT_EQ(user, 50u);
  EXPECT_EQ(gotSize, 0u);
  EXPECT_FALSE(stats->GetRequestedLeaderboardEntryWithDetails(2, &rank, &score, got, sizeof got, &gotSize, &user));
  // The details pointer is null, so the excessive length has to be refused before the pointer is
  // used.
  stats->SetLeaderboardScoreWithDetails("kills", 41, nullptr, PlatStore::kBoardDetailBytes + 1, true);
  EXPECT_NE(PlatStore::GetError(), nullptr);

  // What the user shows others: rich presence and the invite overlay.
  PlatStore::IFriends* friends = PlatStore::Friends();
  EXPECT_TRUE(friends->SetRichPresence("connect", "+connect_77"));
  EXPECT_FALSE(friends->SetRichPresence("", "x"));
  friends->ShowOverlayInviteDialog("+connect_78");
  // Exactly fits "+connect_77": 11 characters and the terminator. With a size of 4 the invite text
  // below is cut to 3 characters.
  char presence[12];
  PlatStore_RichPresence("connect", presence, sizeof presence);
  EXPECT_STREQ(presence, "+connect_77");
  PlatStore_LastInvite(presence, 4);
  EXPECT_STREQ(presence, "+co");

  PlatStore_DefineAchievement("ACH_FIRST", "First Blood", "Win a fight");
  char shown[6];
  stats->GetAchievementDisplayName("ACH_FIRST", shown, sizeof shown);
  EXPECT_STREQ(shown, "First");
  // An unknown achievement writes an empty string, so the "First" left by the previous call does
  // not remain in the buffer.
  stats->GetAchievementDescription("ACH_NONE", shown, sizeof shown);
  EXPECT_STREQ(shown, "");

  // Shutdown takes the user out of its lobbies.
  const uint64_t mine = log.created;
  // The world outlives Shutdown: bringing the store up again shows the user's own lobby with no
  // members and the other one still with its owner. The id was copied out of the log beforehand.
  PlatStore::Shutdown();
  PlatStore_SetUp(true);
  EXPECT_EQ(PlatStore::Matchmaking()->GetNumLobbyMembers(mine), 0u);
  EXPECT_EQ(PlatStore::Matchmaking()->GetNumLobbyMembers(open), 1u);
}

// The run's own settings file name comes back after each case.
class StoreSettingsFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    PlatStore_ResetAll();
    const char* old = std::getenv("QUILLFEN_STORE_SETTINGS");
    had_ = old != nullptr;
    kept_ = old ? old : "";
    const char* inst = std::getenv("QUILLFEN_INSTANCE");
    hadInstance_ = inst != nullptr;
    keptInstance_ = inst ? inst : "";
    // An instance name would add a suffix to the persona, and a case below compares the persona
    // exactly.
    unsetenv("QUILLFEN_INSTANCE");
    // The process id keeps test processes running side by side out of each other's folder.
    dir_ = ::testing::TempDir() + "store_settings_" + std::to_string(getpid());
    mkdir(dir_.c_str(), 0700);
  }
  void TearDown() override {
    if (had_) setenv("QUILLFEN_STORE_SETTINGS", kept_.c_str(), 1);
    else unsetenv("QUILLFEN_STORE_SETTINGS");
    if (hadInstance_) setenv("QUILLFEN_INSTANCE", keptInstance_.c_str(), 1);
    PlatStore_ResetAll();
    // The contents go first because a folder that is not empty cannot be removed. A case that
    // creates another name in dir_ has to add it here.
    std::remove((dir_ + "/folder").c_str());
    std::remove((dir_ + "/fifo").c_str());
    std::remove((dir_ + "/settings.txt").c_str());
    std::remove(dir_.c_str());
  }
  // Uses one fixed path, so a second call replaces the first file. The bytes are written as given,
  // line endings included.
  std::string Write(const std::string& text) {
    const std::string path = dir_ + "/settings.txt";
    FILE* f = std::fopen(path.c_str(), "wb");
    if (f) {
      std::fwrite(text.data(), 1, text.size(), f);
      std::fclose(f);
    }
    return path;
  }
  // Init with the file's own credentials; the error's text, "" when up.
  std::string InitWith(const std::string& path) {
    setenv("QUILLFEN_STORE_SETTINGS", path.c_str(), 1);
    char id[32], secret[32];
    PlatStore_ReadCredentials(id, sizeof id, secret, sizeof secret);
    PlatStore::InitOptions o;
    o.clientId = id;
    o.clientSecret = secret;
    PlatStore::Init(o);
    const PlatStore::Error* e = PlatStore::GetError();
    return e ? std::to_string(e->code) + " " + e->text : "";
  }
  std::string dir_, kept_, keptInstance_;
  bool had_ = false, hadInstance_ = false;
};

// A named file the store cannot use names itself and its reason, apart
// from the run without a store; so does a hub that does not answer.
TEST_F(StoreSettingsFileTest, UnusableFileOrHubIsNamedWithItsReason) {
  mkdir((dir_ + "/folder").c_str(), 0700);
  // Opening a fifo for reading normally waits for a writer, so the kind of file has to be found
  // out without such a wait, or this case would hang.
  mkfifo((dir_ + "/fifo").c_str(), 0600);
  // A port nothing listens on: bound, then let go.
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof a;
  ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
  // The address was bound with port 0, which lets the system choose a free port; this reads back
  // which one it chose.
  ASSERT_EQ(getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len), 0);
  const uint32_t port = ntohs(a.sin_port);
  close(fd);
  // This file is itself valid, so the failure comes from the hub and carries code 12, not the 13
  // of an unusable file. Adding "/x" to its path treats a regular file as a folder, which gives
  // the "Not a directory" reason.
  const std::string hubFile = Write("client_id=1\nclient_secret=s\nhub=" + std::to_string(port) + "\n");
  struct Case {
    std::string path, error;
  } cases[] = {
      {dir_ + "/folder", "13 the store settings file " + dir_ + "/folder is a folder"},
      {dir_ + "/fifo", "13 the store settings file " + dir_ + "/fifo is not a regular file"},
      {dir_ + "/absent", "13 the store settings file " + dir_ + "/absent cannot be opened (No such file or directory)"},
      {hubFile + "/x", "13 the store settings file " + hubFile + "/x cannot be opened (Not a directory)"},
      {hubFile, "12 the store hub on 127.0.0.1:" + std::to_string(port) + " is not reachable (Connection refused)"},
  };
  for (const Case& c : cases) {
    // Each case starts from a clean store, so an error or state left by the one before cannot
    // satisfy the check.
    PlatStore_ResetAll();
    EXPECT_EQ(InitWith(c.path), c.error) << c.path;
    EXPECT_FALSE(PlatStore_IsUp()) << c.path;
  }
  PlatStore_ResetAll();
  unsetenv("QUILLFEN_STORE_SETTINGS");
  PlatStore::Init(PlatStore::InitOptions{});
  ASSERT_NE(PlatStore::GetError(), nullptr);
  // With no settings file named and default options the code is 10, distinct from 12 and 13 above.
  EXPECT_EQ(PlatStore::GetError()->code, 10u);
}

// A line is one setting however long it is: a long persona name whose
// tail reads "sign_in=fail" is the persona name, and the sign-in holds.
TEST_F(StoreSettingsFileTest, LongLineIsReadWhole) {
  // 612 characters in all, 600 of padding and 12 of tail. A reader with a smaller fixed buffer
  // could take the tail for a line of its own and make the sign-in fail.
  const std::string persona = std::string(600, 'p') + "sign_in=fail";
  // The persona line ends in "\r\n" and the name is compared exactly, so the carriage return must
  // not become part of it.
  EXPECT_EQ(InitWith(Write("client_id=1\nclient_secret=s\npersona=" + persona + "\r\nuser_id=7\n")), "");
  char name[1024];
  PlatStore::Friends()->GetPersonaName(name, sizeof name);
  EXPECT_EQ(std::string(name), persona);
  PlatStore::User()->SignInClient(false);
  PlatStore::ProcessData();
  EXPECT_TRUE(PlatStore::User()->SignedIn());
}

}  // namespace

