// The base of everything a menu page holds: the element tree (owned
// children, each knowing its parent), colour, design and screen rectangles,
// anchors, flags and the visibility condition, and the reader of the element
// record every menu record starts with and of the child list it ends with.
#pragma once
#include <cstdint>

#include "gui/elements/menu_script.h"

class ChunkReader;
using ConsoleOutputHook = void (*)(const char16_t* line, void* context);

constexpr uint32_t kMenuElementRecordLatest = 27;
// Deepest element nesting a page file may hold.
constexpr uint32_t kMenuMaxNesting = 64;

struct MenuElementScripts {
  CommandString updateCommand;
  CommandString visibilityCommand;
  uint32_t updateDefault = 0;
  uint32_t visibilityDefault = 0;
  uint8_t answered = 0;  // the update command's last result
};

struct MenuElement {
  MenuElement() = default;
  MenuElement(const MenuElement&) = delete;
  MenuElement& operator=(const MenuElement&) = delete;
  virtual ~MenuElement();

  // Placement (menu_layout.cpp): `r` and `bounds` are left, top, right,
  // bottom in design units.
  virtual void Layout(const float r[4]);
  virtual void MoveBy(float dx, float dy);
  virtual void MoveTo(float x, float y);
  virtual void GetChildOffset(float out[2]) const;
  virtual void GetChildScale(float out[2], float sx, float sy) const;
  virtual void PropagateScaleMode();
  virtual void PropagateAnchors();
  virtual void SetBounds(const float b[4]);
  // Whether the screen point lies inside `rect`.
  virtual bool ContainsPoint(float x, float y) const;
  // Update, visibility and events (menu_update.cpp).
  virtual void Update(float dt);
  virtual void SetHidden(bool hidden);
  virtual void FireEvent(uint32_t eventId, bool propagate);
  virtual void Reset();
  virtual float GetStateMaskDuration(uint32_t mask);
  virtual float GetTransitionDuration(uint32_t code);
  virtual float GetEventDuration(uint32_t eventId);
  // The hook that reads the update script's answer; null: the script never runs.
  virtual ConsoleOutputHook GetUpdateHook();

  uint16_t typeId = 0;
  uint16_t childCount = 0;
  uint16_t childCapacity = 0;
  uint8_t scaleMode = 0;
  float colour[4] = {1, 1, 1, 1};
  MenuElement** children = nullptr;
  uint32_t nameHash = 0;
  uint32_t blendMode = 1;
  MenuCondition visibility;
  uint32_t flags = 0;
  uint32_t hAnchor = 0, vAnchor = 0;
  float pivotX = 0, pivotY = 0;
  float rect[4] = {};    // left, top, right, bottom
  float bounds[4] = {};  // left, top, right, bottom
  uint32_t elementId = 0;
  MenuElement* parent = nullptr;
  MenuElementScripts* scripts = nullptr;
  float scrollFactor = 1.0f;
  uint8_t followsScroll = 0;
  float fadeTime = 0.0f;  // what is left of the hide animations
  uint8_t conditionEventBits = 0;
};

// The latest record version a reader of `kind` accepts (~0: any).
uint32_t Menu_LatestRecordVersion(uint32_t kind);
// Appends `child` (the array grows by 5); false when it cannot.
bool MenuElement_AddChild(MenuElement* element, MenuElement* child);
// Depth-first search of the subtree below `element`.
MenuElement* MenuElement_FindChildById(MenuElement* element, uint32_t id);

// Reads the element record (its version word first) into `element`,
// attaching it to `parent` when given. False when the stream failed or the
// record cannot be read (reported on the console).
bool MenuElement_LoadRecord(ChunkReader* s, MenuElement* element, MenuElement* parent);
// Reads a child list: a count, then per child a record version, a type id
// and the class's record. Records carry no length, so a child this build
// cannot read fails the whole list.
bool MenuElement_LoadChildren(ChunkReader* s, MenuElement* element, uint32_t depth);
