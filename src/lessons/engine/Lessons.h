#pragma once
// The four worked examples of the lesson tabs.
#include "LessonContent.h"

namespace lessons {

Lesson karnaughLesson();
Lesson quineLesson();
Lesson quineMcCluskeyLesson();
Lesson booleLesson();

} // namespace lessons
