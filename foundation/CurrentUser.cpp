#include "CurrentUser.h"

TCurrentUser CurrentUser;
