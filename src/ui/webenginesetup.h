#pragma once
// How the program starts the web engine, in one place: its command line and
// how its pages are drawn. The article pages are small documents served
// from the program's own schemes, so the engine is sized for them:
//
// - one renderer process for every view (the tabs and the popup);
// - no process kept waiting to start helpers that run without the sandbox
//   (the network and the GPU work of this engine run inside the program);
// - the script engine without its optimising compilers, which a page's few
//   small scripts do not need and which cost the renderer memory;
// - pages composited in software and the toolkit's scene graph in software,
//   with no OpenGL at all: neither the engine nor the window loads a GL
//   driver (on a machine without a GPU, a software one that costs more than
//   the pages it would draw).
//
// The engine reads its command line once, when it starts: from the variable
// QTWEBENGINE_CHROMIUM_FLAGS when that is set; otherwise from the program's
// arguments after --webEngineArgs (none without it). The program's flags go
// first in whichever of the two the engine reads, so that where the user
// gives the same flag, the user's value wins. A user who sets QT_QUICK_BACKEND,
// QSG_RHI_BACKEND or QT_XCB_GL_INTEGRATION chooses the drawing; the program
// then leaves it as the toolkit makes it, OpenGL included.
//
// The sandbox is the engine's own matter: it stays on, except as root
// (main() turns it off there, as the engine refuses to run so).

#include <QByteArray>
#include <QByteArrayList>
#include <QStringList>

#include <optional>

namespace WebEngineSetup {

// The program's flags for the engine, each "--name" or "--name=value".
QByteArrayList programFlags();

// What the engine will read: the variable (nullopt when it is unset) and the
// program's arguments, the first being the program's name.
struct CommandLine {
    std::optional<QByteArray> variable;
    QByteArrayList arguments;

    bool operator==(CommandLine const&) const = default;
};

// `given` with the program's flags put first where the engine reads them.
CommandLine withProgramFlags(CommandLine const& given);

// Prepares this process before the application object exists: the flags,
// and the drawing in software unless the user chose it. `argc` and `argv`
// become the arguments to hand to the application object; they point into
// storage that lives until the program ends.
void prepare(int& argc, char**& argv);

// Ends what prepare() began, right after the application object is made:
// the programs started from here get the environment as the user set it,
// save the engine's flags.
void applicationMade();

// Whether the web views of this process draw through OpenGL. True unless
// prepare() put the drawing in software; asked after the application object
// exists.
bool viewsDrawThroughOpenGL();

} // namespace WebEngineSetup
