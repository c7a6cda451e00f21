// The orphan filter: the listed types are dropped quietly, 178 only for a
// real target without a runtime object, everything else goes on to the
// framework's further orphan handling.
#include <gtest/gtest.h>

#include "entity/core/entity_delivery.h"
#include "entity/core/entity_set.h"
#include "entity/core/entity_core.h"
#include "game/entities/game_entities.h"
#include "game/entities/messages/orphan_filter.h"
#include "game/flow/game_message_kinds.h"
#include "network/base/net_message.h"

namespace {

// Builds bare messages and asks the orphan filter about them; an answer of true means the message
// is dropped. The verdict on type 178 also depends on the shared set of runtime objects, so that
// test empties the set before and after itself. The last test reads back the two hooks that the
// game's installation leaves in the delivery code.
NetMessage Message(uint16_t type, uint32_t target) {
  NetMessage m{};
  m.type = type;
  m.target = target;
  return m;
}

TEST(OrphanFilter, DropsTheListedTypesOnly) {
  using Types = std::initializer_list<uint16_t>;
  for (uint16_t type : Types{3, 4, 8, 26, 29, 30, 179, 180, 183, 184, 186, 187, 191, kGameMsgProjectileLaunch,
                             kGameMsgSlotSwitch, kGameMsgSlotSwitchNow, kGameMsgBodyHitRaw, kGameMsgBodyHitPacked,
                             kGameMsgHitInfoPacked, kGameMsgHitInfoRaw}) {
    NetMessage m = Message(type, 1234);
    EXPECT_TRUE(Game_IsOrphanMessageAccepted(&m)) << type;
  }
  // These values sit between and beside the accepted ones, such as 185 between 184 and 186, so a
  // filter written as a range would fail here.
  for (uint16_t type :
       Types{0, 2, 5, 152, 153, 181, 182, 185, 188, 189, 190, 192, kGameMsgThrowRequest, kGameMsgShotSummary}) {
    NetMessage m = Message(type, 1234);
    EXPECT_FALSE(Game_IsOrphanMessageAccepted(&m)) << type;
  }
  EXPECT_FALSE(Game_IsOrphanMessageAccepted(nullptr));
}

class Probe : public RuntimeObject {
 public:
  explicit Probe(uint32_t guid) : EntityCore(0, guid), RuntimeObject(guid) {}
};

TEST(OrphanFilter, Type178IsDroppedOnlyForARealTargetWithoutARuntimeObject) {
  EntitySet_Clear(EntitySets_Runtime());
  // Target 999 stands for no entity, so it is passed on even though no runtime object has that
  // GUID.
  NetMessage none = Message(178, 999);
  EXPECT_FALSE(Game_IsOrphanMessageAccepted(&none));
  NetMessage absent = Message(178, 4321);
  EXPECT_TRUE(Game_IsOrphanMessageAccepted(&absent));
  {
    Probe live(4321);  // joins the runtime-object set
    EXPECT_FALSE(Game_IsOrphanMessageAccepted(&absent));
  }
  EntitySet_Clear(EntitySets_Runtime());
}

bool ClaimNothing(NetMessage*) { return false; }

TEST(OrphanFilter, InstallKeepsTheDeliveryHook) {
  // Set before the installation, which must add its filter without replacing a hook already there.
  Delivery_SetGameHooks(&ClaimNothing, nullptr);
  GameEntities_Install();
  EXPECT_EQ(Delivery_GameHook(), &ClaimNothing);
  EXPECT_EQ(Delivery_GameOrphanFilter(), &Game_IsOrphanMessageAccepted);
  Delivery_SetGameHooks(nullptr, nullptr);
}

}  // namespace
