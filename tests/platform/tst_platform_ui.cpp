#include "FileAssociation.h"
#include "Form.h"
#include "Look.h"
#include "MessageBox.h"
#include "PlatformErrors.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFile>
#include <QFontMetrics>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

class PlatformUiTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { look::registerFonts(); }
    void errorReportText_data();
    void errorReportText();
    void interceptorSeesEveryBox();
    void realBoxIsShownAndAnswered();
    void tahomaIsRegistered();
    void showModalReturnsResult();
    void associationIsRepeatableAndQuoted();
};

void PlatformUiTest::associationIsRepeatableAndQuoted() {
    QTemporaryDir home;
    const QString exe = QStringLiteral("/opt/my \"apps\"/$brovinta 100%");
    const auto paths = platform::associateTestFiles(exe, home.path());
    auto read = [](const QString& p) {
        QFile f(p);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    const QByteArray entry = read(paths.desktopEntry), mime = read(paths.mimePackage);
    QVERIFY(mime.contains("<glob pattern=\"*.tr\"/>"));
    QVERIFY(entry.contains(QStringLiteral("Name=Открыть в Brovinta\n").toUtf8()));
    QVERIFY(entry.contains("Exec=\"/opt/my \\\\\"apps\\\\\"/\\\\$brovinta 100%%\" %f\n"));
    platform::associateTestFiles(exe, home.path());
    QCOMPARE(read(paths.desktopEntry), entry);
    QCOMPARE(read(paths.mimePackage), mime);
    QVERIFY_THROWS_EXCEPTION(EPropertyError, platform::associateTestFiles("/a\nExec=rm", home.path()));
}

void PlatformUiTest::errorReportText_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("shown");
    QTest::newRow("letter gets stop") << "Disk full"
                                      << "Disk full.";
    QTest::newRow("stop kept") << "Done."
                               << "Done.";
    QTest::newRow("blank gets none") << "a "
                                     << "a ";
    QTest::newRow("bracket gets none") << "List index out of bounds (5)"
                                       << "List index out of bounds (5)";
    QTest::newRow("digit gets stop") << "code 5"
                                     << "code 5.";
    QTest::newRow("quote gets none") << "Cannot open file \"a\""
                                     << "Cannot open file \"a\"";
    QTest::newRow("cyrillic gets stop") << "Ошибка"
                                        << "Ошибка.";
    QTest::newRow("empty") << ""
                           << "";
}

void PlatformUiTest::errorReportText() {
    QFETCH(QString, text);
    QFETCH(QString, shown);
    QCOMPARE(platform::errorReportText(text), shown);
}

void PlatformUiTest::interceptorSeesEveryBox() {
    QList<platform::MessageRequest> seen;
    int beeps = 0;
    platform::setMessageInterceptor([&](const platform::MessageRequest& r) {
        seen << r;
        return platform::MbYes;
    });
    platform::setBeepHook([&] { ++beeps; });
    platform::showErrorReport("Disk full");
    platform::showPlainMessage("Заполните первое поле!");
    platform::messageBeep();
    QCOMPARE(platform::showMessage({"Brovinta", "?", platform::MsgIcon::Warning, platform::MbYes}),
             platform::MbYes);
    platform::setMessageInterceptor({});
    platform::setBeepHook({});
    QCOMPARE(seen.size(), 3);
    QCOMPARE(seen[0].caption, QStringLiteral("Brovinta"));
    QCOMPARE(seen[0].text, QStringLiteral("Disk full."));
    QCOMPARE(int(seen[0].icon), int(platform::MsgIcon::Error));
    QCOMPARE(seen[0].buttons, unsigned(platform::MbOk));
    QCOMPARE(seen[1].text, QStringLiteral("Заполните первое поле!"));
    QCOMPARE(beeps, 1);
}

void PlatformUiTest::realBoxIsShownAndAnswered() {
    // Without an interceptor a real modal box appears; answer it from the event loop.
    QString shownText;
    QTimer::singleShot(50, [&] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible()) {
                shownText = box->text();
                box->button(QMessageBox::Ok)->click();
            }
    });
    QCOMPARE(platform::showMessage({"Brovinta", "x", platform::MsgIcon::Error, platform::MbOk}),
             platform::MbOk);
    QCOMPARE(shownText, QStringLiteral("x"));
}

void PlatformUiTest::tahomaIsRegistered() {
    const QFont f = look::tahoma(11, true);
    if (QFontInfo(f).family() != QStringLiteral("Tahoma"))
        QSKIP("Tahoma-compatible font files are not installed");
    // Measured with Wine's Tahoma; a fallback font is about 12% wider.
    QVERIFY(QFontMetrics(f).horizontalAdvance(QStringLiteral("X1i X2i X3 X4")) <= 76);
}

void PlatformUiTest::showModalReturnsResult() {
    TForm form(QStringLiteral("Dialog"), QStringLiteral("Таблица"));
    form.setClientSize(289, 90);
    QTimer::singleShot(20, &form, [&] { form.setModalResult(TForm::mrOk); });
    QCOMPARE(form.showModal(), int(TForm::mrOk));
    QVERIFY(!form.isVisible());
    QTimer::singleShot(20, &form, [&] { form.close(); });
    QCOMPARE(form.showModal(), int(TForm::mrNone));
}

QTEST_MAIN(PlatformUiTest)
#include "tst_platform_ui.moc"
