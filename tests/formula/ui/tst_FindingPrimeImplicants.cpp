/*
 * Drives the TFindingPrimeImplicants window: Memo1 takes lines and FindingPrimeButton writes one
 * output line per input line into Memo2. A line of equal length that differs in exactly one
 * character is its partner, and that character becomes '-'. With several partners, the one with
 * the highest index is used, and a line with none is copied unchanged. Memo1 is left as it was.
 */
#include "FindingPrimeImplicants.h"
#include "Look.h"
#include "MessageLog.h"

#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTextDocument>

#include <memory>

class TestFindingPrimeImplicants : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<TFindingPrimeImplicants> w;
    std::unique_ptr<MessageLog> log;

    QPlainTextEdit* memo(const char* name) const {
        return w->findChild<QPlainTextEdit*>(QString::fromLatin1(name));
    }
    // The memo's text with no-break spaces kept (the plain-text view turns them into blanks).
    QString text(const char* name) const {
        // toRawText keeps U+00A0 but separates blocks with U+2029, so the replace turns them back
        // into line breaks.
        return memo(name)->document()->toRawText().replace(QChar::ParagraphSeparator, u'\n');
    }
    void find() {
        // The button is found by object name, and a real mouse click is sent.
        QTest::mouseClick(w->findChild<QPushButton*>(QStringLiteral("FindingPrimeButton")), Qt::LeftButton);
    }

private slots:
    void initTestCase() { look::registerFonts(); }

    void init() {
        w = std::make_unique<TFindingPrimeImplicants>();
        // FormCreate is called before show because the window is not shown through showWithTab.
        w->FormCreate();
        w->show();
        log = std::make_unique<MessageLog>();
    }

    void cleanup() {
        log.reset();
        w.reset();
    }

    void glueOnce_data() {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("output");
        // 0000 has the partners 0001 (index 1) and 0010 (index 2); the higher index wins, giving
        // 00-0, while 0001 and 0010 differ in two places and each glue only with 0000.
        QTest::newRow("partner of the highest index") << "0000\n0001\n0010"
                                                      << "00-0\n000-\n00-0";
        QTest::newRow("pair") << "0011\n0111"
                              << "0-11\n0-11";
        QTest::newRow("glued lines glue again") << "01-1\n11-1"
                                                << "-1-1\n-1-1";
        // '-' is compared like any character, so 0101 glues with 01-1 at the dash and becomes
        // 01-1.
        QTest::newRow("dash is a character") << "01-1\n0101"
                                             << "01-1\n01-1";
        QTest::newRow("equal lines") << "0101\n0101"
                                     << "0101\n0101";
        QTest::newRow("different lengths") << "010\n0100"
                                           << "010\n0100";
        QTest::newRow("single line") << "0110"
                                     << "0110";
        QTest::newRow("any characters") << "ab c\nab d\nxyz"
                                        << "ab -\nab -\nxyz";
        QTest::newRow("final line break") << "0000\n0001\n"
                                          << "000-\n000-\n";
        QTest::newRow("no-break space is its own character")
            << QStringLiteral("a\u00A0b\na b") << QStringLiteral("a-b\na-b");
    }

    void glueOnce() {
        QFETCH(QString, input);
        QFETCH(QString, output);
        memo("Memo1")->setPlainText(input);
        find();
        QCOMPARE(text("Memo2"), output);
        QCOMPARE(text("Memo1"), input);
        QCOMPARE(log->events, QStringList());
    }

    // With Memo1 empty, the window shows a message without a beep and leaves Memo2 as it was.
    void emptyInputAsksForIt() {
        memo("Memo2")->setPlainText(QStringLiteral("previous"));
        find();
        QCOMPARE(log->events, QStringList{QStringLiteral("Заполните первое поле!")});
        QCOMPARE(memo("Memo2")->toPlainText(), QStringLiteral("previous"));
    }

    // Hiding and showing again empties both memos.
    void showingAgainEmptiesBoth() {
        memo("Memo1")->setPlainText(QStringLiteral("0000"));
        find();
        w->hide();
        w->show();
        QVERIFY(memo("Memo1")->toPlainText().isEmpty());
        QVERIFY(memo("Memo2")->toPlainText().isEmpty());
    }

    void layout() {
        QCOMPARE(w->client()->size(), QSize(392, 294));
        QCOMPARE(memo("Memo1")->geometry(), QRect(8, 30, 185, 227));
        QCOMPARE(memo("Memo2")->geometry(), QRect(199, 30, 185, 227));
    }
};

QTEST_MAIN(TestFindingPrimeImplicants)
#include "tst_FindingPrimeImplicants.moc"
