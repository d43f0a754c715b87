#pragma once
// The program's compiled-in resources (resources/resources.qrc: the article
// style sheets and the icons, under ":/") are built into this static
// library, which must register them before their first use: the article
// maker and the progress dialog do so themselves; code that reads a ":/"
// name earlier (the window icon at start-up) calls this first. Calling it
// again does nothing.
void registerEngineResources();
