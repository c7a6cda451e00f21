// The records of the container widgets (groups, grids, animated images,
// text lists, list views) and the sample page that shows them.
#include "foundation/text/name_hash.h"
#include "tools/chunk_builder.h"
#include "tools/menu_page_writer.h"

namespace {

// Empty text is the word 1 and nothing more. Other text is the word 0, then two strings split at
// the first space: "GUIMenu.AnimImage.Play sample_flip 0 2 -1" gives the command name and
// "sample_flip 0 2 -1". Without a space the second string is empty.
void ContainerMarked(ChunkBuilder& b, const std::string& text) {
  if (text.empty()) {
    b.U32(1);
    return;
  }
  const size_t space = text.find(' ');
  b.U32(0);
  b.String(text.substr(0, space).c_str());
  b.String(space == std::string::npos ? "" : text.substr(space + 1).c_str());
}

// A command string record (version 0, text and parameter).
void ContainerCommand(ChunkBuilder& b, const std::string& text) {
  // Unlike ContainerMarked, this has no short form: empty text still gives the word 0 and two
  // empty strings.
  const size_t space = text.find(' ');
  b.U32(0);
  b.String(text.substr(0, space).c_str());
  b.String(space == std::string::npos ? "" : text.substr(space + 1).c_str());
}

// Two levels of counted lists: the actions, and the commands within each action. The word 2 is
// repeated in front of both counts.
void ContainerCommandTable(ChunkBuilder& b, const std::vector<MenuActionSpec>& actions) {
  b.U32(2).U32(uint32_t(actions.size()));
  for (const MenuActionSpec& a : actions) {
    b.U32(a.target).U32(a.mask).U32(2).U32(uint32_t(a.commands.size()));
    for (const std::string& c : a.commands) ContainerCommand(b, c);
  }
}

// One count covers both lists, and the widgets come before the drawn children whatever order the
// caller filled them in. MenuPageWriter_Widget writes a child's version and type itself, while
// MenuPageWriter_DrawnRecord does not, so these two words are added here for drawn children.
void ContainerChildren(ChunkBuilder& b, const MenuWidgetSpec& w) {
  b.U32(uint32_t(w.children.size() + w.drawnChildren.size()));
  for (const MenuWidgetSpec& c : w.children) MenuPageWriter_Widget(b, c);
  for (const MenuDrawnSpec& c : w.drawnChildren) {
    b.U32(c.version).U32(c.typeId);
    MenuPageWriter_DrawnRecord(b, c);
  }
}

// An explicit id wins over the hash of the name, and 0 means that none was given. The rule must
// stay equal to PageId in the page writer, which stores the id this value has to match.
uint32_t ContainerId(const MenuPageSpec& p) { return p.id ? p.id : NameHash_Compute(p.name.c_str()); }

}  // namespace

// MenuPageWriter_Widget asks this before it writes anything and hands these types over whole. A
// type added here needs its own branch in MenuPageWriter_ContainerWidget, or just the shared head
// and the children are written.
bool MenuPageWriter_IsContainer(uint32_t typeId) {
  return typeId == 2005 || typeId == 2006 || typeId == 2007 || typeId == 2014 || typeId == 2015;
}

// Writes the head shared by all widgets, then the part for the type. Two versions are at work:
// widgetVersion rules the head, w.version the part for the type.
void MenuPageWriter_ContainerWidget(ChunkBuilder& b, const MenuWidgetSpec& w) {
  const MenuContainerSpec& c = w.container;
  const uint32_t v = w.version;
  b.U32(v).U32(w.typeId);
  MenuPageWriter_ElementRecord(b, w.element);
  b.U32(w.widgetVersion);
  for (uint32_t link : w.links) b.U32(link);
  // The order in the record is not the order of versions: the commands that came with version 2
  // stand before the selectable byte of version 1.
  if (w.widgetVersion >= 2) {
    ContainerMarked(b, w.focusCommand);
    ContainerMarked(b, w.blurCommand);
  }
  if (w.widgetVersion >= 1) b.U8(w.selectable);
  if (w.widgetVersion >= 3) b.U8(w.forceFocusable);
  switch (w.typeId) {
    case 2006:
      if (v >= 1) b.U32(c.reserved);
      if (v >= 2) b.U8(c.isTemplate);
      ContainerChildren(b, w);
      return;
    case 2015:
      // A list view below version 2 ends with the shared head, without even a child count.
      if (v < 2) return;
      ContainerChildren(b, w);
      b.U32(w.entryCount).U32(c.layoutKind);
      // Only kinds 0 and 3 carry layout fields. For another kind, such as the 4 in the seeds, the
      // record ends with the kind word.
      if (c.layoutKind == 0) b.U32(c.visibleRows);
      else if (c.layoutKind == 3) b.U32(c.visibleRows).U32(c.visibleColumns).U32(c.layoutColumns);
      return;
    default:
      break;
  }
  // For the remaining types the children stand before the type's own fields.
  ContainerChildren(b, w);
  if (w.typeId == 2014) {
    b.U32(c.columns).U32(c.rows).U8(c.keepSelectionOnBlur).U8(c.rememberSelection);
    b.F32(c.rowShiftX).F32(c.columnShiftY).U32(c.horizontalBar).U32(c.verticalBar);
    // Version 0 of the grid ends with the two scroll bar ids.
    if (v >= 1) {
      b.I32(c.maxCells).U8(c.scrollable);
      ContainerCommandTable(b, w.accept);
    }
  } else if (w.typeId == 2007) {
    b.U32(uint32_t(c.frames.size()));
    for (const MenuFlipFrameSpec& f : c.frames) {
      // A frame without a texture stores key 0 rather than a hash.
      b.U32(f.texture.empty() ? 0 : NameHash_ComputeNoExtension(f.texture.c_str()));
      b.String("");
      for (float x : f.rect) b.F32(x);
      for (float x : f.uv) b.F32(x);
    }
    b.U32(uint32_t(c.sequences.size()));
    for (const MenuFlipSequenceSpec& s : c.sequences) {
      // Capacity and frame count are separate 16-bit values, and only the count says how many
      // indices follow. A list of more than 65535 frames would lose the upper bits of its count.
      b.F32(s.rate).U16(s.capacity).U16(uint16_t(s.frames.size()));
      for (uint32_t f : s.frames) b.U32(f);
    }
  } else if (w.typeId == 2005) {
    // Before version 10 the width and height are stored here as well; the sample's bounds of 760
    // to 1200 and 80 to 320 would give 440 by 240.
    if (v < 10) b.F32(w.element.bounds[2] - w.element.bounds[0]).F32(w.element.bounds[3] - w.element.bounds[1]);
    b.U32(c.capacity).U32(c.visibleLines).String(c.font.c_str());
    // The tests below follow the record's order, not the version order. Version 5, for instance,
    // has the flags, the accept table, the line command, the arrows and the repeat times, but no
    // text scale (above 6) and no second flags word (above 5).
    if (v > 6) b.F32(c.textScale);
    if (v >= 1) b.U32(c.textFlags);
    if (v > 1) ContainerCommandTable(b, w.accept);
    if (v > 2) ContainerCommand(b, c.lineCommand);
    if (v > 3) {
      b.U32(c.upArrow).U32(c.downArrow);
      for (float x : c.highlight) b.F32(x);
      b.F32(c.holdTime);
    }
    if (v > 4) b.F32(w.repeatDelay).F32(w.repeatInterval);
    if (v > 5) b.U32(c.textFlags2);
    if (v > 7) {
      if (w.variable.empty()) b.U32(1);
      else b.U32(0).String(w.variable.c_str());
    }
    if (v > 8) b.U32(c.scrollBar);
  }
}

MenuPageSpec MenuPageWriter_SampleGridPage() {
  // The grid "sample_cells" holds 2 x 3 cells of 200 x 120 units cloned from
  // the group "sample_cell": a face (dim, full colour while the cell is
  // focused) under a label that the key-binding command prints for the
  // cell's index. Beside it the text list "sample_lines" shows the first
  // four bindings, a flip-book cycles the picture's quarters (the page's
  // opening plays it), and the list view "sample_view" clones a label per
  // entry once shown.
  const char* kQuarters = "GUI\\sample_quarters.dds";
  const char* kKeys = "Profile.CMD.Control.Configuration.Keys";
  MenuPageSpec page;
  page.name = "sample_grid";
  page.pageFlags = 0x107;

  MenuDrawnSpec face;
  face.typeId = 1001;
  face.element.name = "sample_cell_face";
  face.element.bounds[0] = 8, face.element.bounds[1] = 8, face.element.bounds[2] = 192, face.element.bounds[3] = 112;
  face.texture = kQuarters;
  // The words are the bit patterns of floats: 0x3E99999A is 0.3 and 0x3F800000 is 1.0. The first
  // property has state mask 2, the second 32, the focused state.
  face.element.properties = {{3, 2, 2, 4, {0x3E99999A, 0x3E99999A, 0x3E99999A, 0x3F800000}, ""},
                             {3, 32, 2, 4, {0x3F800000, 0x3F800000, 0x3F800000, 0x3F800000}, ""}};
  MenuDrawnSpec label;
  label.typeId = 1002;
  label.element.name = "sample_cell_label";
  label.element.bounds[0] = 16, label.element.bounds[1] = 40, label.element.bounds[2] = 184, label.element.bounds[3] = 80;
  label.text = "-";
  label.element.updateScript = kKeys;
  MenuWidgetSpec cell;
  cell.typeId = 2006;
  cell.version = 2;
  cell.element.name = "sample_cell";
  cell.element.bounds[2] = 200, cell.element.bounds[3] = 120;
  cell.selectable = 0;
  cell.container.isTemplate = 1;
  cell.drawnChildren = {face, label};

  MenuWidgetSpec grid;
  grid.typeId = 2014;
  grid.version = 1;
  grid.element.name = "sample_cells";
  // The grid measures 600 by 240, exactly 3 columns of 200 and 2 rows of 120, so the bounds, the
  // cell's size and the counts below have to change together.
  grid.element.bounds[0] = 60, grid.element.bounds[1] = 80;
  grid.element.bounds[2] = 660, grid.element.bounds[3] = 320;
  grid.container.rows = 2, grid.container.columns = 3;
  grid.children = {cell};

  MenuWidgetSpec lines;
  lines.typeId = 2005;
  lines.version = 10;
  lines.element.name = "sample_lines";
  lines.element.bounds[0] = 760, lines.element.bounds[1] = 80, lines.element.bounds[2] = 1200, lines.element.bounds[3] = 320;
  lines.container.capacity = 4, lines.container.visibleLines = 4;
  lines.container.lineCommand = kKeys;
  lines.selectable = 0;

  MenuDrawnSpec sheet;
  sheet.typeId = 1001;
  sheet.element.name = "sample_flip_sheet";
  sheet.element.flags = 0x100;  // supplies the frames' texture, not drawn itself
  sheet.element.bounds[2] = 160, sheet.element.bounds[3] = 160;
  sheet.texture = kQuarters;
  MenuWidgetSpec flip;
  flip.typeId = 2007;
  flip.version = 0;
  flip.element.name = "sample_flip";
  flip.element.bounds[0] = 60, flip.element.bounds[1] = 400, flip.element.bounds[2] = 220, flip.element.bounds[3] = 560;
  flip.selectable = 0;
  flip.drawnChildren = {sheet};
  // Each entry is left, top, right, bottom in texture units, and the quarters run clockwise from
  // the upper left.
  const float quarters[4][4] = {{0, 0, 0.5f, 0.5f}, {0.5f, 0, 1, 0.5f}, {0.5f, 0.5f, 1, 1}, {0, 0.5f, 0.5f, 1}};
  for (const auto& q : quarters) {
    MenuFlipFrameSpec f;
    f.texture = kQuarters;
    f.rect[2] = 160, f.rect[3] = 160;
    for (int i = 0; i < 4; ++i) f.uv[i] = q[i];
    flip.container.frames.push_back(f);
  }
  // The indices name the frames in the order in which the loop above pushed them.
  flip.container.sequences = {{4.0f, 4, {0, 1, 2, 3}}};

  MenuDrawnSpec entry;
  entry.typeId = 1002;
  entry.element.name = "sample_view_entry";
  entry.element.bounds[2] = 400, entry.element.bounds[3] = 40;
  entry.text = "-";
  entry.element.updateScript = kKeys;
  MenuWidgetSpec view;
  view.typeId = 2015;
  view.version = 2;
  view.element.name = "sample_view";
  // The height of 120 holds the three visible rows of 40 units each.
  view.element.bounds[0] = 760, view.element.bounds[1] = 400, view.element.bounds[2] = 1160, view.element.bounds[3] = 520;
  view.entryCount = 5;
  view.container.layoutKind = 0;
  view.container.visibleRows = 3;
  view.selectable = 0;
  view.drawnChildren = {entry};
  // Hidden until the page has a focused widget: the hide at the opening
  // (event 21) builds its entries, once.
  view.element.visibilityVariable = "GUIMenu.ActiveWidget";
  view.element.visibilityValue = "0";
  view.element.visibilityOp = 6;

  // The fuzz seeds reach these widgets by index 0 to 3, so the order is part of the contract
  // between the two functions.
  page.widgets = {grid, lines, flip, view};
  page.defaultFocus = {ContainerId(grid.element)};
  // The opening plays the flip-book's sequence in a loop, for ever.
  page.initCommand = "GUIMenu.AnimImage.Play sample_flip 0 2 -1";
  return page;
}

std::vector<std::vector<uint8_t>> MenuPageWriter_ContainerFuzzSeeds() {
  std::vector<std::vector<uint8_t>> seeds;
  // The sample grid page whole, then its containers across their record
  // versions with hostile counts: a huge grid, a text list of a million
  // lines and none visible, a list view of a layout kind past the known.
  MenuPageSpec whole = MenuPageWriter_SampleGridPage();
  whole.name = "seed_grid";
  seeds.push_back(MenuPageWriter_Body(whole));
  for (uint32_t i = 0; i < 4; ++i) {
    // A fresh page in each round keeps one round's changes out of the next.
    MenuPageSpec p = MenuPageWriter_SampleGridPage();
    p.name = "seed_grid";
    MenuWidgetSpec& grid = p.widgets[0];
    MenuWidgetSpec& lines = p.widgets[1];
    MenuWidgetSpec& flip = p.widgets[2];
    MenuWidgetSpec& view = p.widgets[3];
    // Over the four rounds the grid's version runs 0, 1, 0, 1 and the cell's 0, 1, 2, 0.
    grid.version = i & 1;
    grid.children[0].version = i % 3;
    lines.version = i == 0 ? 0 : i == 1 ? 5 : i == 2 ? 8 : 10;
    view.version = i == 3 ? 1 : 2;
    if (i == 1) {
      // The product of 10,000,000,000 cells doesn't fit in 32 bits; it would wrap to
      // 1,410,065,408.
      grid.container.rows = 100000, grid.container.columns = 100000;
      lines.container.capacity = 1000000;
      view.entryCount = 1000000;
    }
    if (i == 2) {
      // The zeros aim at code that divides by the columns or pages by the visible lines.
      grid.container.columns = 0;
      lines.container.visibleLines = 0;
      view.container.layoutKind = 4;
      flip.container.sequences.assign(5, {0.0f, 2, {0, 1}});
      flip.container.frames[1].texture = "GUI\\absent.dds";
    }
    if (i == 3) {
      view.container.layoutKind = 3;
      view.container.layoutColumns = 0;
      // The negative rate comes with a capacity far above the three frames that are listed.
      flip.container.sequences = {{-1.0f, 0xFFFF, {0, 1, 2}}};
    }
    seeds.push_back(MenuPageWriter_Body(p));
  }
  return seeds;
}
