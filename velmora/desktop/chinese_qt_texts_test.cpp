/*
 * Checks that after useChineseQtTexts the standard message box and dialog buttons show Qt's
 * Chinese texts and the default locale is Chinese, even when starting from an English default.
 */
#include <QApplication>
#include <QDialogButtonBox>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

#include "desktop/chinese_qt_texts.h"

namespace velmora {

class ChineseQtTextsTest : public QObject {
    Q_OBJECT

  private slots:
    void initTestCase() {
        // The desktop's language must not matter.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        // If this fails, QtTest skips the later cases, so they never run against English texts.
        QVERIFY(useChineseQtTexts(*QCoreApplication::instance()));
    }

    void messageBoxButtonsAreChinese() {
        QMessageBox box(QMessageBox::NoIcon, QStringLiteral("Velmora"),
                        QStringLiteral("确定退出？"), QMessageBox::Yes | QMessageBox::No);
        // The mnemonic in parentheses is part of the translated text.
        QCOMPARE(box.button(QMessageBox::Yes)->text(), QStringLiteral("是(&Y)"));
        QCOMPARE(box.button(QMessageBox::No)->text(), QStringLiteral("否(&N)"));
        QDialogButtonBox dialogButtons(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
        QCOMPARE(dialogButtons.button(QDialogButtonBox::Cancel)->text(), QStringLiteral("取消"));
    }

    void defaultLocaleIsChinese() {
        QCOMPARE(QLocale().language(), QLocale::Chinese);
        QCOMPARE(QLocale().territory(), QLocale::China);
    }
};

}  // namespace velmora

QTEST_MAIN(velmora::ChineseQtTextsTest)
#include "chinese_qt_texts_test.moc"
