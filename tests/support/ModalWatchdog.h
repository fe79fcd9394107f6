#pragma once
// A guard for tests that answer a modal window from a timer. When the answer never comes (a
// failed check inside the callback, a window that did not appear, a button that does not close
// it), it closes every modal window still open after the limit, and keeps doing so, so that the
// test goes on and fails instead of hanging until the ctest timeout.
#include <QApplication>
#include <QDialog>
#include <QTimer>
#include <QWidget>

class ModalWatchdog {
public:
    explicit ModalWatchdog(int limitMs = 5000) {
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            if (closeModals())
                m_fired = true;
            m_timer.start(50);
        });
        m_timer.start(limitMs);
    }

    // True when it had to close a window: the test's own answer never came.
    bool fired() const { return m_fired; }

private:
    static bool closeModals() {
        bool closed = false;
        for (int guard = 0; guard < 16; ++guard) {
            QWidget* w = QApplication::activeModalWidget();
            if (w == nullptr)
                break;
            if (auto* d = qobject_cast<QDialog*>(w))
                d->reject();
            else
                w->hide();
            closed = true;
        }
        return closed;
    }

    QTimer m_timer;
    bool m_fired = false;
};
