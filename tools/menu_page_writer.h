// Writer of "UIMP" menu page chunks for tests, the fuzz seeds and the sample
// data: a page record of any version 0..15 with an element record of any
// version 0..27, nested pages as children, and hostile variants (raw child
// headers, counts and strings).
//
//   MenuPageSpec page;
//   page.name = "sample";
//   std::vector<uint8_t> file = MenuPageWriter_File({page});
#pragma once
#include <cstdint>
#include <string>
#include <vector>

class ChunkBuilder;

// A typed property of an element record (record version 0..3): `words` are
// the value's words (types 1 to 5, 8, 10; a kind-10 property before version
// 3 writes one), `text` the value of types 6, 7 and 9.
struct MenuPropertySpec {
  uint32_t version = 3;
  uint32_t stateMask = 2, kind = 0, valueType = 1;
  std::vector<uint32_t> words;
  std::string text;
  uint32_t textLengthOverride = 0;  // a length written in place of the true one
};
// An animation binding (record version 0..4).
struct MenuBindingSpec {
  uint32_t version = 4;
  std::string track;
  uint8_t fromStart = 1;
  float speed = 1.0f;
  float startTime = 0.0f;
  uint8_t resetToEnd = 0;
};
// An event list entry; the list is written at `eventListVersion`.
struct MenuEventSpec {
  uint32_t id = 0, actions = 0, soundDef = 0, musicState = 0, soundEvent = 0;
};

struct MenuWidgetSpec;
struct MenuDrawnSpec;
// A flip-book frame record and a sequence record.
struct MenuFlipFrameSpec {
  std::string texture;  // its name hash is written (empty: 0)
  float rect[4] = {};   // x, y, w, h
  float uv[4] = {0, 0, 1, 1};
};
struct MenuFlipSequenceSpec {
  float rate = 10;
  uint16_t capacity = 4;
  std::vector<uint32_t> frames;
};
// The fields of the container widgets: group 2006 (versions 0..2), grid
// 2014 (0..1), animated image 2007 (0), text list 2005 (0..10) and list view
// 2015 (versions 2 and up hold children, the entry count and the layout).
struct MenuContainerSpec {
  uint32_t reserved = 0;
  uint8_t isTemplate = 0;
  uint32_t columns = 2, rows = 2;
  uint8_t keepSelectionOnBlur = 0, rememberSelection = 0;
  float rowShiftX = 0, columnShiftY = 0;
  uint32_t horizontalBar = 0, verticalBar = 0;
  int32_t maxCells = 0;
  uint8_t scrollable = 1;
  std::vector<MenuFlipFrameSpec> frames;
  std::vector<MenuFlipSequenceSpec> sequences;
  uint32_t capacity = 0, visibleLines = 1;
  std::string font;
  float textScale = 1;
  uint32_t textFlags = 0, textFlags2 = 0;
  std::string lineCommand;
  uint32_t upArrow = 0, downArrow = 0, scrollBar = 0;
  float highlight[4] = {1, 1, 1, 1};
  float holdTime = 0.1f;
  uint32_t layoutKind = 0, visibleRows = 2, visibleColumns = 2, layoutColumns = 2;
};
struct MenuListTemplateSpec;
// A list box's command of one template child (empty: absent).
struct MenuListCommandSpec {
  uint32_t id = 0;
  std::string command;
};

struct MenuPageSpec {
  uint32_t recordVersion = 15;   // page record V
  uint32_t elementVersion = 27;  // element record v
  std::string name;              // the page id is the NameHash of it
  uint32_t id = 0;               // 0: NameHash of name
  uint32_t flags = 0;            // element flags
  float bounds[4] = {0, 0, 1280, 720};  // left, top, right, bottom
  uint32_t pageFlags = 0x107;
  int32_t priority = 500;
  uint8_t isChildPage = 0;
  std::vector<uint32_t> childPages;
  std::vector<uint32_t> defaultFocus;
  std::string initCommand, deinitCommand, updateCommand, backCommand;
  std::vector<MenuPageSpec> nested;  // nested pages, as children
  std::vector<MenuWidgetSpec> widgets;  // widgets, as children after the nested pages
  std::vector<MenuDrawnSpec> drawn;  // drawn elements, after the nested pages
  // Raw children after the nested pages: (record version, type id) words
  // with nothing behind them.
  std::vector<std::pair<uint32_t, uint32_t>> rawChildren;
  // A child count written in place of the true one (0: the true one).
  uint32_t childCountOverride = 0;
  // A visibility condition of one variable term (v >= 5), empty = none.
  std::string visibilityVariable, visibilityValue;
  uint32_t visibilityOp = 1;
  // A command term beside it (v >= 10): the command's printed answer
  // compared with the value by the same operator; a command that fails hides.
  std::string visibilityCommand, visibilityCommandValue;
  std::vector<MenuPropertySpec> properties;  // v >= 6
  std::vector<MenuBindingSpec> bindings;     // v >= 8
  bool hasEvents = false;                    // v >= 21
  uint32_t eventListVersion = 6;
  std::vector<MenuEventSpec> events;
  // The element's update and visibility scripts ("text param"; v >= 24)
  // with their default parameters.
  std::string updateScript, visibilityScript;
  uint32_t updateDefault = 0, visibilityDefault = 0;
  // Drawn into the GUI texture (v >= 14) over its clear colour (RGBA).
  bool offscreen = false;
  float clearColour[4] = {0, 0, 0, 1};
};

// A button action: target id, input mask and its commands ("text param").
struct MenuActionSpec {
  uint32_t target = 0, mask = 16;
  std::vector<std::string> commands;
};

// A widget child (a button 2001 or a check box 2002): the element record of
// `element`, the widget-base record, its widget children, its class fields.
struct MenuWidgetSpec {
  uint32_t typeId = 2001;
  uint32_t version = 5;  // the class record version
  MenuPageSpec element;  // name, id, bounds, flags, properties, bindings, events
  uint32_t widgetVersion = 3;
  uint32_t links[4] = {};  // left, right, up, down
  std::string focusCommand, blurCommand;
  uint8_t selectable = 1, forceFocusable = 0;
  std::vector<MenuWidgetSpec> children;
  // Button.
  uint32_t legacyTarget = 0, buttonFlags = 1, legacyMask = 16;
  std::vector<MenuActionSpec> actions;
  float appearThreshold = 0, autoDelay = 0;
  std::string singleCommand;  // the version-1 record's one command
  // Check box.
  std::string variable;
  uint32_t checkFlags = 0;
  // List box (2010, 2012; record versions 0..19): the visibility commands
  // are written for the populate commands' ids, absent past their end.
  uint32_t entryCount = 1;
  float spacing = 0;
  std::vector<MenuActionSpec> accept;
  std::vector<MenuListTemplateSpec> templates;
  std::vector<MenuListCommandSpec> populate, visibility;
  float repeatDelay = 0.5f, repeatInterval = 0.2f;
  uint32_t listFlags = 0;
  uint32_t arrowIds[3] = {};  // previous arrow, next arrow, scroll bar
  float direction[2] = {0, 1};
  std::string selectionVariable, outputVariable, scrollOffsetVariable;
  uint8_t revealFirstRow = 0;
  std::string repopulateCommand, templateCommand, selectedTemplateCommand;
  uint32_t templateCountOverride = 0, commandCountOverride = 0;  // written in place of the true ones
  // Drop-down (2013, versions 0..1): the commands of its face children (by
  // element id; the count is commandCountOverride when set) and whether its
  // list writes on every change; its list is among the widget children.
  std::vector<MenuListCommandSpec> faceCommands;
  uint8_t liveUpdate = 0;
  // Drawn children, after the widget children.
  std::vector<MenuDrawnSpec> drawnChildren;
  // Slider (2003): the step size of versions 1-2, the steps of version 3.
  uint32_t trackId = 0;
  float stepSize = 0;
  uint32_t steps = 0, soundHash = 0, sliderOptions = 0;
  // Text box (2004).
  uint32_t textId = 0, capacity = 0;
  uint8_t masked = 0, noPlaceholder = 0;
  std::string commitCommand, cancelCommand;
  uint8_t closePage = 0, waitForAccept = 1, showCursor = 0, selectAllOnEdit = 1;
  uint8_t clearOnCommit = 0, clearOnCancel = 0, continueAfterCommit = 0;
  // Progress bar (2008): the range, the step, the command and four parts
  // (element id, mode, flags).
  float barMaximum = 1, barMinimum = 0, barStep = 0;
  std::string command;
  uint32_t parts[4][3] = {};
  // Numeric field (2009): the range ends, the step, the display and the
  // special children's ids, then the repeat times and the options.
  float rangeA = 0, rangeB = 1, numericStep = 0.1f;
  uint32_t integerDisplay = 0, decimals = 3, decrementId = 0, incrementId = 0, numericTextId = 0;
  // (the repeat times are the list box's fields above)
  uint32_t numericOptions = 4;
  // Groups, grids, animated images, text lists and list views: their own
  // fields; the grid's selection and the text list's event commands are
  // `accept`, the text list's variable `variable`, the repeat times above.
  MenuContainerSpec container;
};
// Whether the type is one of those containers, and their records.
bool MenuPageWriter_IsContainer(uint32_t typeId);
void MenuPageWriter_ContainerWidget(ChunkBuilder& b, const MenuWidgetSpec& widget);
// One widget child: its record version and type words, then its records.
void MenuPageWriter_Widget(ChunkBuilder& b, const MenuWidgetSpec& widget);
// The sample's two pages of buttons ("sample_menu" opens "sample_next").
std::vector<MenuPageSpec> MenuPageWriter_SampleButtonPages();
// The shared dialog page "Messagebox" with its Yes and No buttons.
MenuPageSpec MenuPageWriter_MessageBoxPage();
// A "UIAN" chunk file of one track per name: two keys (0 and 1) of one
// float each, version 5 with an empty event list.
std::vector<uint8_t> MenuPageWriter_TrackFile(const std::vector<std::string>& names, float duration);
// That "UIAN" chunk, added to a file being built.
void MenuPageWriter_AppendTracks(ChunkBuilder& b, const std::vector<std::string>& names, float duration);
// A chunk file of those tracks ("UIAN") followed by the pages ("UIMP").
std::vector<uint8_t> MenuPageWriter_FileWithTracks(const std::vector<MenuPageSpec>& pages,
                                                   const std::vector<std::string>& tracks, float duration);
// A drawn child (image 1001, text 1002, path 1003): its element record
// from `element` (name, id, flags, bounds, properties), the drawn-element
// record of `drawnVersion` and its class's record of `version`.
struct MenuDrawnSpec {
  uint32_t typeId = 1001;
  uint32_t version = 5;
  MenuPageSpec element;
  uint32_t drawnVersion = 5;
  float width = 0, height = 0;  // drawn versions below 4
  uint8_t scaleMode = 0;        // drawn versions 1 and 2
  uint8_t clipToParent = 0;     // drawn version 5
  // Image.
  float uv[4] = {0, 0, 1, 1};
  uint8_t textureFlag = 0;
  std::string texture;
  uint32_t sprite = 0;
  float angle = 0;
  uint32_t corners[4] = {0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu};
  // Text.
  std::string text;               // inline (versions up to 5)
  uint32_t textCountOverride = 0;  // a count written in place of the true one (versions 4, 5)
  uint32_t textTable = 3347807, textKey = 0;
  std::string font;                // versions up to 7; later the hash
  float scale = 1, marqueeSpeed = 0, lineSpacing = 1, xOffset = 0, yOffset = 0;
  uint32_t textFlags = 0x8080;
  uint8_t hasReveal = 0, hasStyle = 0;
  // StatusText (1005, versions 0..5; font, scale, textFlags and hasStyle
  // above, no reveal): the variable and entries (op, threshold, table, key,
  // colour; the table from version 1), or a count in place of the true one.
  struct StatusEntry {
    uint32_t op = 0;
    int32_t threshold = 0;
    uint32_t table = 3347807, key = 0;
    float colour[4] = {1, 1, 1, 1};
  };
  std::string variable;
  std::vector<StatusEntry> entries;
  uint32_t entryCountOverride = 0;
  // Custom (1007): the draw and update commands ("text param").
  std::string drawCommand, drawParameter, updateCommand, updateParameter;
  // FMV (1006, versions 0..2): the image's UVs, texture and angle above,
  // then the movie and its settings.
  std::string movie;
  uint32_t languageIndex = 0, categoryId = 0;
  uint8_t sound = 1, loop = 0, option2 = 0;
  // Model view (1004, versions 0..5): the model, its animation, the field
  // of view, the camera and the model placement, the spin and the view
  // flags.
  uint32_t modelKey = 0, animId = 0, animFlags = 1;
  float fov = 0.654f, fovDivisor = 1.0f;
  float cameraPosition[3] = {0, 0, -1};
  float modelAngles[3] = {0, 3.1415927f, 0};
  float modelPosition[3] = {0, 0, 0};
  float cameraAngles[3] = {0, 0, 0};
  float spin[3] = {0, 0, 0};
  uint8_t fovIsVertical = 0, squareAspect = 0;
  // Path (version 1): curve samples x, y.
  std::vector<float> samples;
  std::vector<MenuDrawnSpec> children;
};
// A list box's row template (type 2011, record version 0..2): its element
// and widget records, then its drawn children.
struct MenuListTemplateSpec {
  uint32_t version = 2;
  MenuPageSpec element;
  std::vector<MenuDrawnSpec> drawn;
};
// The sample's page "sample_list": a list of five rows, each filled by the
// key-binding row command.
MenuPageSpec MenuPageWriter_SampleListPage();
// One drawn child's records (after its version and type words).
void MenuPageWriter_DrawnRecord(ChunkBuilder& b, const MenuDrawnSpec& drawn);
// The sample page's picture: a full-page image and a line of text on a
// path.
std::vector<MenuDrawnSpec> MenuPageWriter_SampleDrawn();
// The image of four coloured quarters (red, green, blue, yellow from the
// top left, clockwise) the sample page shows.
std::vector<uint8_t> MenuPageWriter_QuartersImage();

// The element record of `page` (version word first).
void MenuPageWriter_ElementRecord(ChunkBuilder& b, const MenuPageSpec& page);
// The page record without its leading version and type words.
void MenuPageWriter_PageRecord(ChunkBuilder& b, const MenuPageSpec& page);
// One "UIMP" chunk body: V, type id 1, the page record.
std::vector<uint8_t> MenuPageWriter_Body(const MenuPageSpec& page);
// A chunk file of one "UIMP" chunk per page.
std::vector<uint8_t> MenuPageWriter_File(const std::vector<MenuPageSpec>& pages);
// A "UIAU" chunk file of the sound ids.
std::vector<uint8_t> MenuPageWriter_SoundFile(const std::vector<uint32_t>& ids);
// The seeds of the "UIMP" fuzz target: page bodies across the versions.
std::vector<std::vector<uint8_t>> MenuPageWriter_FuzzSeeds();
// More of them: pages of one list box across the list record versions,
// with large row counts and template and command counts past the data.
std::vector<std::vector<uint8_t>> MenuPageWriter_ListFuzzSeeds();
// The seeds of the "UIAN" fuzz target: a version byte, then a chunk body.
std::vector<std::vector<uint8_t>> MenuPageWriter_TrackFuzzSeeds();
// The sample's options page "sample_options": a slider on a float variable,
// a progress bar and a numeric field showing it and a masked text box.
MenuPageSpec MenuPageWriter_SampleOptionsPage();
// The sample's page "sample_grid": a 2 x 3 grid of template cells named by
// the key-binding command, a text list of the bindings, a flip-book and a
// list view.
MenuPageSpec MenuPageWriter_SampleGridPage();
// More "UIMP" fuzz seeds: that page across the container record versions,
// with huge and zero counts.
std::vector<std::vector<uint8_t>> MenuPageWriter_ContainerFuzzSeeds();
// The sample's page "sample_movie": a movie element playing the intro
// over the quarters image.
MenuPageSpec MenuPageWriter_SampleMoviePage();
// The sample's page "sample_model": a model view of the sample figure (the
// characters' skeleton), turning, over the quarters image.
MenuPageSpec MenuPageWriter_SampleModelPage();
// The sample's page "sample" of GUIMenu\GUIMenuCommon.ovx.
MenuPageSpec MenuPageWriter_SamplePage();
