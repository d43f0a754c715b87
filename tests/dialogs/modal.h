#pragma once
// Answers the modal window that the code under test is about to open (a
// question, a notice, a folder chooser): `answer` runs on the window once it
// is the active modal widget, and must close it. Each answer waits only as
// long as the object returned for it lives.

#include <QAbstractButton>
#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QTimer>

#include <functional>
#include <memory>

namespace DialogTests {

using Pending = std::unique_ptr<QTimer>;

template <class Window>
[[nodiscard]] Pending whenModal(std::function<void(Window*)> answer) {
    Pending poll = std::make_unique<QTimer>();
    poll->setInterval(10);
    QObject::connect(poll.get(), &QTimer::timeout, [timer = poll.get(), answer] {
        if (auto* window = qobject_cast<Window*>(QApplication::activeModalWidget())) {
            timer->stop();
            answer(window);
        }
    });
    poll->start();
    return poll;
}

// What a question or notice box showed, filled in when it is answered.
struct Shown {
    int count = 0;
    QString title;
    QString text;
};

// Presses `button` on the next message box and records what it showed.
[[nodiscard]] inline Pending answerMessageBox(Shown& shown, QMessageBox::StandardButton button) {
    return whenModal<QMessageBox>([&shown, button](QMessageBox* box) {
        ++shown.count;
        shown.title = box->windowTitle();
        shown.text = box->text();
        box->button(button)->click();
    });
}

// Types `folder` into the next folder chooser and accepts it, or cancels it
// when `folder` is empty.
[[nodiscard]] inline Pending answerFolderChooser(QString const& folder,
                                                 QString* caption = nullptr) {
    return whenModal<QFileDialog>([folder, caption](QFileDialog* chooser) {
        if (caption)
            *caption = chooser->windowTitle();
        if (folder.isEmpty()) {
            static_cast<QDialog*>(chooser)->reject();
            return;
        }
        chooser->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->setText(folder);
        static_cast<QDialog*>(chooser)->accept();
    });
}

} // namespace DialogTests
