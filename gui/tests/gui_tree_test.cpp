// The element base's tree and copy slots and the page's pointer hover: ids
// found among the direct children first, removals, hit tests through
// widgets, deep copies that share nothing with their source, one group at a
// time, and the focus following the pointer.
#include <gtest/gtest.h>

#include <cstdio>

#include "app/input/pointer.h"
#include "foundation/text/name_hash.h"
#include "gui/elements/menu_image.h"
#include "gui/elements/menu_model_view.h"
#include "gui/elements/menu_path.h"
#include "gui/elements/menu_status_text.h"
#include "gui/elements/menu_text.h"
#include "gui/elements/menu_update.h"
#include "gui/manager/gui_factory.h"
#include "gui/manager/gui_menu.h"
#include "gui/manager/menu_input.h"
#include "gui/widgets/menu_button.h"
#include "gui/widgets/menu_list.h"
#include "gui/widgets/menu_numeric.h"
#include "gui/widgets/menu_progress_bar.h"
#include "gui/widgets/menu_slider.h"
#include "gui/widgets/menu_text_box.h"
#include "render/core/text/text.h"

namespace {

void SetRect(MenuElement* e, float l, float t, float r, float b) {
  e->rect[0] = l, e->rect[1] = t, e->rect[2] = r, e->rect[3] = b;
}

// A button at (x, 0)..(x + 100, 50) whose image covers its left half.
MenuButton* AddButton(MenuElement* parent, uint32_t id, float x) {
  // The button belongs to its parent and the image to the button, so the pointer returned is only
  // borrowed. The right half of the button has no part in it, which the hit tests use.
  MenuButton* b = new MenuButton;
  b->elementId = id;
  SetRect(b, x, 0, x + 100, 50);
  MenuImage* look = new MenuImage;
  SetRect(look, x, 0, x + 50, 50);
  MenuElement_AddChild(b, look);
  MenuElement_AddChild(parent, b);
  return b;
}

TEST(GuiTreeSlots, ChildrenByIndexIdAndRemoval) {
  MenuImage root;
  MenuImage* a = new MenuImage;
  MenuImage* b = new MenuImage;
  // deep shares id 7 with b but sits inside a, which is added first, so a plain depth-first search
  // would meet it before b.
  MenuImage* deep = new MenuImage;
  a->elementId = 5;
  b->elementId = 7;
  deep->elementId = 7;
  MenuElement_AddChild(a, deep);
  MenuElement_AddChild(&root, a);
  MenuElement_AddChild(&root, b);
  EXPECT_EQ(root.GetChildCount(), 2u);
  EXPECT_EQ(root.GetChild(1), b);
  EXPECT_EQ(root.GetChild(2), nullptr);
  // The direct child wins over the match inside the first child's subtree.
  EXPECT_EQ(root.FindChildById(7), b);
  EXPECT_EQ(MenuElement_FindChildById(&root, 0), nullptr);
  // Removal unlinks the child without deleting it and takes its subtree along. The second call
  // finds nothing to remove and returns false.
  EXPECT_TRUE(root.RemoveChild(a));
  EXPECT_FALSE(root.RemoveChild(a));
  EXPECT_EQ(root.GetChildCount(), 1u);
  EXPECT_EQ(root.GetChild(0), b);
  EXPECT_EQ(root.FindChildById(7), b);
  delete a;  // taken out: no longer the root's to delete
  // A null name clears the hash to 0 instead of hashing an empty text.
  root.SetName(nullptr);
  EXPECT_EQ(root.nameHash, 0u);
  root.SetName("panel");
  EXPECT_EQ(root.nameHash, NameHash_Compute("panel"));
}

TEST(GuiTreeSlots, APointHitsTheWidgetWhereOneOfItsPartsLies) {
  MenuImage root;
  MenuButton* first = AddButton(&root, 1, 0);
  MenuButton* second = AddButton(&root, 2, 200);
  // This button spans x 200 to 300 and its image 200 to 250. A point at 220 lies on the image, yet
  // the widget is what the hit returns; 280 is on the button but on no part of it.
  EXPECT_EQ(root.HitTest(20, 20), first);
  EXPECT_EQ(root.HitTest(220, 20), second);
  EXPECT_EQ(root.HitTest(280, 20), nullptr);  // inside the button, beside its image
  EXPECT_EQ(root.HitTest(150, 20), nullptr);
  second->selectable = false;  // not focusable: never the hit
  EXPECT_EQ(root.HitTest(220, 20), nullptr);
  // A widget clips to its own rectangle within its parent's.
  float clip[4];
  // The right edge is the button's 100, not the 50 of its image. The root is a plain image and
  // gives no clip rectangle, so the array must not be used after that false result.
  ASSERT_TRUE(first->GetClipRect(clip));
  EXPECT_EQ(clip[2], 100.0f);
  EXPECT_FALSE(root.GetClipRect(clip));
}

TEST(GuiTreeSlots, CopiesShareNothingWithTheirSource) {
  MenuImage src;
  src.elementId = 40;
  SetRect(&src, 1, 2, 3, 4);
  src.colour[0] = 0.25f;
  // 0x43F are the state bits that follow with placement; 0x200 lies outside them and shows whether
  // other bits leak into the copy.
  src.flags = 0x43F | 0x200;
  MenuCondition_SetTermCount(&src.visibility, 1);
  VarRef_Assign(&src.visibility.terms[0].variable, "GuiTest.Shown");
  src.properties = new MenuProperty*[1]();
  src.propertyCapacity = 1;
  src.properties[src.propertyCount++] = new MenuProperty;
  src.properties[0]->kind = 7;
  src.properties[0]->valueType = kMenuValueText;
  // The size counts the terminator, so the copied bytes can be compared as a string further down.
  src.properties[0]->value = new uint8_t[3]{'h', 'i', 0};
  src.properties[0]->valueBytes = 3;
  src.events = new MenuEventList;
  src.events->entries = new MenuEventEntry[1];
  src.events->count = 1;
  src.events->entries[0].eventId = 15;
  src.events->entries[0].condition = new MenuCondition;
  src.uvRect[2] = 0.5f;
  MenuImage copy;
  copy.elementId = 41;
  copy.CopyFrom(&src);
  EXPECT_EQ(copy.elementId, 41u);  // ids stay
  EXPECT_EQ(copy.rect[3], 4.0f);
  EXPECT_EQ(copy.colour[0], 0.25f);
  EXPECT_EQ(copy.uvRect[2], 0.5f);
  ASSERT_EQ(copy.visibility.termCount, 1u);
  EXPECT_STREQ(copy.visibility.terms[0].variable.name, "GuiTest.Shown");
  ASSERT_EQ(copy.propertyCount, 1u);
  // Both levels need a copy of their own, the property and the value bytes it points to. With a
  // shared pointer, freeing one element's data would leave the other pointing at released memory.
  EXPECT_NE(copy.properties[0], src.properties[0]);
  EXPECT_NE(copy.properties[0]->value, src.properties[0]->value);
  EXPECT_STREQ(reinterpret_cast<const char*>(copy.properties[0]->value), "hi");
  ASSERT_NE(copy.events, nullptr);
  ASSERT_EQ(copy.events->count, 1u);
  EXPECT_EQ(copy.events->entries[0].eventId, 15u);
  EXPECT_NE(copy.events->entries[0].condition, src.events->entries[0].condition);
  // Placement alone: only the state bits of the flags follow.
  MenuImage placed;
  placed.flags = 0x100;
  placed.CopyAspect(&src, 4);
  // The copy's own 0x100 stays and 0x43F is added, while the source's 0x200 is left behind.
  EXPECT_EQ(placed.flags, 0x100u | 0x43Fu);
  EXPECT_EQ(placed.rect[2], 3.0f);
  EXPECT_EQ(placed.colour[0], 1.0f);  // appearance is group 5
  EXPECT_EQ(placed.propertyCount, 0u);
  // Group 5 brings the colour of the base element and also uvRect, a field of the image class.
  placed.CopyAspect(&src, 5);
  EXPECT_EQ(placed.colour[0], 0.25f);
  EXPECT_EQ(placed.uvRect[2], 0.5f);
}

TEST(GuiTreeSlots, StatusTextAppearanceCopiesItsEntriesAndReveal) {
  MenuStatusText src;
  src.scale = 2.0f;
  MenuStatusEntry entry{};
  entry.threshold = 3;
  MenuStatusText_AddEntry(&src, entry);
  // Enabling the reveal creates a separate object behind a pointer, so a copy has to create one
  // too. Both routes are tried below, group 5 alone and the full copy.
  MenuText_EnableReveal(&src.face, true);
  ASSERT_NE(src.face.reveal, nullptr);
  src.face.reveal->charDelay = 0.75f;
  MenuStatusText aspect;
  aspect.CopyAspect(&src, 5);
  EXPECT_EQ(aspect.scale, 2.0f);
  ASSERT_EQ(aspect.entryCount, 1u);
  EXPECT_EQ(aspect.entries[0].threshold, 3);
  ASSERT_NE(aspect.face.reveal, nullptr);
  EXPECT_EQ(aspect.face.reveal->charDelay, 0.75f);
  MenuStatusText copy;
  copy.CopyFrom(&src);
  ASSERT_NE(copy.face.reveal, nullptr);
  EXPECT_EQ(copy.face.reveal->charDelay, 0.75f);
  MenuStatusText other;
  other.CopyAspect(&src, 4);  // not appearance: no entries
  EXPECT_EQ(other.entryCount, 0u);
}

TEST(GuiTreeSlots, ARowCopyOfAnyDrawnPartTakesItsClassFields) {
  MenuModelView view;
  view.elementId = 9;
  view.modelKey = 0x1234;
  view.spin[1] = 2.0f;
  MenuImage* inner = new MenuImage;
  inner->uvRect[0] = 0.5f;
  MenuElement_AddChild(&view, inner);
  // The caller owns the returned tree and deletes it at the end. A drawn part keeps its id, 9
  // here, unlike the button in the next test.
  MenuElement* row = MenuListBox_CloneElement(&view);
  ASSERT_NE(row, nullptr);
  ASSERT_EQ(row->typeId, 1004u);
  const MenuModelView* copy = static_cast<const MenuModelView*>(row);
  EXPECT_EQ(copy->modelKey, 0x1234u);
  EXPECT_EQ(copy->spin[1], 2.0f);
  EXPECT_EQ(copy->elementId, 9u);
  // The model instance is not taken over from the source; only the key and the other settings are.
  EXPECT_EQ(copy->instance, nullptr);
  ASSERT_EQ(copy->childCount, 1u);
  EXPECT_EQ(static_cast<const MenuImage*>(copy->children[0])->uvRect[0], 0.5f);
  // The child's parent link has to lead to the new row; a link copied as it stood would lead back
  // to the template.
  EXPECT_EQ(copy->children[0]->parent, row);
  delete row;
}

TEST(GuiTreeSlots, ARowCopyOfAButtonIsANewWidgetWithItsPartsAndActions) {
  MenuButton templ;
  templ.elementId = 70;
  templ.buttonFlags = 0x10;
  templ.autoDelay = 3.0f;
  templ.actions.entries = new EventCommandEntry[1];
  templ.actions.count = 1;
  templ.actions.entries[0].mask = 32;
  MenuImage* look = new MenuImage;
  look->elementId = 71;
  MenuElement_AddChild(&templ, look);
  MenuElement* row = MenuListBox_CloneElement(&templ);
  ASSERT_NE(row, nullptr);
  ASSERT_EQ(row->typeId, 2001u);
  const MenuButton* b = static_cast<const MenuButton*>(row);
  // A widget copy gets a fresh id that is neither 0 nor the template's 70, so several rows made
  // from one template do not all answer to the same id.
  EXPECT_NE(b->elementId, 0u);
  EXPECT_NE(b->elementId, 70u);
  EXPECT_TRUE(b->flags & 2);
  EXPECT_EQ(b->buttonFlags, 0x10u);
  EXPECT_EQ(b->autoDelay, 3.0f);
  ASSERT_EQ(b->actions.count, 1u);
  EXPECT_NE(b->actions.entries, templ.actions.entries);
  EXPECT_EQ(b->actions.entries[0].mask, 32u);
  ASSERT_EQ(b->childCount, 1u);
  EXPECT_EQ(b->children[0]->elementId, 71u);  // its parts keep their ids
  delete row;
  // A progress bar's parts follow its copied children.
  MenuProgressBar bar;
  // The range is set the wrong way round on purpose: 5 and 1 come out of the copy as minimum 1 and
  // maximum 5.
  bar.minimum = 5, bar.maximum = 1;
  MenuImage* fill = new MenuImage;
  fill->elementId = 81;
  fill->SetName("fill");
  MenuElement_AddChild(&bar, fill);
  // Part 0 names its child by id 81. The copied child keeps that id, so the same part entry also
  // fits the copy.
  MenuProgressBar_SetPart(&bar, 0, 81, 2, 0);
  ASSERT_EQ(bar.parts[0].elementId, 81u);
  MenuElement* rowBar = MenuListBox_CloneElement(&bar);
  ASSERT_NE(rowBar, nullptr);
  const MenuProgressBar* copy = static_cast<const MenuProgressBar*>(rowBar);
  EXPECT_EQ(copy->parts[0].elementId, 81u);
  EXPECT_EQ(copy->parts[0].mode, 2u);
  EXPECT_EQ(copy->minimum, 1.0f);  // the range sorted
  EXPECT_EQ(copy->maximum, 5.0f);
  delete rowBar;
}

// A button that counts the input messages it hears.
struct CountingButton : MenuButton {
  // The base class handler is not called, so the counter shows delivery alone and no button logic
  // runs.
  bool OnInput(const MenuMessage&) override {
    ++inputs;
    return false;
  }
  int inputs = 0;
};

TEST(GuiTreeSlots, InputReachesARowsButtonOnlyUnderThePointer) {
  MenuListBoxEntry row;
  CountingButton* button = new CountingButton;
  SetRect(button, 0, 0, 100, 50);
  MenuElement_AddChild(&row, button);
  Pointer* p = Pointer_Current();
  // Pointer_Current gives state shared with other tests, so it is saved by value and put back at
  // the end. The loop uses only EXPECT checks, so a failed check cannot skip the restore.
  const Pointer saved = *p;
  GUIMenu_SetPointerInput(true);
  MenuPage offscreen;
  offscreen.offscreen = 1;
  MenuMessage input;
  input.kind = kMenuMessageInput;
  struct Case {
    float x;
    uint32_t hiddenFlags;
    int heard;
  };
  // The button covers x 0 to 100 and y 0 to 50: x 20 is heard once, x 300 is outside, and x 20
  // with the hidden flag is not heard although the pointer is over it.
  for (const Case& c : {Case{20, 0, 1}, Case{300, 0, 0}, Case{20, kMenuElementHidden, 0}}) {
    p->pixelX = c.x;
    p->pixelY = 20;
    // The pointer is moved before the input is filled, and the message is delivered last, so each
    // case is judged by its own position.
    GUIMenu_FillInput(&offscreen, 0);
    button->flags = c.hiddenFlags;
    button->inputs = 0;
    row.DeliverMessage(input);
    EXPECT_EQ(button->inputs, c.heard) << c.x;
  }
  *p = saved;
  GUIMenu_ResetInput();
}

TEST(GuiTreeSlots, APageCopyTakesItsFocusListCommandsAndChildPages) {
  MenuPage src;
  src.defaultFocusIds = new uint32_t[2]{4, 5};
  src.defaultFocusCount = 2;
  std::snprintf(src.backCommand.text, sizeof src.backCommand.text, "GUIMenu.AllowBack");
  src.pageFlags = 0x207;
  src.priority = 70;
  src.childPages[0] = 9;
  src.childPages[1] = 0;  // a hole: skipped
  src.childPages[2] = 11;
  src.childPageCount = 3;
  MenuPage copy;
  copy.CopyFrom(&src);
  ASSERT_EQ(copy.defaultFocusCount, 2u);
  EXPECT_NE(copy.defaultFocusIds, src.defaultFocusIds);
  EXPECT_EQ(copy.defaultFocusIds[1], 5u);
  EXPECT_STREQ(copy.backCommand.text, "GUIMenu.AllowBack");
  EXPECT_EQ(copy.pageFlags, 0x207u);
  // The ids 9, 0, 11 are packed to 9, 11: the count falls from 3 to 2, and 11 moves from index 2
  // to index 1.
  ASSERT_EQ(copy.childPageCount, 2u);
  EXPECT_EQ(copy.childPages[1], 11u);
  MenuPage aspect;
  aspect.CopyAspect(&src, 7);
  EXPECT_EQ(aspect.priority, 70);
  EXPECT_EQ(aspect.childPageCount, 2u);
  // 0x107 is what the new page already had; the source's 0x207 arrives only with a full copy.
  EXPECT_EQ(aspect.pageFlags, 0x107u);  // not part of group 7
}

TEST(GuiTreeSlots, WidgetsForgetThePartsTakenOutOfThem) {
  MenuTextBox box;
  MenuText* text = new MenuText;
  MenuElement_AddChild(&box, text);
  // The box now refers to the text twice, as a child and as its text part. Removal has to clear
  // both, or the later delete would leave textElement dangling.
  box.textElement = text;
  MenuImage stranger;
  EXPECT_FALSE(box.RemoveChild(&stranger));
  EXPECT_EQ(box.textElement, text);
  EXPECT_TRUE(box.RemoveChild(text));
  EXPECT_EQ(box.textElement, nullptr);
  delete text;  // the caller's now; the box keeps no pointer to it
  // Update and Draw both run with no text element, so each has to cope with a null part.
  box.Update(0.1f);
  box.Draw(0xFFFFFFFFu, 0, nullptr);
  MenuListBox list;
  MenuImage* arrow = new MenuImage;
  MenuElement_AddChild(&list, arrow);
  list.prevArrow = arrow;
  EXPECT_TRUE(list.RemoveChild(arrow));
  EXPECT_EQ(list.prevArrow, nullptr);
  delete arrow;
  list.Update(0.1f);
}

TEST(GuiTreeSlots, ATextBoxCopyTakesItsEditingButNotItsText) {
  MenuTextBox src;
  ASSERT_TRUE(MenuTextBox_SetCapacity(&src, 16));
  src.masked = true;
  src.continueAfterCommit = true;
  src.clearOnCommit = true;
  std::snprintf(src.commitCommand.text, sizeof src.commitCommand.text, "GuiTest.Commit");
  MenuText* text = new MenuText;
  MenuElement_AddChild(&src, text);
  src.textElement = text;
  MenuTextBox copy;
  copy.CopyFrom(&src);
  EXPECT_EQ(copy.capacity, 16u);
  // The copy needs a buffer of its own at the same capacity; with a shared one, typing in one box
  // would change the other.
  EXPECT_NE(copy.buffer, src.buffer);
  EXPECT_TRUE(copy.masked);
  EXPECT_TRUE(copy.clearOnCommit);
  // continueAfterCommit was set on the source as well, but unlike masked and clearOnCommit it does
  // not follow.
  EXPECT_FALSE(copy.continueAfterCommit);
  EXPECT_STREQ(copy.commitCommand.text, "GuiTest.Commit");
  EXPECT_EQ(copy.textElement, nullptr);
  MenuTextBox unmasked;
  src.capacity = 0;  // no capacity: the copy is not masked
  unmasked.CopyAspect(&src, 5);
  EXPECT_FALSE(unmasked.masked);
  EXPECT_STREQ(unmasked.commitCommand.text, "GuiTest.Commit");
  // The buffer was allocated for 16 characters, so the capacity is put back to match it before src
  // is destroyed.
  src.capacity = 16;
}

// The copy's own children stand where the source's arrows, text and track
// stood; a source pointer to no child of its own gives the copy none.
TEST(GuiTreeSlots, NumericAndSliderCopiesFindTheirPartsAtTheSourcesIndices) {
  MenuNumeric src;
  MenuElement_AddChild(&src, new MenuPath);
  MenuElement_AddChild(&src, new MenuImage);
  MenuElement_AddChild(&src, new MenuText);
  MenuElement_AddChild(&src, new MenuImage);
  // The parts are deliberately out of child order, decrement at index 3 and increment at index 1,
  // so a copy that took the first fitting image would be caught.
  src.decrementElement = src.children[3];
  src.incrementElement = src.children[1];
  src.textElement = static_cast<MenuText*>(src.children[2]);
  src.options = 0;
  src.minimum = 4, src.maximum = -2;  // set by hand the wrong way round
  src.step = 0.5f;
  src.integerDisplay = true;
  src.decimals = 9;  // out of range: the copy keeps its own
  src.holdTime = 0.4f;
  MenuNumeric copy;
  MenuElement_AddChild(&copy, new MenuPath);
  MenuElement_AddChild(&copy, new MenuImage);
  // The type is checked as well as the index: child 2 exists in the copy, but as an image it
  // cannot serve as the text, so textElement stays null.
  MenuElement_AddChild(&copy, new MenuImage);  // not a text where the source has one
  MenuElement_AddChild(&copy, new MenuImage);
  copy.CopyFrom(&src);
  EXPECT_EQ(copy.decrementElement, copy.children[3]);
  EXPECT_EQ(copy.incrementElement, copy.children[1]);
  EXPECT_EQ(copy.textElement, nullptr);
  EXPECT_FLOAT_EQ(copy.minimum, -2.0f);
  EXPECT_FLOAT_EQ(copy.maximum, 4.0f);
  EXPECT_FLOAT_EQ(copy.step, 0.5f);
  EXPECT_TRUE(copy.integerDisplay);
  // 3 is the copy's own value; the source's 9 is refused rather than reduced to a limit.
  EXPECT_EQ(copy.decimals, 3u);
  EXPECT_FLOAT_EQ(copy.holdTime, 0.4f);
  MenuNumeric bare;  // no children at all
  // Indices 3 and 1 do not exist in an element without children, so the parts are null while plain
  // values such as step still arrive.
  bare.CopyAspect(&src, 5);
  EXPECT_EQ(bare.decrementElement, nullptr);
  EXPECT_EQ(bare.incrementElement, nullptr);
  EXPECT_FLOAT_EQ(bare.step, 0.5f);

  MenuSlider slider;
  MenuElement_AddChild(&slider, new MenuImage);
  MenuElement_AddChild(&slider, new MenuPath);
  slider.track = static_cast<MenuPath*>(slider.children[1]);
  slider.steps = 8;
  slider.soundHash = 0x1234;
  slider.options = kSliderStaysActive;
  MenuSlider sliderCopy;
  MenuElement_AddChild(&sliderCopy, new MenuImage);
  MenuElement_AddChild(&sliderCopy, new MenuPath);
  sliderCopy.CopyFrom(&slider);
  EXPECT_EQ(sliderCopy.track, sliderCopy.children[1]);
  EXPECT_EQ(sliderCopy.steps, 8u);
  EXPECT_EQ(sliderCopy.soundHash, 0x1234u);
  EXPECT_EQ(sliderCopy.options, kSliderStaysActive);
  MenuPath loose;  // the source's track is no child of it
  slider.track = &loose;
  // This second copy has to clear the track found by the first; keeping the old pointer would be
  // wrong, as the source no longer names a child.
  sliderCopy.CopyFrom(&slider);
  EXPECT_EQ(sliderCopy.track, nullptr);
  // Locals are destroyed in reverse order, so loose goes before slider; clearing the pointer keeps
  // slider from holding a dead track.
  slider.track = nullptr;
}

class GuiHoverTest : public ::testing::Test {
 protected:
  void SetUp() override {
    page = new MenuPage;
    page->id = NameHash_Compute("hover_page");
    // Once registered, the page is released through GUIMenu_UnloadAllPages in tear-down, so no
    // test deletes it or its buttons.
    ASSERT_TRUE(GUIMenu_RegisterPage(page));
    first = AddButton(page, 11, 0);
    second = AddButton(page, 12, 200);
    page->focusedWidgetId = 11;
  }
  void TearDown() override { GUIMenu_UnloadAllPages(); }
  // Within this fixture the name hides the Pointer type used earlier. Each input built here counts
  // as a pointer event unless the test clears that field.
  static MenuInput Pointer(float x, float y, uint32_t flags) {
    MenuInput in;
    in.flags = flags;
    in.pointerEvent = 1;
    in.pointerX = x;
    in.pointerY = y;
    return in;
  }
  MenuPage* page = nullptr;
  MenuButton* first = nullptr;
  MenuButton* second = nullptr;
};

TEST_F(GuiHoverTest, ThePointerMovesTheFocusToTheWidgetUnderIt) {
  // The position is over the second button, so only the missing pointer event can keep the focus
  // on 11.
  MenuInput still = Pointer(220, 20, 0);
  still.pointerEvent = 0;
  page->HandleInput(still);
  EXPECT_EQ(page->focusedWidgetId, 11u);  // no pointer event: nothing
  // 150 lies in the gap between the buttons, which end at 100 and begin at 200; leaving a widget
  // does not drop the focus.
  page->HandleInput(Pointer(150, 20, 0));
  EXPECT_EQ(page->focusedWidgetId, 11u);  // over no widget
  // A held button moves no focus, unless hovering while dragging is on.
  page->HandleInput(Pointer(220, 20, kMenuInputPointerHeld));
  EXPECT_EQ(page->focusedWidgetId, 11u);
  page->hoverDuringDrag = 1;
  page->HandleInput(Pointer(220, 20, kMenuInputPointerHeld));
  EXPECT_EQ(page->focusedWidgetId, 12u);
  EXPECT_TRUE(second->hasFocus);
  EXPECT_FALSE(first->hasFocus);
  // A press turns hovering while dragging off again.
  page->HandleInput(Pointer(20, 20, kMenuInputPointerPressed));
  // The same press does two things: it clears the setting and, being over the first button, moves
  // the focus back to 11.
  EXPECT_EQ(page->hoverDuringDrag, 0);
  EXPECT_EQ(page->focusedWidgetId, 11u);
}

}  // namespace
