/*
 * Lays out the main window's student tab and keeps its six value labels as the place the typed
 * student data live. build adds two headings and, for each kRows entry, a caption and a hidden
 * value label with an object name. showStudent and student() find those labels by that name later.
 * Every lookup goes through g_page, so both functions find nothing once that page is destroyed.
 */
#include "StudentTab.h"

#include "Look.h"

#include <QLabel>
#include <QPointer>
#include <QWidget>

namespace studenttab {
namespace {

// A guarded pointer: it turns null when the page is destroyed, and the next build then adopts its
// page.
QPointer<QWidget> g_page;

// One caption and value pair. top is the y both labels share, valueLeft is the value's x just past
// its caption, and field is the Fields member showStudent writes into it.
struct Row {
    const char16_t* caption;
    int top;
    const char* valueName;
    int valueLeft;
    QString Fields::*field;
};
// The order here is the tab's top-to-bottom order. The object names are the keys valueLabel and
// student() look up, so a renamed entry must also be renamed there.
const Row kRows[] = {
    {u"Фамилия:", 66, "Label282", 66, &Fields::surname},
    {u"Имя:", 85, "Label281", 41, &Fields::givenName},
    {u"Отчество:", 104, "Label287", 71, &Fields::patronymic},
    {u"Курс:", 123, "Label291", 46, &Fields::course},
    {u"Группа:", 142, "Label283", 58, &Fields::group},
    {u"Подгруппа:", 161, "Label289", 77, &Fields::subgroup},
};

QLabel* makeLabel(QWidget* parent, const QString& text, int x, int y, const QFont& font) {
    auto* l = new QLabel(text, parent);
    l->setFont(font);
    // Sized to its text before it is moved, because the labels are placed absolutely with no
    // layout.
    l->adjustSize();
    l->move(x, y);
    return l;
}

// Searches the page's whole child tree by object name. Returns null when the page is gone or no
// label has that name.
QLabel* valueLabel(const char* name) {
    return g_page ? g_page->findChild<QLabel*>(QString::fromLatin1(name)) : nullptr;
}

} // namespace

void build(QWidget* page) {
    // The first main window's tab holds the data; a second window built later (a test's) must not
    // take it over.
    if (!g_page)
        g_page = page;
    makeLabel(page, QStringLiteral("Информация о студенте"), 271, 3, look::tahoma(15, true))
        ->setObjectName(QStringLiteral("StudentHeading"));
    makeLabel(page, QStringLiteral("Основная информация:"), 12, 40, look::tahoma(12, true))
        ->setObjectName(QStringLiteral("StudentSubheading"));
    for (const Row& row : kRows) {
        makeLabel(page, QString::fromUtf16(row.caption), 12, row.top, look::tahoma(11));
        // Stays empty until showStudent. It is hidden below so that student() can tell no student
        // has been named yet.
        QLabel* value = makeLabel(page, QString(), row.valueLeft, row.top, look::tahoma(11));
        value->setObjectName(QString::fromLatin1(row.valueName));
        // Typed text is shown as typed, never read as markup.
        value->setTextFormat(Qt::PlainText);
        value->hide();
    }
}

QWidget* page() {
    return g_page;
}

void showStudent(const Fields& fields) {
    for (const Row& row : kRows)
        if (QLabel* value = valueLabel(row.valueName)) {
            value->setVisible(true);
            // The pointer to member picks this row's field; for example, the Label283 row gets
            // fields.group.
            value->setText(fields.*row.field);
            value->adjustSize();
        }
}

std::optional<history::Student> student() {
    const QLabel* given = valueLabel("Label281");
    // The label's own flag, not whether the tab happens to be on screen.
    if (!given || given->isHidden())
        return std::nullopt;
    const auto text = [](const char* name) {
        const QLabel* l = valueLabel(name);
        return l ? l->text() : QString();
    };
    // Course and subgroup are left out: surname, given name, patronymic and group are passed in
    // that order.
    return history::Student{text("Label282"), text("Label281"), text("Label287"), text("Label283")};
}

} // namespace studenttab
