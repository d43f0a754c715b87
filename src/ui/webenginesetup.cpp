#include "ui/webenginesetup.h"

#include <QCoreApplication>
#include <QOpenGLContext>
#include <QQuickWindow>

#include <vector>

namespace WebEngineSetup {

namespace {

constexpr char flagsVariable[] = "QTWEBENGINE_CHROMIUM_FLAGS";
constexpr char glIntegrationVariable[] = "QT_XCB_GL_INTEGRATION";

// The separator after which the engine reads the program's arguments.
constexpr char engineArgumentsSeparator[] = "--webEngineArgs";

// Where the separator is, or -1.
qsizetype separatorAt(QByteArrayList const& arguments) {
    for (qsizetype i = 1; i < arguments.size(); ++i)
        if (arguments[i].compare(engineArgumentsSeparator, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

bool userChoosesDrawing() {
    return qEnvironmentVariableIsSet("QT_QUICK_BACKEND") ||
           qEnvironmentVariableIsSet("QSG_RHI_BACKEND") ||
           qEnvironmentVariableIsSet(glIntegrationVariable);
}

bool drawingPutInSoftware = false;

} // namespace

QByteArrayList programFlags() {
    return {
        // Every view's page in one renderer: a dictionary's pages are small
        // and come from the program itself.
        "--renderer-process-limit=1",
        // No process kept waiting to start helpers that run without the
        // sandbox: this engine's network service and GPU thread run inside
        // the program, and such a helper, were one needed, starts anyway.
        "--no-unsandboxed-zygote",
        // Scripts run without the optimising compilers: a page's scripts
        // are a few small functions, and the script engine then keeps less
        // memory in the renderer.
        "--js-flags=--lite-mode",
    };
}

CommandLine withProgramFlags(CommandLine const& given) {
    CommandLine result = given;
    QByteArrayList const flags = programFlags();
    if (given.variable) {
        QByteArray variable = flags.join(' ');
        if (!given.variable->trimmed().isEmpty())
            variable += ' ' + *given.variable;
        result.variable = variable;
    } else {
        qsizetype at = separatorAt(given.arguments);
        if (at < 0) {
            at = result.arguments.size();
            result.arguments.push_back(engineArgumentsSeparator);
        }
        for (qsizetype i = 0; i < flags.size(); ++i)
            result.arguments.insert(at + 1 + i, flags[i]);
    }
    return result;
}

void prepare(int& argc, char**& argv) {
    CommandLine given;
    if (qEnvironmentVariableIsSet(flagsVariable))
        given.variable = qgetenv(flagsVariable);
    for (int i = 0; i < argc; ++i)
        given.arguments.push_back(argv[i]);

    CommandLine const prepared = withProgramFlags(given);
    if (prepared.variable)
        qputenv(flagsVariable, *prepared.variable);

    // The application object keeps argc and argv for its whole life.
    static QByteArrayList storage;
    static std::vector<char*> pointers;
    storage = prepared.arguments;
    pointers.clear();
    for (QByteArray& argument : storage)
        pointers.push_back(argument.data());
    pointers.push_back(nullptr);
    argc = int(storage.size());
    argv = pointers.data();

    if (!userChoosesDrawing()) {
        // The engine composites in software when the scene graph does; the
        // toolkit then needs no OpenGL, and without the X11 GL integration
        // it loads no driver for the GL context the engine would make.
        QQuickWindow::setSceneGraphBackend(QStringLiteral("software"));
        qputenv(glIntegrationVariable, "none");
        drawingPutInSoftware = true;
    }
}

void applicationMade() {
    // The platform has read the variable by now; the programs the user
    // opens from here (players, viewers) must not inherit it.
    if (drawingPutInSoftware)
        qunsetenv(glIntegrationVariable);
}

bool viewsDrawThroughOpenGL() {
    // The engine makes a context to share with its views as the
    // application starts; without OpenGL it fails.
    QOpenGLContext const* const shared = QOpenGLContext::globalShareContext();
    return shared && shared->isValid();
}

} // namespace WebEngineSetup
