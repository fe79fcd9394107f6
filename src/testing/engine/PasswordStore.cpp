#include "PasswordStore.h"
