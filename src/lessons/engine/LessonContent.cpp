/*
 * Finds a lesson item by name, giving the first match or null, and gives the lead positions of the
 * inverter and gate pictures, empty for any other kind.
 */
#include "LessonContent.h"

namespace lessons {

const Item* Lesson::item(const QString& itemName) const {
    for (const Item& i : items)
        if (i.name == itemName)
            return &i;
    return nullptr;
}

Leads elementLeads(PictureKind kind) {
    switch (kind) {
    case PictureKind::Inverter:
        return {{28}, 28, 22, 74};
    case PictureKind::AndGate:
    case PictureKind::OrGate:
        return {{17, 41}, 29, 22, 72};
    default:
        return {};
    }
}

} // namespace lessons
