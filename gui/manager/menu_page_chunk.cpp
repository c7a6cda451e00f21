/*
 * Reads GUI page records from resource chunks into MenuPage objects and registers them, and passes
 * sound chunks on to GUIMenu_LoadSoundTable. Fields have to be read in stream order, and the
 * record version decides which ones are present and which values are adjusted for older data. A
 * page is registered only once it has been read whole; a failed read deletes it and returns false.
 * MenuPageChunk_Install must run before the dispatcher can route either chunk here.
 */
#include "app/console.h"
#include "foundation/streams/chunk_stream.h"
#include "gui/elements/menu_record.h"
#include "gui/manager/gui_menu.h"
#include "gui/manager/gui_screen.h"
#include "resources/async_loader.h"
#include "resources/chunk_dispatcher.h"

namespace {

// A command marker word, then (when it is 0) the command and its parameter.
void ReadMarkedCommand(MenuRecordReader& r, CommandString* c) {
  if (r.U32() != 0) return;
  r.Str(c->text, kMenuScriptTextBytes);
  r.Str(c->parameter, kMenuScriptTextBytes);
}

bool ReadIdList(MenuRecordReader& r, uint32_t** out, uint32_t* count) {
  uint32_t n = r.U32();
  if (!r.ok) return false;
  // The count is checked against the bytes left before anything is allocated, so a damaged count
  // cannot ask for a huge array: with 40 bytes left, at most 10 ids pass.
  if (n > r.Left() / 4) return r.Fail("GUIMenu: a list of %u ids does not fit the chunk", n);
  *out = n ? new uint32_t[n] : nullptr;
  for (uint32_t i = 0; i < n; ++i) (*out)[i] = r.U32();
  *count = n;
  return r.ok;
}

bool LoadPage(ChunkReader* s, uint32_t V, uint32_t depth) {
  MenuPage* page = new MenuPage;
  MenuRecordReader r{s};
  if (!MenuElement_LoadRecord(s, page, nullptr)) {
    delete page;
    return false;
  }
  // These versions store a width and height, from which the far edges are computed: a left edge of
  // 100 and a width of 200 give a right edge of 300.
  if (V < 8) {
    float w = r.F32(), h = r.F32();
    page->bounds[2] = page->bounds[0] + w;
    page->bounds[3] = page->bounds[1] + h;
  }
  if (!r.ok || !MenuElement_LoadChildren(s, page, depth)) {
    if (r.ok) r.ok = false;
    else r.Fail("GUIMenu: a page record ends early");
    delete page;
    return false;
  }
  if (V >= 15) {
    ReadIdList(r, &page->defaultFocusIds, &page->defaultFocusCount);
  } else {
    // The single id of older records becomes a list of one, so the page has the same form for
    // every version; an id of 0 adds no list.
    uint32_t id = r.U32();
    if (id) {
      page->defaultFocusIds = new uint32_t[1]{id};
      page->defaultFocusCount = 1;
    }
  }
  // This string, and the word of versions 2 to 6, are read only to move the stream on to the next
  // field.
  char ignored[kChunkMaxStringBytes];
  if (V >= 1) r.Str(ignored, sizeof ignored);
  if (V >= 2 && V <= 6) r.U32();
  if (V >= 3) {
    ReadMarkedCommand(r, &page->initCommand);
    ReadMarkedCommand(r, &page->deinitCommand);
  }
  if (V >= 6) ReadMarkedCommand(r, &page->updateCommand);
  if (V >= 13) ReadMarkedCommand(r, &page->backCommand);
  if (V >= 4) page->pageFlags = r.U32();
  if (V >= 10) {
    page->referenceWidth = r.F32();
    page->referenceHeight = r.F32();
  }
  if (!r.ok) {
    r.Fail("GUIMenu: page %x ends early", page->id);
    delete page;
    return false;
  }
  // For example, a version 7 page with flags 0x202 gains 0x100 here, then loses 0x200 on the next
  // line and ends with 0x102.
  if (V < 9 && (page->pageFlags & 2)) page->pageFlags |= 0x100;
  if (V < 11) page->pageFlags &= ~0x200u;
  if (V < 10 && page->bounds[2] - page->bounds[0] == 640.0f && page->bounds[3] - page->bounds[1] == 528.0f) {
    page->referenceWidth = 640.0f;
    page->referenceHeight = 480.0f;
  }
  uint32_t id = page->id;
  if (V >= 12) {
    page->isChildPage = r.U8() != 0;
    page->priority = r.I32();
    uint32_t n = r.U32();
    if (r.ok && n > r.Left() / 4) {
      r.Fail("GUIMenu: page %x lists %u child pages past the chunk", id, n);
      delete page;
      return false;
    }
    for (uint32_t i = 0; i < n && r.ok; ++i) {
      // Ids that are zero or exceed the page's limit are still read, since the fields after the
      // list would otherwise start at the wrong place.
      uint32_t child = r.U32();
      if (child == 0) continue;
      if (page->childPageCount < MenuPage::kMaxChildPages) page->childPages[page->childPageCount++] = child;
    }
    if (n > MenuPage::kMaxChildPages)
      Console_PrintfNarrow("GUIMenu: page %x keeps the first %u of its %u child pages", id, MenuPage::kMaxChildPages, n);
  }
  if (V >= 14) {
    page->offscreen = r.U8() != 0;
    if (page->offscreen) GUIMenu_RequestOffscreen();
    for (float& c : page->clearColour) c = r.F32();
  }
  if (!r.ok) {
    r.Fail("GUIMenu: page %x ends early", id);
    delete page;
    return false;
  }
  // Built whole before the main thread can see it; laid out by the thread
  // that owns the screen's size.
  if (Loader_OnThread()) page->layoutPending = 1;
  else MenuPage_Layout(page);
  // A page the table refuses still belongs to this function and is deleted. The result stays true
  // because the record itself was read completely.
  if (!GUIMenu_RegisterPage(page)) {
    Console_PrintfNarrow("GUIMenu: page %x cannot be registered: the page table is full", id);
    delete page;
  }
  return true;
}

class PageChunks final : public ChunkHandler {
 public:
  bool HandleChunk(const ChunkHeader& header, ChunkReader* s) override {
    if (header.Version() != 0) return false;
    MenuRecordReader r{s};
    uint32_t V = r.U32();
    uint32_t typeId = r.U32();
    if (!r.ok) return false;
    // Records of another type count as handled and their contents are left unread.
    if (typeId != 1) return true;
    if (V > 15) {
      Console_PrintfNarrow("GUIMenu: page record version %u is newer than this build reads (15)", V);
      return false;
    }
    return MenuPage_Load(s, V);
  }
};

class SoundChunks final : public ChunkHandler {
 public:
  bool HandleChunk(const ChunkHeader& header, ChunkReader* s) override {
    if (header.Version() != 0) return false;
    return GUIMenu_LoadSoundTable(s);
  }
};

PageChunks g_pageChunks;
SoundChunks g_soundChunks;

}  // namespace

bool MenuPage_Load(ChunkReader* s, uint32_t recordVersion) { return LoadPage(s, recordVersion, 0); }

bool MenuPage_LoadNested(ChunkReader* s, uint32_t recordVersion, uint32_t depth) {
  return LoadPage(s, recordVersion, depth);
}

void MenuPageChunk_Install() {
  ChunkDispatcher_Install(ChunkTag("UIMP"), &g_pageChunks);
  ChunkDispatcher_Install(ChunkTag("UIAU"), &g_soundChunks);
  Loader_AddFinishStep(&GUIMenu_InstallLoadedPages);
}
