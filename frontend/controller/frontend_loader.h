// The loader as the front end drives it: its state, queue, start and update,
// the loading pages, resource contexts, the scene's cutscenes and the stop
// of a load.
// The base answers from the real game; tests derive doubles (FrontendAnswers).
#pragma once
#include "frontend/controller/front_end_world.h"

class FrontendLoader {
 public:
  virtual ~FrontendLoader() = default;
  // ---- the loader
  virtual int32_t Loader_State();  // LoaderState
  virtual bool Loader_AutoClose() { return false; }
  virtual void Loader_SetAutoClose(bool /*on*/) {}
  virtual void Loader_SetIdle();
  virtual void Loader_ClearQueue();
  virtual void Loader_QueueFile(const char* path);
  virtual bool Loader_Start(uint32_t context, uint32_t textureGroup);
  virtual void Loader_Update();
  virtual void Loader_OpenLoadingScreen(const char* file, uint32_t pageId, bool takesInput);
  virtual void Loader_CloseLoadingPages();
  virtual void Loader_SetReadyToContinue(bool ready);
  virtual void ResourceContext_Release(uint32_t context);
  // The cutscenes the front-end scene brings: noted before its load, and
  // those it added destroyed when the front end is left (the next visit
  // loads them again).
  virtual void Scene_NoteCutscenes();
  virtual void Scene_ReleaseCutscenes();
  // The loader is busy: not idle, and busy or not finished.
  virtual bool Loader_Loading();
};

FrontendLoader* FrontendLoader_Get();
void FrontendLoader_Install(FrontendLoader* service);
