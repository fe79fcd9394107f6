/*
 * Builds the About box at fixed pixel positions: a heading, a rule, the version, four credit rows,
 * a user row, a picture and an OK button. Credit values come from build-time constants, and each
 * sits just right of its caption. The user row starts empty. event() fills it through FormActivate
 * whenever the box is activated, or shown while not active, and then passes the event on. OK only
 * hides the box, so the same instance is reused on the next showOrRaise.
 */
#include "About.h"

#include "BuildInfo.h"
#include "ConnectHandler.h"
#include "Look.h"
#include "MenuIcons.h"
#include "SystemServices.h"

#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <QPushButton>

// Global instance pointer, null until assigned; the main window's About item reaches the box
// through it.
TAbout* About = nullptr;

TAbout::TAbout(QWidget* parent) : TForm(QStringLiteral("About"), QStringLiteral("О программе"), parent) {
    setFont(look::tahoma(11));
    setClientSize(404, 197);
    setBorder(Border::DialogNoSystemMenu);
    setPosition(Position::MainFormCenter);
    setFormColor(look::clHighlight());

    look::placedLabel(client(), nullptr, QStringLiteral("Обучающая программа минимизации булевых выражений"),
                      24, 8, look::tahoma(11, true));
    // Fifty-five bold underscores draw a horizontal rule under the heading.
    look::placedLabel(client(), nullptr, QString(55, u'_'), 8, 30, look::tahoma(11, true));
    auto* version =
        new QLabel(QStringLiteral("Brovinta, версия ") + QString::fromUtf16(BROVINTA_VERSION), client());
    version->setObjectName(QStringLiteral("VersionLabel"));
    version->adjustSize();
    version->move(8, 47);
    // Row tops step by 19 pixels (64, 83, 102, 121), and the user row continues the step at 140.
    const struct {
        const char16_t* caption;
        const char16_t* value;
        int top;
    } credits[] = {
        {u"Разработка:", BROVINTA_CREDIT_DEVELOPERS, 64},
        {u"Вуз:", BROVINTA_CREDIT_UNIVERSITY, 83},
        {u"Факультет:", BROVINTA_CREDIT_FACULTY, 102},
        {u"Группа:", BROVINTA_CREDIT_GROUP, 121},
    };
    for (const auto& c : credits) {
        // The value's x is the caption's right edge plus 6, so a caption at x 8 that is 80 pixels
        // wide puts its value at 94.
        QLabel* caption = look::placedLabel(client(), nullptr, QString::fromUtf16(c.caption), 8, c.top,
                                            look::tahoma(11, true));
        look::placedLabel(client(), nullptr, QString::fromUtf16(c.value), caption->x() + caption->width() + 6,
                          c.top, look::tahoma(11, true));
    }
    QLabel* userCaption =
        look::placedLabel(client(), nullptr, QStringLiteral("Пользователь:"), 8, 140, look::tahoma(11, true));
    // Starts with no text; FormActivate fills it each time the box comes forward.
    m_userValue = look::placedLabel(client(), nullptr, QString(), userCaption->x() + userCaption->width() + 6,
                                    140, look::tahoma(11, true));
    m_userValue->setObjectName(QStringLiteral("UserLabel"));

    auto* picture = new QLabel(client());
    picture->setObjectName(QStringLiteral("Image1"));
    // The emblem is drawn for 75 logical pixels at the screen's pixel ratio, so it stays sharp on
    // high-density displays.
    picture->setPixmap(programEmblem(75, qApp->devicePixelRatio()));
    picture->setGeometry(321, 114, 75, 75);

    auto* ok = new QPushButton(QStringLiteral("OK"), client());
    ok->setObjectName(QStringLiteral("Button1"));
    ok->setGeometry(140, 164, 115, 25);
    platform::connectHandler(ok, &QPushButton::clicked, this, &TAbout::Button1Click);
}

// An empty user name shows the fallback word instead of a blank.
void TAbout::FormActivate() {
    const QString name = platform::userName();
    m_userValue->setText(name.isEmpty() ? QStringLiteral("Неизвестно") : name);
    // Without adjustSize the label keeps its old width, and a longer name would be cut off.
    m_userValue->adjustSize();
}

void TAbout::Button1Click() {
    hide();
}

bool TAbout::event(QEvent* event) {
    // WindowActivate covers regaining focus; Show while not yet active covers a box that appears
    // without being activated. Both may fire for one showing, which only reads the name twice.
    if (event->type() == QEvent::WindowActivate || (event->type() == QEvent::Show && !isActiveWindow()))
        FormActivate();
    return TForm::event(event);
}
