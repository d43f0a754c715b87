/*
 * Registers the compiled-in resources once, through a static local's thread-safe initialisation.
 */
#include "engine/resources.h"

#include <QtGlobal>

void registerEngineResources() {
    static bool const registered = [] {
        Q_INIT_RESOURCE(resources);
        return true;
    }();
    Q_UNUSED(registered);
}
