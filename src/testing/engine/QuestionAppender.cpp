#include "QuestionAppender.h"
