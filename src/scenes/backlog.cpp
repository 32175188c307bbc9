#include "scenes/backlog.h"

TBackLog gBackLog;
