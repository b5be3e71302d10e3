/*
 * Tests QtToolkit by driving its real boxes and dialogs from inside their modal loops. Each case
 * first queues an answer with whenShown and then calls the toolkit operation; the timer fires once
 * the modal loop runs. BoxSeen keeps what a message box showed so that it can be compared after
 * the call returns. The opener case points PATH at a fake xdg-open only while openDocument runs.
 */
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QFile>
#include <QFileDialog>
#include <QMessageBox>
#include <QProgressDialog>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <functional>

#include "desktop/qt_toolkit.h"

namespace velmora {
namespace {

// Answers the next modal box or dialog as soon as it is shown; the caller then runs the toolkit
// operation that shows it. Anything else that comes up is closed unanswered.
template <typename Modal>
void whenShown(std::function<void(Modal&)> answer) {
    // A zero timer fires only when an event loop runs, which here is the modal loop opened by the
    // toolkit call, so the box is already shown.
    QTimer::singleShot(0, [answer] {
        QWidget* shown = QApplication::activeModalWidget();
        if (auto* modal = qobject_cast<Modal*>(shown)) {
            answer(*modal);
        } else if (shown != nullptr) {
            shown->close();
        }
    });
}

struct BoxSeen {
    QString title;
    QString text;
    // Not NoIcon, so the icon comparison passes only if a box really was seen without an icon.
    QMessageBox::Icon icon = QMessageBox::Information;
    QMessageBox::StandardButtons buttons;
};

std::function<void(QMessageBox&)> noteAndPress(BoxSeen& seen, QMessageBox::StandardButton press) {
    // seen is captured by reference, so the BoxSeen must stay alive across the toolkit call, as
    // each case's local does.
    return [&seen, press](QMessageBox& box) {
        seen = {box.windowTitle(), box.text(), box.icon(), box.standardButtons()};
        // Escape marks a press of the Escape key rather than a click on a button; the test expects
        // it to count as not agreed.
        if (press == QMessageBox::Escape) {
            QTest::keyClick(&box, Qt::Key_Escape);
        } else {
            box.button(press)->click();
        }
    };
}

}  // namespace

// Each private slot is one test case; a slot ending in _data gives rows to the case of the same
// name.
class QtToolkitTest : public QObject {
    Q_OBJECT

  private:
    QtToolkit toolkit;

  private slots:
    void noticeShowsThePromptAloneWithOkUnderTheProgramTitle() {
        BoxSeen seen;
        whenShown(noteAndPress(seen, QMessageBox::Ok));
        toolkit.showNotice(nullptr, QStringLiteral("请先选择一条记录!"));
        QCOMPARE(seen.title, QStringLiteral("Velmora"));
        QCOMPARE(seen.text, QStringLiteral("请先选择一条记录!"));
        QCOMPARE(seen.icon, QMessageBox::NoIcon);
        QCOMPARE(seen.buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
    }

    void questionOffersYesAndNoAndOnlyYesAgrees_data() {
        QTest::addColumn<int>("press");
        QTest::addColumn<bool>("agreed");
        QTest::newRow("Yes") << int(QMessageBox::Yes) << true;
        QTest::newRow("No") << int(QMessageBox::No) << false;
        QTest::newRow("Escape") << int(QMessageBox::Escape) << false;
    }

    void questionOffersYesAndNoAndOnlyYesAgrees() {
        QFETCH(int, press);
        QFETCH(bool, agreed);
        BoxSeen seen;
        whenShown(noteAndPress(seen, QMessageBox::StandardButton(press)));
        QCOMPARE(toolkit.askYesNo(nullptr, QStringLiteral("确定退出？")), agreed);
        QCOMPARE(seen.title, QStringLiteral("Velmora"));
        QCOMPARE(seen.text, QStringLiteral("确定退出？"));
        QCOMPARE(seen.icon, QMessageBox::NoIcon);
        QCOMPARE(seen.buttons, QMessageBox::Yes | QMessageBox::No);
    }

    void enterPressesTheFocusedButtonOfAQuestion_data() {
        QTest::addColumn<int>("focused");
        QTest::addColumn<int>("key");
        QTest::addColumn<bool>("agreed");
        // Enter presses whichever button has focus: with No focused, Return answers No.
        QTest::newRow("Yes, Return") << int(QMessageBox::Yes) << int(Qt::Key_Return) << true;
        QTest::newRow("No, Return") << int(QMessageBox::No) << int(Qt::Key_Return) << false;
        QTest::newRow("No, keypad Enter") << int(QMessageBox::No) << int(Qt::Key_Enter) << false;
    }

    void enterPressesTheFocusedButtonOfAQuestion() {
        QFETCH(int, focused);
        QFETCH(int, key);
        QFETCH(bool, agreed);
        whenShown<QMessageBox>([focused, key](QMessageBox& box) {
            // Made the active window so that the focus set next takes effect before the key is
            // sent.
            QApplication::setActiveWindow(&box);
            QAbstractButton* button = box.button(QMessageBox::StandardButton(focused));
            button->setFocus();
            QTest::keyClick(button, Qt::Key(key));
        });
        QCOMPARE(toolkit.askYesNo(nullptr, QStringLiteral("确定退出？")), agreed);
    }

    void fileDialogListsTheDescriptionAsWrittenAndGivesTheChosenFile() {
#ifdef Q_OS_WIN
        QSKIP("Windows' own file dialog is none of the program's widgets: no test can answer it");
#endif
        QTemporaryDir folder;
        // The file must exist, because an open dialog does not accept the name of a file that is
        // missing.
        const QString backup = folder.filePath(QStringLiteral("备份.rcp"));
        QFile file(backup);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();

        QString fileTypeShown;
        whenShown<QFileDialog>([&](QFileDialog& dialog) {
            // fileTypeCombo is the type list of Qt's own dialog; if it is absent the text stays
            // empty and the check below fails.
            if (const auto* fileTypes =
                    dialog.findChild<QComboBox*>(QStringLiteral("fileTypeCombo"))) {
                fileTypeShown = fileTypes->currentText();
            }
            dialog.selectFile(backup);
            // accept is a protected override in QFileDialog, so it is called by name as a slot.
            QMetaObject::invokeMethod(&dialog, "accept");
        });
        const std::optional<QString> chosen =
            toolkit.chooseFileToOpen(nullptr, QStringLiteral("触摸屏备份数据(*.rcp)|*.rcp"));
        // Only the description is shown, because the toolkit hides the filter details that would
        // otherwise add " (*.rcp)".
        QCOMPARE(fileTypeShown, QStringLiteral("触摸屏备份数据(*.rcp)"));
        QCOMPARE(chosen, std::optional<QString>(backup));
    }

    // A fake xdg-open, first on the PATH: it leaves a mark once it has run, then ends with the
    // status of the test row, as the real one ends with 3 when no application takes the file.
    // The mark appears whole, by a rename, so that the test never reads it half written; the
    // PATH holds nothing but the fake, so its own commands are named in full.
    void openerThatFindsNoApplicationIsToldWithoutBlocking_data() {
        QTest::addColumn<QString>("opener");
        QTest::addColumn<bool>("told");
        QTest::newRow("finds an application") << QStringLiteral("exit 0") << false;
        QTest::newRow("finds none") << QStringLiteral("exit 3") << true;
        // The shell is killed by a signal, so the opener ends in a crash rather than with an exit
        // code.
        QTest::newRow("killed") << QStringLiteral("kill -9 $$") << true;
        // With no script, PATH finds no xdg-open and the process fails to start.
        QTest::newRow("missing") << QString() << true;
    }

    void openerThatFindsNoApplicationIsToldWithoutBlocking() {
#ifdef Q_OS_WIN
        QSKIP("the fake opener is a POSIX shell script");
#endif
        QFETCH(QString, opener);
        QFETCH(bool, told);
        QTemporaryDir folder;
        const QString mark = folder.filePath(QStringLiteral("opened"));
        if (!opener.isNull()) {
            QFile script(folder.filePath(QStringLiteral("xdg-open")));
            QVERIFY(script.open(QIODevice::WriteOnly));
            // The sleep keeps the opener running after openDocument returns, so a count of zero
            // right after the call shows that nothing waited for it.
            script.write(QStringLiteral("#!/bin/sh\n/bin/sleep 0.2\necho \"$1\" > "
                                        "'%1.part'\n/bin/mv '%1.part' '%1'\n%2\n")
                             .arg(mark, opener)
                             .toUtf8());
            script.close();
            // Only the owner may read and run the script; without the execute bit the start would
            // fail.
            script.setPermissions(QFileDevice::ReadOwner | QFileDevice::ExeOwner);
        }
        const QByteArray path = qgetenv("PATH");
        // PATH holds only the folder, so xdg-open can only be the fake; the child takes its
        // environment when openDocument starts it, so PATH is restored right after.
        qputenv("PATH", folder.path().toLocal8Bit());
        int tellings = 0;
        toolkit.openDocument(QStringLiteral("/报告 folder/20110704-150309.doc"),
                             [&tellings] { ++tellings; });
        qputenv("PATH", path);
        if (!opener.isNull()) {
            QCOMPARE(tellings, 0);  // the opener is still sleeping: nothing waited for it
            QTRY_VERIFY(QFile::exists(mark));
            QFile seen(mark);
            QVERIFY(seen.open(QIODevice::ReadOnly));
            QCOMPARE(QString::fromUtf8(seen.readAll()),
                     QStringLiteral("/报告 folder/20110704-150309.doc\n"));
        }
        // The callback comes from the event loop, so the count is polled until it is reached.
        QTRY_COMPARE(tellings, told ? 1 : 0);
        // Nothing more comes once the opener has ended.
        QTest::qWait(100);
        // Catches a second telling, such as one from both errorOccurred and finished for the same
        // opener.
        QCOMPARE(tellings, told ? 1 : 0);
    }

    void aDialogRunsModallyAndTellsWhetherItWasAccepted() {
        for (const bool accept : {true, false}) {
            QDialog dialog;
            whenShown<QDialog>(
                [accept](QDialog& shown) { accept ? shown.accept() : shown.reject(); });
            QCOMPARE(toolkit.runDialog(dialog), accept);
        }
    }

    // A total not known yet shows Qt's busy indicator; told later, it makes a bar of it.
    void progressWithoutATotalRunsUntilTheTotalIsTold() {
        QWidget window;
        const std::unique_ptr<ProgressBox> box =
            toolkit.showProgress(&window, QStringLiteral("正在合并其他档案…"), std::nullopt);
        auto* dialog = window.findChild<QProgressDialog*>();
        QVERIFY(dialog != nullptr);
        QCOMPARE(dialog->maximum(), 0);
        box->setTotal(4);
        QVERIFY(box->advance(2));
        QCOMPARE(dialog->maximum(), 4);
        QCOMPARE(dialog->value(), 2);
        // Cancelled directly, as its button would do; the next advance must then return false.
        dialog->cancel();
        QVERIFY(!box->advance(3));
    }

    void cancelledFileDialogGivesNothing() {
#ifdef Q_OS_WIN
        QSKIP("Windows' own file dialog is none of the program's widgets: no test can answer it");
#endif
        // Rejecting leaves the file name empty, which the toolkit turns into nothing.
        whenShown<QFileDialog>([](QFileDialog& dialog) { dialog.reject(); });
        QCOMPARE(toolkit.chooseFileToOpen(nullptr, QStringLiteral("触摸屏备份数据(*.rcp)|*.rcp")),
                 std::optional<QString>());
    }
};

}  // namespace velmora

QTEST_MAIN(velmora::QtToolkitTest)
#include "qt_toolkit_test.moc"
