/*
 * Qt Test cases for the platform layer: message boxes and the interceptor that takes them instead
 * of showing them, signal handlers whose errors end as error reports, the desktop file
 * association, and TForm sizing, placement and modal results. Tests that set the message
 * interceptor, beep hook or write fault clear it again before any check can end them early, so
 * later tests, such as the one that expects a real box, start with no interceptor. Tests that open
 * modal windows run under a ModalWatchdog, so an unanswered window makes them fail instead of
 * hang. The helpers in the anonymous namespace read the written desktop entry back the way a
 * desktop environment would, so the tests check what a launcher would run.
 */
#include "ConnectHandler.h"
#include "FileAssociation.h"
#include "Form.h"
#include "Look.h"
#include "MessageBox.h"
#include "ModalWatchdog.h"
#include "PlatformErrors.h"
#include "TextFile.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFontMetrics>
#include <QMessageBox>
#include <QScopeGuard>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <functional>
#include <new>
#include <stdexcept>
#include <system_error>

// QTest runs the slots in declaration order, and each slot ending in _data supplies the rows for
// the slot of the same name.
class PlatformUiTest : public QObject {
    Q_OBJECT
private slots:
    // Runs once before every test, so the Tahoma check and the form layouts measure with the
    // program's fonts.
    void initTestCase() { look::registerFonts(); }
    void errorReportText_data();
    void errorReportText();
    void interceptorSeesEveryBox();
    void realBoxIsShownAndAnswered();
    void tahomaIsRegistered();
    void showModalReturnsResult();
    void associationIsRepeatableAndQuoted_data();
    void associationIsRepeatableAndQuoted();
    void associationFailureReplacesNothing_data();
    void associationFailureReplacesNothing();
    void handlerErrorsAreReportedAtTheSlot_data();
    void handlerErrorsAreReportedAtTheSlot();
    void memberHandlerErrorsOfEveryKind_data();
    void memberHandlerErrorsOfEveryKind();
    void formBorderFixesSize_data();
    void formBorderFixesSize();
    void formPositionCentres_data();
    void formPositionCentres();
};

namespace {

// A receiver with handlers of the usual shapes.
class Handlers : public QObject {
public:
    // Counts entries into the handlers even though each one throws, which shows that the wrapper
    // let the call through.
    int calls = 0;
    QString lastText;
    void noArguments() {
        ++calls;
        // The expected report "List index out of bounds (7)" has no full stop because the text
        // ends in a bracket.
        throw EListError(7);
    }
    void withText(const QString& text) {
        ++calls;
        lastText = text;
        // Shown as "bad text.": the report adds a stop after a letter.
        throw std::runtime_error("bad text");
    }
    std::function<void()> thrower;
    void throwsGiven() {
        ++calls;
        // Throws whatever the current row put into thrower.
        thrower();
    }
};

// An empty array stands for a file that could not be opened, so a missing file fails the
// comparison instead of the open.
QByteArray readBytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Gives the raw, still escaped text after "key=" on the first line that starts with it, or an
// empty string. For example, the line "Exec=/a %f" with key "Exec" gives "/a %f". The '=' keeps a
// longer key such as "ExecX" from matching.
QString entryValue(const QByteArray& entry, const QString& key) {
    for (const QString& line : QString::fromUtf8(entry).split(u'\n'))
        if (line.startsWith(key + u'='))
            return line.mid(key.size() + 1);
    return {};
}

// Reads a value back as a desktop environment does: first the string escapes, then (for Exec)
// the quoting of arguments and the doubled percent sign.
QString unescapeString(const QString& value) {
    QString out;
    for (qsizetype i = 0; i < value.size(); ++i) {
        // A lone backslash at the very end is kept as it is.
        if (value[i] != u'\\' || i + 1 == value.size()) {
            out += value[i];
            continue;
        }
        const QChar c = value[++i];
        // \s, \t and \n become a blank, a tab and a newline, and any other escaped character is
        // kept without its backslash, so "\\\\" gives one backslash.
        out += c == u's' ? QChar(u' ') : c == u't' ? QChar(u'\t') : c == u'n' ? QChar(u'\n') : c;
    }
    return out;
}

// Splits the unescaped value at blanks outside double quotes. Inside quotes a backslash takes the
// next character literally, and "%%" becomes "%" whether quoted or not. For example, "/opt/a b" %f
// gives the two arguments /opt/a b and %f.
QStringList execArguments(const QString& exec) {
    const QString s = unescapeString(exec);
    QStringList args;
    QString current;
    // any marks that a quote was seen, so an empty quoted argument "" is kept while a run of
    // blanks adds nothing.
    bool quoted = false, any = false;
    for (qsizetype i = 0; i < s.size(); ++i) {
        const QChar c = s[i];
        if (quoted && c == u'\\' && i + 1 < s.size()) {
            current += s[++i];
        } else if (c == u'"') {
            quoted = !quoted;
            any = true;
        } else if (!quoted && c == u' ') {
            if (any || !current.isEmpty())
                args << current;
            current.clear();
            any = false;
        } else if (c == u'%' && i + 1 < s.size() && s[i + 1] == u'%') {
            current += u'%';
            ++i;
        } else {
            current += c;
        }
    }
    if (any || !current.isEmpty())
        args << current;
    return args;
}

} // namespace

// Bytes that begin like a PNG file; the test only checks that they are copied to the icon path
// unchanged.
static const QByteArray kIcon = QByteArrayLiteral("\x89PNG\r\n\x1a\n icon");

void PlatformUiTest::associationIsRepeatableAndQuoted_data() {
    QTest::addColumn<QString>("exe");
    // Each row carries characters that a naive Exec line would break on: blanks, quotes, dollar,
    // percent, backslash, back-tick, tab and a leading blank.
    QTest::newRow("blanks quotes dollar percent") << "/opt/my \"apps\"/$brovinta 100%";
    QTest::newRow("backslash") << "/opt/back\\slash/brovinta";
    QTest::newRow("back-tick") << "/opt/`id`/brovinta";
    QTest::newRow("tab and leading blank") << " /opt/a\tb/brovinta";
}

void PlatformUiTest::associationIsRepeatableAndQuoted() {
    QFETCH(QString, exe);
    QTemporaryDir home;
    const auto paths = platform::associateTestFiles(exe, kIcon, home.path());
    const QByteArray entry = readBytes(paths.desktopEntry), mime = readBytes(paths.mimePackage);
    QVERIFY(mime.contains("<glob pattern=\"*.tr\"/>"));
    QVERIFY(mime.contains("<glob pattern=\"*.tra\"/>"));
    QVERIFY(entry.contains(QStringLiteral("Name=Открыть в Brovinta\n").toUtf8()));
    // The parsed Exec line must give back the executable as one argument, followed by the %f field
    // code.
    QCOMPARE(execArguments(entryValue(entry, "Exec")), QStringList({exe, "%f"}));
    // The entry shows a picture written beside it, never the executable.
    QCOMPARE(unescapeString(entryValue(entry, "Icon")), paths.icon);
    QCOMPARE(readBytes(paths.icon), kIcon);
    // A second association with the same input must leave both files byte for byte the same.
    platform::associateTestFiles(exe, kIcon, home.path());
    QCOMPARE(readBytes(paths.desktopEntry), entry);
    QCOMPARE(readBytes(paths.mimePackage), mime);
    // A newline in the path would start a new key line in the entry, so the call must throw
    // instead of writing it.
    QVERIFY_THROWS_EXCEPTION(EPropertyError, platform::associateTestFiles("/a\nExec=rm", kIcon, home.path()));
}

void PlatformUiTest::associationFailureReplacesNothing_data() {
    QTest::addColumn<QString>("blocked"); // a folder replaced by a plain file
    QTest::addColumn<bool>("diskFull");
    // An empty value stands for the desktop entry's path, which is only known once the test has
    // run.
    QTest::addColumn<QString>("named"); // the value the error names; empty: the entry's path
    QTest::newRow("package folder") << "mime/packages" << false << "Brovinta.tr";
    QTest::newRow("entry folder, the second write") << "applications" << false << "";
    QTest::newRow("disk full") << "" << true << "Brovinta.tr";
}

void PlatformUiTest::associationFailureReplacesNothing() {
    QFETCH(QString, blocked);
    QFETCH(bool, diskFull);
    QFETCH(QString, named);
    QTemporaryDir home;
    // The first association writes the old files that the failing second call must leave in place.
    const auto paths = platform::associateTestFiles("/opt/old/brovinta", kIcon, home.path());
    const QByteArray oldMime = readBytes(paths.mimePackage), oldEntry = readBytes(paths.desktopEntry);
    if (!blocked.isEmpty()) {
        // Replacing the folder with a plain file of the same name makes any write into it fail.
        const QString folder = home.filePath(blocked);
        QVERIFY(QDir(folder).removeRecursively());
        QFile block(folder);
        QVERIFY(block.open(QIODevice::WriteOnly));
    }
    if (diskFull)
        textfile::setWriteFault(textfile::WriteFault{textfile::WriteStep::Write, ENOSPC});
    QString message;
    try {
        platform::associateTestFiles("/opt/new/brovinta", kIcon, home.path());
    } catch (const EPropertyError& e) {
        message = e.message();
    }
    // Cleared before any check, because a failed QCOMPARE returns from the test and would leave
    // the fault in place.
    textfile::setWriteFault(std::nullopt);
    if (named.isEmpty())
        named = paths.desktopEntry;
    QCOMPARE(message, QStringLiteral("Failed to set data for '%1'").arg(named));
    // The file that could still be read keeps the old association.
    if (!paths.mimePackage.startsWith(home.filePath(blocked)) || blocked.isEmpty())
        QCOMPARE(readBytes(paths.mimePackage), oldMime);
    if (!paths.desktopEntry.startsWith(home.filePath(blocked)) || blocked.isEmpty())
        QCOMPARE(readBytes(paths.desktopEntry), oldEntry);
    // No temporary file (QSaveFile names it after the target) is left behind.
    for (const QString& folder : {home.filePath("applications"), home.filePath("mime/packages")}) {
        // Hidden is included because the pattern is meant to match the temporary names that
        // QSaveFile gives after the target.
        const QStringList left = QDir(folder).entryList({"brovinta-tr.*.*"}, QDir::Files | QDir::Hidden);
        QVERIFY2(left.isEmpty(), qPrintable(left.join(u',')));
    }
}

void PlatformUiTest::handlerErrorsAreReportedAtTheSlot_data() {
    QTest::addColumn<int>("shape");
    QTest::addColumn<QString>("shown");
    QTest::newRow("method without the signal's argument") << 0 << "List index out of bounds (7)";
    QTest::newRow("method with the signal's argument") << 1 << "bad text.";
    // A thrown int is not an exception class, so the report falls back to "Unknown error."
    QTest::newRow("lambda") << 2 << "Unknown error.";
}

// The signal is emitted straight from the test, with no event loop and no notify() around it:
// an exception that escaped the wrapper would end the test function.
void PlatformUiTest::handlerErrorsAreReportedAtTheSlot() {
    QFETCH(int, shape);
    QFETCH(QString, shown);
    QList<platform::MessageRequest> seen;
    // Records every box and answers OK, so nothing modal opens.
    platform::setMessageInterceptor([&](const platform::MessageRequest& r) {
        seen << r;
        return platform::MbOk;
    });
    // Clears the interceptor even when a failed check returns early.
    const auto restore = qScopeGuard([] { platform::setMessageInterceptor({}); });
    QObject sender;
    Handlers handlers;
    if (shape == 0)
        platform::connectHandler(&sender, &QObject::objectNameChanged, &handlers, &Handlers::noArguments);
    else if (shape == 1)
        platform::connectHandler(&sender, &QObject::objectNameChanged, &handlers, &Handlers::withText);
    else
        platform::connectHandler(&sender, &QObject::objectNameChanged, &handlers, [&] {
            ++handlers.calls;
            throw 5;
        });
    try {
        // setObjectName emits objectNameChanged at once, so the handler runs and throws inside
        // this call.
        sender.setObjectName("Edit9");
    } catch (...) {
        QFAIL("the handler's error went through the signal");
    }
    QCOMPARE(handlers.calls, 1);
    // Only the handler that takes the signal's argument stores the new name.
    QCOMPARE(handlers.lastText, shape == 1 ? QStringLiteral("Edit9") : QString());
    QCOMPARE(seen.size(), 1);
    QCOMPARE(seen[0].text, shown);
    QCOMPARE(int(seen[0].icon), int(platform::MsgIcon::Error));
}

void PlatformUiTest::memberHandlerErrorsOfEveryKind_data() {
    QTest::addColumn<std::function<void()>>("thrower");
    // Only the beginning is compared, because a report may add text after the exception's message.
    QTest::addColumn<QString>("shown"); // how the report begins
    QTest::newRow("out_of_range") << std::function<void()>([] { throw std::out_of_range("за пределами"); })
                                  << "за пределами";
    QTest::newRow("bad_alloc") << std::function<void()>([] { throw std::bad_alloc(); }) << "std::bad_alloc";
    QTest::newRow("logic_error") << std::function<void()>([] { throw std::logic_error("logic"); }) << "logic";
    QTest::newRow("invalid_argument")
        << std::function<void()>([] { throw std::invalid_argument("arg"); }) << "arg";
    QTest::newRow("bad_function_call")
        << std::function<void()>([] { throw std::bad_function_call(); }) << "bad_function_call";
    QTest::newRow("system_error") << std::function<void()>([] {
        throw std::system_error(std::make_error_code(std::errc::no_space_on_device), "write");
    }) << "write";
    QTest::newRow("not an exception class") << std::function<void()>([] { throw 5; }) << "Unknown error";
}

// A member handler's error of any kind ends at the slot with the standard error report, and the
// next signal reaches the handler again.
void PlatformUiTest::memberHandlerErrorsOfEveryKind() {
    QFETCH(std::function<void()>, thrower);
    QFETCH(QString, shown);
    QList<platform::MessageRequest> seen;
    platform::setMessageInterceptor([&](const platform::MessageRequest& r) {
        seen << r;
        return platform::MbOk;
    });
    const auto restore = qScopeGuard([] { platform::setMessageInterceptor({}); });
    QObject sender;
    Handlers handlers;
    handlers.thrower = thrower;
    platform::connectHandler(&sender, &QObject::objectNameChanged, &handlers, &Handlers::throwsGiven);
    // Emits twice: the second emission checks that the connection still reaches the handler after
    // the first throw.
    for (const char* name : {"first", "second"}) {
        try {
            sender.setObjectName(QString::fromLatin1(name));
        } catch (...) {
            QFAIL("the handler's error went through the signal");
        }
    }
    QCOMPARE(handlers.calls, 2);
    QCOMPARE(seen.size(), 2);
    for (const platform::MessageRequest& r : seen) {
        QVERIFY2(r.text.startsWith(shown), qPrintable(r.text));
        QCOMPARE(int(r.icon), int(platform::MsgIcon::Error));
    }
}

void PlatformUiTest::formBorderFixesSize_data() {
    QTest::addColumn<int>("border");
    QTest::addColumn<bool>("fixed");
    using B = TForm::Border;
    // The sizeable kinds leave the minimum and maximum sizes apart, while the fixed kinds pin
    // both.
    QTest::newRow("sizeable") << int(B::Sizeable) << false;
    QTest::newRow("sizeable without maximise") << int(B::SizeableNoMaximize) << false;
    QTest::newRow("tool window") << int(B::ToolWindow) << false;
    QTest::newRow("single") << int(B::Single) << true;
    QTest::newRow("dialog") << int(B::Dialog) << true;
    QTest::newRow("dialog without system menu") << int(B::DialogNoSystemMenu) << true;
}

void PlatformUiTest::formBorderFixesSize() {
    QFETCH(int, border);
    QFETCH(bool, fixed);
    TForm form(QStringLiteral("Dialog"), QStringLiteral("Таблица"));
    form.setClientSize(289, 90);
    // The border is set after the client size, and a fixed border keeps the window at exactly
    // 289×90.
    form.setBorder(TForm::Border(border));
    QCOMPARE(form.minimumSize() == form.maximumSize(), fixed);
    if (fixed)
        QCOMPARE(form.maximumSize(), QSize(289, 90));
    // In every row the client area keeps the size it was given as its minimum.
    QCOMPARE(form.client()->minimumSize(), QSize(289, 90));
}

void PlatformUiTest::formPositionCentres_data() {
    QTest::addColumn<int>("position");
    using P = TForm::Position;
    QTest::newRow("designed") << int(P::Designed);
    QTest::newRow("desktop centre") << int(P::DesktopCenter);
    QTest::newRow("main form centre") << int(P::MainFormCenter);
}

void PlatformUiTest::formPositionCentres() {
    QFETCH(int, position);
    TForm main(QStringLiteral("MainForm"), QStringLiteral("Brovinta"));
    main.setClientSize(400, 300);
    main.move(37, 41);
    main.show();
    // Registered before the dialog is shown, because MainFormCenter centres on the main form when
    // the dialog is first shown.
    TForm::setMainForm(&main);
    TForm form(QStringLiteral("Dialog"), QStringLiteral("Таблица"));
    form.setClientSize(120, 60);
    form.setPosition(TForm::Position(position));
    // Moved before showing: Designed keeps (5, 7), and the other positions replace it on the first
    // show.
    form.move(5, 7);
    form.show();
    // Cleared so that no later test finds a pointer to this local form.
    TForm::setMainForm(nullptr);
    const QPoint centre = form.frameGeometry().center();
    switch (TForm::Position(position)) {
    case TForm::Position::Designed:
        QCOMPARE(form.pos(), QPoint(5, 7));
        break;
    case TForm::Position::DesktopCenter:
        QVERIFY((centre - QGuiApplication::primaryScreen()->availableGeometry().center()).manhattanLength() <=
                1);
        break;
    case TForm::Position::MainFormCenter:
        QVERIFY((centre - main.frameGeometry().center()).manhattanLength() <= 1);
        break;
    }
    // Only the first showing places the window.
    form.hide();
    form.move(3, 4);
    form.show();
    // A later show keeps the position given by hand.
    QCOMPARE(form.pos(), QPoint(3, 4));
}

void PlatformUiTest::errorReportText_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("shown");
    // A stop is added after a letter or a digit, but not after a stop, a blank, a bracket or a
    // quote, and empty text stays empty.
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
        // Answers every box with Yes, so showMessage must return that answer.
        return platform::MbYes;
    });
    platform::setBeepHook([&] { ++beeps; });
    // Of the four calls, three show a box; the beep goes to the beep hook only.
    platform::showErrorReport("Disk full");
    platform::showPlainMessage("Заполните первое поле!");
    platform::messageBeep();
    QCOMPARE(platform::showMessage({"Brovinta", "?", platform::MsgIcon::Warning, platform::MbYes}),
             platform::MbYes);
    // Cleared before the checks so that a failure cannot leave the hooks set.
    platform::setMessageInterceptor({});
    platform::setBeepHook({});
    QCOMPARE(seen.size(), 3);
    QCOMPARE(seen[0].caption, QStringLiteral("Brovinta"));
    QCOMPARE(seen[0].text, QStringLiteral("Disk full."));
    QCOMPARE(int(seen[0].icon), int(platform::MsgIcon::Error));
    // An error report offers only the OK button.
    QCOMPARE(seen[0].buttons, unsigned(platform::MbOk));
    QCOMPARE(seen[1].text, QStringLiteral("Заполните первое поле!"));
    QCOMPARE(beeps, 1);
}

void PlatformUiTest::realBoxIsShownAndAnswered() {
    // Without an interceptor a real modal box appears; answer it from the event loop.
    const ModalWatchdog watchdog;
    QString shownText;
    // Fires after 50 ms inside the box's own modal loop, finds the visible QMessageBox among the
    // top-level windows and clicks OK. If no box is shown, the watchdog closes it later and the
    // test fails.
    QTimer::singleShot(50, [&] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible()) {
                shownText = box->text();
                box->button(QMessageBox::Ok)->click();
            }
    });
    QCOMPARE(platform::showMessage({"Brovinta", "x", platform::MsgIcon::Error, platform::MbOk}),
             platform::MbOk);
    QVERIFY2(!watchdog.fired(), "the box was not answered");
    QCOMPARE(shownText, QStringLiteral("x"));
}

void PlatformUiTest::tahomaIsRegistered() {
    const QFont f = look::tahoma(11, true);
    // The check only means something when the Tahoma face itself was found.
    if (QFontInfo(f).family() != QStringLiteral("Tahoma"))
        QSKIP("Tahoma-compatible font files are not installed");
    // Measured with Wine's Tahoma; a fallback font is about 12% wider.
    QVERIFY(QFontMetrics(f).horizontalAdvance(QStringLiteral("X1i X2i X3 X4")) <= 76);
}

void PlatformUiTest::showModalReturnsResult() {
    const ModalWatchdog watchdog;
    TForm form(QStringLiteral("Dialog"), QStringLiteral("Таблица"));
    form.setClientSize(289, 90);
    // The timer is tied to the form. Setting a modal result ends showModal's loop with that value
    // and hides the form.
    QTimer::singleShot(20, &form, [&] { form.setModalResult(TForm::mrOk); });
    QCOMPARE(form.showModal(), int(TForm::mrOk));
    QVERIFY(!form.isVisible());
    // Closing the window without a result makes showModal return mrNone.
    QTimer::singleShot(20, &form, [&] { form.close(); });
    QCOMPARE(form.showModal(), int(TForm::mrNone));
    QVERIFY2(!watchdog.fired(), "the modal window was not closed by its own result");
}

// Creates the application and runs the slots. The moc include is needed because the Q_OBJECT class
// is defined in this .cpp file.
QTEST_MAIN(PlatformUiTest)
#include "tst_platform_ui.moc"
