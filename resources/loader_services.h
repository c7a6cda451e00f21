// What the loader and the resource contexts need of later subsystems (the
// GUI pages of the loading screen, input while the page takes it, texture
// streaming and the other holders of per-context resources). The GUI,
// input and texture streaming install their implementation at start-up;
// the default answers "absent" to everything. Tests install doubles.
#pragma once
#include <cstdint>

class LoaderServices {
 public:
  virtual ~LoaderServices() = default;

  // GUI: advance and draw the open pages (main thread, under the shared
  // tables lock).
  virtual void UpdateMenus() {}
  // Pages currently loaded, to find the ones a loading-screen file added.
  virtual uint32_t PageCount() { return 0; }
  virtual uint32_t PageIdAt(uint32_t /*index*/) { return 0; }
  virtual bool PageExists(uint32_t /*pageId*/) { return false; }
  // Opens the page as the loading page; false when it did not open.
  virtual bool OpenPage(uint32_t /*pageId*/) { return false; }
  virtual void ClosePage(uint32_t /*pageId*/, bool /*immediate*/) {}
  virtual bool IsPageClosing(uint32_t /*pageId*/) { return false; }
  // Closes a page at once and lowers the reference the GUI keeps for it.
  virtual void UnloadPage(uint32_t /*pageId*/) {}

  // Input: the device and context steps while the loading page takes input.
  virtual void UpdateInput() {}

  // Texture streaming.
  virtual void RebuildTextureIndex() {}
  virtual void ReleaseTextureGroup(uint32_t /*group*/) {}

  // Holders of per-context resources other than the resource registries
  // (text tables, ...).
  virtual void ReleaseContext(int32_t /*contextIndex*/) {}
};

// Installs the services (null restores the absent default).
void LoaderServices_Install(LoaderServices* services);
LoaderServices* LoaderServices_Get();
