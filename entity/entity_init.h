// Adds the entity framework's start-up and shutdown steps to the engine:
// the class registries (98 slots, the game's classes first), the services
// the "ENTI" reader and the network router use, the message-type table and
// the dynamic GUID counter; the message-script chunk, the entity manager's
// frame stage, level reset and shutdown, the event-link hook and the
// checkpoint services of the delayed queue.
#pragma once

void Entity_Install();
