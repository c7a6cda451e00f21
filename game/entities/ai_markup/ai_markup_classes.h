// The class rows of the AI markup (the GS2 node and attractor, the sniper point, the tactical node, the
// shoot-at node, the sound masker, the oriented node, the markup volume and
// the viewpoint with its level-chunk handler)
// and the console switch that traces each sniper point's enabled sectors as
// it loads ("Entities.TraceSniperPoints").
#pragma once

void AIMarkup_RegisterClasses();
void AIMarkup_RegisterConsole();
