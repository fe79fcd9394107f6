// The lesson descriptions themselves: every name they refer to exists, the step buttons form one
// chain, and the circuit's wires join exactly the leads and buses they are meant to.
#include "Lessons.h"

#include <QSet>
#include <QTest>

using namespace lessons;

namespace {

// Gathers the four lessons in tab order; the loops below run over all of them, so a name used in
// two lessons fails the uniqueness check.
QList<Lesson> allLessons() {
    return {karnaughLesson(), quineLesson(), quineMcCluskeyLesson(), booleLesson()};
}

// True when p lies on the axis-parallel segment from a to b, ends included, whichever way the
// segment runs; for example a=(5,10), b=(5,2), p=(5,4) takes the vertical branch and 4 lies
// between 2 and 10.
bool onSegment(QPoint p, QPoint a, QPoint b) {
    if (a.x() == b.x())
        return p.x() == a.x() && p.y() >= std::min(a.y(), b.y()) && p.y() <= std::max(a.y(), b.y());
    // Reached only when the x values differ, so the segment counts only if it is horizontal; a
    // diagonal one always gives false.
    return a.y() == b.y() && p.y() == a.y() && p.x() >= std::min(a.x(), b.x()) &&
           p.x() <= std::max(a.x(), b.x());
}

} // namespace

// Checks the static lesson descriptions only, with no widgets built, which is why the file ends
// with QTEST_APPLESS_MAIN.
class LessonContentTest : public QObject {
    Q_OBJECT
private slots:
    void namesAreUniqueAndParentsComeFirst();
    void stepsReferToExistingItemsAndFormOneChain();
    void wiresJoinWhatTheyShould_data();
    void wiresJoinWhatTheyShould();
    void wiresStayInTheirPicturesAndOutOfElements();
    void onlyTheDesignedPanelsAreWhite();
};

// Names must be unique across all four lessons, and a parent must be an earlier item of the same
// lesson and a panel, so each panel already exists when its children come.
void LessonContentTest::namesAreUniqueAndParentsComeFirst() {
    QSet<QString> seen;
    for (const Lesson& lesson : allLessons())
        for (const Item& item : lesson.items) {
            // The failure message is the repeated name, so the duplicate is named in the output.
            QVERIFY2(!seen.contains(item.name), qPrintable(item.name));
            if (!item.parent.isEmpty()) {
                QVERIFY2(seen.contains(item.parent), qPrintable(item.name));
                QCOMPARE(lesson.item(item.parent)->kind, ItemKind::Panel);
            }
            // Inserted only after the parent check, so an item that names itself as its parent
            // fails.
            seen.insert(item.name);
        }
}

// Each lesson's steps must be reached one after another: step 0 by the start button, and every
// later step by the button its predecessor names in next.
void LessonContentTest::stepsReferToExistingItemsAndFormOneChain() {
    for (const Lesson& lesson : allLessons()) {
        const auto isButton = [&](const QString& name) {
            const Item* i = lesson.item(name);
            return i && i->kind == ItemKind::Button;
        };
        QVERIFY(isButton(lesson.startButton));
        QVERIFY(isButton(lesson.restartButton));
        // Holds the button the current step must be triggered by; it advances to step.next after
        // each step that is not last.
        QString expected = lesson.startButton;
        for (int s = 0; s < lesson.steps.size(); ++s) {
            const Step& step = lesson.steps[s];
            QCOMPARE(step.button, expected);
            for (const QStringList& list :
                 {step.highlight, step.overlays, step.showBefore, step.show, step.hide})
                for (const QString& name : list)
                    QVERIFY2(lesson.item(name), qPrintable(lesson.name + ": " + name));
            // Only labels may be highlighted.
            for (const QString& name : step.highlight)
                QCOMPARE(lesson.item(name)->kind, ItemKind::Label);
            // The last flag must be set on the final step exactly when the lesson has a result
            // button; a lesson without one must end with a next that leads to its restart button.
            const bool lastStep = s == lesson.steps.size() - 1;
            QCOMPARE(step.last, lastStep && !lesson.resultButton.isEmpty());
            if (!step.last) {
                QVERIFY2(isButton(step.next), qPrintable(step.next));
                expected = step.next;
            }
            if (lastStep && !step.last)
                QCOMPARE(step.next, lesson.restartButton);
        }
        // An immediately invoked lambda collects the buttons visible at design time, in item
        // order; only the start button may be among them.
        const QStringList visibleButtons = [&] {
            QStringList out;
            for (const Item& i : lesson.items)
                if (i.kind == ItemKind::Button && i.visible)
                    out << i.name;
            return out;
        }();
        QCOMPARE(visibleButtons, QStringList{lesson.startButton});
    }
}

// Endpoints: "bus N", "in <element> <input>", "out <element>", "on <wire>" (a branch).
void LessonContentTest::wiresJoinWhatTheyShould_data() {
    QTest::addColumn<QString>("wire");
    // Each wire lists two endpoints per path, so W2 with two paths has four entries; its second
    // path starts at the output of invA.
    QTest::addColumn<QStringList>("joins"); // pairs: start, end of each path in order
    QTest::newRow("W1") << "Bulya_W1" << QStringList{"bus 2", "in invA 0"};
    QTest::newRow("W2") << "Bulya_W2" << QStringList{"bus 1", "in and1 0", "out invA", "in and1 1"};
    QTest::newRow("W3") << "Bulya_W3" << QStringList{"bus 1", "in and2 0"};
    QTest::newRow("W4") << "Bulya_W4" << QStringList{"bus 3", "in and2 1"};
    // The second path of W5 starts on a segment of W2, a branch, not at a lead.
    QTest::newRow("W5") << "Bulya_W5" << QStringList{"out and2", "in and3 0", "on Bulya_W2", "in and3 1"};
    QTest::newRow("W6") << "Bulya_W6" << QStringList{"bus 1", "in and4 0"};
    QTest::newRow("W7") << "Bulya_W7" << QStringList{"bus 2", "in and4 1"};
    QTest::newRow("W8") << "Bulya_W8" << QStringList{"bus 4", "in invB 0"};
    QTest::newRow("W9") << "Bulya_W9" << QStringList{"out and4", "in and5 0", "out invB", "in and5 1"};
    QTest::newRow("W10") << "Bulya_W10" << QStringList{"out and1", "in or1 0", "out and3", "in or1 1"};
    QTest::newRow("W11") << "Bulya_W11" << QStringList{"out or1", "in or2 0", "out and5", "in or2 1"};
}

// Each endpoint of each path of the wire must touch the lead, bus or wire its row names, and dots
// must mark exactly the points where paths leave a bus.
void LessonContentTest::wiresJoinWhatTheyShould() {
    QFETCH(QString, wire);
    QFETCH(QStringList, joins);
    const Lesson lesson = booleLesson();
    const Picture& pic = lesson.item(wire)->picture;
    // One start and one end per path; a wire with a path too many or too few fails here, before
    // any endpoint is indexed.
    QCOMPARE(pic.paths.size() * 2, joins.size());

    // Decides whether point p touches the endpoint described by what, using the first word of the
    // description to choose the case.
    const auto meets = [&](QPoint p, const QString& what) -> bool {
        const QStringList w = what.split(' ');
        if (w[0] == "bus") {
            const QRect bus = lesson.item("Bulya_bus" + w[1])->box;
            // A bus is met on the column one pixel right of its left edge, strictly between its
            // top and bottom edges.
            return p.x() == bus.left() + 1 && p.y() > bus.top() && p.y() < bus.bottom();
        }
        if (w[0] == "on") {
            // A branch must land on any segment of any path of the named wire.
            for (const QList<QPoint>& path : lesson.item(w[1])->picture.paths)
                for (int i = 1; i < path.size(); ++i)
                    if (onSegment(p, path[i - 1], path[i]))
                        return true;
            return false;
        }
        const Item* element = lesson.item("Bulya_" + w[1]);
        const Leads leads = elementLeads(element->picture.kind);
        const QRect box = element->box;
        // An input lead is a horizontal run at the box top plus that input's offset, from the left
        // edge to inputEnd; an unknown input index gives -1000, which no point inside the box can
        // match.
        if (w[0] == "in")
            return p.y() == box.top() + leads.inputs.value(w[2].toInt(), -1000) && p.x() >= box.left() &&
                   p.x() <= box.left() + leads.inputEnd;
        // Otherwise the endpoint is an output lead: the output offset row, from outputStart to the
        // right edge of the box.
        return p.y() == box.top() + leads.output && p.x() >= box.left() + leads.outputStart &&
               p.x() <= box.right();
    };
    QSet<QPoint> busStarts;
    for (int i = 0; i < pic.paths.size(); ++i) {
        const QList<QPoint>& path = pic.paths[i];
        QVERIFY2(meets(path.first(), joins[2 * i]), qPrintable(joins[2 * i]));
        QVERIFY2(meets(path.last(), joins[2 * i + 1]), qPrintable(joins[2 * i + 1]));
        // Only path starts that come from a bus are collected; branches and outputs need no dot.
        if (joins[2 * i].startsWith("bus"))
            busStarts.insert(path.first());
    }
    // A dot wherever a wire leaves a bus, and nowhere else.
    QCOMPARE(QSet<QPoint>(pic.dots.begin(), pic.dots.end()), busStarts);
}

// Builds the body of every element that has inputs, the area between its input and output leads,
// inset by 2 px top and bottom; with box left 100, inputEnd 10 and outputStart 40 the body covers
// x 111 to 138, one pixel clear of each lead end.
void LessonContentTest::wiresStayInTheirPicturesAndOutOfElements() {
    const Lesson lesson = booleLesson();
    QList<QRect> bodies;
    for (const Item& i : lesson.items)
        if (i.kind == ItemKind::Picture && !elementLeads(i.picture.kind).inputs.isEmpty()) {
            const Leads leads = elementLeads(i.picture.kind);
            bodies << QRect(i.box.left() + leads.inputEnd + 1, i.box.top() + 2,
                            leads.outputStart - leads.inputEnd - 2, i.box.height() - 4);
        }
    // Nine elements: invA, invB, and1 to and5, or1 and or2, as the wire rows above name them.
    QCOMPARE(bodies.size(), 9);
    for (const Item& i : lesson.items) {
        if (i.picture.kind != PictureKind::Wire)
            continue;
        // Lines are two pixels wide, so each point needs a pixel of room above it.
        const QRect room = i.box.adjusted(0, 1, 0, 0);
        for (const QList<QPoint>& path : i.picture.paths)
            for (int k = 0; k < path.size(); ++k) {
                QVERIFY2(room.contains(path[k]), qPrintable(i.name));
                if (k == 0)
                    continue;
                // A rect built from two corners has a negative size when the segment runs left or
                // upwards; normalizing it makes intersects() work in both directions.
                const QRect segment = QRect(path[k - 1], path[k]).normalized();
                for (const QRect& body : bodies)
                    QVERIFY2(!segment.intersects(body), qPrintable(i.name));
            }
    }
}

// The lists, the function panels and the comment strips are white; the other panels (the map, the
// comparison and mark groups, the Quine lessons' results) keep the colour of the tab.
void LessonContentTest::onlyTheDesignedPanelsAreWhite() {
    const QSet<QString> white = {"Karno_functionPanel",         "Karno_selectedPanel",
                                 "Karno_resultPanel",           "Karno_commentStrip",
                                 "Kvaina_functionPanel",        "Kvaina_gluedPanel",
                                 "Kvaina_commentStrip",         "Kvaina_Makklasski_functionPanel",
                                 "Kvaina_Makklasski_listPanel", "Kvaina_Makklasski_commentStrip",
                                 "Bulya_functionPanel"};
    QSet<QString> found;
    for (const Lesson& lesson : allLessons())
        for (const Item& item : lesson.items)
            if (item.kind == ItemKind::Panel && item.background == kWhite)
                found.insert(item.name);
    // Set comparison ignores order; a white panel missing from the list or an extra one fails
    // alike.
    QCOMPARE(found, white);
}

QTEST_APPLESS_MAIN(LessonContentTest)
#include "tst_lesson_content.moc"
