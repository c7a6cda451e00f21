// The level's world as the front end starts it: its entities, the frame
// handler lists, and the cutscenes and their controllers.
// The base answers from the real game; tests derive doubles (FrontendAnswers).
#pragma once
#include "frontend/controller/front_end_world.h"

class FrontendLevelWorld {
 public:
  virtual ~FrontendLevelWorld() = default;
  // ---- entities and the frame lists
  virtual void Entities_StartLevel();  // apply blueprints, start all
  virtual void Entities_StartAllObjects();
  // The game's frame handler list: the transition step inserted and
  // removed, and every enabled handler run in list order.
  virtual void FrameHandlers_Insert();
  virtual void FrameHandlers_Remove();
  virtual void FrameHandlers_Run();
  // ---- cutscenes and their controllers
  // Whether a cutscene player is registered under the name hash; and
  // whether it still plays.
  virtual bool Cutscene_Find(uint32_t nameHash, bool* playing);
  virtual void Cutscene_Skip(uint32_t nameHash);
  // The GUID of the first cutscene controller whose name equals the text
  // (ASCII case folded); false when there is none.
  virtual bool CutsceneController_FindByName(const char* name, uint32_t* guid);
  // Sends Activate (local entity message 3) to the GUID; false when no
  // message could be had.
  virtual bool CutsceneController_Activate(uint32_t guid);
};

FrontendLevelWorld* FrontendLevelWorld_Get();
void FrontendLevelWorld_Install(FrontendLevelWorld* service);
