#pragma once
// The student tab of the main window, a view of the session's student record: its six student
// labels stay hidden until a student is named, then show the record as typed.

class QWidget;

namespace quiz {
class TestingSession;
}

namespace studenttab {

// Puts the headings, the captions and the hidden student labels on `page` (the main window's
// TabSheet6) and keeps the labels showing the student of `session`.
void build(QWidget* page, quiz::TestingSession& session);

} // namespace studenttab
