// The base of everything a menu page holds: the element tree (owned
// children, each knowing its parent), colour, design and screen rectangles,
// anchors, flags and the visibility condition, and the reader of the element
// record every menu record starts with and of the child list it ends with.
#pragma once
#include <cstdint>

#include "gui/elements/menu_anim.h"
#include "gui/elements/menu_message.h"
#include "gui/elements/menu_script.h"

class ChunkReader;
struct RadialSector;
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

// Value types of a typed property (the size of its value block).
enum MenuPropertyValueType : uint32_t {
  kMenuValueInt = 1,         // 4 bytes
  kMenuValueWord = 2,        // 4 bytes
  kMenuValueFloat = 3,       // 4 bytes
  kMenuValueFloat4 = 4,      // 16 bytes: a colour or a rectangle
  kMenuValueWords2 = 5,      // 8 bytes: two words (a position's floats)
  kMenuValueWideText = 6,    // NUL-terminated UTF-16
  kMenuValueText = 7,        // NUL-terminated bytes
  kMenuValueWords4 = 8,      // 16 bytes
  kMenuValueTexture = 9,     // 4 bytes: a texture streaming slot (-1: none)
  kMenuValuePair = 10,       // 8 bytes: two words
};
// The widgets' sound-mute word: bit n mutes menu sound n.
constexpr uint32_t kMenuPropertySoundMute = 23;
constexpr uint32_t kMenuPropertyRecordLatest = 3;

// One typed property of an element: applies while its condition holds and
// in the widget states of its mask; the consumer reads `kind`.
struct MenuProperty {
  MenuProperty() = default;
  MenuProperty(const MenuProperty&) = delete;
  MenuProperty& operator=(const MenuProperty&) = delete;
  ~MenuProperty() { delete[] value; }
  MenuCondition condition;
  uint32_t stateMask = 2;
  uint32_t kind = 0;
  uint32_t valueType = 0;
  uint8_t* value = nullptr;  // owned; texts keep their NUL
  uint32_t valueBytes = 0;
};
// Word `index` of the value (0 past its end or without a value).
uint32_t MenuProperty_Word(const MenuProperty* property, uint32_t index);
// Reads a property record (versions 0 to 3). False when refused or the
// stream failed.
bool MenuProperty_Load(ChunkReader* s, MenuProperty* property);
struct MenuElement;
// Deep copies of `from`'s properties onto `to`, which keeps its own when it
// has any (a clone or a filled row takes its template's).
void MenuProperty_CopyAll(MenuElement* to, const MenuElement* from);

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
  // Input and messages. The element takes no input (0 bits consumed),
  // handles no message and passes none on; pages and widgets replace these.
  virtual uint32_t HandleInput(const MenuInput& input);
  virtual bool HandleMessage(const MenuMessage& message);
  virtual bool DeliverMessage(const MenuMessage& message);
  // Drawing: the element itself draws nothing (drawn elements, pages and
  // widgets replace it). `mask` is a radial cut handed down by the caller.
  virtual void Draw(uint32_t stateMask, uint32_t unused, const RadialSector* mask);
  // The parent's clip rectangle (left, top, right, bottom in pixels); false
  // without a parent or when no ancestor clips.
  virtual bool GetClipRect(float out[4]) const;
  // The tree (menu_tree.cpp). The child at `index`, null past the end.
  virtual MenuElement* GetChild(uint32_t index) const;
  virtual uint32_t GetChildCount() const;
  // A direct child with the id, else the first match inside a child's
  // subtree, children in order; null for none (and for id 0).
  virtual MenuElement* FindChildById(uint32_t id);
  // What the screen point hits: the children's answers, last first.
  virtual MenuElement* HitTest(float x, float y);
  // Takes the child out (not deleted); false when it is not a child.
  virtual bool RemoveChild(MenuElement* child);
  // A child's id changed (lists re-key what they hold by it).
  virtual void OnChildIdChanged(uint32_t /*oldId*/, uint32_t /*newId*/) {}
  // The name hash of the text (0 for none).
  virtual void SetName(const char* text);
  virtual const float* GetContentRect() const { return rect; }
  // Makes the element a copy of `other` without touching its id, name,
  // parent or children; the classes add their own fields.
  virtual void CopyFrom(const MenuElement* other);
  // Copies one group: 1 bindings, 2 properties, 3 visibility, 4 placement,
  // 5 appearance, 6 events (classes add to 5 and their own groups).
  virtual void CopyAspect(const MenuElement* other, uint32_t group);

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
  // Typed properties, animation bindings (owned, counted arrays) and the
  // element's own event list.
  MenuProperty** properties = nullptr;
  MenuAnimBinding** bindings = nullptr;
  uint8_t propertyCount = 0, propertyCapacity = 0;
  uint8_t bindingCount = 0, bindingCapacity = 0;
  MenuEventList* events = nullptr;
  float scrollFactor = 1.0f;
  uint8_t followsScroll = 0;
  float fadeTime = 0.0f;  // what is left of the hide animations
  uint8_t conditionEventBits = 0;
};

// The latest record version a reader of `kind` accepts (~0: any).
uint32_t Menu_LatestRecordVersion(uint32_t kind);
// Appends `child` (the array grows by 5); false when it cannot.
bool MenuElement_AddChild(MenuElement* element, MenuElement* child);
// The first property of the sound-mute kind, or null.
const MenuProperty* MenuElement_FindSoundMuteProperty(const MenuElement* element);
// The element's FindChildById (null for a null element).
MenuElement* MenuElement_FindChildById(MenuElement* element, uint32_t id);
// The element record's parts of a copy (what CopyFrom and CopyAspect use).
void MenuElement_CopyProperties(MenuElement* element, const MenuElement* source);
void MenuElement_CopyBindings(MenuElement* element, const MenuElement* source);
void MenuElement_CopyEvents(MenuElement* element, const MenuElement* source);
void MenuCondition_CopyFrom(MenuCondition* condition, const MenuCondition* source);

// Reads the element record (its version word first) into `element`,
// attaching it to `parent` when given. False when the stream failed or the
// record cannot be read (reported on the console).
bool MenuElement_LoadRecord(ChunkReader* s, MenuElement* element, MenuElement* parent);
// Reads a child list: a count, then per child a record version, a type id
// and the class's record. Records carry no length, so a child this build
// cannot read fails the whole list.
bool MenuElement_LoadChildren(ChunkReader* s, MenuElement* element, uint32_t depth);
