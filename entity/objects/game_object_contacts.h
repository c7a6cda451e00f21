// The frame's physics contacts as the game objects see them: after the
// physics step each impact event goes to the game object of either owner
// through its OnContact, with the other owner's object (null for the static
// world) and the contact seen from that side.
//
//   GameObjectContacts_Install();   // the physical objects' install
#pragma once

struct ImpactEvent;

// One event to both of its owners; false when neither is a game object.
bool GameObject_DeliverContact(const ImpactEvent* event);
// Every event of the frame.
void GameObject_DeliverContacts();
// Puts the delivery after the physics step of each frame.
void GameObjectContacts_Install();
