// Selection, creation and release of the online-service components.
#include "network/online/online_services.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/console.h"

#include "network/store/galaxy_platform.h"

namespace {

class OnlineServicesTest : public ::testing::Test {
 protected:
  void SetUp() override { Reset(); }
  void TearDown() override { Reset(); }
  static void Reset() {
    OnlineServices_Reset();
    Galaxy_State().initialised = false;
  }
  static uint32_t Existing() {
    uint32_t mask = 0;
    for (uint32_t i = 0; i < kOnlineInterfaceCount; ++i)
      if (OnlineServices_Current(static_cast<OnlineInterface>(i))) mask |= 1u << i;
    return mask;
  }
};

constexpr uint32_t kStage1 = 0x3F;   // platform .. upload
constexpr uint32_t kStage2 = 0x1C0;  // lobby backend, chat, configuration

TEST_F(OnlineServicesTest, SelectionTable) {
  struct Case {
    int32_t linkType;
    bool storeUp;
    int32_t pending;
    bool stage1Ok;
    uint32_t afterStage1;
    bool stage2Ok;
    uint32_t afterStage2;
  };
  const Case cases[] = {
      {0, true, 5, true, kStage1, true, kStage1 | kStage2},
      {1, true, 5, false, 0, false, 0},
      {2, true, 5, true, kStage1, true, kStage1 | kStage2},  // 2 becomes 0
      {3, true, 5, false, 0, false, 0},
      {4, true, 5, true, kStage1, false, kStage1},
      {0, false, 5, false, 0, false, 0},
      {2, false, 5, false, 0, false, 0},
      {4, false, 5, false, 0, false, 0},
      {1, true, 0, true, kStage1, true, kStage1 | kStage2},  // the request wins
      {0, true, 1, false, 0, false, 0},
      {0, true, 4, true, kStage1, false, kStage1},
  };
  for (const Case& c : cases) {
    Reset();
    Galaxy_State().initialised = c.storeUp;
    OnlineServices_PendingLinkType() = c.pending;
    EXPECT_EQ(OnlineServices_Select(c.linkType), c.stage1Ok) << c.linkType << " " << c.storeUp << " " << c.pending;
    EXPECT_EQ(Existing(), c.afterStage1) << c.linkType;
    EXPECT_EQ(OnlineServices_SelectedBackend(), c.stage1Ok ? kStoreBackendId : 0u);
    EXPECT_EQ(OnlineServices_Select(c.linkType), c.stage2Ok) << c.linkType;
    EXPECT_EQ(Existing(), c.afterStage2) << c.linkType;
    OnlineServices_Release();
    EXPECT_EQ(Existing(), 0u);
    EXPECT_EQ(OnlineServices_SelectedBackend(), 0u);
  }
}

TEST_F(OnlineServicesTest, StageTwoAndTheHeldBasicLink) {
  Galaxy_State().initialised = true;
  // A basic connection held (status up, type 4) makes a type 4 request
  // select nothing.
  OnlineLink_State().status = 2;
  OnlineLink_State().type = 4;
  EXPECT_FALSE(OnlineServices_Select(4));
  EXPECT_EQ(Existing(), 0u);
  OnlineLink_State() = OnlineLinkState();
  // Stage 2 is refused above level 0, and with a key other than the
  // selected one.
  ASSERT_TRUE(OnlineServices_Select(0));
  OnlineLink_State().level = 1;
  EXPECT_FALSE(OnlineServices_Select(0));
  EXPECT_EQ(Existing(), kStage1);
  OnlineLink_State().level = 0;
  Galaxy_State().initialised = false;
  EXPECT_FALSE(OnlineServices_Select(0));
  Galaxy_State().initialised = true;
  EXPECT_TRUE(OnlineServices_Select(2));
  EXPECT_EQ(Existing(), kStage1 | kStage2);
  EXPECT_TRUE(OnlineServices_Select(2));  // done before: true, nothing new
}

// A backend whose chat component cannot be made.
class Failing final : public RegistryFactory {
 public:
  RegistryObject* CloneFrom(const RegistryObject*) override { return nullptr; }
  RegistryObject* Create() override { return nullptr; }
};

TEST_F(OnlineServicesTest, RefusedFactoriesAndFailedCreation) {
  Failing failing;
  // A second factory under the store's key is refused; the first stays.
  RegistryFactory* before = Registry_FindFactory(FriendsServiceRegistry_Get(), kStoreBackendId);
  EXPECT_FALSE(Registry_Insert(FriendsServiceRegistry_Get(), nullptr, kStoreBackendId, &failing));
  EXPECT_EQ(Registry_FindFactory(FriendsServiceRegistry_Get(), kStoreBackendId), before);

  // Unknown key: nothing made; key 0 clears the slot.
  EXPECT_FALSE(OnlineServices_CreateComponent(kOnlineFriends, 0x1234));
  EXPECT_TRUE(OnlineServices_CreateComponent(kOnlineFriends, 0));
  EXPECT_EQ(Existing(), 0u);
  EXPECT_FALSE(OnlineServices_CreateComponent(kOnlineInterfaceCount, kStoreBackendId));

  // The store's user statistics aliased to a factory that makes nothing:
  // stage 1 fails with the others made and is not selected again until a
  // release, which leaves nothing behind.
  Registry* stats = UserStatsServiceRegistry_Get();
  ASSERT_TRUE(Registry_Insert(stats, nullptr, 0x51, &failing));
  ASSERT_TRUE(KeyAliasMap_Insert(&stats->aliases, kStoreBackendId, 0x51));
  Galaxy_State().initialised = true;
  EXPECT_FALSE(OnlineServices_Select(0));
  EXPECT_EQ(Existing(), kStage1 & ~(1u << kOnlineUserStats));
  EXPECT_EQ(OnlineServices_SelectedBackend(), 0u);
  FriendsService* friends = FriendsService_Get();
  KeyAliasMap_Clear(&stats->aliases);
  TreeMap_Remove(&stats->factories, 0x51);
  EXPECT_FALSE(OnlineServices_Select(0));  // stage 1 is done: the key differs
  OnlineServices_Release();
  EXPECT_EQ(Existing(), 0u);
  EXPECT_TRUE(OnlineServices_Select(0));
  EXPECT_EQ(Existing(), kStage1);
  EXPECT_NE(friends, nullptr);
}

TEST_F(OnlineServicesTest, StoreComponentsAnswers) {
  Galaxy_State().initialised = true;
  OnlineServices_ScoresPending() = true;
  ASSERT_TRUE(OnlineServices_Select(0));
  ASSERT_TRUE(OnlineServices_Select(0));
  EXPECT_FALSE(OnlineServices_ScoresPending());
  for (uint32_t i = 0; i < kOnlineInterfaceCount; ++i)
    EXPECT_EQ(OnlineServices_Current(static_cast<OnlineInterface>(i))->BackendId(), kStoreBackendId);
  FriendsService* f = FriendsService_Get();
  EXPECT_TRUE(f->OpenFriendsList());
  EXPECT_FALSE(f->IsFriend(1000) || f->IsBlocked(1000) || f->IsMuted(1000));
  EXPECT_FALSE(UserStatsService_Get()->IsSignedIn());  // no platform up
  EXPECT_EQ(UserStatsService_Get()->RequestUserStats(), 0u);
  OnlineConfigService* cfg = OnlineConfigService_Get();
  EXPECT_TRUE(cfg->Poll(1));
  EXPECT_FALSE(cfg->firstPending);
  EXPECT_TRUE(cfg->secondPending);
  EXPECT_TRUE(cfg->Finish());
  EXPECT_FALSE(cfg->secondPending || cfg->progressValid);
  EXPECT_EQ(NetTransportService_Get()->DefaultPort(), 3658);

  // A copy through the registry keeps its data and leaves the current
  // instance in place when it goes.
  RegistryObject* copy = cfg->Clone();
  ASSERT_NE(copy, nullptr);
  EXPECT_FALSE(static_cast<OnlineConfigService*>(copy)->secondPending);
  delete copy;
  EXPECT_EQ(OnlineConfigService_Get(), cfg);

  // The upload runs to its end through the store glue's run.
  static uint32_t s_player, s_polls, s_ends;
  s_player = s_polls = s_ends = 0;
  OnlineServices_UploadHooks().begin = [](uint32_t p) { s_player = p; };
  OnlineServices_UploadHooks().update = [] { return ++s_polls >= 2; };
  OnlineServices_UploadHooks().end = [] { ++s_ends; };
  LeaderboardUploadService* up = LeaderboardUploadService_Get();
  up->BeginUpload(7);
  EXPECT_EQ(s_player, 999u);  // no network game
  EXPECT_FALSE(up->PollUpload());
  EXPECT_TRUE(up->PollUpload());
  EXPECT_EQ(s_ends, 1u);
  up->CancelUpload();  // not running: nothing
  EXPECT_EQ(s_ends, 1u);
  up->BeginUpload(0);
  OnlineServices_Release();  // cancels the running upload
  EXPECT_EQ(s_ends, 2u);
  EXPECT_EQ(Existing(), 0u);
}

// What "Network.Netlink.API" prints, one entry a line.
std::vector<std::u16string> ApiLines() {
  std::vector<std::u16string> lines;
  Console_Execute(u"Network.Netlink.API", 0, 0, nullptr,
                  [](const char16_t* line, void* context) {
                    static_cast<std::vector<std::u16string>*>(context)->push_back(line);
                  },
                  kConsoleSourceProgram, &lines);
  return lines;
}

TEST_F(OnlineServicesTest, ApiCommandFollowsTheSelection) {
  Console_Init();
  OnlineServices_RegisterConsole();
  OnlineServices_RegisterConsole();  // once only
  const std::vector<std::u16string> none = {u"None"}, store = {u""};
  EXPECT_EQ(ApiLines(), none);
  Galaxy_State().initialised = true;
  ASSERT_TRUE(OnlineServices_Select(0));
  EXPECT_EQ(ApiLines(), store);
  OnlineServices_Release();
  EXPECT_EQ(ApiLines(), none);
  Console_Shutdown();
}

}  // namespace
