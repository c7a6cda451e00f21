// What the game flow needs of the front-end menus. The null default is a
// front end that chooses at once: it has no pages, the loadout counts as
// chosen as soon as it is asked for, and it never holds the game up, so a
// headless run never waits for a player. Tests install recording doubles;
// null restores the default.
#pragma once
#include <cstdint>

class ChunkReader;
class LoadStep;

class FrontEndService {
 public:
  virtual ~FrontEndService() = default;
  virtual void FrontEnd_Enter() {}
  virtual void FrontEnd_Exit() {}
  virtual void FrontEnd_Update() {}
  // The front end's own state (1: the state in which the game flow runs the
  // sound step).
  virtual int32_t State() { return 0; }
  // The player has chosen a loadout on the loadout page.
  virtual bool LoadoutChosen() { return true; }
  virtual bool PassedTitleScreen() { return false; }
  virtual bool Busy() { return false; }
  virtual bool AdversarialShown() { return false; }
  virtual void ClearLevelSelected() {}
  virtual void SetGameEntered() {}
  virtual void SelectMission(int32_t /*index*/) {}
  virtual void ShowMessage(uint32_t /*textKey*/, uint32_t /*titleKey*/, int32_t /*style*/, int32_t /*priority*/) {}
  virtual bool LobbyPagesUp() { return false; }
  virtual void ShutdownLobbyPages() {}
  // The loading page's extras and its first update.
  virtual void CloseLoadingExtras() {}
  virtual void MarkLoadingPageFirstUpdate() {}
  virtual void ClearMessageBoxPages() {}
  // ---- start-up loading
  // Reads an "oinf" chunk body into the object-information tables (loader
  // thread; null reads nothing).
  virtual void ObjectInfo_ReadChunk(ChunkReader* /*stream*/, uint32_t /*version*/) {}
  // The common-data callback queued after "Misc\Common.ovx" (owned by the
  // queue); null queues none.
  virtual LoadStep* CreateCommonDataStep() { return nullptr; }
  // Starts the loading of the front end's own files.
  virtual void LoadOwnFiles() {}
  virtual void RegisterLoadingScreenPage() {}
  virtual void RegisterLobbyPages() {}
};

FrontEndService* FrontEndService_Get();
void FrontEndService_Install(FrontEndService* service);
