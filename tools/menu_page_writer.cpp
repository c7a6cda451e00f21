#include "tools/menu_page_writer.h"

#include "foundation/text/name_hash.h"
#include "tools/chunk_builder.h"

namespace {

uint32_t PageId(const MenuPageSpec& p) { return p.id ? p.id : NameHash_Compute(p.name.c_str()); }

void MarkedCommand(ChunkBuilder& b, const std::string& text) {
  if (text.empty()) {
    b.U32(1);
    return;
  }
  size_t space = text.find(' ');
  b.U32(0);
  b.String(text.substr(0, space).c_str());
  b.String(space == std::string::npos ? "" : text.substr(space + 1).c_str());
}

void SmallCount(ChunkBuilder& b, uint32_t v, uint32_t n) {
  if (v >= 18) b.U8(uint8_t(n));
  else b.U32(n);
}

void EmptyCondition(ChunkBuilder& b) { b.U32(1).U32(0).U32(0); }

void Property(ChunkBuilder& b, const MenuPropertySpec& p) {
  b.U32(p.version);
  if (p.version >= 1) EmptyCondition(b);
  b.U32(p.stateMask).U32(p.kind).U32(p.valueType);
  auto word = [&](size_t i) { return i < p.words.size() ? p.words[i] : 0u; };
  if (p.version < 3 && p.kind == 10) {
    b.U32(word(0));
    return;
  }
  switch (p.valueType) {
    case 1: case 2: case 3: b.U32(word(0)); break;
    case 4: case 8: for (size_t i = 0; i < 4; ++i) b.U32(word(i)); break;
    case 5: case 10:
      b.U32(word(0)).U32(word(1));
      if (p.valueType == 5 && p.version < 2) b.U32(0);
      break;
    case 6:
      b.U32(p.textLengthOverride ? p.textLengthOverride : uint32_t(p.text.size()));
      for (char c : p.text) b.U16(uint16_t(uint8_t(c)));
      break;
    case 7:
      b.U32(p.textLengthOverride ? p.textLengthOverride : uint32_t(p.text.size()));
      b.Bytes(p.text.data(), uint32_t(p.text.size()));
      break;
    case 9: b.String(p.text.c_str()); break;
    default: break;
  }
}

void Binding(ChunkBuilder& b, const MenuBindingSpec& m) {
  b.U32(m.version).String(m.track.c_str());
  if (m.version >= 2) {
    EmptyCondition(b);
    b.U8(m.fromStart);
  }
  b.F32(m.speed);
  if (m.version >= 1) b.U32(0);
  if (m.version >= 3) b.F32(m.startTime);
  if (m.version == 4) b.U8(m.resetToEnd);
}

void EventList(ChunkBuilder& b, uint32_t w, const std::vector<MenuEventSpec>& events) {
  b.U32(w).U32(uint32_t(events.size()));
  for (const MenuEventSpec& e : events) {
    b.U32(e.id).U32(e.actions);
    if (e.actions == 0) continue;
    if (w >= 1) b.U32(e.soundDef);
    if (w >= 2) b.U32(e.musicState);
    if (w >= 6) b.U32(e.soundEvent);
    if (w >= 4) b.U8(0);
  }
}

}  // namespace

void MenuPageWriter_ElementRecord(ChunkBuilder& b, const MenuPageSpec& p) {
  uint32_t v = p.elementVersion;
  b.U32(v).String(p.name.c_str()).F32(1).F32(1).F32(1).F32(1);
  if (v >= 20) {
    b.F32(p.bounds[0]).F32(p.bounds[2]).F32(p.bounds[1]).F32(p.bounds[3]);
  } else {
    b.F32(p.bounds[0]).F32(p.bounds[1]).U32(0);
  }
  b.U32(PageId(p)).U32(p.flags);
  if (v == 0) b.U32(0).U32(0);
  else if (v <= 22) b.U32(0);
  b.U32(1);  // blend mode
  if (v >= 2 && v <= 8) b.U32(0).U32(0);
  if (v >= 3 && v <= 21) {
    b.U32(0).U32(0);
    if (v >= 4) b.U32(0).U32(0);
  }
  if (v >= 22) b.U32(0).U32(0).U32(0);
  if (v >= 5) {
    bool term = !p.visibilityVariable.empty();
    if (v >= 10) b.U32(1).U32(0).U32(term ? 1 : 0);
    if (term || v < 10) {
      b.U32(0).U32(0).String(p.visibilityVariable.c_str()).String(p.visibilityValue.c_str()).U32(p.visibilityOp);
    }
  }
  if (v >= 6) {
    SmallCount(b, v, uint32_t(p.properties.size()));
    for (const MenuPropertySpec& prop : p.properties) Property(b, prop);
  }
  if (v >= 8) {
    SmallCount(b, v, uint32_t(p.bindings.size()));
    for (const MenuBindingSpec& m : p.bindings) Binding(b, m);
    if (v == 12) b.String("").String("");
    else if (v >= 13) b.U32(0);
    if (v == 14) b.U32(0).U32(0);
    else if (v >= 15) b.U32(0).U32(0).F32(0).F32(0);
  }
  if (v >= 16) {
    if (v >= 23) b.U8(0);
    else b.U32(0);
  }
  if (v >= 19) b.U32(0);
  if (v >= 21) {
    b.U8(p.hasEvents ? 1 : 0);
    if (p.hasEvents) EventList(b, p.eventListVersion, p.events);
  }
  if (v >= 24) b.U8(0);
  if (v >= 27) b.F32(1).U8(0);
}

void MenuPageWriter_PageRecord(ChunkBuilder& b, const MenuPageSpec& p) {
  uint32_t V = p.recordVersion;
  MenuPageWriter_ElementRecord(b, p);
  if (V < 8) b.F32(p.bounds[2] - p.bounds[0]).F32(p.bounds[3] - p.bounds[1]);
  uint32_t count = uint32_t(p.nested.size() + p.widgets.size() + p.rawChildren.size());
  b.U32(p.childCountOverride ? p.childCountOverride : count);
  for (const MenuPageSpec& n : p.nested) {
    b.U32(n.recordVersion).U32(1);
    MenuPageWriter_PageRecord(b, n);
  }
  for (const MenuWidgetSpec& w : p.widgets) MenuPageWriter_Widget(b, w);
  for (const auto& raw : p.rawChildren) b.U32(raw.first).U32(raw.second);
  if (V >= 15) {
    b.U32(uint32_t(p.defaultFocus.size()));
    for (uint32_t id : p.defaultFocus) b.U32(id);
  } else {
    b.U32(p.defaultFocus.empty() ? 0 : p.defaultFocus[0]);
  }
  if (V >= 1) b.String(p.name.c_str());
  if (V >= 2 && V <= 6) b.U32(0);
  if (V >= 3) {
    MarkedCommand(b, p.initCommand);
    MarkedCommand(b, p.deinitCommand);
  }
  if (V >= 6) MarkedCommand(b, p.updateCommand);
  if (V >= 13) MarkedCommand(b, p.backCommand);
  if (V >= 4) b.U32(p.pageFlags);
  if (V >= 10) b.F32(0).F32(0);
  if (V >= 12) {
    b.U8(p.isChildPage).I32(p.priority).U32(uint32_t(p.childPages.size()));
    for (uint32_t id : p.childPages) b.U32(id);
  }
  if (V >= 14) b.U8(0).F32(0).F32(0).F32(0).F32(1);
}

std::vector<uint8_t> MenuPageWriter_Body(const MenuPageSpec& p) {
  ChunkBuilder b;
  b.U32(p.recordVersion).U32(1);
  MenuPageWriter_PageRecord(b, p);
  return b.Take();
}

std::vector<uint8_t> MenuPageWriter_File(const std::vector<MenuPageSpec>& pages) {
  ChunkBuilder b;
  b.FileHeader();
  for (const MenuPageSpec& p : pages) {
    std::vector<uint8_t> body = MenuPageWriter_Body(p);
    b.Begin("UIMP", 0).Bytes(body.data(), uint32_t(body.size())).End();
  }
  b.EndMarker();
  return b.Take();
}

std::vector<uint8_t> MenuPageWriter_SoundFile(const std::vector<uint32_t>& ids) {
  ChunkBuilder b;
  b.FileHeader().Begin("UIAU", 0).U32(uint32_t(ids.size()));
  for (uint32_t id : ids) b.U32(id);
  b.End().EndMarker();
  return b.Take();
}

std::vector<std::vector<uint8_t>> MenuPageWriter_FuzzSeeds() {
  std::vector<std::vector<uint8_t>> seeds;
  const uint32_t pageVersions[] = {3, 7, 9, 14, 15};
  const uint32_t elementVersions[] = {6, 14, 19, 20, 27};
  for (uint32_t i = 0; i < 5; ++i) {
    MenuPageSpec p;
    p.name = "seed";
    p.recordVersion = pageVersions[i];
    p.elementVersion = elementVersions[i];
    p.initCommand = "GUIMenu.FocusedPage 0";
    if (p.elementVersion >= 6) p.properties = {{i < 3 ? i : 3, 2, 23, 1 + i, {1, 2, 3, 4}, "seed"}, {3, 2, 10, 6, {}, "txt"}};
    if (p.elementVersion >= 8) p.bindings = {{i, "seed_track", 1, 1.0f, 0.5f, 1}};
    if (p.elementVersion >= 21) {
      p.hasEvents = true;
      p.eventListVersion = 6;
      p.events = {{26, 3, 1, 2, 3}, {5, 0}, {15, 1}};
    }
    MenuPageSpec child = p;
    child.name = "seed_child";
    child.pageFlags = 0x117;
    p.nested.push_back(child);
    seeds.push_back(MenuPageWriter_Body(p));
  }
  return seeds;
}

MenuPageSpec MenuPageWriter_SamplePage() {
  MenuPageSpec p;
  p.name = "sample";
  p.priority = 500;
  // Fills the screen up to 16:9, with bars beyond.
  p.pageFlags = 0x107 | 0x80 | 0x200;
  // Going back (Escape) closes it: the deinit command prints the active
  // widget, then the back command whether going back is allowed.
  p.deinitCommand = "GUIMenu.ActiveWidget";
  p.backCommand = "GUIMenu.AllowBack";
  // A sound-mute word that mutes nothing and a dimmed colour; a fade bound
  // to the track "sample_fade", played when the page enters its open state.
  p.properties = {{3, 2, 23, 1, {0}, ""}, {3, 2, 2, 4, {0x3F000000, 0x3F000000, 0x3F000000, 0x3F800000}, ""}};
  p.bindings = {{4, "sample_fade", 1, 1.0f, 0.0f, 0}};
  p.hasEvents = true;
  p.events = {{15, 1, 0, 0, 0}};
  return p;
}

namespace {

void CommandText(ChunkBuilder& b, const std::string& text) {
  size_t space = text.find(' ');
  b.String(text.substr(0, space).c_str());
  b.String(space == std::string::npos ? "" : text.substr(space + 1).c_str());
}

}  // namespace

void MenuPageWriter_Widget(ChunkBuilder& b, const MenuWidgetSpec& w) {
  b.U32(w.version).U32(w.typeId);
  MenuPageWriter_ElementRecord(b, w.element);
  b.U32(w.widgetVersion);
  for (uint32_t link : w.links) b.U32(link);
  if (w.widgetVersion >= 2) {
    MarkedCommand(b, w.focusCommand);
    MarkedCommand(b, w.blurCommand);
  }
  if (w.widgetVersion >= 1) b.U8(w.selectable);
  if (w.widgetVersion >= 3) b.U8(w.forceFocusable);
  b.U32(uint32_t(w.children.size()));
  for (const MenuWidgetSpec& c : w.children) MenuPageWriter_Widget(b, c);
  const uint32_t v = w.version;
  if (w.typeId == 2001) {
    if (v <= 4) b.U32(w.legacyTarget);
    b.U32(w.buttonFlags);
    if (v == 1) {
      b.U32(0);
      CommandText(b, w.singleCommand);
    }
    if (v >= 2) {
      b.U32(2).U32(uint32_t(w.actions.size()));
      for (const MenuActionSpec& a : w.actions) {
        b.U32(a.target).U32(a.mask).U32(2).U32(uint32_t(a.commands.size()));
        for (const std::string& c : a.commands) {
          b.U32(0);
          CommandText(b, c);
        }
      }
    }
    if (v >= 3) b.F32(w.appearThreshold).F32(w.autoDelay);
    if (v == 4) b.U32(w.legacyMask).U32(0);
  } else if (w.typeId == 2002) {
    if (v >= 1) {
      if (w.variable.empty()) b.U32(1);
      else b.U32(0).String(w.variable.c_str());
    }
    if (v >= 2) b.U32(w.checkFlags);
  }
}

std::vector<MenuPageSpec> MenuPageWriter_SampleButtonPages() {
  // "sample_menu" holds the button "sample_go", whose Accept action opens
  // "sample_next" (closing its own page), and below it the check box
  // "sample_box" of the subtitles switch; "sample_next" holds the back-key
  // button "sample_back", which goes back along the back link.
  MenuPageSpec menu;
  menu.name = "sample_menu";
  menu.pageFlags = 0x107;
  MenuWidgetSpec go;
  go.element.name = "sample_go";
  go.element.bounds[0] = 540, go.element.bounds[1] = 300, go.element.bounds[2] = 740, go.element.bounds[3] = 360;
  go.buttonFlags = 0x1;
  go.actions = {{NameHash_Compute("sample_next"), 16, {"GUIMenu.ActiveWidget"}}};
  go.links[3] = NameHash_Compute("sample_box");
  // Glows while focused: the track applies in state 32.
  go.element.bindings = {{4, "sample_glow", 1, 1.0f, 0.0f, 0}};
  MenuWidgetSpec box;
  box.typeId = 2002;
  box.version = 2;
  box.element.name = "sample_box";
  box.element.bounds[0] = 540, box.element.bounds[1] = 380, box.element.bounds[2] = 740, box.element.bounds[3] = 420;
  box.links[2] = NameHash_Compute("sample_go");
  box.variable = "Corvane.HUD.ShowSubtitles";
  menu.widgets = {go, box};
  menu.defaultFocus = {NameHash_Compute("sample_go")};
  MenuPageSpec next;
  next.name = "sample_next";
  next.pageFlags = 0x107;
  MenuWidgetSpec back;
  back.element.name = "sample_back";
  back.element.bounds[0] = 540, back.element.bounds[1] = 300, back.element.bounds[2] = 740, back.element.bounds[3] = 360;
  back.buttonFlags = 0x20 | 0x8;
  back.actions = {{0, 16, {}}};
  next.widgets = {back};
  next.defaultFocus = {NameHash_Compute("sample_back")};
  return {menu, next};
}

namespace {

void TrackChunk(ChunkBuilder& b, const std::vector<std::string>& names, float duration) {
  b.Begin("UIAN", 0).U32(uint32_t(names.size()));
  for (const std::string& name : names) {
    b.String(name.c_str());
    b.U32(5).U32(0x20).U32(15).U32(1).U32(2);
    b.F32(0).F32(1).F32(0).F32(1);
    b.F32(duration).U32(0x2);
    b.U32(0).String("");    // the driver: no variable
    b.U8(0);                // useGuiTime
    b.U8(0).F32(0);         // smoothing
    b.U32(0);               // easing
    b.U32(6).U32(0).U8(1);  // no event entries; played by events
  }
  b.End();
}

}  // namespace

std::vector<uint8_t> MenuPageWriter_TrackFile(const std::vector<std::string>& names, float duration) {
  ChunkBuilder b;
  b.FileHeader();
  TrackChunk(b, names, duration);
  b.EndMarker();
  return b.Take();
}

std::vector<uint8_t> MenuPageWriter_FileWithTracks(const std::vector<MenuPageSpec>& pages,
                                                   const std::vector<std::string>& tracks, float duration) {
  ChunkBuilder b;
  b.FileHeader();
  TrackChunk(b, tracks, duration);
  for (const MenuPageSpec& p : pages) {
    std::vector<uint8_t> body = MenuPageWriter_Body(p);
    b.Begin("UIMP", 0).Bytes(body.data(), uint32_t(body.size())).End();
  }
  b.EndMarker();
  return b.Take();
}

std::vector<std::vector<uint8_t>> MenuPageWriter_TrackFuzzSeeds() {
  std::vector<std::vector<uint8_t>> seeds;
  std::vector<uint8_t> file = MenuPageWriter_TrackFile({"seed_a", "seed_b"}, 1.5f);
  // The file header (8 bytes), the chunk header (16) and the end marker
  // (16) go; the body stays, behind the version byte 0.
  if (file.size() > 40) {
    std::vector<uint8_t> body(file.begin() + 24, file.end() - 16);
    body.insert(body.begin(), 0);
    seeds.push_back(body);
  }
  return seeds;
}
