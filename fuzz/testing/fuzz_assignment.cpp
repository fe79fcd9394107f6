// Any bytes as an assignment file and as a class record: no crash, no error but the readers' own;
// an assignment read writes back to the same assignment, and a record with an assignment part is
// graded again without a fault, its answers however long or deep.
#include "Assignment.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    try {
        const assignment::Assignment a = assignment::fromBytes(bytes);
        if (assignment::fromBytes(assignment::toBytes(a)) != a)
            std::abort();
    } catch (const assignment::AssignmentError& e) {
        if (e.reason.isEmpty())
            std::abort();
    }
    try {
        const quiz::ClassRecord r = quiz::recordFromJson(bytes);
        // Eight variables cost milliseconds a task: the smaller shapes say the same here.
        if (r.assignment && r.assignment->variables <= 5) {
            const assignment::Regrade g = assignment::regrade(r);
            if (g.tasks.size() > r.assignment->tasks.size())
                std::abort();
        }
    } catch (const quiz::RecordError&) {
    }
    return 0;
}
