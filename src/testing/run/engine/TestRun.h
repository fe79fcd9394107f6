#pragma once
// One run of a test: the loaded question table, the shuffled order, the position and the count
// of right answers.
#include "TestFile.h"

#include <QList>
#include <QRandomGenerator>

namespace quiz {

// order[j] = j, then for j = 0 .. n-2 a k drawn from 0 .. n-j-1 swaps order[j] and order[j+k]
// (nothing happens for k = 0): a forward Fisher-Yates shuffle.
QList<int> shuffledOrder(int n, QRandomGenerator& random);

class TestRun {
public:
    enum class State { Idle, Running, Finished };

    // Takes the table and shuffles it; a test without questions is finished at once.
    void start(TestFile test, QRandomGenerator& random);
    // Back to no test: empty table, position and count 0.
    void reset();

    // The answer to the question shown: `chosen` is 1..3 for a variant, 0 for none. Counts it
    // when it equals the question's right number, then moves on. Ignored unless Running.
    void answer(int chosen);

    State state() const;
    int position() const { return m_position; }
    int rightCount() const { return m_right; }
    int questionCount() const { return int(m_test.questions.size()); }
    const QList<int>& order() const { return m_order; }
    // The variant chosen for each question answered so far, in the order shown (0 for none).
    const QList<int>& chosen() const { return m_chosen; }
    const TestFile& test() const { return m_test; }
    // The question shown (Running only): its index in the table and the question itself.
    int currentIndex() const { return m_order.at(m_position); }
    const Question& current() const { return m_test.questions.at(currentIndex()); }

private:
    bool m_loaded = false;
    TestFile m_test;
    QList<int> m_order;
    QList<int> m_chosen;
    int m_position = 0;
    int m_right = 0;
};

} // namespace quiz
