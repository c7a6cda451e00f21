// The text box (type 2004): a line of typed text in a wide buffer of fixed
// capacity, shown through a text child (asterisks when masked), edited
// through the input system's text line while the GUI's text entry points at
// it, and stored in a string console variable when the entry ends (commit
// or cancel), which then runs the commit or cancel command.
//
//   MenuTextBox_BeginTextEntry(box);     // typed characters go to the buffer
//   GUIMenu_EndTextEntry(false);         // Return: commit
//
// Main thread only.
#pragma once
#include <cstdint>

#include "gui/widgets/menu_widget.h"

struct MenuText;

constexpr uint32_t kMenuTextBoxRecordLatest = 6;
// The largest capacity a record may ask for.
constexpr uint32_t kMenuTextBoxMaxCapacity = 4096;
// Asterisks a masked box shows at most while edited, and when not edited.
constexpr uint32_t kMenuTextBoxMaskLimit = 63;
constexpr uint32_t kMenuTextBoxMaskShown = 8;

struct MenuTextBox : MenuWidget {
  MenuTextBox() { typeId = 2004; }
  ~MenuTextBox() override;
  void Draw(uint32_t stateMask, uint32_t unused, const RadialSector* mask) override;
  void Update(float dt) override;
  uint32_t HandleInput(const MenuInput& input) override;
  bool ContainsPoint(float x, float y) const override;
  // The box itself when focusable and under the point; else the widget's.
  MenuElement* HitTest(float x, float y) override;
  // The widget copy (for CopyAspect: group 5, the widget's), then the
  // capacity, masking, variable, commands and editing switches; not the
  // text element, nor whether editing goes on after a commit.
  void CopyFrom(const MenuElement* other) override;
  void CopyAspect(const MenuElement* other, uint32_t group) override;
  // Forgets the text element when it is the child taken out.
  bool RemoveChild(MenuElement* child) override;
  void EndTextEntry(bool cancelled) override;
  bool OnReset(const MenuMessage& m) override;
  bool OnClosing(const MenuMessage& m) override;
  bool OnValue(const MenuMessage&) override { return true; }
  bool OnQuery(const MenuMessage&) override { return true; }
  bool OnInput(const MenuMessage&) override { return true; }
  bool OnFocus(const MenuMessage& m) override;
  bool OnBlur(const MenuMessage& m) override;
  bool OnEnable(const MenuMessage& m) override { return MenuWidget_OnEnable(this, m); }

  float scrollLimit = 0;
  MenuText* textElement = nullptr;
  uint32_t savedFlags = 0;
  char16_t* buffer = nullptr;  // owned, capacity + 2
  uint32_t capacity = 0;
  bool masked = false;
  bool noPlaceholder = false;
  bool closePage = false;
  bool waitForAccept = true;
  bool selectAllOnEdit = true;
  bool clearOnCommit = false, clearOnCancel = false;
  bool continueAfterCommit = false;
  bool showCursor = false;
  uint32_t cursor = 0;
  VarRef variable;
  CommandString commitCommand, cancelCommand;
};

// Replaces the buffer by an empty one of n characters; false (and nothing
// changed) above the largest capacity.
bool MenuTextBox_SetCapacity(MenuTextBox* box, uint32_t n);
void MenuTextBox_BeginTextEntry(MenuTextBox* box);
void MenuTextBox_SetTextElement(MenuTextBox* box, uint32_t id);
// What the box shows now (the masked or placeholder rules applied); null
// when it shows the text element's own line.
const char16_t* MenuTextBox_ShownText(MenuTextBox* box, char16_t* scratch, uint32_t scratchSize);
bool MenuTextBox_Load(ChunkReader* s, MenuTextBox* box, uint32_t version);
