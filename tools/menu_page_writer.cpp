/*
 * Serialises menu pages, with all their widgets and drawn elements, into the versioned binary
 * records of the game's menu files, and builds sample pages and fuzz seeds from the same writers.
 * Page, widget and drawn records all begin with the same element record and then recurse into
 * their children, so one call on a page writes the whole tree. Each record carries its own
 * version, and the tests on it decide which fields exist. Elements refer to each other by id,
 * which is the hash of the name unless one is set. Whole files wrap the page bodies in chunks
 * between a header and an end marker.
 */
#include "tools/menu_page_writer.h"

#include "foundation/text/name_hash.h"
#include "tools/chunk_builder.h"
#include "tools/dds_writer.h"

namespace {

// The image flag under which its four corner colours are drawn.
constexpr uint32_t kImageCornerColoursFlag = 0x2000000u;

// Zero means no explicit id, in which case the name's hash is used. This is why links, focus lists
// and command ids elsewhere can be given as NameHash_Compute of an element's name.
uint32_t PageId(const MenuPageSpec& p) { return p.id ? p.id : NameHash_Compute(p.name.c_str()); }

// Absent commands take one word, 1. A present one is 0, the text up to the first space and the
// rest, so "GUIMenu.FocusedPage 0" gives "GUIMenu.FocusedPage" and "0".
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

// From element version 18 the count is a single byte, so a list of more than 255 entries would be
// miscounted: 300 would be stored as 44.
void SmallCount(ChunkBuilder& b, uint32_t v, uint32_t n) {
  if (v >= 18) b.U8(uint8_t(n));
  else b.U32(n);
}

// These are the same three words the element record starts its visibility condition with when
// there are no terms: 1, 0 and a count of 0.
void EmptyCondition(ChunkBuilder& b) { b.U32(1).U32(0).U32(0); }

// The value type selects the form of the value, and an unlisted type leaves the property without
// one. Missing words are written as 0, so a short word list still gives a value of full length.
void Property(ChunkBuilder& b, const MenuPropertySpec& p) {
  b.U32(p.version);
  if (p.version >= 1) EmptyCondition(b);
  b.U32(p.stateMask).U32(p.kind).U32(p.valueType);
  auto word = [&](size_t i) { return i < p.words.size() ? p.words[i] : 0u; };
  // Before version 3 a property of kind 10 is a single word whatever its value type says, so this
  // test must come ahead of the switch.
  if (p.version < 3 && p.kind == 10) {
    b.U32(word(0));
    return;
  }
  switch (p.valueType) {
    case 1: case 2: case 3: b.U32(word(0)); break;
    case 4: case 8: for (size_t i = 0; i < 4; ++i) b.U32(word(i)); break;
    case 5: case 10:
      b.U32(word(0)).U32(word(1));
      // Type 5 had a third word before version 2; type 10 shares the case but has two words in
      // every version.
      if (p.valueType == 5 && p.version < 2) b.U32(0);
      break;
    case 6:
      // The override changes the stored length alone; the characters that follow are still those
      // of the text. "txt" gives the length 3 and six bytes.
      b.U32(p.textLengthOverride ? p.textLengthOverride : uint32_t(p.text.size()));
      // The cast through uint8_t stops the sign from being extended where char is signed: byte
      // 0xE9 becomes 0x00E9, not 0xFFE9.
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

// A binding grows in the middle as well as at the end: version 2 puts a condition and a byte in
// front of the speed, so the speed's position depends on the version.
void Binding(ChunkBuilder& b, const MenuBindingSpec& m) {
  b.U32(m.version).String(m.track.c_str());
  if (m.version >= 2) {
    EmptyCondition(b);
    b.U8(m.fromStart);
  }
  b.F32(m.speed);
  if (m.version >= 1) b.U32(0);
  if (m.version >= 3) b.F32(m.startTime);
  // The test is for exactly 4, not for 4 and above.
  if (m.version == 4) b.U8(m.resetToEnd);
}

void EventList(ChunkBuilder& b, uint32_t w, const std::vector<MenuEventSpec>& events) {
  b.U32(w).U32(uint32_t(events.size()));
  for (const MenuEventSpec& e : events) {
    b.U32(e.id).U32(e.actions);
    // An entry without actions ends after its first two words. In list version 6 such an entry
    // takes 8 bytes and a full one 21: the two words, three more and a byte.
    if (e.actions == 0) continue;
    if (w >= 1) b.U32(e.soundDef);
    if (w >= 2) b.U32(e.musicState);
    if (w >= 6) b.U32(e.soundEvent);
    if (w >= 4) b.U8(0);
  }
}

}  // namespace

// Shared head of pages, widgets, list templates and drawn elements, which all hold a MenuPageSpec
// for it. The version here is the element's own and is independent of the version of the record
// around it. Fields a spec can't set are written as fixed values so that those after them keep
// their place.
void MenuPageWriter_ElementRecord(ChunkBuilder& b, const MenuPageSpec& p) {
  uint32_t v = p.elementVersion;
  b.U32(v).String(p.name.c_str()).F32(1).F32(1).F32(1).F32(1);
  if (v >= 20) {
    // From version 20 both x values come before both y values, while the spec holds left, top,
    // right, bottom. The caption's {80, 600, 1200, 660} is written as 80, 1200, 600, 660. Older
    // versions store just the position and a zero word.
    b.F32(p.bounds[0]).F32(p.bounds[2]).F32(p.bounds[1]).F32(p.bounds[3]);
  } else {
    b.F32(p.bounds[0]).F32(p.bounds[1]).U32(0);
  }
  b.U32(PageId(p)).U32(p.flags);
  // Version 0 has two words here, versions 1 to 22 have one, and later ones have none.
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
    // From version 10 the condition has a head with the number of terms, 0 to 2, the variable's
    // term standing before the command's. Versions 5 to 9 have no count and hold exactly one term,
    // so it is written there even when the variable is empty.
    bool term = !p.visibilityVariable.empty();
    const bool commandTerm = v >= 10 && !p.visibilityCommand.empty();
    if (v >= 10) b.U32(1).U32(0).U32((term ? 1 : 0) + (commandTerm ? 1 : 0));
    if (term || v < 10) {
      b.U32(0).U32(0).String(p.visibilityVariable.c_str()).String(p.visibilityValue.c_str()).U32(p.visibilityOp);
    }
    if (commandTerm) {
      // A term of version 1: no variable, the command ("text param"), its
      // answer compared with the value.
      const size_t space = p.visibilityCommand.find(' ');
      b.U32(1).U32(0).String("").U32(0);
      b.String(p.visibilityCommand.substr(0, space).c_str());
      b.String(space == std::string::npos ? "" : p.visibilityCommand.substr(space + 1).c_str());
      b.String(p.visibilityCommandValue.c_str()).U32(p.visibilityOp);
    }
  }
  if (v >= 6) {
    SmallCount(b, v, uint32_t(p.properties.size()));
    for (const MenuPropertySpec& prop : p.properties) Property(b, prop);
  }
  if (v >= 8) {
    SmallCount(b, v, uint32_t(p.bindings.size()));
    for (const MenuBindingSpec& m : p.bindings) Binding(b, m);
    // The two chains add up: version 12 writes two empty strings, 13 one zero word, 14 three zero
    // words, and 15 and above three zero words and two floats.
    if (v == 12) b.String("").String("");
    else if (v >= 13) b.U32(0);
    if (v == 14) b.U32(0).U32(0);
    else if (v >= 15) b.U32(0).U32(0).F32(0).F32(0);
  }
  if (v >= 16) {
    // The same field shrank from a word (versions 16 to 22) to a byte.
    if (v >= 23) b.U8(0);
    else b.U32(0);
  }
  if (v >= 19) b.U32(0);
  if (v >= 21) {
    b.U8(p.hasEvents ? 1 : 0);
    if (p.hasEvents) EventList(b, p.eventListVersion, p.events);
  }
  if (v >= 24) {
    // One byte answers for both scripts. If just one is set, the other is still written, as the
    // absent mark of MarkedCommand, and the two default words follow.
    const bool scripts = !p.updateScript.empty() || !p.visibilityScript.empty();
    b.U8(scripts ? 1 : 0);
    if (scripts) {
      MarkedCommand(b, p.updateScript);
      MarkedCommand(b, p.visibilityScript);
      b.U32(p.updateDefault).U32(p.visibilityDefault);
    }
  }
  if (v >= 27) b.F32(1).U8(0);
}

// Writes the element record, the children and then the page's own fields, calling itself for
// nested pages. The record version and the type word are not written here; the caller puts them in
// front.
void MenuPageWriter_PageRecord(ChunkBuilder& b, const MenuPageSpec& p) {
  uint32_t V = p.recordVersion;
  MenuPageWriter_ElementRecord(b, p);
  // Before version 8 the size is stored as width and height after the element record; bounds of
  // {80, 600, 1200, 660} give 1120 by 60.
  if (V < 8) b.F32(p.bounds[2] - p.bounds[0]).F32(p.bounds[3] - p.bounds[1]);
  // One count covers all four lists, whose order in the record is fixed by the loops below. An
  // override replaces the number but not the children.
  uint32_t count = uint32_t(p.nested.size() + p.drawn.size() + p.widgets.size() + p.rawChildren.size());
  b.U32(p.childCountOverride ? p.childCountOverride : count);
  for (const MenuPageSpec& n : p.nested) {
    // The same two words that MenuPageWriter_Body puts before an outer page: the record version,
    // and 1 where other children have their type id.
    b.U32(n.recordVersion).U32(1);
    MenuPageWriter_PageRecord(b, n);
  }
  for (const MenuDrawnSpec& d : p.drawn) {
    b.U32(d.version).U32(d.typeId);
    MenuPageWriter_DrawnRecord(b, d);
  }
  for (const MenuWidgetSpec& w : p.widgets) MenuPageWriter_Widget(b, w);
  // A raw child is just its two header words, with no record behind them.
  for (const auto& raw : p.rawChildren) b.U32(raw.first).U32(raw.second);
  if (V >= 15) {
    b.U32(uint32_t(p.defaultFocus.size()));
    for (uint32_t id : p.defaultFocus) b.U32(id);
  } else {
    // Before version 15 there is room for one focus id, so later entries are dropped; an empty
    // list gives 0.
    b.U32(p.defaultFocus.empty() ? 0 : p.defaultFocus[0]);
  }
  if (V >= 1) b.String(p.name.c_str());
  if (V >= 2 && V <= 6) b.U32(0);
  // The remaining fields stand in a fixed order that doesn't follow their versions: the back
  // command of version 13 comes before the flags of version 4. Version 9 thus has the init, deinit
  // and update commands and then the flags.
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
  if (V >= 14) {
    b.U8(p.offscreen ? 1 : 0);
    for (float c : p.clearColour) b.F32(c);
  }
}

// Writes the element record, the part common to drawn elements and the part for the type, but not
// the version and type words, which every caller writes first. An unlisted type ends after the
// common part.
void MenuPageWriter_DrawnRecord(ChunkBuilder& b, const MenuDrawnSpec& d) {
  // An image's corner colours count only under its corner-colour flag: an
  // image given colours other than white carries it.
  bool coloured = false;
  for (uint32_t c : d.corners) coloured = coloured || c != 0xFFFFFFFFu;
  // The limit of version 4 matches the corner colours below, which older images don't store. The
  // flag is set on a copy, as the caller's spec is const.
  if (d.typeId == 1001 && d.version >= 4 && coloured && !(d.element.flags & kImageCornerColoursFlag)) {
    MenuPageSpec element = d.element;
    element.flags |= kImageCornerColoursFlag;
    MenuPageWriter_ElementRecord(b, element);
  } else {
    MenuPageWriter_ElementRecord(b, d.element);
  }
  const uint32_t w = d.drawnVersion, v = d.version;
  b.U32(w);
  // The common part shrank over time: versions 0 to 3 hold a size, 1 and 2 also a scale mode with
  // two zero words, 5 just the clip byte, and 4 or anything above 5 nothing.
  if (w <= 5) {
    if (w < 4) b.F32(d.width).F32(d.height);
    if (w == 1 || w == 2) b.U8(d.scaleMode).U32(0).U32(0);
    if (w >= 5) b.U8(d.clipToParent);
  }
  // Kept as a lambda because the child list has no common place: an image ends with it, while a
  // text has its reveal and style records after it.
  auto children = [&] {
    b.U32(uint32_t(d.children.size()));
    for (const MenuDrawnSpec& c : d.children) {
      b.U32(c.version).U32(c.typeId);
      MenuPageWriter_DrawnRecord(b, c);
    }
  };
  if (d.typeId == 1001) {
    for (float u : d.uv) b.F32(u);
    if (v >= 5) b.U8(d.textureFlag);
    b.U32(0).String(d.texture.c_str());
    if (v >= 1) b.U32(d.sprite);
    // An empty string stands here in versions 1 to 4 only; version 5 drops it and has the texture
    // flag further up.
    if (v >= 1 && v <= 4) b.String("");
    if (v >= 2) b.F32(d.angle);
    if (v >= 4)
      for (uint32_t c : d.corners) b.U32(c);
    children();
  } else if (d.typeId == 1002) {
    // The text has three forms: a string up to version 3, a counted list of 16-bit characters in 4
    // and 5, and from 6 a table word, where the characters of d.text are not stored at all. The
    // key that goes with the table is present from version 2.
    if (v <= 3) {
      b.String(d.text.c_str());
    } else if (v <= 5) {
      b.U32(d.textCountOverride ? d.textCountOverride : uint32_t(d.text.size()));
      for (char c : d.text) b.U16(uint16_t(uint8_t(c)));
    } else {
      b.U32(d.textTable);
    }
    if (v >= 2) b.U32(d.textKey);
    // From version 8 the font is stored as its name's hash, with 0 for no font.
    if (v <= 7) b.String(d.font.c_str());
    else b.U32(d.font.empty() ? 0 : NameHash_Compute(d.font.c_str()));
    if (v >= 1) b.F32(d.scale);
    if (v >= 3) b.U32(d.textFlags);
    if (v >= 5) b.F32(d.marqueeSpeed);
    if (v >= 7) b.F32(d.lineSpacing);
    if (v >= 10) b.F32(d.xOffset).F32(d.yOffset);
    children();
    if (v >= 11) {
      // The byte is written as it stands in the spec, and any value other than 0 is followed by
      // the reveal record, whose contents are fixed.
      b.U8(d.hasReveal);
      // The reveal record: a word, delay, per character, rate, fade, order,
      // scramble (on, step, time), cursor (on, blink, lifetime).
      if (d.hasReveal) b.U32(0).F32(0).U8(1).U32(20).F32(0).U32(0).U8(0).F32(0).F32(0).U8(0).F32(0).F32(0);
    }
    if (v >= 12) {
      b.U8(d.hasStyle);
      // The style record of version 2: intensity, enabled, param0, effect
      // on, effect params and colour, param2, mode, param1, colour A, then
      // the shadow (on, offset, params, colour) and the separate pass.
      if (d.hasStyle) {
        b.U32(2).F32(0.5f).U8(1).F32(0.05f).U8(0).F32(0.3f).F32(0.5f);
        for (int i = 0; i < 4; ++i) b.F32(i == 3 ? 1.0f : 0.0f);
        b.F32(1.0f).U8(0).F32(0.015f);
        for (int i = 0; i < 4; ++i) b.F32(i == 3 ? 1.0f : 0.0f);
        b.U8(0);
        for (int i = 0; i < 8; ++i) b.F32(i == 7 ? 1.0f : 0.0f);
        b.U8(0);
      }
    }
  } else if (d.typeId == 1005) {
    // The font name gives way to its hash at version 2, earlier than in the text element, where
    // this happens at 8.
    if (v <= 1) b.String(d.font.c_str());
    else b.U32(NameHash_Compute(d.font.c_str()));
    b.F32(d.scale).U32(d.textFlags);
    b.U32(0).String(d.variable.c_str());
    // As with the other overrides, the number may differ from the entries that follow.
    b.U32(d.entryCountOverride ? d.entryCountOverride : uint32_t(d.entries.size()));
    for (const MenuDrawnSpec::StatusEntry& e : d.entries) {
      b.U32(e.op).U32(uint32_t(e.threshold));
      if (v >= 1) b.U32(e.table);
      b.U32(e.key);
      for (float c : e.colour) b.F32(c);
    }
    children();
    if (v >= 3) b.U8(0);
    if (v >= 4) b.U8(0);
  } else if (d.typeId == 1006) {
    for (float u : d.uv) b.F32(u);
    b.U32(0).String(d.texture.c_str()).F32(d.angle).String(d.movie.c_str());
    b.U32(d.languageIndex).U8(d.sound).U8(d.loop);
    if (v >= 1) b.U8(d.option2);
    if (v >= 2) b.U32(d.categoryId);
    children();
  } else if (d.typeId == 1004) {
    b.U32(d.modelKey);
    // Only version 0 with no model leaves out the animation words; later versions write them even
    // for key 0.
    if (v >= 1 || d.modelKey != 0) b.U32(d.animId).U32(d.animFlags);
    b.F32(d.fov).F32(d.fovDivisor);
    for (float f : d.cameraPosition) b.F32(f);
    for (float f : d.modelAngles) b.F32(f);
    // The vectors added by version 5 stand before the spin of version 2, so the tests must keep
    // this order.
    if (v >= 5) {
      for (float f : d.modelPosition) b.F32(f);
      for (float f : d.cameraAngles) b.F32(f);
    }
    if (v >= 2)
      for (float f : d.spin) b.F32(f);
    if (v >= 3) b.U8(0);
    if (v >= 4) b.U8(d.fovIsVertical).U8(d.squareAspect);
    children();
  } else if (d.typeId == 1007) {
    b.U32(0).String(d.drawCommand.c_str()).String(d.drawParameter.c_str());
    b.U32(0).String(d.updateCommand.c_str()).String(d.updateParameter.c_str());
    children();
  } else if (d.typeId == 1003) {
    if (v >= 1) {
      // The samples are x and y pairs and the count is in points: {0, 0, 400, 0} is 2 points and
      // four floats. The list must have an even length, or the floats would outnumber the count.
      b.U32(10002).U32(1).U32(uint32_t(d.samples.size() / 2));
      for (float f : d.samples) b.F32(f);
    } else {
      b.U32(10002).U32(1).U32(0);
    }
    children();
  }
}

// Returns the picture first and the path second; the model page takes element 0 as its backdrop
// and so relies on this order.
std::vector<MenuDrawnSpec> MenuPageWriter_SampleDrawn() {
  MenuDrawnSpec image;
  image.typeId = 1001;
  image.version = 5;
  image.element.name = "sample_picture";
  image.element.id = 1001;
  image.element.bounds[2] = 1280;
  image.element.bounds[3] = 720;
  image.texture = "GUI\\sample_quarters.dds";
  MenuDrawnSpec text;
  text.typeId = 1002;
  text.version = 5;
  text.text = "QUILLFEN SAMPLE";
  text.element.name = "sample_caption";
  text.element.id = 1002;
  text.element.bounds[0] = 80;
  text.element.bounds[1] = 600;
  text.element.bounds[2] = 1200;
  text.element.bounds[3] = 660;
  text.scale = 1.5f;
  // The caption rides a path over the whole page (at its start: in place).
  MenuDrawnSpec path;
  path.typeId = 1003;
  path.version = 1;
  path.element.name = "sample_track";
  path.element.id = 1003;
  path.element.bounds[2] = 1280;
  path.element.bounds[3] = 720;
  path.samples = {0, 0, 100, 0};
  // The text is copied in here, so it has to be complete by now.
  path.children = {text};
  std::vector<MenuDrawnSpec> drawn{image, path};
  return drawn;
}

// Makes a plain DDS image and paints over its pixels, which keeps the header the work of the DDS
// writer alone.
std::vector<uint8_t> MenuPageWriter_QuartersImage() {
  DdsDesc d;
  d.width = d.height = 64;
  std::vector<uint8_t> image = DdsWriter_Image(d);
  // Bytes R, G, B, A under the writer's masks.
  static const uint8_t kColours[4][4] = {{255, 0, 0, 255}, {0, 255, 0, 255}, {255, 255, 0, 255}, {0, 0, 255, 255}};
  // The pixels start at byte 128, after the 4-byte magic and the 124-byte header of a DDS file.
  uint8_t* texels = image.data() + 128;
  for (uint32_t y = 0; y < 64; ++y)
    for (uint32_t x = 0; x < 64; ++x) {
      // Quarter 0 is the upper left, 1 the upper right, 2 the lower left and 3 the lower right.
      // The pixel x 40, y 10 falls in quarter 1 and is green; its four bytes start at (10 * 64 +
      // 40) * 4 = 2720 behind the header.
      const uint32_t q = (y >= 32 ? 2 : 0) + (x >= 32 ? 1 : 0);
      for (int c = 0; c < 4; ++c) texels[(y * 64 + x) * 4 + c] = kColours[q][c];
    }
  return image;
}

// Gives a page without a chunk around it, the form the page seeds use; MenuPageWriter_File adds
// the chunk.
std::vector<uint8_t> MenuPageWriter_Body(const MenuPageSpec& p) {
  ChunkBuilder b;
  b.U32(p.recordVersion).U32(1);
  MenuPageWriter_PageRecord(b, p);
  return b.Take();
}

// One "UIMP" chunk for each page, in the order given. An empty list still gives a file, with the
// header and the end marker alone.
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

// A single chunk with the count and then the ids, between the same header and end marker as a page
// file.
std::vector<uint8_t> MenuPageWriter_SoundFile(const std::vector<uint32_t>& ids) {
  ChunkBuilder b;
  b.FileHeader().Begin("UIAU", 0).U32(uint32_t(ids.size()));
  for (uint32_t id : ids) b.U32(id);
  b.End().EndMarker();
  return b.Take();
}

// Five pages, each pairing a page version with an element version. The children take their
// versions from the same index, so one run of the loop passes through many branches of the writers
// above.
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
    // The first property goes through versions 0, 1, 2, 3, 3 while its value type goes from 1 to
    // 5. The second is of kind 10 at version 3, which takes it past the one-word form of older
    // versions.
    if (p.elementVersion >= 6) p.properties = {{i < 3 ? i : 3, 2, 23, 1 + i, {1, 2, 3, 4}, "seed"}, {3, 2, 10, 6, {}, "txt"}};
    if (p.elementVersion >= 8) p.bindings = {{i, "seed_track", 1, 1.0f, 0.5f, 1}};
    // Only the last element version, 27, reaches this. The entry {5, 0} has no actions and so
    // tries the short form of an event.
    if (p.elementVersion >= 21) {
      p.hasEvents = true;
      p.eventListVersion = 6;
      p.events = {{26, 3, 1, 2, 3}, {5, 0}, {15, 1}};
    }
    // Drawn children across their versions: an image holding a text, a
    // path holding an image.
    MenuDrawnSpec image, text, path, inner;
    image.typeId = 1001;
    image.version = i + 1;
    image.drawnVersion = i + 1;
    image.width = 64;
    image.height = 32;
    image.sprite = 7;
    text.typeId = 1002;
    // The text versions run 0, 3, 6, 9, 12, which covers all three ways of storing the text and,
    // in the last seed, both trailing records.
    text.version = i * 3;
    text.drawnVersion = 5;
    text.text = "seed";
    text.hasReveal = 1;
    text.hasStyle = 1;
    // Lists copy their elements, so the text ends up twice in the page: here as a child and again
    // on its own in p.drawn.
    image.children = {text};
    path.typeId = 1003;
    path.version = i % 2;
    path.samples = {0, 0, 10, 5, 20, 0};
    inner.typeId = 1001;
    inner.version = 0;
    inner.drawnVersion = 6;
    path.children = {inner};
    if (i == 4) text.version = 12;
    p.drawn = {image, path, text};
    // A status text across its versions and a custom element.
    MenuDrawnSpec status, custom;
    status.typeId = 1005;
    status.version = i % 6;
    status.font = "seed_font";
    status.textFlags = 0;
    status.variable = "GUIMenu.Messagebox.StatusTextButtonYes";
    status.entries = {{2, 10, 3347807, 5, {1, 0, 0, 1}}, {0, 0, 3347807, 6, {0, 1, 0, 1}}};
    custom.typeId = 1007;
    custom.version = 0;
    custom.drawCommand = "GUIMenu.ActiveWidget";
    custom.children = {inner};
    p.drawn.push_back(status);
    p.drawn.push_back(custom);
    // A movie element and a model view across their versions.
    MenuDrawnSpec movie, view;
    movie.typeId = 1006;
    movie.version = i % 3;
    movie.texture = "GUI\\seed.dds";
    movie.movie = "seed_movie";
    movie.children = {inner};
    view.typeId = 1004;
    view.version = i + 1;
    // Odd rounds have a model key, even ones 0.
    view.modelKey = i % 2 ? 0x1234u : 0;
    view.spin[1] = 1.0f;
    p.drawn.push_back(movie);
    p.drawn.push_back(view);
    // The copy is taken before anything is nested, so the tree stops at one level. It keeps the
    // versions, commands and properties of its parent but not the drawn elements.
    MenuPageSpec child = p;
    child.drawn.clear();
    child.name = "seed_child";
    child.pageFlags = 0x117;
    p.nested.push_back(child);
    seeds.push_back(MenuPageWriter_Body(p));
  }
  return seeds;
}

std::vector<std::vector<uint8_t>> MenuPageWriter_ListFuzzSeeds() {
  std::vector<std::vector<uint8_t>> seeds;
  // List boxes across their record versions, with large row counts and
  // template and command counts past their data.
  const uint32_t listVersions[] = {2, 5, 12, 17, 19};
  for (uint32_t i = 0; i < 5; ++i) {
    MenuPageSpec p = MenuPageWriter_SampleListPage();
    p.name = "seed_list";
    MenuWidgetSpec& list = p.widgets[0];
    list.version = listVersions[i];
    list.typeId = i == 3 ? 2012 : 2010;
    // 70000 doesn't fit in 16 bits.
    list.entryCount = i == 1 ? 70000 : 5;
    // The list has a single command, so the reader is told of two that aren't there.
    if (i == 2) list.commandCountOverride = 3;
    if (i == 4) {
      // The template count exists from list version 19, which only this round uses.
      list.templateCountOverride = 2;
      // Visibility commands belong to the populate commands by position, so this one goes with the
      // first.
      list.visibility = {{list.populate[0].id, "GUIMenu.FocusedPage"}};
      list.selectionVariable = "GUIMenu.ActiveWidget";
      list.templateCommand = "GUIMenu.FocusedPage";
    }
    seeds.push_back(MenuPageWriter_Body(p));
  }
  // Drop-downs holding such a list under a face text: both record versions,
  // a command for no child, and a command count past the data.
  for (uint32_t i = 0; i < 3; ++i) {
    MenuPageSpec p = MenuPageWriter_SampleListPage();
    p.name = "seed_dropdown";
    MenuWidgetSpec drop;
    drop.typeId = 2013;
    // Version 0 ends with the commands; version 1 adds the live update byte.
    drop.version = i == 0 ? 0 : 1;
    drop.element.name = "seed_drop";
    drop.element.bounds[2] = 400, drop.element.bounds[3] = 48;
    MenuDrawnSpec face;
    face.typeId = 1002;
    face.element.name = "seed_drop_face";
    face.element.id = 77;
    face.text = "-";
    drop.drawnChildren = {face};
    drop.children = {p.widgets[0]};
    // Id 77 is the face text above. Id 5 belongs to no child, and its empty command takes the
    // one-word form.
    drop.faceCommands = {{77, "GUIMenu.FocusedPage"}, {5, ""}};
    drop.liveUpdate = 1;
    // The record holds two commands, against a stored count of 4000.
    if (i == 2) drop.commandCountOverride = 4000;
    p.widgets = {drop};
    p.defaultFocus = {NameHash_Compute("seed_drop")};
    seeds.push_back(MenuPageWriter_Body(p));
  }
  return seeds;
}

MenuPageSpec MenuPageWriter_SampleMoviePage() {
  MenuPageSpec p;
  p.name = "sample_movie";
  p.pageFlags = 0x107 | 0x80 | 0x200;
  MenuDrawnSpec fmv;
  fmv.typeId = 1006;
  fmv.version = 2;
  fmv.element.name = "sample_movie_screen";
  fmv.element.id = 1006;
  fmv.element.bounds[2] = 1280;
  fmv.element.bounds[3] = 720;
  fmv.texture = "GUI\\sample_quarters.dds";
  fmv.movie = "intro";
  p.drawn = {fmv};
  return p;
}

MenuPageSpec MenuPageWriter_SampleModelPage() {
  MenuPageSpec p;
  p.name = "sample_model";
  p.pageFlags = 0x107 | 0x80 | 0x200;
  MenuDrawnSpec view;
  view.typeId = 1004;
  view.version = 5;
  view.element.name = "sample_model_view";
  view.element.id = 1004;
  view.element.bounds[0] = 320;
  view.element.bounds[1] = 120;
  view.element.bounds[2] = 960;
  view.element.bounds[3] = 600;
  view.modelKey = NameHash_Compute("sample figure");
  // Level with the figure's middle (y points down), 4 m in front of it.
  view.cameraPosition[1] = -0.9f;
  view.cameraPosition[2] = -4.0f;
  view.spin[1] = 1.0f;
  // Behind it the quarters image fills the page.
  MenuDrawnSpec backdrop = MenuPageWriter_SampleDrawn()[0];
  // The new name doesn't change the stored id: the picture has the explicit id 1001, which wins
  // over the name's hash.
  backdrop.element.name = "sample_model_backdrop";
  // The backdrop is listed first, ahead of the view that it is to stand behind.
  p.drawn = {backdrop, view};
  return p;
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
  // The picture: four coloured quarters over the whole page and a caption
  // carried by a path.
  p.drawn = MenuPageWriter_SampleDrawn();
  return p;
}

namespace {

// The same split at the first space as in MarkedCommand, but without a leading word and without a
// short form for empty text. Callers write the word before it themselves.
void CommandText(ChunkBuilder& b, const std::string& text) {
  size_t space = text.find(' ');
  b.String(text.substr(0, space).c_str());
  b.String(space == std::string::npos ? "" : text.substr(space + 1).c_str());
}

}  // namespace

namespace {

// The same marks as for commands: 1 alone for no variable, 0 and the name otherwise.
void Variable(ChunkBuilder& b, const std::string& name) {
  if (name.empty()) b.U32(1);
  else b.U32(0).String(name.c_str());
}

// The part of a list box after its children, shared by types 2010 and 2012. Everything depends on
// the widget's version, and the order of the tests is the layout.
void ListRecord(ChunkBuilder& b, const MenuWidgetSpec& w) {
  const uint32_t v = w.version;
  if (v < 6) b.F32(w.element.bounds[2] - w.element.bounds[0]).F32(w.element.bounds[3] - w.element.bounds[1]);
  b.U32(w.entryCount).F32(w.spacing);
  b.U32(2).U32(uint32_t(w.accept.size()));
  for (const MenuActionSpec& a : w.accept) {
    b.U32(a.target).U32(a.mask).U32(2).U32(uint32_t(a.commands.size()));
    for (const std::string& c : a.commands) {
      b.U32(0);
      CommandText(b, c);
    }
  }
  // Below version 19 no count is written and the templates follow directly, so a reader of those
  // versions has to know their number in some other way; the sample list has one.
  if (v >= 19) b.U32(w.templateCountOverride ? w.templateCountOverride : uint32_t(w.templates.size()));
  for (const MenuListTemplateSpec& t : w.templates) {
    b.U32(t.version).U32(2011);
    MenuPageWriter_ElementRecord(b, t.element);
    // A template is a widget written by hand. These lines repeat the head that
    // MenuPageWriter_Widget gives for widget version 3: the version, four links of 0, two absent
    // commands, and the selectable and force-focusable bytes. A change to that head has to be made
    // here too.
    b.U32(3);
    for (int i = 0; i < 4; ++i) b.U32(0);
    b.U32(1).U32(1).U8(0).U8(0);
    b.U32(uint32_t(t.drawn.size()));
    for (const MenuDrawnSpec& d : t.drawn) {
      b.U32(d.version).U32(d.typeId);
      MenuPageWriter_DrawnRecord(b, d);
    }
  }
  // The count is stored once but governs two lists, populate and then visibility. The loops use
  // the real number even when the stored one is overridden.
  const uint32_t n = uint32_t(w.populate.size());
  b.U32(w.commandCountOverride ? w.commandCountOverride : n);
  for (const MenuListCommandSpec& c : w.populate) {
    b.U32(c.id);
    MarkedCommand(b, c.command);
  }
  for (uint32_t i = 0; i < n; ++i) {
    b.U32(w.populate[i].id);
    // The ids come from the populate list again, and a command without a visibility partner gets
    // the absent mark, so both lists have the same length. Visibility entries beyond that length
    // are not written.
    MarkedCommand(b, i < w.visibility.size() ? w.visibility[i].command : std::string());
  }
  b.F32(w.repeatDelay).F32(w.repeatInterval);
  // Versions 3 to 11 keep just the lowest flag bit, as a byte; from 12 the whole word is stored.
  if (v >= 3 && v <= 11) b.U8(w.listFlags & 1);
  if (v >= 12) b.U32(w.listFlags);
  if (v == 17 || v == 18) b.U32(0);
  if (v >= 5)
    for (uint32_t id : w.arrowIds) b.U32(id);
  if (v >= 7) b.F32(w.direction[0]).F32(w.direction[1]);
  // The four floats of version 13 stand before the five of version 8. Version 12 therefore goes
  // straight from the direction to those five.
  if (v >= 13) b.F32(0).F32(0).F32(0).F32(0);
  if (v >= 8) b.F32(1).F32(1).F32(1).F32(1).F32(0.1f);
  if (v >= 9) Variable(b, w.selectionVariable);
  if (v >= 10) Variable(b, w.outputVariable);
  // Another field out of version order: the scroll variable of version 18 comes before the byte of
  // version 14.
  if (v >= 18) Variable(b, w.scrollOffsetVariable);
  if (v >= 14) b.U8(w.revealFirstRow);
  if (v >= 15) MarkedCommand(b, w.repopulateCommand);
  if (v >= 19) {
    MarkedCommand(b, w.templateCommand);
    MarkedCommand(b, w.selectedTemplateCommand);
  }
}

}  // namespace

// Writes any widget, including its version and type words, so callers add nothing in front. After
// the shared head and the children comes the part for the type; a type with no branch ends after
// the children. Child widgets come back through here, which lets containers and plain widgets hold
// each other.
void MenuPageWriter_Widget(ChunkBuilder& b, const MenuWidgetSpec& w) {
  // This must come before the first write, because the container writer puts out the version and
  // type words itself.
  if (MenuPageWriter_IsContainer(w.typeId)) {
    MenuPageWriter_ContainerWidget(b, w);
    return;
  }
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
  b.U32(uint32_t(w.children.size() + w.drawnChildren.size()));
  for (const MenuWidgetSpec& c : w.children) MenuPageWriter_Widget(b, c);
  for (const MenuDrawnSpec& c : w.drawnChildren) {
    b.U32(c.version).U32(c.typeId);
    MenuPageWriter_DrawnRecord(b, c);
  }
  const uint32_t v = w.version;
  if (w.typeId == 2001) {
    // Up to version 4 a button has one target word of its own. Version 1 adds a single command,
    // and from version 2 the action table replaces it, with a target for each action.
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
    // Version 4 alone has these two words at its end.
    if (v == 4) b.U32(w.legacyMask).U32(0);
  } else if (w.typeId == 2002) {
    if (v >= 1) {
      if (w.variable.empty()) b.U32(1);
      else b.U32(0).String(w.variable.c_str());
    }
    if (v >= 2) b.U32(w.checkFlags);
  } else if (w.typeId == 2003) {
    b.U32(w.trackId);
    // The block exists in versions 1 to 3 only; in any other version the slider is just its track
    // id. The step is a float size in versions 1 and 2 and a number of steps in 3.
    if (v >= 1 && v <= 3) {
      if (v <= 2) b.F32(w.stepSize);
      else b.U32(w.steps);
      b.U32(w.soundHash).U32(w.sliderOptions);
      if (v >= 2) b.U32(0).String(w.variable.c_str());
    }
  } else if (w.typeId == 2004) {
    b.U32(w.textId);
    if (v >= 1) b.U32(w.capacity);
    // The variable of version 2 comes after the bytes of versions 3 and 4, so a version 2 box goes
    // from the capacity straight to the variable.
    if (v >= 3) b.U8(w.masked);
    if (v >= 4) b.U8(w.noPlaceholder);
    if (v >= 2) {
      if (w.variable.empty()) b.U32(1);
      else b.U32(0).String(w.variable.c_str());
    }
    if (v >= 5) {
      // These two commands have no absent mark: an empty one is still the word 0 and two empty
      // strings.
      b.U32(0);
      CommandText(b, w.commitCommand);
      b.U32(0);
      CommandText(b, w.cancelCommand);
      b.U8(w.closePage).U8(w.waitForAccept).U8(w.showCursor).U8(w.selectAllOnEdit);
      b.U8(w.clearOnCommit).U8(w.clearOnCancel);
    }
    if (v >= 6) b.U8(w.continueAfterCommit);
  } else if (w.typeId == 2008) {
    b.F32(w.barMaximum).F32(w.barMinimum).F32(w.barStep);
    if (v >= 1) {
      if (w.variable.empty()) b.U32(1);
      else b.U32(0).String(w.variable.c_str());
    }
    if (v >= 2) {
      b.U32(0);
      CommandText(b, w.command);
    }
    // The parts have no count, so their number is fixed by the array in the spec.
    for (const auto& part : w.parts) b.U32(part[0]).U32(part[1]).U32(part[2]);
  } else if (w.typeId == 2009) {
    b.F32(w.rangeA).F32(w.rangeB).F32(w.numericStep).F32(1).F32(1).F32(1).F32(1).F32(0.1f);
    b.U32(w.integerDisplay).U32(w.decimals).U32(w.decrementId).U32(w.incrementId).U32(w.numericTextId);
    if (v >= 1) {
      if (w.variable.empty()) b.U32(1);
      else b.U32(0).String(w.variable.c_str());
    }
    if (v >= 2) b.F32(w.repeatDelay).F32(w.repeatInterval);
    if (v >= 3) b.U32(w.numericOptions);
  } else if (w.typeId == 2010 || w.typeId == 2012) {
    ListRecord(b, w);
  } else if (w.typeId == 2013) {
    // Each entry has the same bytes as an id followed by MarkedCommand: an empty command is the
    // word 1 alone.
    b.U32(w.commandCountOverride ? w.commandCountOverride : uint32_t(w.faceCommands.size()));
    for (const MenuListCommandSpec& c : w.faceCommands) {
      b.U32(c.id);
      if (c.command.empty()) {
        b.U32(1);
        continue;
      }
      b.U32(0);
      CommandText(b, c.command);
    }
    if (v >= 1) b.U8(w.liveUpdate);
  }
}

MenuPageSpec MenuPageWriter_SampleListPage() {
  // The list "sample_rows" shows the key bindings: each of its five rows
  // is a bar (dim, full colour while selected) under the row's control
  // label, which the key-binding row command prints. Its selection goes to
  // the leaderboard row variable.
  MenuPageSpec page;
  page.name = "sample_list";
  page.pageFlags = 0x107;
  MenuDrawnSpec bar;
  bar.typeId = 1001;
  bar.element.name = "sample_row_bar";
  bar.element.bounds[2] = 400, bar.element.bounds[3] = 48;
  bar.texture = "GUI\\sample_quarters.dds";
  // Both properties set the same kind, one for state mask 2 at 0x3E99999A (0.3) and one for mask
  // 32 at full strength.
  bar.element.properties = {{3, 2, 2, 4, {0x3E99999A, 0x3E99999A, 0x3E99999A, 0x3F800000}, ""},
                            {3, 32, 2, 4, {0x3F800000, 0x3F800000, 0x3F800000, 0x3F800000}, ""}};
  MenuDrawnSpec label;
  label.typeId = 1002;
  label.element.name = "sample_row_label";
  label.element.bounds[0] = 16, label.element.bounds[1] = 8, label.element.bounds[2] = 384, label.element.bounds[3] = 40;
  label.text = "-";
  MenuListTemplateSpec row;
  row.element.name = "sample_row";
  row.element.bounds[2] = 400, row.element.bounds[3] = 48;
  // The bar stands before the label it is to lie under.
  row.drawn = {bar, label};
  MenuWidgetSpec list;
  list.typeId = 2010;
  list.version = 19;
  list.element.name = "sample_rows";
  list.element.bounds[0] = 80, list.element.bounds[1] = 200, list.element.bounds[2] = 480, list.element.bounds[3] = 440;
  list.entryCount = 5;
  list.spacing = 12;
  list.templates = {row};
  // The id is the hash of the label's name, which is what PageId stores for an element without an
  // id of its own. Renaming the label means changing it here as well.
  list.populate = {{NameHash_Compute("sample_row_label"), "Profile.CMD.Control.Configuration.Keys"}};
  list.outputVariable = "FrontEnd.Leaderboards.Row";
  page.widgets = {list};
  page.defaultFocus = {NameHash_Compute("sample_rows")};
  return page;
}

MenuPageSpec MenuPageWriter_SampleOptionsPage() {
  // The slider "sample_slider" moves in ten steps along its track
  // "sample_slider_track" (a horizontal path) and writes the share of the
  // ragdoll impulse given to all actors; below it the masked box "sample_password" edits the remote
  // console's password and shows it through its text "sample_password_text".
  MenuPageSpec page;
  page.name = "sample_options";
  page.pageFlags = 0x107;
  MenuWidgetSpec slider;
  slider.typeId = 2003;
  slider.version = 3;
  slider.element.name = "sample_slider";
  slider.element.bounds[0] = 440, slider.element.bounds[1] = 260, slider.element.bounds[2] = 840,
  slider.element.bounds[3] = 300;
  slider.steps = 10;
  slider.variable = "Corvane.Actor.RagdollImpulseToAllFraction";
  // Link 3 leads to the widget below and link 2 to the one above; the box points back here through
  // its link 2. The message box page uses links 0 and 1 for left and right.
  slider.links[3] = NameHash_Compute("sample_password");
  MenuDrawnSpec track;
  track.typeId = 1003;
  track.version = 1;
  track.element.name = "sample_slider_track";
  track.element.flags = 0x43F;
  // Children are placed within their widget.
  track.element.bounds[2] = 400, track.element.bounds[3] = 40;
  // The path runs 400 units across, the full width of the slider (440 to 840).
  track.samples = {0, 0, 400, 0};
  // The slider finds its track by id, so this name must stay the same as the track's.
  slider.trackId = NameHash_Compute("sample_slider_track");
  slider.drawnChildren = {track};
  MenuWidgetSpec box;
  box.typeId = 2004;
  box.version = 6;
  box.element.name = "sample_password";
  box.element.bounds[0] = 440, box.element.bounds[1] = 340, box.element.bounds[2] = 840, box.element.bounds[3] = 380;
  box.links[2] = NameHash_Compute("sample_slider");
  box.capacity = 32;
  box.masked = 1;
  box.noPlaceholder = 1;
  box.variable = "Rcon.Password";
  box.commitCommand = "GUIMenu.ActiveWidget";
  MenuDrawnSpec text;
  text.typeId = 1002;
  text.element.name = "sample_password_text";
  text.element.bounds[2] = 400, text.element.bounds[3] = 40;
  box.textId = NameHash_Compute("sample_password_text");
  box.drawnChildren = {text};
  // The bar "sample_bar" shows the same variable by cutting its image
  // "sample_bar_fill" (the four quarters) to the right, UVs cut too.
  MenuWidgetSpec bar;
  bar.typeId = 2008;
  bar.version = 2;
  bar.element.name = "sample_bar";
  bar.element.bounds[0] = 440, bar.element.bounds[1] = 420, bar.element.bounds[2] = 840, bar.element.bounds[3] = 520;
  bar.selectable = 0;
  bar.variable = "Corvane.Actor.RagdollImpulseToAllFraction";
  MenuDrawnSpec fill;
  fill.typeId = 1001;
  fill.element.name = "sample_bar_fill";
  fill.element.flags = 0x43F;
  fill.element.bounds[2] = 400, fill.element.bounds[3] = 100;
  fill.texture = "GUI\\sample_quarters.dds";
  bar.drawnChildren = {fill};
  // A part is three words, the first of them the id of the child image to cut.
  bar.parts[0][0] = NameHash_Compute("sample_bar_fill"), bar.parts[0][1] = 2, bar.parts[0][2] = 1;
  // The numeric field "sample_number" follows the same variable every
  // update and shows it with two decimals in its text "sample_number_text".
  MenuWidgetSpec number;
  number.typeId = 2009;
  number.version = 4;
  number.element.name = "sample_number";
  number.element.bounds[0] = 440, number.element.bounds[1] = 540, number.element.bounds[2] = 640,
  number.element.bounds[3] = 580;
  number.variable = "Corvane.Actor.RagdollImpulseToAllFraction";
  number.decimals = 2;
  number.numericOptions = 0x5;
  MenuDrawnSpec numberText;
  numberText.typeId = 1002;
  numberText.element.name = "sample_number_text";
  numberText.element.flags = 0x43F;
  numberText.element.bounds[2] = 200, numberText.element.bounds[3] = 40;
  // Again the hash of the child's name: the field reaches its text by id, not by its place in the
  // child list.
  number.numericTextId = NameHash_Compute("sample_number_text");
  number.drawnChildren = {numberText};
  number.links[2] = NameHash_Compute("sample_password");
  page.widgets = {slider, box, bar, number};
  page.defaultFocus = {NameHash_Compute("sample_slider")};
  return page;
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
  // The target is the id of the other page, so it must follow that page's name.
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
  // With target 0 and no commands, the action names no page; the button works through its flags.
  back.actions = {{0, 16, {}}};
  next.widgets = {back};
  next.defaultFocus = {NameHash_Compute("sample_back")};
  return {menu, next};
}

// The two buttons link to each other, and they and the label need the exact command and variable
// names of the message box.
MenuPageSpec MenuPageWriter_MessageBoxPage() {
  // "Messagebox": the Yes button answers the head box's accept, the No
  // button (right of it) its decline; Yes has the default focus.
  MenuPageSpec page;
  page.name = "Messagebox";
  page.pageFlags = 0x107;
  page.priority = 900;
  MenuWidgetSpec yes;
  yes.element.name = "messagebox_yes";
  yes.element.bounds[0] = 440, yes.element.bounds[1] = 400, yes.element.bounds[2] = 620, yes.element.bounds[3] = 450;
  yes.buttonFlags = 0;
  yes.actions = {{0, 16, {"GUIMenu.Messagebox.AcceptXButtonYes"}}};
  yes.links[1] = NameHash_Compute("messagebox_no");
  MenuWidgetSpec no;
  no.element.name = "messagebox_no";
  no.element.bounds[0] = 660, no.element.bounds[1] = 400, no.element.bounds[2] = 840, no.element.bounds[3] = 450;
  no.buttonFlags = 0;
  no.actions = {{0, 16, {"GUIMenu.Messagebox.AcceptXButtonNo"}}};
  no.links[0] = NameHash_Compute("messagebox_yes");
  page.widgets = {yes, no};
  page.defaultFocus = {NameHash_Compute("messagebox_yes")};
  // The Yes button's label follows the dialog's label choice: "Yes" for 0,
  // "OK" for 1 (keys of the menu table).
  MenuDrawnSpec label;
  label.typeId = 1005;
  label.version = 5;
  label.element.name = "messagebox_yes_label";
  label.element.bounds[0] = 440, label.element.bounds[1] = 400, label.element.bounds[2] = 620,
  label.element.bounds[3] = 450;
  label.textFlags = 0;
  label.variable = "GUIMenu.Messagebox.StatusTextButtonYes";
  // One entry for each value of the variable, 0 and then 1; the texts are given as hashes of their
  // keys.
  label.entries = {{1, 0, 3347807, NameHash_Compute("menu_yes"), {1, 1, 1, 1}},
                   {1, 1, 3347807, NameHash_Compute("menu_ok"), {1, 1, 1, 1}}};
  page.drawn = {label};
  return page;
}

namespace {

// Writes one chunk with a simple track for each name, and only the name and the duration differ
// between them. No file header or end marker is written, so that the chunk can stand among others.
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

// Lets a caller with its own builder add the chunk; the header before it and the end marker after
// it are the caller's work.
void MenuPageWriter_AppendTracks(ChunkBuilder& b, const std::vector<std::string>& names, float duration) {
  TrackChunk(b, names, duration);
}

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
  // The tracks go in front of the pages, so a reader working from the start has them before it
  // meets a page that names them.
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
