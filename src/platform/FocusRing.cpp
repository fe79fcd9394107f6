#include "FocusRing.h"

#include "Announce.h"
#include "LinkLabel.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QCommandLinkButton>
#include <QEvent>
#include <QPainter>
#include <QPointer>

namespace platform {

namespace {

constexpr int kWidth = 4; // pixels outside the widget: two dark, two light

bool needsRing(const QWidget* w) {
    return qobject_cast<const QAbstractScrollArea*>(w) || qobject_cast<const QCommandLinkButton*>(w) ||
           qobject_cast<const LinkLabel*>(w);
}

class Ring : public QWidget {
public:
    Ring() {
        setObjectName(QStringLiteral("FocusRing"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
        setFocusPolicy(Qt::NoFocus);
        hide();
    }

    void follow(QWidget* target) {
        if (m_target)
            m_target->removeEventFilter(this);
        m_target = target && needsRing(target) && target->parentWidget() ? target : nullptr;
        if (!m_target) {
            hide();
            return;
        }
        m_target->installEventFilter(this);
        if (parentWidget() != m_target->parentWidget())
            setParent(m_target->parentWidget());
        fit();
    }
    QWidget* target() const { return m_target; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == m_target) {
            switch (event->type()) {
            case QEvent::Move:
            case QEvent::Resize:
            case QEvent::Show:
            case QEvent::Hide:
                fit();
                break;
            default:
                break;
            }
        }
        return false;
    }
    void paintEvent(QPaintEvent*) override {
        // Two pixels of each, so that one of them stands out on any surface.
        QPainter p(this);
        p.fillRect(rect(), QColor(0x00, 0x00, 0x80));
        p.fillRect(rect().adjusted(2, 2, -2, -2), QColor(0xFF, 0xFF, 0xFF));
    }

private:
    void fit() {
        if (!m_target || !m_target->isVisible()) {
            hide();
            return;
        }
        setGeometry(m_target->geometry().adjusted(-kWidth, -kWidth, kWidth, kWidth));
        // Only the ring's edge is painted: the widget inside stays as it is.
        setMask(QRegion(rect()).subtracted(QRegion(rect().adjusted(kWidth, kWidth, -kWidth, -kWidth))));
        raise();
        show();
    }

    QPointer<QWidget> m_target;
};

QPointer<Ring>& ring() {
    static QPointer<Ring> r;
    return r;
}

} // namespace

void installFocusRing() {
    static bool installed = false;
    if (installed || !qApp)
        return;
    installed = true;
    // The ring lives in the panel of the widget it surrounds and goes with that panel; a new one
    // is made when needed.
    QObject::connect(qApp, &QApplication::focusChanged, qApp, [](QWidget*, QWidget* now) {
        if (!ring()) {
            if (!now || !needsRing(now))
                return;
            ring() = new Ring;
            hideFromScreenReaders(ring());
        }
        ring()->follow(now);
    });
    QObject::connect(qApp, &QCoreApplication::aboutToQuit, qApp, [] {
        if (ring() && !ring()->parentWidget())
            delete ring();
    });
}

QWidget* focusRingTarget() {
    return ring() ? ring()->target() : nullptr;
}

} // namespace platform
