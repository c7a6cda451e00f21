// The local player manager's cases on the bare lower part (no multiplayer
// rules).
#include "game/player/tests/local_player_manager_cases.h"

namespace local_player_manager_cases {
namespace {
const LocalPlayerManagerMaker kBarePart = {"bare_part", &LocalPlayerManager_Create, &LocalPlayerManager_Update,
                                           &LocalPlayerManager_Destroy};
}  // namespace

INSTANTIATE_TEST_SUITE_P(BarePart, LocalPlayerManagerTest, ::testing::Values(&kBarePart));
}  // namespace local_player_manager_cases
