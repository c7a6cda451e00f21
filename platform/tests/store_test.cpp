// The store-platform stand-in's start state and controls, and the login
// name with its test override.
#include "platform/store.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "platform/sys.h"

TEST(PlatStoreTest, DownAndSignedOutUntilToldOtherwise) {
  PlatStore_ResetAll();
  char name[16] = "junk";
  EXPECT_FALSE(PlatStore_IsUp());
  EXPECT_FALSE(PlatStore_SignedIn());
  EXPECT_FALSE(PlatStore_PersonaName(name, sizeof name));
  EXPECT_STREQ(name, "");
  EXPECT_EQ(PlatStore_CurrentGameLanguage(), nullptr);
  PlatStore_ProcessData();
  EXPECT_EQ(PlatStore_ProcessDataCount(), 0u);
  PlatStore_SetUp(true);
  PlatStore_SetSignedIn(true, "A persona name longer than the buffer");
  PlatStore_SetGameLanguage("german");
  PlatStore_SetError(7);
  PlatStore_ProcessData();
  EXPECT_EQ(PlatStore_ProcessDataCount(), 1u);
  EXPECT_TRUE(PlatStore_PersonaName(name, sizeof name));
  EXPECT_EQ(std::strlen(name), sizeof name - 1);
  EXPECT_STREQ(PlatStore_CurrentGameLanguage(), "german");
  EXPECT_EQ(PlatStore_GetError(), 7u);
  EXPECT_EQ(PlatStore_GetError(), 0u);
  PlatStore_ResetAll();
}

TEST(PlatStoreTest, LoginNameOverrideAndCut) {
  char name[8];
  PlatSys_SetLoginNameOverride("someone-long");
  EXPECT_TRUE(PlatSys_LoginName(name, sizeof name));
  EXPECT_STREQ(name, "someone");
  PlatSys_SetLoginNameOverride("");
  EXPECT_FALSE(PlatSys_LoginName(name, sizeof name));
  EXPECT_FALSE(PlatSys_LoginName(name, 0));
  PlatSys_SetLoginNameOverride(nullptr);
}

namespace {

class RecordingAuth final : public PlatStore::AuthListener {
 public:
  explicit RecordingAuth(std::string* log, char tag) : log_(log), tag_(tag) {}
  void OnAuthSuccess() override { *log_ += tag_; *log_ += "+"; if (onSuccess) onSuccess(); }
  void OnAuthFailure(uint32_t) override { *log_ += tag_; *log_ += "-"; }
  void OnAuthLost() override { *log_ += tag_; *log_ += "~"; }
  void (*onSuccess)() = nullptr;

 private:
  std::string* log_;
  char tag_;
};

class PlatStoreWorldTest : public ::testing::Test {
 protected:
  void SetUp() override {
    PlatStore_ResetAll();
    PlatStore_SetWorld("17", "secret", "Wren", 9);
  }
  void TearDown() override { PlatStore_ResetAll(); }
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
  EXPECT_NE(PlatStore::GetError(), nullptr);
  PlatStore::InitOptions bad;
  bad.clientId = "17";
  bad.clientSecret = "guess";
  PlatStore::Init(bad);
  ASSERT_NE(PlatStore::GetError(), nullptr);
  EXPECT_EQ(std::string(PlatStore::GetError()->text).find("guess"), std::string::npos);
  EXPECT_FALSE(PlatStore_IsUp());
  Init();
  ASSERT_NE(PlatStore::User(), nullptr);
  bool offThread = true;
  std::thread t([&] { offThread = PlatStore::User() != nullptr; });
  t.join();
  EXPECT_FALSE(offThread);
  PlatStore_SetNullGetters(1u << 2);
  EXPECT_EQ(PlatStore::Friends(), nullptr);
  EXPECT_NE(PlatStore::Stats(), nullptr);
  PlatStore::Shutdown();
  EXPECT_EQ(PlatStore::Stats(), nullptr);
}

std::string g_log;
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
  EXPECT_FALSE(PlatStore::User()->SignedIn());
  PlatStore::ProcessData();
  EXPECT_EQ(g_log, "a+b+a~b~c~");
  EXPECT_FALSE(PlatStore::User()->SignedIn());

  // Delayed by two calls, then lost for good.
  g_log.clear();
  a.onSuccess = nullptr;
  PlatStore::ListenerRegistrar()->Unregister(PlatStore::kListenerAuth, &b);
  PlatStore::ListenerRegistrar()->Unregister(PlatStore::kListenerAuth, &late);
  PlatStore_SetResultDelay(2);
  PlatStore::User()->SignInClient(false);
  PlatStore::ProcessData();
  PlatStore::ProcessData();
  EXPECT_EQ(g_log, "");
  PlatStore::ProcessData();
  EXPECT_EQ(g_log, "a+");
  EXPECT_TRUE(PlatStore::User()->SignedIn());
  EXPECT_EQ(PlatStore::User()->GetUserId(), 9u);
  PlatStore_SetResultDelay(kPlatStoreNever);
  PlatStore::Stats()->RequestUserStatsAndAchievements(9);
  for (int i = 0; i < 10; ++i) PlatStore::ProcessData();
  EXPECT_EQ(g_log, "a+");
  PlatStore::Stats()->StoreStatsAndAchievements();  // never retrieved
  EXPECT_NE(PlatStore::GetError(), nullptr);
  PlatStore::ListenerRegistrar()->Unregister(PlatStore::kListenerAuth, &a);
}

TEST_F(PlatStoreWorldTest, SettingsFileGivesCredentialsAndIdentity) {
  PlatStore_ResetAll();
  const std::string path = ::testing::TempDir() + "store_settings.txt";
  FILE* f = std::fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  std::fputs("client_id=42\nclient_secret=abc\npersona=Moss\nuser_id=500\nsign_in=fail\n", f);
  std::fclose(f);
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
  EXPECT_STREQ(name, "Moss-3");
  PlatStore::User()->SignInClient(false);
  PlatStore::ProcessData();
  EXPECT_FALSE(PlatStore::User()->SignedIn());
  unsetenv("QUILLFEN_STORE_SETTINGS");
  unsetenv("QUILLFEN_INSTANCE");
  std::remove(path.c_str());
}

}  // namespace
