/*
 * Keeps one run: start takes the table and shuffles its indices, answer counts a match and
 * advances the position, and state follows from the loaded flag and the position against the
 * question count.
 */
#include "TestRun.h"

#include <utility>

namespace quiz {

QList<int> shuffledOrder(int n, QRandomGenerator& random) {
    QList<int> order(qMax(n, 0));
    for (int j = 0; j < n; ++j)
        order[j] = j;
    for (int j = 0; j + 1 < n; ++j) {
        // k runs from 0 to n-j-1, so j+k stays below n: with n = 3, j = 0 draws from 0..2.
        const int k = int(random.bounded(quint32(n - j)));
        if (k != 0)
            std::swap(order[j], order[j + k]);
    }
    return order;
}

void TestRun::start(TestFile test, QRandomGenerator& random) {
    m_test = std::move(test);
    m_order = shuffledOrder(questionCount(), random);
    m_chosen.clear();
    m_position = 0;
    m_right = 0;
    m_loaded = true;
}

void TestRun::reset() {
    *this = TestRun();
}

void TestRun::answer(int chosen) {
    if (state() != State::Running)
        return;
    if (current().right == chosen)
        ++m_right;
    m_chosen << chosen;
    ++m_position;
}

TestRun::State TestRun::state() const {
    if (!m_loaded)
        return State::Idle;
    // An empty table gives 0 < 0, so a run is Finished right after start.
    return m_position < questionCount() ? State::Running : State::Finished;
}

} // namespace quiz
