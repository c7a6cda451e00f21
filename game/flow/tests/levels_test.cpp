#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "foundation/text/name_hash.h"
#include "game/flow/flow_placeholders.h"
#include "game/flow/game_flow.h"
#include "game/flow/game_state.h"
#include "game/flow/levels/current_level.h"
#include "game/flow/levels/game_type.h"
#include "game/flow/profile/profile.h"
#include "game/flow/tests/flow_test_support.h"
#include "resources/async_loader.h"

class LevelsTest : public GameFlowTestBase {
 protected:
  static std::vector<std::string> Queue() {
    std::vector<std::string> out;
    for (uint32_t i = 0; i < Loader_QueueCount(); ++i) out.emplace_back(Loader_Request(i)->path);
    return out;
  }
};

TEST_F(LevelsTest, CurrentLevelPathsAndId) {
  Level_SetCurrent("Envs/Village/Village.pc");
  EXPECT_EQ(Level_CurrentId(), NameHash_Compute("Village"));
  EXPECT_EQ(Level_CurrentId(), LevelId_FromPath("ENVS\\VILLAGE\\village.PC"));
  EXPECT_STREQ(Level_BriefingPath(), "Envs/Village\\Village.brf");
  EXPECT_STREQ(Level_MapPath(), "\\hud\\LevelMaps\\Village.tga");
  EXPECT_STREQ(Level_BriefingScreenPath(), "\\hud\\briefing_screens\\Village_brief.tga");
  EXPECT_EQ(Level_MapHash(), NameHash_Compute("\\hud\\LevelMaps\\Village"));
  EXPECT_EQ(Level_BriefingScreenHash(), NameHash_Compute("\\hud\\briefing_screens\\Village_brief"));
  EXPECT_EQ(LevelId_FromPath(""), 0u);
  EXPECT_EQ(LevelId_FromPath(nullptr), 0u);
  // Not in the campaign list: the profile's current levels stay.
  EXPECT_EQ(Profile_CurrentLevelId(false), 0u);
  EXPECT_EQ(Profile_CurrentLevelId(true), 0u);

  // A path over 95 characters is cut to 95 in every derived buffer.
  const std::string longPath = "Envs/" + std::string(120, 'a') + ".pc";
  Level_SetCurrent(longPath.c_str());
  EXPECT_EQ(std::strlen(Level_CurrentPath()), 95u);
  EXPECT_LE(std::strlen(Level_BriefingScreenPath()), 95u);
  EXPECT_LE(std::strlen(Level_BriefingPath()), 95u);
}

TEST_F(LevelsTest, SetCurrentAppliesTheFlagsOfTheTypeNotedOnEntry) {
  GameType_Set(3);
  GameType_ApplyFlags(5);  // stale adversarial flag
  Level_SetCurrent("Envs/X/X.pc");
  EXPECT_FALSE(GameType_IsAdversarial());
  EXPECT_FALSE(GameType_IsCompetitiveCoop());
  // Without a descriptor the game type stays and the flags follow it.
  GameType_Set(6);
  GameType_UpdateFromLevel(true);
  EXPECT_EQ(GameType_Current(), 6u);
  EXPECT_TRUE(GameType_IsAdversarial());
}

TEST_F(LevelsTest, StreamingCompanionPaths) {
  struct Case {
    std::string in, out;
  };
  const std::vector<Case> cases = {
      {"Envs/Village/Village.pc", "Envs/Village/Village.ts"},
      {"Envs/Village/Village", "Envs/Village/Village.ts"},
      {"Envs/a.b/Level.x.pc", "Envs/a.b/Level.x.ts"},
      {"", ".ts"},
  };
  char out[kLevelPathSize];
  for (const Case& c : cases) {
    LevelPath_StreamingCompanion(c.in.c_str(), out, sizeof(out));
    EXPECT_EQ(std::string(out), c.out) << c.in;
  }
  const std::string longPath(95, 'x');
  LevelPath_StreamingCompanion(longPath.c_str(), out, sizeof(out));
  EXPECT_LE(std::strlen(out), 95u);
  EXPECT_EQ(std::string(out, 92), std::string(92, 'x'));
  std::string longer(130, 'y');
  longer += ".pc";
  LevelPath_StreamingCompanion(longer.c_str(), out, sizeof(out));
  EXPECT_EQ(std::strlen(out), 95u);
}

TEST_F(LevelsTest, LoadListsBySortOfGame) {
  Level_SetCurrent("Envs/Farm/Farm.pc");
  LoadList_Build();
  EXPECT_EQ(Queue(), (std::vector<std::string>{"GUIMenu\\in_game.gui", "GUIMenu\\Options.gui", "GUIMenu\\global.gui",
                                               "Envs/Farm/Farm.pc", "Envs/Farm/Farm.ts"}));
  EXPECT_FALSE(Loader_ReadyToContinue());  // the loadout page holds the loader
  EXPECT_EQ(GameFlow_Vars().waitForClientReady, 0);
  Loader_Cancel();

  Benchmark_SetRunning(true);
  LoadList_Build();
  EXPECT_EQ(Queue(), (std::vector<std::string>{"Envs/Farm/Farm.pc", "Envs/Farm/Farm.ts"}));
  EXPECT_TRUE(Loader_ReadyToContinue());
  Loader_Cancel();
  Benchmark_SetRunning(false);

  GameType_SetSinglePlayer(false);
  GameType_ApplyFlags(4);
  LoadList_Build();
  EXPECT_EQ(Queue(), (std::vector<std::string>{"GUIMenu\\in_game.gui", "GUIMenu\\Options.gui", "GUIMenu\\global.gui",
                                               "Envs/Farm/Farm.pc", "Envs/Farm/Farm.ts", "GUIMenu\\multiplayer.gui",
                                               "Chars\\MP.pc", "Chars\\MP.ts"}));
  Loader_Cancel();

  // A co-op host waits for its partner; a joiner for the host's level.
  GameType_ApplyFlags(0);
  LoadList_Build();
  EXPECT_EQ(GameFlow_Vars().waitForClientReady, 1);
  Loader_Cancel();
  GameFlow_Vars().host = 0;
  LoadList_Build();
  EXPECT_EQ(GameFlow_Vars().waitForHostLevel, 1);
  Loader_Cancel();
}

TEST_F(LevelsTest, TheLevelFileBringsItsEntityCompanion) {
  ASSERT_TRUE(roots.WriteGameFile("Envs/Farm/Farm.ent", std::string("x")));
  Level_SetCurrent("Envs/Farm/Farm.pc");
  LoadList_Build();
  const std::vector<std::string> q = Queue();
  ASSERT_EQ(q.size(), 6u);
  EXPECT_EQ(q[3], "Envs/Farm/Farm.pc");
  EXPECT_EQ(q[4], "Envs/Farm/Farm.ent");
  Loader_Cancel();
  Level_SetCurrent("Envs/Tutorial/Tutorial.pc");
  GameFlow_Vars().tutorialLevel = 1;
  LoadList_Build();
  EXPECT_EQ(GameFlow_Vars().tutorialLevel, NameHash_Compute("Tutorial") == 0x047DF14Fu ? 1 : 0);
  Loader_Cancel();
}

// Every predicate for every game type 0..15, in a network game (the front
// end's co-op branch, no time limit) and single-player: the types that
// answer "1", as bit masks.
constexpr uint32_t FlowTypes(std::initializer_list<uint32_t> types) {
  uint32_t m = 0;
  for (uint32_t t : types) m |= 1u << t;
  return m;
}

TEST_F(LevelsTest, SettingsPredicatesByGameType) {
  struct Row {
    const char* name;
    uint32_t network, single;
  };
  const uint32_t all = 0xFFFF, none = 0;
  const uint32_t team = FlowTypes({4, 6, 8, 10, 11, 12, 13});
  const uint32_t adversarial = FlowTypes({4, 5, 6, 7, 8, 9, 10, 11, 12, 13});
  const Row rows[] = {
      {"IsTeamGame", team, team},
      {"IsCampaign", FlowTypes({0, 14}), FlowTypes({0, 14})},
      {"IsCoopMP", all & ~adversarial, none},
      {"IsCompetitiveCoopMP", all & ~adversarial & ~FlowTypes({3}), none},
      {"IsAdversarialMP", adversarial, none},
      {"IsCoopFE", all, none},
      {"IsCompetitiveCoopFE", all, none},
      {"IsAdversarialFE", none, none},
      {"IsDeathMatch", FlowTypes({4, 5}), FlowTypes({4, 5})},
      {"IsDistanceKing", FlowTypes({6, 7}), FlowTypes({6, 7})},
      {"IsBombingRun", FlowTypes({2}), FlowTypes({2})},
      {"IsKeepTheFlag", FlowTypes({8}), FlowTypes({8})},
      {"IsRifleVsMG", FlowTypes({13}), FlowTypes({13})},
      {"IsTagHarvest", FlowTypes({9, 10}), FlowTypes({9, 10})},
      {"IsDomination", FlowTypes({11}), FlowTypes({11})},
      {"DisplayAMPTimer", none, none},
      {"IsTimedDeathMatch", none, none},
      {"NumOfTeams", all, all},
  };
  for (uint32_t type = 0; type < 16; ++type) {
    for (int single = 0; single < 2; ++single) {
      GameType_SetSinglePlayer(single != 0);
      GameType_Set(type);
      GameType_ApplyFlags(type);
      for (const Row& r : rows) {
        const std::string line = std::string("Corvane.Settings.") + r.name;
        const std::vector<std::string> out = Exec(line.c_str());
        ASSERT_EQ(out.size(), 1u) << line;
        const uint32_t mask = single ? r.single : r.network;
        EXPECT_EQ(out[0], (mask >> type) & 1 ? "1" : "0") << line << " type " << type << " single " << single;
      }
    }
  }
}

TEST_F(LevelsTest, TeamGamesAndFlags) {
  GameType_Set(11);
  EXPECT_TRUE(GameType_IsTeamGame(14));
  EXPECT_FALSE(GameType_IsTeamGame(15));
  EXPECT_FALSE(GameType_IsTeamGame(9));
  EXPECT_TRUE(GameType_IsTeamGame(0x100 + 4));  // taken as a byte
  GameType_Set(14);
  EXPECT_FALSE(GameType_IsTeamGame(14));
  GameType_ApplyFlags(14);
  EXPECT_TRUE(GameType_IsCompetitiveCoop());
  GameType_ApplyFlags(16);
  EXPECT_TRUE(GameType_IsCompetitiveCoop());
  EXPECT_FALSE(GameType_IsAdversarial());
  EXPECT_EQ(GameType_FromModeHash(0xB30E96F3), 4u);
  EXPECT_EQ(GameType_FromModeHash(0x12345678), kGameTypeUnknown);
  // Help texts and the variables.
  EXPECT_EQ(Exec("Help Corvane.Settings.IsCampaign").size() >= 1, true);
  Exec("Corvane.Settings.GameType 8");
  EXPECT_EQ(GameType_Current(), 8u);
  Exec("Corvane.Settings.GameType 99");
  EXPECT_EQ(GameType_Current(), 8u);
  Exec("Corvane.Settings.IsSinglePlayer 0");
  EXPECT_TRUE(GameType_IsSinglePlayer());  // read-only
}
