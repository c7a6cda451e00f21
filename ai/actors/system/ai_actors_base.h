// Installation of the AI actors' base: the "AXBT" handler, the AI module's
// engine steps and frame stages, the trees' services (instance list and
// tree timers), the behaviour-tree factory of physical objects, and the
// base form of the AI service the characters talk to (AIActors_Install
// derives the brains' from it).
#pragma once
#include <cstdint>

#include "game/flow/services/ai_service.h"

class AIActorsBaseService : public AiService {
 public:
  void BTInstance_PostEvent(BTInstance* brain, NetMessage* message) override;
  void BTInstance_SetStartTree(BTInstance* brain, uint32_t tree) override;
  void BTInstance_Start(BTInstance* brain) override;
  // Empties the tree stack and pushes the tree.
  void BTInstance_ResetToTree(BTInstance* brain, uint32_t tree) override;
};

AIActorsBaseService* AIActorsBase_Service();
// The services alone, without the engine steps (tests).
void AIActorsBase_InstallServices();
void AIActorsBase_Install();
