/*
 * Lays out a statistics page whose texts are mostly empty and filled at run time by the update
 * script named on each element. The init command, the NEXT action and the populate scripts share
 * the FrontEnd.CareerStats prefix, and each row passes its index to its two scripts. The four
 * heading texts are supplied separately as table entries under fixed keys.
 */
#include "tools/sample_data/sample_career.h"

#include <string>

#include "foundation/text/name_hash.h"

namespace {

// Six rows just fit: the last starts at 160 + 70 * 5 = 510 and ends at 560, above the button at
// 600. A seventh would end at 630 and overlap it.
constexpr int kCareerShownRows = 6;

// The box is 500 by 50 from its left top corner. An empty script leaves the given text as it is.
MenuDrawnSpec CareerText(const std::string& name, const char* text, const std::string& script, float left,
                         float top) {
  MenuDrawnSpec t;
  t.typeId = 1002;
  t.version = 5;
  t.text = text;
  t.element.name = name;
  t.element.updateScript = script;
  t.element.bounds[0] = left, t.element.bounds[1] = top, t.element.bounds[2] = left + 500,
  t.element.bounds[3] = top + 50;
  t.scale = 1.0f;
  return t;
}

}  // namespace

std::vector<MenuPageSpec> SampleCareer_Pages() {
  MenuPageSpec page;
  page.name = "frontend_careerstats";
  page.initCommand = "FrontEnd.CareerStats.OnInit";
  MenuWidgetSpec next;
  next.element.name = "frontend_careerstats_next";
  next.element.bounds[0] = 440, next.element.bounds[1] = 600, next.element.bounds[2] = 840,
  next.element.bounds[3] = 660;
  next.buttonFlags = 0;  // the page stays: NEXT turns its pages
  next.actions = {{0, 16, {"FrontEnd.CareerStats.NextPage"}}};
  page.widgets = {next};
  // Must hash the button's element name exactly, since the focus is given by hash.
  page.defaultFocus = {NameHash_Compute("frontend_careerstats_next")};
  page.drawn.push_back(
      CareerText("frontend_careerstats_heading", "", "FrontEnd.CareerStats.PopulateHeading", 440, 60));
  for (int row = 0; row < kCareerShownRows; ++row) {
    const std::string n = std::to_string(row);
    const float top = 160.0f + 70.0f * float(row);
    page.drawn.push_back(CareerText("frontend_careerstats_name_" + n, "", "FrontEnd.CareerStats.PopulateStatName " + n,
                                    120, top));
    page.drawn.push_back(CareerText("frontend_careerstats_value_" + n, "",
                                    "FrontEnd.CareerStats.PopulateStatValue " + n, 760, top));
  }
  // The button's label is a separate drawn text, so moving the button means moving this too.
  page.drawn.push_back(CareerText("frontend_careerstats_next_text", "NEXT", "", 440, 605));
  return {page};
}

std::vector<TextWriterEntry> SampleCareer_MenuTextEntries() {
  return {{0xB9260EDEu, u"CAREER: ALL GAMES"},
          {0x96153D9Eu, u"CAREER: CAMPAIGN"},
          {0xD1D77CF1u, u"CAREER: CO-OPERATIVE"},
          {0x199F524Bu, u"CAREER: ADVERSARIAL"}};
}
