// What the program sets up before its window opens.
#include <QApplication>
#include <QIcon>
#include <QTest>

#include "app/qt_french.h"
#include "app/startup.h"

class StartupTest : public QObject {
    Q_OBJECT

private slots:
    void qtTextsAreFrench();
    void namesAndIcon();
};

void StartupTest::qtTextsAreFrench()
{
    QVERIFY(installQtFrenchTexts(*QCoreApplication::instance()));
    QCOMPARE(QCoreApplication::translate("QWidgetTextControl", "Select All"), QStringLiteral("Tout sélectionner"));
}

void StartupTest::namesAndIcon()
{
    prepareApplication(*qApp);
    QCOMPARE(QCoreApplication::applicationName(), QStringLiteral("orvendel"));
    QCOMPARE(QGuiApplication::desktopFileName(), QStringLiteral("org.orvendel.Orvendel"));
    QVERIFY(!QApplication::windowIcon().isNull());
}

QTEST_MAIN(StartupTest)
#include "startup_test.moc"
